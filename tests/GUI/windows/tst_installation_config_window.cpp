/*
 * Checks the Windows configuration screen, which collects an install directory and shortcut
 * choices. init gives each test a fresh temporary root through an environment variable, plus a
 * ProgramFiles value and an unreachable Java URL; cleanup removes the root and the URL. The tests
 * replace directory_chooser with a lambda, so clicks on the select button need no real dialog.
 * They check the resulting path, and check that pressing install creates the directory and records
 * an InstallationConfig and a windows_gui::Installation. They also check that an uncreatable
 * directory leaves the screen up with an error shown.
 */
#include "GUI/styles/styles.h"
#include "GUI/windows/installation.h"
#include "GUI/windows/installation_config_window.h"
#include "GUI/windows/windows_styles.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestInstallationConfigWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void widgets_in_place();
    void choosing_a_directory_data();
    void choosing_a_directory();
    void the_press_records_the_choices_data();
    void the_press_records_the_choices();
    void an_uncreatable_directory_keeps_the_screen();

private:
    // Held in a unique_ptr so init can make a new directory for each test and cleanup can delete
    // it.
    std::unique_ptr<QTemporaryDir> _root;
};

void TestInstallationConfigWindow::init()
{
    _root = std::make_unique<QTemporaryDir>();
    QVERIFY(_root->isValid());
    // Windows-style paths chosen in the tests are mapped under this directory, so nothing is
    // created outside it.
    qputenv("ORBHAVEN_ROOT", _root->path().toUtf8());
    qputenv("ProgramFiles", "C:\\Program Files");
    // Nothing is served here: a press starts a chain that soon fails on its first download.
    qputenv("ORBHAVEN_JAVA_BASE_URL", "https://127.0.0.1:9");
}

void TestInstallationConfigWindow::cleanup()
{
    qunsetenv("ORBHAVEN_ROOT");
    qunsetenv("ORBHAVEN_JAVA_BASE_URL");
    _root.reset();
}

void TestInstallationConfigWindow::widgets_in_place()
{
    InstallationConfigWindow screen;
    // The default path is ProgramFiles with the product folder appended, as set in init.
    QCOMPARE(screen.installation_path, QStringLiteral("C:\\Program Files\\OrbHaven"));
    QCOMPARE(screen.selected_directory->text(), screen.installation_path);
    // The path can change only through the chooser, never by typing.
    QVERIFY(screen.selected_directory->isReadOnly());

    struct Expected {
        QWidget *widget;
        QWidget *parent;
        QRect geometry;
        const char *style;
    };
    // Each entry holds a widget, its expected parent, rectangle and stylesheet; parents show which
    // widgets sit inside which group box.
    const Expected widgets[] = {
        {screen.install_path_label, &screen, {215, 180, 400, 26}, windows_styles::install_path_label_style},
        {screen.select_path_groupbox, &screen, {100, 220, 600, 40}, windows_styles::group_box_style},
        {screen.selected_directory, screen.select_path_groupbox, {5, 7, 470, 25}, windows_styles::selected_directory_style},
        {screen.select_directory_button, screen.select_path_groupbox, {485, 7, 110, 25},
         windows_styles::select_directory_button_style},
        {screen.select_icons_label, &screen, {270, 300, 400, 26}, windows_styles::select_icons_label_style},
        {screen.icons_groupbox, &screen, {100, 340, 600, 70}, windows_styles::select_icon_group_box_style},
        {screen.desktop_checkbox, screen.icons_groupbox, {80, 20, 250, 40}, windows_styles::checkbox_style},
        {screen.start_menu_checkbox, screen.icons_groupbox, {360, 20, 250, 40}, windows_styles::checkbox_style},
        {screen.install_button, &screen, {245, 550, 300, 50}, styles::install_button_style_active},
    };
    for (const Expected &expected : widgets) {
        QCOMPARE(expected.widget->parentWidget(), expected.parent);
        QCOMPARE(expected.widget->geometry(), expected.geometry);
        // Stylesheets are compared with the Latin-1 reading of each constant.
        QCOMPARE(expected.widget->styleSheet(), QString::fromLatin1(expected.style));
    }
    QCOMPARE(screen.install_path_label->text(), QStringLiteral("Директория установки"));
    QCOMPARE(screen.select_directory_button->text(), QStringLiteral("Выбрать"));
    QCOMPARE(screen.select_icons_label->text(), QStringLiteral("Создать иконку"));
    QCOMPARE(screen.desktop_checkbox->text(), QStringLiteral("На рабочем столе"));
    QCOMPARE(screen.start_menu_checkbox->text(), QStringLiteral("В меню пуск"));
    QCOMPARE(screen.install_button->text(), QStringLiteral(" УСТАНОВИТЬ"));
    QVERIFY(!screen.desktop_checkbox->isChecked());
    QVERIFY(!screen.start_menu_checkbox->isChecked());
    QVERIFY(screen.install_button->isEnabled());
}

void TestInstallationConfigWindow::choosing_a_directory_data()
{
    QTest::addColumn<QStringList>("answers"); // what the chooser returns, one click each
    QTest::addColumn<QString>("expected");

    // The chooser answers with forward slashes; the stored path uses backslashes and appends the
    // product folder.
    QTest::newRow("a drive folder") << QStringList{"D:/Games"} << "D:\\Games\\OrbHaven";
    // A folder already named after the product still gets the folder appended again.
    QTest::newRow("a folder named like the product") << QStringList{"D:/Games/OrbHaven"} << "D:\\Games\\OrbHaven\\OrbHaven";
    QTest::newRow("a second choice replaces the first") << QStringList{"D:/Games", "E:/Apps"} << "E:\\Apps\\OrbHaven";
    // An empty answer counts as cancel and keeps the default.
    QTest::newRow("cancelled") << QStringList{""} << "C:\\Program Files\\OrbHaven";
    // A cancel after a choice keeps the earlier choice.
    QTest::newRow("cancelled after a choice") << QStringList{"D:/Games", ""} << "D:\\Games\\OrbHaven";
    // A drive root gives one separator, not two.
    QTest::newRow("drive root") << QStringList{"F:/"} << "F:\\OrbHaven";
}

void TestInstallationConfigWindow::choosing_a_directory()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, expected);

    InstallationConfigWindow screen;
    // Each click pops one answer; the loop below clicks until the list is empty, so a click that
    // skips the chooser would loop forever.
    screen.directory_chooser = [&answers](QWidget *parent) {
        Q_UNUSED(parent);
        return answers.takeFirst();
    };
    while (!answers.isEmpty())
        QTest::mouseClick(screen.select_directory_button, Qt::LeftButton);
    QCOMPARE(screen.installation_path, expected);
    QCOMPARE(screen.selected_directory->text(), expected);
}

void TestInstallationConfigWindow::the_press_records_the_choices_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("start_menu");
    QTest::addColumn<bool>("directory_exists");
    QTest::newRow("no shortcuts") << false << false << false;
    QTest::newRow("desktop only") << true << false << false;
    QTest::newRow("start menu only") << false << true << true;
    QTest::newRow("both, directory already there") << true << true << true;
}

void TestInstallationConfigWindow::the_press_records_the_choices()
{
    QFETCH(bool, desktop);
    QFETCH(bool, start_menu);
    QFETCH(bool, directory_exists);

    // A chosen D:/Games maps to D/Games under the temporary root, with the product folder added.
    const QString on_disk = _root->filePath(QStringLiteral("D/Games/OrbHaven"));
    if (directory_exists)
        QVERIFY(QDir().mkpath(on_disk));

    // Built on the heap because the press creates the next screen; both screens are freed
    // explicitly at the end.
    auto *screen = new InstallationConfigWindow();
    screen->directory_chooser = [](QWidget *) { return QStringLiteral("D:/Games"); };
    QTest::mouseClick(screen->select_directory_button, Qt::LeftButton);
    screen->desktop_checkbox->setChecked(desktop);
    screen->start_menu_checkbox->setChecked(start_menu);
    // The press creates the directory and the next screen synchronously, so the checks below need
    // no waiting.
    QTest::mouseClick(screen->install_button, Qt::LeftButton);

    // The directory must exist after the press, whether or not it existed before.
    QVERIFY(QFileInfo(on_disk).isDir());
    QVERIFY(screen->installation_config.has_value());
    QCOMPARE(screen->installation_config->install_path(), QStringLiteral("D:\\Games\\OrbHaven"));
    QCOMPARE(screen->installation_config->desktop_icon(), desktop);
    QCOMPARE(screen->installation_config->start_menu_icon(), start_menu);
    QVERIFY(screen->install_window);
    QCOMPARE(screen->install_window->install_config.install_path(), QStringLiteral("D:\\Games\\OrbHaven"));

    // next takes the installation screen so it is deleted after this screen, even if a later line
    // were to fail.
    std::unique_ptr<windows_gui::Installation> next(screen->install_window);
    delete screen;
}

void TestInstallationConfigWindow::an_uncreatable_directory_keeps_the_screen()
{
    // A file stands where the directory should be.
    QVERIFY(QDir().mkpath(_root->filePath(QStringLiteral("D"))));
    // A plain file at D/Games makes creating D/Games/OrbHaven below it fail.
    QFile blocker(_root->filePath(QStringLiteral("D/Games")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    InstallationConfigWindow screen;
    screen.show();
    screen.directory_chooser = [](QWidget *) { return QStringLiteral("D:/Games"); };
    QTest::mouseClick(screen.select_directory_button, Qt::LeftButton);
    QTest::mouseClick(screen.install_button, Qt::LeftButton);

    // On failure nothing is recorded and no next screen is made.
    QVERIFY(!screen.installation_config.has_value());
    QVERIFY(!screen.install_window);
    QVERIFY(screen.isVisible());
    // The error label is shown only on a visible screen, which is why show is called above.
    QVERIFY(screen.path_error_label->isVisible());
    QVERIFY(screen.path_error_label->text().contains(QStringLiteral("Не удалось создать")));
}

QTEST_MAIN(TestInstallationConfigWindow)
#include "tst_installation_config_window.moc"
