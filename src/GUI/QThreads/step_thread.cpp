#include "GUI/QThreads/step_thread.h"

#include "utils/install_error.h"
#include "utils/logger.h"

void StepThread::report_outcome(const std::function<void()> &job)
{
    try {
        job();
    } catch (const InstallError &error) {
        log_line(QStringLiteral("Ошибка: ") + error.reason()
                 + (error.detail().isEmpty() ? QString() : QStringLiteral(" (") + error.detail() + QLatin1Char(')')));
        Q_EMIT failed(error.reason());
        return;
    } catch (const std::exception &error) {
        const QString reason = QStringLiteral("Непредвиденная ошибка установки.");
        log_line(QStringLiteral("Ошибка: ") + reason + QStringLiteral(" (") + QString::fromLocal8Bit(error.what()) + QLatin1Char(')'));
        Q_EMIT failed(reason);
        return;
    }
    Q_EMIT succeeded();
}
