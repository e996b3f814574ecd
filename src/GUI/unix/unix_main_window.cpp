/*
 * Builds the shared licence screen; install opens a progress screen that shares start-up's
 * platform object.
 */
#include "GUI/unix/unix_main_window.h"

#include "GUI/frame.h"
#include "GUI/unix/installation.h"

UnixMainWindow::UnixMainWindow(UnixOS &unix_os) : _unix_os(unix_os)
{
    build_screen();
}

void UnixMainWindow::start_installation()
{
    frame::switch_screen(*this, new unix_gui::Installation(_unix_os));
}
