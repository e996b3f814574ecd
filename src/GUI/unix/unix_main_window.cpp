#include "GUI/unix/unix_main_window.h"

UnixMainWindow::UnixMainWindow(UnixOS &unix_os) : _unix_os(unix_os)
{
    build_screen();
}

void UnixMainWindow::start_installation()
{
}
