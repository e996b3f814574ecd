#pragma once

// A file holding the text the test client looks for, open through an inheritable handle: a child
// that inherits the handles of the test program can read the text through it, any other cannot.

#include <windows.h>

#include <string>

class InheritableMarker {
public:
    explicit InheritableMarker(const std::wstring &path);
    InheritableMarker(const InheritableMarker &) = delete;
    InheritableMarker &operator=(const InheritableMarker &) = delete;
    ~InheritableMarker();

    // The handle's value in decimal, as the test client takes it.
    std::wstring handle_value() const;

private:
    HANDLE _file;
};
