#include "GUI/common/licence_screen.h"

#include "GUI/frame.h"
#include "GUI/styles/styles.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

void LicenceScreen::build_screen()
{
    frame::build(*this, frame::tall_screen_size);

    const QString licence = frame::read_static_text(
        QStringLiteral("EULA.txt"),
        QStringLiteral("Не удалось прочитать текст лицензионного соглашения. "
                       "Скачайте установщик заново или обратитесь в поддержку."));

    EULA_text_edit = new QTextEdit(this);
    EULA_text_edit->setObjectName(QStringLiteral("Eula_TextEdit"));
    EULA_text_edit->setFixedSize(700, 300);
    EULA_text_edit->move(50, 170);
    // The licence is always longer than the box. With the scroll bar shown only once the text
    // turned out not to fit, the text would be laid out twice before the screen first shows:
    // at the full width, then again beside the scroll bar.
    EULA_text_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The shipped font has no kerning or ligatures, so laying the licence out without text
    // shaping draws the very same glyphs in the same places, and takes a good part less of the
    // time before the screen first shows.
    QFont unshaped = EULA_text_edit->font();
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    EULA_text_edit->setFont(unshaped);
    EULA_text_edit->setText(licence);
    EULA_text_edit->setReadOnly(true);
    EULA_text_edit->setStyleSheet(styles::eula_style);

    accept_radio_button = new QRadioButton(this);
    accept_radio_button->move(50, 490);
    accept_radio_button->setFixedSize(800, 20);
    accept_radio_button->setText(QStringLiteral("Я прочитал и принимаю условия лицензионного соглашения"));
    accept_radio_button->setStyleSheet(styles::radio_button_style);
    connect(accept_radio_button, &QRadioButton::toggled, this, &LicenceScreen::eula_accepted);

    // Checked before its handler is connected, so building the screen runs no handler.
    not_accept_radio_button = new QRadioButton(this);
    not_accept_radio_button->move(50, 520);
    not_accept_radio_button->setFixedSize(800, 20);
    not_accept_radio_button->setText(QStringLiteral("Я не принимаю условия лицензионного соглашения"));
    not_accept_radio_button->setStyleSheet(styles::radio_button_style);
    not_accept_radio_button->setChecked(true);
    connect(not_accept_radio_button, &QRadioButton::toggled, this, &LicenceScreen::eula_accepted);

    install_button = new QPushButton(this);
    install_button->setFixedSize(300, 50);
    install_button->move(250, 585);
    install_button->setStyleSheet(styles::install_button_style_not_active);
    install_button->setText(QStringLiteral(" УСТАНОВИТЬ"));
    install_button->setEnabled(false);
    connect(install_button, &QPushButton::clicked, this, &LicenceScreen::install_clicked);
}

void LicenceScreen::eula_accepted()
{
    if (not_accept_radio_button->isChecked()) {
        install_button->setEnabled(false);
        install_button->setStyleSheet(styles::install_button_style_not_active);
    }
    if (accept_radio_button->isChecked()) {
        install_button->setEnabled(true);
        install_button->setStyleSheet(styles::install_button_style_active);
    }
}
