/*
 * Checks which screen OS::choose_first_screen picks from the system, processor, machine and
 * distribution values a RecordingProbe hands out. Besides the chosen screen, each row fixes which
 * values were asked for and in what order, so the choice must read values lazily and stop as soon
 * as the answer is decided. The rows show exact, case-sensitive names: win32, darwin and linux for
 * the system, Ubuntu for the distribution, and AMD64 or x86_64 for the architecture.
 */
#include "OS/OS.h"
#include "support/recording_probe.h"

#include <QTest>

using Screen = OS::FirstScreen;
// Registers the enum with Qt's meta-type system, which QTest needs in order to keep it in a data
// column.
Q_DECLARE_METATYPE(OS::FirstScreen)

class TestFirstScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dispatch_data();
    void dispatch();
};

void TestFirstScreen::dispatch_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("processor");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("distribution");
    QTest::addColumn<Screen>("expected");
    QTest::addColumn<QStringList>("asked");

    const QString intel = QStringLiteral("Intel64 Family 6 Model 158 Stepping 10, GenuineIntel");
    // A processor string other than AMD64 leads to the machine type being asked as well, and only
    // an exact AMD64 there is accepted.
    const QStringList win_all{"system", "processor", "machine"};
    QTest::newRow("windows x86-64") << "win32" << intel << "AMD64" << "" << Screen::WindowsLicence << win_all;
    // AMD64 as the processor settles the check at once, so the machine, here ARM64, is never read.
    QTest::newRow("windows processor accepted, machine not asked")
        << "win32" << "AMD64" << "ARM64" << "" << Screen::WindowsLicence << QStringList{"system", "processor"};
    QTest::newRow("windows on arm")
        << "win32" << "ARMv8 (64-bit) Family 8 Model 1 Revision 201, Qualcomm Technologies Inc" << "ARM64" << ""
        << Screen::NotSupported << win_all;
    QTest::newRow("windows 32-bit on x86")
        << "win32" << "x86 Family 6 Model 158 Stepping 10, GenuineIntel" << "x86" << "" << Screen::NotSupported << win_all;
    QTest::newRow("windows machine type in other case") << "win32" << intel << "amd64" << "" << Screen::NotSupported << win_all;

    const QStringList system_only{"system"};
    // On darwin the processor is never consulted; every processor value, the empty one included,
    // gives the Mac licence.
    QTest::newRow("mac intel") << "darwin" << "i386" << "" << "" << Screen::MacLicence << system_only;
    QTest::newRow("mac apple silicon") << "darwin" << "arm" << "" << "" << Screen::MacLicence << system_only;
    QTest::newRow("mac other processor") << "darwin" << "x86_64" << "" << "" << Screen::MacLicence << system_only;
    QTest::newRow("mac empty processor") << "darwin" << "" << "" << "" << Screen::MacLicence << system_only;

    // Linux asks for the distribution before the processor and never reads the machine type, as
    // the aarch64 row with machine x86_64 shows.
    const QStringList linux_all{"system", "distribution", "processor"};
    QTest::newRow("ubuntu x86-64") << "linux" << "x86_64" << "" << "Ubuntu" << Screen::LinuxLicence << linux_all;
    QTest::newRow("ubuntu with an accepted windows name") << "linux" << "AMD64" << "" << "Ubuntu" << Screen::LinuxLicence << linux_all;
    QTest::newRow("ubuntu aarch64") << "linux" << "aarch64" << "x86_64" << "Ubuntu" << Screen::NotSupported << linux_all;
    QTest::newRow("ubuntu without processor name") << "linux" << "" << "" << "Ubuntu" << Screen::NotSupported << linux_all;
    // Any distribution other than exactly Ubuntu ends the check before the processor is read.
    const QStringList linux_no_processor{"system", "distribution"};
    QTest::newRow("debian") << "linux" << "x86_64" << "" << "Debian GNU/Linux" << Screen::NotSupported << linux_no_processor;
    QTest::newRow("ubuntu in lower case") << "linux" << "x86_64" << "" << "ubuntu" << Screen::NotSupported << linux_no_processor;
    QTest::newRow("ubuntu with a suffix") << "linux" << "x86_64" << "" << "Ubuntu Core" << Screen::NotSupported << linux_no_processor;

    // Systems other than the three exact lower-case names stop after the system value with
    // NotSupported.
    QTest::newRow("freebsd") << "freebsd" << "amd64" << "AMD64" << "" << Screen::NotSupported << system_only;
    QTest::newRow("posix layer on windows") << "cygwin" << "x86_64" << "AMD64" << "" << Screen::NotSupported << system_only;
    QTest::newRow("Win32 in other case") << "Win32" << "AMD64" << "AMD64" << "" << Screen::NotSupported << system_only;
    QTest::newRow("Darwin in other case") << "Darwin" << "i386" << "" << "" << Screen::NotSupported << system_only;
    QTest::newRow("Linux in other case") << "Linux" << "x86_64" << "" << "Ubuntu" << Screen::NotSupported << system_only;
    QTest::newRow("empty system") << "" << "x86_64" << "AMD64" << "Ubuntu" << Screen::NotSupported << system_only;
}

void TestFirstScreen::dispatch()
{
    QFETCH(QString, system);
    QFETCH(QString, processor);
    QFETCH(QString, machine);
    QFETCH(QString, distribution);
    QFETCH(Screen, expected);
    QFETCH(QStringList, asked);

    const RecordingProbe probe(system, processor, machine, distribution);
    QCOMPARE(OS::choose_first_screen(probe), expected);
    // asked is read after the choice, so it lists only the calls choose_first_screen made, in
    // their order.
    QCOMPARE(probe.asked(), asked);
}

QTEST_GUILESS_MAIN(TestFirstScreen)
#include "tst_first_screen.moc"
