#pragma once

#include <thread>

// Reads the system's font configuration ahead, on a thread of its own, while the application
// loads its platform plugin and connects to the display. On Linux Qt finds fonts through
// fontconfig, whose set-up (parsing its configuration, loading its caches) is the longest part of
// registering the installer's font; fontconfig does it once per process, and Qt's font database
// then starts from it. Elsewhere this does nothing.
//
// Only fontconfig runs on the thread, nothing of Qt: Qt must not be used from a second thread
// while the application object is being created.
class FontconfigPreload {
public:
    FontconfigPreload();
    ~FontconfigPreload();

    FontconfigPreload(const FontconfigPreload &) = delete;
    FontconfigPreload &operator=(const FontconfigPreload &) = delete;

    // Waits until the configuration is read. Call it before the first font is used: a font
    // lookup meanwhile would read the configuration a second time.
    void wait();

private:
    std::thread _thread;
};
