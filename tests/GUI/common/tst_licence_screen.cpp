/*
 * Runs every test on both licence screens, MainWindow and UnixMainWindow, through a factory column
 * filled by screens(). init builds, shows and waits for the screen of the current row, and cleanup
 * deletes it, so each row starts untouched. The checks cover the declined starting state, radio
 * clicks that enable and restyle the install button, widget geometry, texts and styles, and the
 * keyboard focus order.
 */
#include "GUI/frame.h"
#include "GUI/styles/styles.h"
#include "GUI/unix/unix_main_window.h"
#include "GUI/windows/main_window.h"
#include "OS/concrete/linux_OS.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

using LicenceFactory = std::function<LicenceScreen *()>;
// Registers the factory type so it can sit in a test data column.
Q_DECLARE_METATYPE(LicenceFactory)

// Both licence screens share one design; every test runs on each.
class TestLicenceScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    // Each _data slot delegates to screens(), so every test gets the same two rows.
    void starts_declined_data() { screens(); }
    void starts_declined();
    void accept_and_decline_by_clicks_data() { screens(); }
    void accept_and_decline_by_clicks();
    void widgets_in_place_data() { screens(); }
    void widgets_in_place();

private:
    void screens();
    LicenceScreen *make();

    // Declared before _screen, so it is destroyed after the unix screen that is given it.
    LinuxOS _linux_os{QStringLiteral("linux")};
    std::unique_ptr<LicenceScreen> _screen;
};

void TestLicenceScreen::screens()
{
    QTest::addColumn<LicenceFactory>("make");
    QTest::newRow("windows") << LicenceFactory([] { return new MainWindow(); });
    // Captures this to hand the member _linux_os to the screen, which can rely on it for the test
    // object's lifetime.
    QTest::newRow("unix") << LicenceFactory([this] { return new UnixMainWindow(_linux_os); });
}

void TestLicenceScreen::init()
{
    // init runs once per data row, so QFETCH here picks that row's factory.
    QFETCH(LicenceFactory, make);
    _screen.reset(make());
    _screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(_screen.get()));
}

void TestLicenceScreen::cleanup()
{
    _screen.reset();
}

void TestLicenceScreen::starts_declined()
{
    QVERIFY(_screen->not_accept_radio_button->isChecked());
    QVERIFY(!_screen->accept_radio_button->isChecked());
    QVERIFY(!_screen->install_button->isEnabled());
    QCOMPARE(_screen->install_button->styleSheet(), QString::fromLatin1(styles::install_button_style_not_active));
    QCOMPARE(_screen->install_button->text(), QStringLiteral(" УСТАНОВИТЬ"));

    // Pressing the disabled button leads nowhere.
    const auto windows_before = QApplication::topLevelWidgets().size();
    // With the button disabled, a click must open no new top-level window and leave the screen
    // shown.
    QTest::mouseClick(_screen->install_button, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::topLevelWidgets().size(), windows_before);
    QVERIFY(_screen->isVisible());
}

void TestLicenceScreen::accept_and_decline_by_clicks()
{
    QRadioButton *accept = _screen->accept_radio_button;
    QRadioButton *decline = _screen->not_accept_radio_button;
    QPushButton *install = _screen->install_button;
    const QString active = QString::fromLatin1(styles::install_button_style_active);
    const QString not_active = QString::fromLatin1(styles::install_button_style_not_active);

    struct Step {
        QRadioButton *click;
        bool accepted;
    };
    // Back and forth, and a click on the button that is already checked changes nothing.
    const Step steps[] = {{accept, true}, {accept, true}, {decline, false}, {decline, false}, {accept, true}};
    for (const Step &step : steps) {
        // Clicks at a fixed point near the left edge of the radio button.
        QTest::mouseClick(step.click, Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(accept->isChecked(), step.accepted);
        QCOMPARE(decline->isChecked(), !step.accepted);
        QCOMPARE(install->isEnabled(), step.accepted);
        QCOMPARE(install->styleSheet(), step.accepted ? active : not_active);
    }
}

void TestLicenceScreen::widgets_in_place()
{
    QTextEdit *text = _screen->EULA_text_edit;
    QCOMPARE(text->objectName(), QStringLiteral("Eula_TextEdit"));
    QCOMPARE(text->geometry(), QRect(50, 170, 700, 300));
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->styleSheet(), QString::fromLatin1(styles::eula_style));
    const QString licence = frame::read_static_text(QStringLiteral("EULA.txt"), QString());
    QVERIFY(!licence.isEmpty());
    // Both sides are trimmed so surrounding white space does not count.
    QCOMPARE(text->toPlainText().trimmed(), licence.trimmed());

    QCOMPARE(_screen->accept_radio_button->geometry(), QRect(50, 490, 800, 20));
    QCOMPARE(_screen->accept_radio_button->text(), QStringLiteral("Я прочитал и принимаю условия лицензионного соглашения"));
    QCOMPARE(_screen->not_accept_radio_button->geometry(), QRect(50, 520, 800, 20));
    QCOMPARE(_screen->not_accept_radio_button->text(), QStringLiteral("Я не принимаю условия лицензионного соглашения"));
    for (QRadioButton *radio : {_screen->accept_radio_button, _screen->not_accept_radio_button})
        QCOMPARE(radio->styleSheet(), QString::fromLatin1(styles::radio_button_style));
    QCOMPARE(_screen->install_button->geometry(), QRect(250, 585, 300, 50));

    // Keyboard focus follows the order the widgets were made in.
    const QList<QWidget *> expected{text, _screen->accept_radio_button, _screen->not_accept_radio_button,
                                    _screen->install_button};
    QList<QWidget *> chain;
    QWidget *widget = text;
    // Walks the focus ring once, from the text edit back to it, keeping only the four widgets;
    // others in between are ignored, but the relative order of these four must match.
    do {
        if (expected.contains(widget))
            chain << widget;
        widget = widget->nextInFocusChain();
    } while (widget != text);
    QCOMPARE(chain, expected);
}

QTEST_MAIN(TestLicenceScreen)
#include "tst_licence_screen.moc"
