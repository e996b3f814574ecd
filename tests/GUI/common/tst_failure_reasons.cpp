#include "GUI/unix/installation.h"
#include "OS/OS.h"
#include "OS/concrete/mac_OS.h"

#include "support/scoped_env.h"

#include <QDirIterator>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace {

// The string literals of C++ source `code`, pieces written side by side joined into one; comments
// and character literals are skipped. Escapes other than \n, \" and \\ do not occur in texts.
QStringList string_literals(const QString &code)
{
    QStringList literals;
    QString current;
    bool joining = false; // a literal ended and only white space or comments followed so far
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        const QChar next = i + 1 < code.size() ? code[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            i = code.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (c == u'/' && next == u'*') {
            i = code.indexOf(QStringLiteral("*/"), i + 2) + 1;
            if (i <= 0)
                break;
        } else if (c == u'"' || c == u'\'') {
            QString text;
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] == u'\\' && i + 1 < code.size()) {
                    ++i;
                    text += code[i] == u'n' ? QChar(u'\n') : code[i];
                } else {
                    text += code[i];
                }
            }
            if (c == u'\'')
                continue;
            current = joining ? current + text : text;
            joining = true;
            continue;
        } else if (!c.isSpace()) {
            if (joining)
                literals << current;
            joining = false;
        }
    }
    if (joining)
        literals << current;
    return literals;
}

// The Russian texts of the platform operations, the workers and the utilities, the installation
// screens included: every reason a failure can put under the progress bar comes from there.
// Placeholders get a path as long as those the installer puts into its reasons.
QStringList failure_texts(const QString &source_dir)
{
    const QString path_in_reason = QStringLiteral("C:\\Program Files\\OrbHaven\\Uninstall.exe");
    const QStringList places{QStringLiteral("src/OS"), QStringLiteral("src/utils"), QStringLiteral("src/GUI/QThreads"),
                             QStringLiteral("src/GUI/common/installation_screen.cpp"),
                             QStringLiteral("src/GUI/unix/installation.cpp"),
                             QStringLiteral("src/GUI/windows/installation.cpp")};
    const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QStringList texts;
    for (const QString &place : places) {
        const QString path = source_dir + QLatin1Char('/') + place;
        QStringList files;
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << path;
        }
        for (const QString &name : std::as_const(files)) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (QString text : string_literals(QString::fromUtf8(file.readAll()))) {
                if (text.contains(cyrillic))
                    texts << text.replace(placeholder, path_in_reason);
            }
        }
    }
    return texts;
}

} // namespace

class TestFailureReasons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { OS::destroy_remaining_screens(); }
    void every_reason_is_whole_on_screen();
};

void TestFailureReasons::every_reason_is_whole_on_screen()
{
    const QStringList reasons = failure_texts(qEnvironmentVariable("ORBHAVEN_SOURCE_DIR"));
    // The sources were found and read.
    QVERIFY(reasons.contains(QStringLiteral("Не удалось подключить образ диска OrbHaven.")));

    // A Mac the catalogue has nothing for fails at once, without downloading anything.
    ScopedEnv env;
    env.set("ORBHAVEN_SYSTEM", "darwin");
    env.set("ORBHAVEN_PROCESSOR", "unknown");
    MacOS os(QStringLiteral("darwin"));
    auto *screen = new unix_gui::Installation(os);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    QLabel *label = screen->fact();
    QVERIFY(label->font().family() == QStringLiteral("Minecraft Rus"));

    for (const QString &reason : reasons) {
        screen->show_failure(reason);
        // What the label draws, in its own font, width and flags.
        const QRect shown = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed = QFontMetrics(label->font()).boundingRect(shown, flags, label->text());
        QVERIFY2(shown.contains(needed),
                 qPrintable(QStringLiteral("%1 x %2 px: %3").arg(needed.width()).arg(needed.height()).arg(reason)));
    }
}

QTEST_MAIN(TestFailureReasons)
#include "tst_failure_reasons.moc"
