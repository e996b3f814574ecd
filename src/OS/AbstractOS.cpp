#include "OS/AbstractOS.h"

#include "utils/install_error.h"
#include "utils/logger.h"

#include <QDir>
#include <QThread>

AbstractOS::AbstractOS(QString os_name) : _os_name(std::move(os_name))
{
    log_line(_os_name + QStringLiteral(" defined like operating system"));
}

AbstractOS::~AbstractOS() = default;

bool AbstractOS::check_java_available()
{
    return false;
}

void AbstractOS::create_common_dirs()
{
    log_line(QStringLiteral("Создаю рабочую директорию..."));
    if (!QDir().mkpath(get_common_dir_path()))
        throw InstallError(QStringLiteral("Не удалось создать рабочую директорию %1.").arg(get_common_dir_path()));
    QThread::msleep(100);
}

QString AbstractOS::get_common_dir_path()
{
    return QDir::homePath() + QStringLiteral("/.orbhaven/v2");
}

void AbstractOS::install_openjfx(const QString &)
{
    throw InstallError(QStringLiteral("Распаковка JavaFX пока недоступна."));
}
