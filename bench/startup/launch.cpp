// startup_launch PROGRAM [ARGUMENT...]: reads CLOCK_MONOTONIC, puts the reading (ns) in
// BENCH_T0_NS and replaces itself with PROGRAM, so the program's time runs from its own start.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_launch PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char start[32];
    std::snprintf(start, sizeof start, "%lld", ts.tv_sec * 1000000000LL + ts.tv_nsec);
    setenv("BENCH_T0_NS", start, 1);
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
