#pragma once

class PlatformProbe;
class QApplication;

// Start-up: creates the application, chooses the first screen from the platform, creates the
// platform operations object where that screen needs one, and runs the event loop. Constructing
// an OS does all of it and returns once the event loop has ended.
class OS {
public:
    enum class FirstScreen { WindowsLicence, MacLicence, LinuxLicence, NotSupported };

    OS(int &argc, char **argv);

    // The first screen for the reported platform. Each value is asked only when the decision
    // reaches it: the machine type only on Windows after the processor name failed, the
    // distribution only on Linux, the processor name there only for Ubuntu.
    static FirstScreen choose_first_screen(const PlatformProbe &probe);

    // Shows the first screen and runs the event loop of an existing application.
    static void run(QApplication &application, const PlatformProbe &probe);

    // Destroys every screen still alive (the event loop has ended with the last window closed).
    // A screen's destructor lets its running step end first.
    static void destroy_remaining_screens();
};
