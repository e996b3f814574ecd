#include "GUI/QThreads/Utils/label_updater.h"

#include "GUI/facts.h"
#include "utils/thread_handover.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <random>

namespace {

const QStringList &shuffled_facts()
{
    QStringList &list = facts();
    std::random_device seed;
    std::mt19937 generator(seed());
    std::shuffle(list.begin(), list.end(), generator);
    return list;
}

} // namespace

LabelUpdater::LabelUpdater() : text_list(shuffled_facts())
{
    thread_handover::release_at_finish(*this);
}

LabelUpdater::~LabelUpdater()
{
    requestInterruption();
    thread_handover::join(*this);
}

void LabelUpdater::start_owned()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // The application may end before the facts do: interrupt the pause and wait for the thread,
    // so it is never destroyed, or left signalling, while it runs.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
    start();
}

void LabelUpdater::run()
{
    for (const QString &text : std::as_const(text_list)) {
        Q_EMIT update_signal(text);
        const QDeadlineTimer pause(_interval);
        while (!pause.hasExpired()) {
            if (isInterruptionRequested())
                return;
            QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, pause.remainingTime())));
        }
    }
}
