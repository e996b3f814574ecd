// The native test program of the Windows backend, run under Wine by tools/wine/run-tests.sh:
//   win32_backend_tests FIXTURES
// FIXTURES is a directory made for this run, holding what the script prepared.

#include "check.h"
#include "fixtures.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>

// The wide entry point (-municode); MinGW's headers do not declare it.
int wmain(int argc, wchar_t **argv);

int wmain(int argc, wchar_t **argv)
{
    // Plain line feeds in the report, as on the other side.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc != 2) {
        std::cerr << "usage: win32_backend_tests FIXTURES" << std::endl;
        return 2;
    }
    // The test program itself reads shortcuts through COM on this thread.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::cerr << "COM could not be set up" << std::endl;
        return 2;
    }
    const Fixtures fixtures(argv[1]);
    TestRun run;
    add_resource_cases(run);
    add_backend_cases(run, fixtures);
    add_directory_size_cases(run, fixtures);
    add_operations_cases(run, fixtures);
    CoUninitialize();
    return run.finish();
}
