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

constexpr int window_icon_sizes[] = {16, 24, 32, 48, 64};

QString window_icon_path(int size)
{
    return static_path(QStringLiteral("icons/%1x%1/orbhaven-installer.png").arg(size));
}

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
    // Made from pixmaps, not file names, so that they come from the cache too.
    QIcon icon;
    for (const int side : window_icon_sizes)
        icon.addPixmap(QPixmap(window_icon_path(side)));
    window.setWindowIcon(icon);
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
    for (const int size : window_icon_sizes)
        QPixmap().load(window_icon_path(size));
    for (const QString &path : {background_path(), logo_path()})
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
