#include "GUI/frame.h"

#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QStringDecoder>

namespace frame {

namespace {

QString icon_path() { return static_path(QStringLiteral("icon.png")); }
QString background_path() { return static_path(QStringLiteral("bg-black.png")); }
QString logo_path() { return static_path(QStringLiteral("orbhaven.png")); }

} // namespace

QString static_path(const QString &file_name)
{
    return QStringLiteral(":/static/") + file_name;
}

QString read_text_file(const QString &path, const QString &missing_message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return missing_message;
    const QByteArray bytes = file.readAll();
    file.close();

    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.trimmed().isEmpty())
        return missing_message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString read_static_text(const QString &file_name, const QString &missing_message)
{
    return read_text_file(static_path(file_name), missing_message);
}

void build(QMainWindow &window, QSize size)
{
    // Registering the same font file again is harmless.
    QFontDatabase::addApplicationFont(static_path(QStringLiteral("minecraft.ttf")));
    // Made from the pixmap, not the file name, so that it comes from the cache too.
    window.setWindowIcon(QIcon(QPixmap(icon_path())));
    window.setWindowTitle(QStringLiteral("OrbHaven Installer"));
    window.setObjectName(QStringLiteral("MainWindow"));
    window.setFixedSize(size);

    // The background keeps QLabel's defaults: unscaled, left-aligned, centred vertically, so the
    // shorter screens lose equal strips of it at the top and the bottom.
    auto *background = new QLabel(&window);
    background->setPixmap(QPixmap(background_path()));
    window.setCentralWidget(background);

    auto *logo = new QLabel(&window);
    logo->setPixmap(QPixmap(logo_path()));
    logo->setFixedSize(164, 107);
    logo->move(335, 25);
}

void preload_images()
{
    for (const QString &path : {icon_path(), background_path(), logo_path()})
        QPixmap().load(path);
}

void switch_screen(QMainWindow &current, QMainWindow *next)
{
    // Show the next window before the current one goes, so the application never sees its last
    // window close in between.
    next->show();
    current.hide();
    current.deleteLater();
}

} // namespace frame
