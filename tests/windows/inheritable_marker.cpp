/*
 * Creates the file through a handle whose SECURITY_ATTRIBUTES mark it inheritable, and writes the
 * marker text into it. The destructor closes the handle, and handle_value gives the handle's
 * number in decimal for the child's command line or environment.
 */
#include "inheritable_marker.h"

#include <stdexcept>

InheritableMarker::InheritableMarker(const std::wstring &path)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    _file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (_file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create the marker file");
    static constexpr wchar_t marker[] = L"inheritable marker";
    DWORD written = 0;
    // Subtracting one character leaves out the terminating NUL, so 36 bytes are written for the 18
    // characters.
    if (!WriteFile(_file, marker, sizeof marker - sizeof(wchar_t), &written, nullptr)) {
        CloseHandle(_file);
        throw std::runtime_error("cannot write the marker file");
    }
}

InheritableMarker::~InheritableMarker()
{
    CloseHandle(_file);
}

std::wstring InheritableMarker::handle_value() const
{
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(_file));
}
