#include "OS/concrete/win32_backend.h"

#ifdef _WIN32
#include "OS/concrete/win32_native_backend.h"
#else
#include "OS/concrete/simulated_win32_backend.h"
#endif

std::unique_ptr<Win32Backend> Win32Backend::create_default()
{
#ifdef _WIN32
    return std::make_unique<Win32NativeBackend>();
#else
    return std::make_unique<SimulatedWin32Backend>();
#endif
}
