// startup_launch PROGRAM [ARGUMENT...]: reads the monotonic clock, puts the reading (ns) in
// BENCH_T0_NS and starts PROGRAM, so the program's time runs from its own start. On POSIX systems
// the launcher is replaced by the program (execv); on Windows, which has no such replacement, it
// starts the program, waits for it and ends with its exit status.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_launch PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    // The same clock the programs read (CLOCK_MONOTONIC, or the performance counter on Windows).
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const std::string start = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
#ifdef _WIN32
    _putenv_s("BENCH_T0_NS", start.c_str());
    const intptr_t status = _spawnv(_P_WAIT, argv[1], argv + 1);
    if (status == -1) {
        std::perror(argv[1]);
        return 127;
    }
    return static_cast<int>(status);
#else
    setenv("BENCH_T0_NS", start.c_str(), 1);
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
#endif
}
