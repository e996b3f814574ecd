#pragma once

#include "GUI/QThreads/step_thread.h"
#include "utils/thread_handover.h"

#include <QStringList>
#include <functional>

// Runs a step to its end and tells how it ended. `at_success` is called on the step's thread at
// the moment succeeded() is emitted, to see what had been done by then.
struct StepOutcome {
    bool succeeded = false;
    QStringList failures;
    bool finished = false;

    static StepOutcome of(StepThread &step, const std::function<void()> &at_success = {})
    {
        StepOutcome outcome;
        const QMetaObject::Connection on_success = QObject::connect(&step, &StepThread::succeeded, &step, [&] {
            outcome.succeeded = true;
            if (at_success)
                at_success();
        }, Qt::DirectConnection);
        const QMetaObject::Connection on_failure = QObject::connect(
            &step, &StepThread::failed, &step, [&](const QString &reason) { outcome.failures << reason; },
            Qt::DirectConnection);
        step.start();
        outcome.finished = thread_handover::join(step, QDeadlineTimer(60000));
        QObject::disconnect(on_success);
        QObject::disconnect(on_failure);
        return outcome;
    }
};
