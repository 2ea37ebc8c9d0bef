#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

// The result of work running on another thread, waited for while the window goes on serving its
// events (painting, the window manager's pings, a Cancel); the work's own exception comes through.
template<typename T> T resultServingEvents(const QFuture<T> &future)
{
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}
