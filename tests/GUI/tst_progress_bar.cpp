/*
 * Checks the progress bar that the installer's screens share. It checks how create_on places and
 * styles the bar on a window, and that a double click, but not a single click, opens the bar's
 * modal dialog. In the dialog test, a zero-delay timer is armed before each double click. Its
 * callback inspects and closes the dialog while the click is still being handled. Each data row
 * closes the dialog a different way, and two rounds show the same dialog object is opened again.
 */
#include "GUI/ProgressBar.h"
#include "GUI/styles/styles.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

class TestProgressBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void set_up_for_the_screens();
    void double_click_opens_the_dialog_data();
    void double_click_opens_the_dialog();
    void single_click_opens_nothing();
};

void TestProgressBar::set_up_for_the_screens()
{
    QMainWindow screen;
    // create_on makes the bar a child of the window passed in, so the QMainWindow on the stack
    // owns and deletes it.
    ProgressBar *bar = ProgressBar::create_on(&screen);
    QCOMPARE(bar->parent(), &screen);
    QCOMPARE(bar->objectName(), QStringLiteral("ProgressBar"));
    QCOMPARE(bar->geometry(), QRect(70, 235, 700, 40));
    QCOMPARE(bar->styleSheet(), QString::fromLatin1(styles::progress_bar_stylesheet));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isTextVisible());
    // The dialog is parented to the bar, so it is created along with the bar and deleted with it.
    QCOMPARE(bar->dlg->parent(), bar);
}

using CloseDialog = std::function<void(QDialog *)>;
// As with other test columns, the metatype lets a closing function be stored per data row.
Q_DECLARE_METATYPE(CloseDialog)

void TestProgressBar::double_click_opens_the_dialog_data()
{
    QTest::addColumn<CloseDialog>("close");
    QTest::newRow("by its button") << CloseDialog([](QDialog *dialog) {
        // findChild returns the first push button; the inspection requires the dialog to hold
        // exactly one.
        QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
    });
    // close() goes through the same path as the window's close box.
    QTest::newRow("by its title bar") << CloseDialog([](QDialog *dialog) { dialog->close(); });
}

void TestProgressBar::double_click_opens_the_dialog()
{
    QFETCH(CloseDialog, close);

    QMainWindow screen;
    ProgressBar *bar = ProgressBar::create_on(&screen);
    screen.show();
    // The double click is sent only once the window is exposed, so the bar can receive mouse
    // events.
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    // Twice: the same dialog comes back with one button and one label.
    for (int round = 0; round < 2; ++round) {
        bool inspected = false;
        // A zero timeout fires on the next pass of the event loop. Because `inspected` is checked
        // right after mouseDClick returns, this callback must run while the double click is still
        // being handled and the dialog is open.
        QTimer::singleShot(0, bar, [&] {
            QDialog *dialog = bar->dlg;
            // The inner lambda gives QVERIFY and QCOMPARE a void function to return from, so a
            // failed check skips the rest of the inspection but still reaches close below.
            [&] {
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("OrbHaven installer"));
            QCOMPARE(dialog->size(), QSize(250, 200));
            const auto buttons = dialog->findChildren<QPushButton *>();
            const auto labels = dialog->findChildren<QLabel *>();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(labels.size(), 1);
            // The leading space is part of the expected button text.
            QCOMPARE(buttons.first()->text(), QStringLiteral(" ОК"));
            QCOMPARE(buttons.first()->geometry(), QRect(77, 140, 100, 50));
            QCOMPARE(buttons.first()->styleSheet(), QString::fromLatin1(styles::install_button_style_active));
            QCOMPARE(labels.first()->text(), QStringLiteral("Все?"));
            QCOMPARE(labels.first()->geometry(), QRect(95, 50, 100, 30));
            inspected = true;
            }();
            close(dialog); // also after a failed check, so the test never hangs in the dialog
        });
        QTest::mouseDClick(bar, Qt::LeftButton);
        // If the dialog never opened during the click, the callback has not run and `inspected`
        // stays false.
        QVERIFY(inspected);
        // After either way of closing, the dialog is hidden and not destroyed, since bar->dlg is
        // read again in the next round.
        QVERIFY(!bar->dlg->isVisible());
    }
}

void TestProgressBar::single_click_opens_nothing()
{
    QMainWindow screen;
    ProgressBar *bar = ProgressBar::create_on(&screen);
    screen.show();
    // A single click must leave the dialog hidden; no waiting is needed because nothing is queued.
    QTest::mouseClick(bar, Qt::LeftButton);
    QVERIFY(!bar->dlg->isVisible());
}

QTEST_MAIN(TestProgressBar)
#include "tst_progress_bar.moc"
