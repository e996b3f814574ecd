#pragma once

#include <QMainWindow>

class QLabel;
class QPushButton;

// Shown instead of everything else on a platform the installer does not support.
class OSNotSupportedWindow final : public QMainWindow {
    Q_OBJECT

public:
    OSNotSupportedWindow();

    QLabel *notice_label = nullptr;
    QPushButton *install_button = nullptr;

public Q_SLOTS:
    void exit();
};
