/*
 * Gives every installation step one outcome reporter. It turns the job's return, or the exception
 * it throws, into at most one signal.
 */
#include "GUI/QThreads/step_thread.h"

#include "OS/operation_stopped.h"
#include "utils/install_error.h"
#include "utils/logger.h"
#include "utils/thread_handover.h"

StepThread::StepThread(QObject *parent) : QThread(parent)
{
    thread_handover::release_at_finish(*this);
}

void StepThread::report_outcome(const std::function<void()> &job)
{
    try {
        job();
    } catch (const OperationStopped &) {
        return; // asked to stop: the operation has logged it, and nobody waits for an outcome
    } catch (const InstallError &error) {
        log_line(error.log_text());
        Q_EMIT failed(error.reason());
        return;
    } catch (const std::exception &error) {
        // Any other standard exception gets a generic reason for the player, and its own text is
        // kept for the log. Exceptions that do not derive from std::exception are not caught here.
        const InstallError unexpected(QStringLiteral("Непредвиденная ошибка установки."),
                                      QString::fromLocal8Bit(error.what()));
        log_line(unexpected.log_text());
        Q_EMIT failed(unexpected.reason());
        return;
    }
    Q_EMIT succeeded();
}
