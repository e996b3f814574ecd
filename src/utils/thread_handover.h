#pragma once

#include <QDeadlineTimer>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#define ORBHAVEN_THREAD_HANDOVER_VISIBLE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORBHAVEN_THREAD_HANDOVER_VISIBLE 1
#endif
#endif

#if defined(ORBHAVEN_THREAD_HANDOVER_VISIBLE)
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

// The hand-over of a worker thread's results to the thread that waits for it. QThread::wait()
// orders the two through Qt's own lock; Qt as the distributions ship it is not built with
// ThreadSanitizer, which then cannot see that order and takes every access after the wait (reading
// the worker's members, destroying it) for a race with the worker's last writes. A ThreadSanitizer
// build marks the hand-over here; in every other build these are empty.
namespace thread_handover {

// Called by the worker thread when it has done its last access to the shared state.
inline void release([[maybe_unused]] const void *token)
{
#if defined(ORBHAVEN_THREAD_HANDOVER_VISIBLE)
    __tsan_release(const_cast<void *>(token));
#endif
}

// Called by the waiting thread once the worker's release is known to have happened.
inline void acquire([[maybe_unused]] const void *token)
{
#if defined(ORBHAVEN_THREAD_HANDOVER_VISIBLE)
    __tsan_acquire(const_cast<void *>(token));
#endif
}

// Marks the end of `thread`'s work: its finished() is emitted by the thread itself once run() has
// returned, so everything run() did is handed over to whoever joins it with join() below. What
// the thread does after that is Qt's own ending of it (the rest of finished(), the queued
// notifications of it, the clean-up of the thread's data), ordered before the end of the join by
// Qt's own lock; it is left unchecked.
inline void release_at_finish(QThread &thread)
{
#if defined(ORBHAVEN_THREAD_HANDOVER_VISIBLE)
    QObject::connect(
        &thread, &QThread::finished, &thread,
        [&thread] {
            release(&thread);
            __tsan_ignore_thread_begin();
            // Ended when the thread exits, where ThreadSanitizer wants every ignore ended.
            static thread_local const struct IgnoreUntilExit {
                ~IgnoreUntilExit() { __tsan_ignore_thread_end(); }
            } ignore_until_exit;
            Q_UNUSED(ignore_until_exit);
        },
        Qt::DirectConnection);
#else
    Q_UNUSED(thread);
#endif
}

// Waits for `thread` to end and takes over what its run() did. False when `deadline` passed first,
// and then nothing is taken over.
inline bool join(QThread &thread, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
{
    if (!thread.wait(deadline))
        return false;
    acquire(&thread);
    return true;
}

} // namespace thread_handover
