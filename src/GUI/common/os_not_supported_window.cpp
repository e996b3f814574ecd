/*
 * Builds a short screen that shows a notice, read from a shipped text file or replaced by a
 * built-in fallback, above one button that closes the window and then ends the process.
 */
#include "GUI/common/os_not_supported_window.h"

#include "GUI/frame.h"
#include "GUI/styles/styles.h"
#include "GUI/windows/windows_styles.h"
#include "utils/process_exit.h"

#include <QLabel>
#include <QPushButton>

OSNotSupportedWindow::OSNotSupportedWindow()
{
    frame::build(*this, frame::short_screen_size);

    notice_label = new QLabel(this);
    notice_label->setFixedSize(750, 360);
    notice_label->move(30, 50);
    notice_label->setStyleSheet(windows_styles::fact_style);
    notice_label->setAlignment(Qt::AlignCenter);
    // The notice comes from OS_not_supported.txt only when that file decodes as non-empty UTF-8;
    // otherwise the fallback text below is shown, so the label is never blank.
    notice_label->setText(frame::read_static_text(
        QStringLiteral("OS_not_supported.txt"),
        QStringLiteral("Эта операционная система не поддерживается.\n"
                       "Установщик работает на Windows, macOS и Ubuntu.")));

    install_button = new QPushButton(this);
    install_button->setFixedSize(300, 50);
    install_button->move(250, 345);
    install_button->setStyleSheet(styles::install_button_style_active);
    install_button->setText(QStringLiteral(" ВЫХОД"));
    connect(install_button, &QPushButton::clicked, this, &OSNotSupportedWindow::exit);
}

void OSNotSupportedWindow::exit()
{
    close();
    end_process(0);
}
