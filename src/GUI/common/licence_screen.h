#pragma once

#include <QMainWindow>

class QPushButton;
class QRadioButton;
class QTextEdit;

// The licence screen's design, shared by the Windows and the Unix licence screens: the licence
// text, accept and decline, and an install button enabled only while the licence is accepted.
// The subclass decides where the install button leads.
class LicenceScreen : public QMainWindow {
    Q_OBJECT

public:
    QTextEdit *EULA_text_edit = nullptr;
    QRadioButton *accept_radio_button = nullptr;
    QRadioButton *not_accept_radio_button = nullptr;
    QPushButton *install_button = nullptr;

public Q_SLOTS:
    void eula_accepted();

protected:
    LicenceScreen() = default;

    // Builds the frame and the widgets; the subclass calls it once its own set-up is done.
    void build_screen();

    // The install button's handler.
    virtual void install_clicked() = 0;
};
