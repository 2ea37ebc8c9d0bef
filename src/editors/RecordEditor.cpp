#include "editors/RecordEditor.h"

#include "base/MessageService.h"
#include "base/StepProgress.h"
#include "base/WaitCursor.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include <utility>

RecordEditor::RecordEditor(MessageService &messages, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_messages(messages)
{ }

void RecordEditor::setSaveAndCancel(QPushButton *save, QPushButton *cancel)
{
    m_save = save;
    m_cancel = cancel;
}

void RecordEditor::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy || m_cancelWork);
}

RecordEditor::BusyGuard::BusyGuard(RecordEditor &editor, std::function<void()> cancel)
    : m_editor(editor)
{
    m_editor.m_cancelWork = std::move(cancel);
    m_editor.m_closeWhenDone = false;
    m_editor.setBusy(true);
}

RecordEditor::BusyGuard::~BusyGuard()
{
    m_editor.m_cancelWork = nullptr;
    m_editor.setBusy(false);
    if (m_editor.m_closeWhenDone) {
        m_editor.m_closeWhenDone = false;
        m_editor.QDialog::reject();
    }
}

bool RecordEditor::cancelWork(bool thenClose)
{
    if (!m_cancelWork)
        return false;
    m_closeWhenDone = m_closeWhenDone || thenClose;
    // Called once: the work may take a moment to unwind.
    const std::function<void()> cancel = std::exchange(m_cancelWork, nullptr);
    m_cancel->setEnabled(false);
    cancel();
    return true;
}

bool RecordEditor::checkText(QLineEdit *box, const QString &warning)
{
    if (!box->text().isEmpty())
        return true;
    m_messages.warning(warning);
    box->setFocus();
    return false;
}

void RecordEditor::storeAndClose(const std::function<bool()> &store)
{
    {
        BusyGuard guard(*this);
        WaitCursor wait;
        if (!store())
            return;
    }
    accept();
}

void RecordEditor::reject()
{
    // Cancel during work that can stop stops the work; the editor stays, as the user left it.
    if (m_busy)
        cancelWork(false);
    else
        QDialog::reject();
}

void RecordEditor::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        cancelWork(true);
    } else {
        QDialog::closeEvent(event);
    }
}

// The step only counts through its future; this thread waits in an event loop of its own and
// touches nothing the step uses until the step has ended, so the catalogue's connection is used by
// one thread at a time. A pool of its own: the step never waits behind other work of the program.
bool RecordEditor::runWithProgress(const QString &label,
                                   const std::function<bool(const std::function<bool(int, int, bool)> &)> &step)
{
    bool result = false;
    std::exception_ptr failure;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QFuture<void> future = QtConcurrent::run(&pool, [&](QPromise<void> &promise) {
        int lastTotal = -1;
        const StepProgress progress = [&](int done, int total, bool) {
            if (total != lastTotal) {
                promise.setProgressRange(0, total);
                lastTotal = total;
            }
            promise.setProgressValue(done);
            return !promise.isCanceled();
        };
        try {
            result = step(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    });

    QProgressDialog dialog(this);
    dialog.setWindowTitle(windowTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumDuration(ProgressDelayMs);
    dialog.setLabelText(label.arg(0).arg(0));
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    const auto tell = [&] {
        const int total = qMax(0, future.progressMaximum());
        const int done = qMax(0, future.progressValue());
        dialog.setMaximum(qMax(1, total));
        dialog.setLabelText(label.arg(done).arg(total));
        dialog.setValue(qMin(done, dialog.maximum()));
    };
    connect(&watcher, &QFutureWatcherBase::progressValueChanged, &dialog, tell);
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    connect(&dialog, &QProgressDialog::canceled, &dialog, [&future] { future.cancel(); });
    QTimer shower;
    shower.setSingleShot(true);
    connect(&shower, &QTimer::timeout, &dialog, [&] {
        if (!future.isFinished() && !dialog.wasCanceled())
            dialog.show();
    });
    shower.start(ProgressDelayMs);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    // A cancelled future may read finished before its step has let go of the connection.
    pool.waitForDone();
    if (failure)
        std::rethrow_exception(failure);
    return result && !future.isCanceled();
}
