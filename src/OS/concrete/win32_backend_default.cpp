#include "OS/concrete/win32_backend.h"

#if defined(_WIN32)
#include "OS/concrete/win32_native_backend.h"
#elif defined(ORBHAVEN_DEV_OVERRIDES)
#include "OS/concrete/simulated_win32_backend.h"
#endif

std::unique_ptr<Win32Backend> Win32Backend::create_default()
{
#if defined(_WIN32)
    return std::make_unique<Win32NativeBackend>();
#elif defined(ORBHAVEN_DEV_OVERRIDES)
    return std::make_unique<SimulatedWin32Backend>();
#else
    // Only a development build stands in for Windows on another system; anywhere else the
    // Windows screens are never shown.
    return nullptr;
#endif
}
