/*
 * Builds the Windows settings screen, where the player picks an installation directory and
 * shortcuts. The directory starts under ProgramFiles. Each pick through the stored
 * directory_chooser goes through proposed_path, which ends it in the product's folder, and is then
 * shown in a read-only field. Install first creates that directory as the host sees it, showing an
 * error label on failure. It then fixes the choices in an InstallationConfig and switches to the
 * progress screen.
 */
#include "GUI/windows/installation_config_window.h"

#include "GUI/frame.h"
#include "GUI/styles/styles.h"
#include "GUI/windows/installation.h"
#include "GUI/windows/windows_styles.h"
#include "utils/dev_overrides.h"
#include "utils/logger.h"
#include "utils/windows_path.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString product_name = QStringLiteral("OrbHaven");

// `directory` followed by the product's own folder; a drive root already ends with its separator.
QString with_product_directory(const QString &directory)
{
    return directory.endsWith(QLatin1Char('\\')) ? directory + product_name
                                                  : directory + QLatin1Char('\\') + product_name;
}

QString default_installation_path()
{
    // Windows always sets ProgramFiles; should it be missing, the usual place stands in.
    QString program_files = qEnvironmentVariable("ProgramFiles");
    // An empty value counts as missing, whether or not the variable is set.
    if (program_files.isEmpty())
        program_files = QStringLiteral("C:\\Program Files");
    return with_product_directory(program_files);
}

} // namespace

// directory_chooser is a stored callable taking the parent widget; the default one asks through
// QFileDialog, which returns an empty string when the dialog is cancelled.
InstallationConfigWindow::InstallationConfigWindow()
    : directory_chooser([](QWidget *parent) {
          return QFileDialog::getExistingDirectory(parent, QStringLiteral("Директория для установки"));
      })
{
    // Set before the widgets are built because the read-only path field below is filled from it.
    installation_path = default_installation_path();
    frame::build(*this, frame::tall_screen_size);

    install_path_label = new QLabel(QStringLiteral("Директория установки"), this);
    install_path_label->setFixedSize(400, 26);
    install_path_label->move(215, 180);
    install_path_label->setStyleSheet(windows_styles::install_path_label_style);

    select_path_groupbox = new QGroupBox(this);
    select_path_groupbox->setFixedSize(600, 40);
    select_path_groupbox->move(100, 220);
    select_path_groupbox->setStyleSheet(windows_styles::group_box_style);

    selected_directory = new QLineEdit(select_path_groupbox);
    selected_directory->setFixedSize(470, 25);
    selected_directory->move(5, 7);
    selected_directory->setStyleSheet(windows_styles::selected_directory_style);
    selected_directory->setReadOnly(true);
    selected_directory->setText(installation_path);

    select_directory_button = new QPushButton(QStringLiteral("Выбрать"), select_path_groupbox);
    select_directory_button->setFixedSize(110, 25);
    select_directory_button->move(485, 7);
    select_directory_button->setStyleSheet(windows_styles::select_directory_button_style);
    connect(select_directory_button, &QPushButton::clicked, this, &InstallationConfigWindow::ask_dir_path);

    // Shown only when the chosen directory cannot be created.
    path_error_label = new QLabel(this);
    path_error_label->setFixedSize(700, 36);
    path_error_label->move(50, 262);
    path_error_label->setAlignment(Qt::AlignCenter);
    path_error_label->setStyleSheet(windows_styles::fact_style);
    path_error_label->hide();

    select_icons_label = new QLabel(QStringLiteral("Создать иконку"), this);
    select_icons_label->setFixedSize(400, 26);
    select_icons_label->move(270, 300);
    select_icons_label->setStyleSheet(windows_styles::select_icons_label_style);

    icons_groupbox = new QGroupBox(this);
    icons_groupbox->setFixedSize(600, 70);
    icons_groupbox->move(100, 340);
    icons_groupbox->setStyleSheet(windows_styles::select_icon_group_box_style);

    desktop_checkbox = new QCheckBox(QStringLiteral("На рабочем столе"), icons_groupbox);
    desktop_checkbox->setFixedSize(250, 40);
    desktop_checkbox->move(80, 20);
    desktop_checkbox->setStyleSheet(windows_styles::checkbox_style);

    start_menu_checkbox = new QCheckBox(QStringLiteral("В меню пуск"), icons_groupbox);
    start_menu_checkbox->setFixedSize(250, 40);
    start_menu_checkbox->move(360, 20);
    start_menu_checkbox->setStyleSheet(windows_styles::checkbox_style);

    install_button = new QPushButton(QStringLiteral(" УСТАНОВИТЬ"), this);
    install_button->setFixedSize(300, 50);
    install_button->move(245, 550);
    install_button->setStyleSheet(styles::install_button_style_active);
    connect(install_button, &QPushButton::clicked, this, &InstallationConfigWindow::start_installation);
}

// When the chosen directory normalises to ".", the current path is kept (normalised). Any other
// choice gets the product folder appended, so a chosen D:\Games that normalisation leaves as is
// becomes D:\Games\OrbHaven.
QString InstallationConfigWindow::proposed_path(const QString &current, const QString &chosen)
{
    const QString directory = normalize_windows_path(chosen);
    if (directory == u".")
        return normalize_windows_path(current);
    return with_product_directory(directory);
}

void InstallationConfigWindow::ask_dir_path()
{
    // Any new pick hides the error label, since a failure it shows belonged to the earlier
    // attempt.
    installation_path = proposed_path(installation_path, directory_chooser(this));
    selected_directory->setText(installation_path);
    path_error_label->hide();
}

bool InstallationConfigWindow::create_dir()
{
    const QString path = selected_directory->text();
    // The directory is created at the host's view of the path, while the log and the config keep
    // the Windows form the player sees.
    const QString on_disk = dev_overrides::windows_path_on_host(path);
    if (QDir().mkpath(on_disk) && QFileInfo(on_disk).isDir())
        return true;
    // The failure is logged with the path as the player sees it, and the label stays until the
    // next pick.
    log_line(QStringLiteral("Не удалось создать директорию установки: ") + path);
    path_error_label->setText(QStringLiteral("Не удалось создать эту директорию. Выберите другую\n"
                                             "или запустите установщик от имени администратора."));
    path_error_label->show();
    return false;
}

void InstallationConfigWindow::start_installation()
{
    if (!create_dir())
        return;
    // The config is made only now, from the field's text and the boxes' state at the click, and
    // the progress screen receives its own copy because it takes the config by value.
    installation_config.emplace(selected_directory->text(), desktop_checkbox->isChecked(),
                                start_menu_checkbox->isChecked());
    install_window = new windows_gui::Installation(*installation_config);
    frame::switch_screen(*this, install_window);
}
