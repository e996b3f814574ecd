#include "OS/concrete/win32_backend.h"

std::unique_ptr<Win32Backend> Win32Backend::create_default()
{
    return nullptr;
}
