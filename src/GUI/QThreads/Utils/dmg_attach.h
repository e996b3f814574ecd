#pragma once

#include "GUI/QThreads/step_thread.h"

class MacOS;

// Mounts the client's disk image `filename` (in /tmp) and opens it in Finder.
class DMGAttach final : public StepThread {
    Q_OBJECT

public:
    DMGAttach(QString filename, MacOS &mac_os);

protected:
    void run() override;

private:
    const QString _filename;
    MacOS &_mac_os;
};
