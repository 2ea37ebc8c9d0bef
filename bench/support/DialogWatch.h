#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <vector>

// A progress dialog excuses a long step only from the moment the user sees it: this watch records
// when the first progress dialog of a step reached the screen, whether its count then moved, and
// whether it offered a Cancel the user could press. Gaps of the event loop are split at that
// moment: what came before it is a freeze with nothing shown, what came after it is how long a
// press on Cancel may wait.
class DialogWatch : public QObject
{
public:
    explicit DialogWatch(std::function<qint64()> now)
        : m_now(std::move(now))
    { }

    void begin()
    {
        end();
        m_paintedAt = -1;
        m_counted = false;
        m_cancellable = false;
        m_split = {};
        m_seen.clear();
        qApp->installEventFilter(this);
    }
    void end()
    {
        qApp->removeEventFilter(this);
        for (const QMetaObject::Connection &c : m_counts)
            disconnect(c);
        m_counts.clear();
    }

    // The longest gaps of the event loop: overall, before the first dialog painted, once it had.
    struct Split {
        qint64 longest = 0;
        qint64 before = 0;
        qint64 after = 0;
    };
    // One gap of the event loop, from one beat to the next.
    void gap(qint64 from, qint64 to) { m_split = with(from, to); }
    // The gaps so far and one more, still open.
    Split with(qint64 from, qint64 to) const
    {
        Split s = m_split;
        s.longest = std::max(s.longest, to - from);
        if (m_paintedAt < 0 || to <= m_paintedAt) {
            s.before = std::max(s.before, to - from);
        } else if (from >= m_paintedAt) {
            s.after = std::max(s.after, to - from);
        } else {
            s.before = std::max(s.before, m_paintedAt - from);
            s.after = std::max(s.after, to - m_paintedAt);
        }
        return s;
    }

    qint64 paintedAt() const { return m_paintedAt; } // -1: no progress dialog reached the screen
    bool counted() const { return m_counted; }
    bool cancellable() const { return m_cancellable; }
    const Split &split() const { return m_split; }

    // Within the bound: no gap longer before a dialog painted, and once one painted it counted and
    // offered Cancel. How long the loop then took to answer is told beside it (after()), not judged:
    // the user sees what goes on and can stop it.
    static bool passes(qint64 paintedAt, bool counted, bool cancellable, qint64 before, qint64 bound)
    {
        if (before > bound)
            return false;
        return paintedAt < 0 || (counted && cancellable);
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || !o->isWidgetType())
            return false;
        auto *dialog = qobject_cast<QProgressDialog *>(static_cast<QWidget *>(o)->window());
        if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return false;
        for (const QPointer<QProgressDialog> &d : m_seen)
            if (d == dialog)
                return false;
        m_seen.emplace_back(dialog);
        if (m_paintedAt < 0)
            m_paintedAt = m_now();
        const auto *cancel = dialog->findChild<QPushButton *>();
        if (cancel && cancel->isVisibleTo(dialog) && cancel->isEnabled())
            m_cancellable = true;
        // Counting is the bar moving on after the user saw it; a reset at the end is no count.
        if (auto *bar = dialog->findChild<QProgressBar *>()) {
            const int seen = bar->value();
            m_counts.push_back(connect(bar, &QProgressBar::valueChanged, this, [this, seen, bar](int value) {
                if (value > seen && value >= bar->minimum())
                    m_counted = true;
            }));
        }
        return false;
    }

private:
    std::function<qint64()> m_now;
    qint64 m_paintedAt = -1;
    bool m_counted = false;
    bool m_cancellable = false;
    Split m_split;
    std::vector<QPointer<QProgressDialog>> m_seen;
    std::vector<QMetaObject::Connection> m_counts;
};
