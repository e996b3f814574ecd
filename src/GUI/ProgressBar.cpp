#include "GUI/ProgressBar.h"

#include "GUI/styles/styles.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent), dlg(new QDialog(this))
{
    setValue(0);
    setTextVisible(false);

    // The dialog's widgets are made once; every double-click shows the same button and label.
    auto *button = new QPushButton(dlg);
    button->setFixedSize(100, 50);
    button->move(77, 140);
    button->setStyleSheet(styles::install_button_style_active);
    button->setText(QStringLiteral(" ОК"));
    connect(button, &QPushButton::clicked, this, &ProgressBar::close_dlg);

    auto *label = new QLabel(QStringLiteral("Все?"), dlg);
    label->setFixedSize(100, 30);
    label->move(95, 50);
    label->setStyleSheet(QStringLiteral("font-family: 'Minecraft Rus'; font-size: 24px; font-weight: bold; "
                                        "font-style: normal; text-align: center; color: black;"));
}

ProgressBar *ProgressBar::create_on(QWidget *screen)
{
    auto *bar = new ProgressBar(screen);
    bar->setObjectName(QStringLiteral("ProgressBar"));
    bar->setFixedSize(700, 40);
    bar->move(70, 235);
    bar->setStyleSheet(styles::progress_bar_stylesheet);
    bar->setMaximum(100);
    return bar;
}

void ProgressBar::close_dlg()
{
    dlg->close();
}

void ProgressBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    dlg->setWindowTitle(QStringLiteral("OrbHaven installer"));
    dlg->setFixedSize(250, 200);

    // The screen, and this bar with it, may be destroyed while the dialog runs its own loop.
    const QPointer<ProgressBar> alive(this);
    dlg->exec();
    if (alive)
        QProgressBar::mouseDoubleClickEvent(event);
}
