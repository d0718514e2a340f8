#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <dlfcn.h>

// Qt's raster engine splits every fill taller than about a hundred rows, and each image
// conversion or smooth scaling, into jobs on the global thread pool and waits for them. For what
// this program paints, the hand-over costs far more than the work: a window-tall scroll bar took
// 1.5 ms to paint through the pool and 0.1 ms on the painting thread alone, and the first frames
// waited for the pool to start its threads.
//
// This definition takes the place of Qt's in the whole process, the executable's symbols coming
// first: a job that the GUI thread gives the global pool runs at once on the GUI thread, as Qt
// itself runs them when the painting thread belongs to the pool. Qt's jobs of this kind are
// waited for as soon as they are given, so running them in turn changes no result. The program's
// own background work runs as runnables or on pools of its own, which go to Qt's definition, as
// does every job from another thread.
void QThreadPool::start(std::function<void()> job, int priority)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (this == QThreadPool::globalInstance() && application
        && QThread::currentThread() == application->thread()) {
        job();
        return;
    }
    using Start = void (*)(QThreadPool *, std::function<void()>, int);
    static const auto qtStart
        = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "_ZN11QThreadPool5startESt8functionIFvvEEi"));
    if (!qtStart)
        qFatal("The thread pool's own job start was not found.");
    qtStart(this, std::move(job), priority);
}
