#pragma once

#include <QProgressBar>

class QDialog;

// The one progress bar of the installation screens: no text, the gold look of its style sheet,
// and a small "Все?" dialog on a double-click.
class ProgressBar final : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget *parent = nullptr);

    // Reused for every double-click; destroyed with the bar.
    QDialog *dlg = nullptr;

    // Creates the bar the way the installation screens use it: object name "ProgressBar",
    // 700 by 40 at (70, 235), its style sheet, range 0 to 100.
    static ProgressBar *create_on(QWidget *screen);

public Q_SLOTS:
    void close_dlg();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
