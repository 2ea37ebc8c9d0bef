// The grid bound to a large snapshot, each figure beside a baseline that does the same work in the
// same run: a cold header click against ICU called directly and against std::stable_sort over
// QCollator keys (keys made on the clock in both), one and two grouping columns, select all flat and
// grouped, the CPU and memory spent while the bound window sits idle, scrolling, exports and the
// grid's own memory. User actions go through the event loop as input events where the grid takes
// them (header clicks, Ctrl+A) with a heartbeat timer whose longest gap is the stall the user sees.
// Usage: bench_grid [rows]   (default 1,000,000; run with QT_QPA_PLATFORM=offscreen)
#include "grid/DxGrid.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "store/CatalogueFile.h"
#include "store/DbEngine.h"

#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <unicode/ucol.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <numeric>

namespace {

QTextStream out(stdout);

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template<typename F> double ms(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

struct OnLoop {
    double ms = 0;    // from the input event to the end of the repaint
    double stall = 0; // the longest gap of a 1 ms heartbeat around it
};

// Runs a user action from inside the event loop, with a heartbeat beside it.
OnLoop onLoop(const std::function<void()> &action)
{
    OnLoop result;
    QEventLoop loop;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QElapsedTimer beat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        result.stall = std::max(result.stall, double(beat.nsecsElapsed()) / 1e6);
        beat.restart();
    });
    QTimer::singleShot(20, [&] {
        result.ms = ms(action);
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
    });
    beat.start();
    heartbeat.start();
    loop.exec();
    return result;
}

QString stallText(const OnLoop &f)
{
    return QStringLiteral(" (longest event-loop stall %1 ms)").arg(f.stall, 0, 'f', 0);
}

// The baseline of a cold sort: ICU called directly with the grid's locale rule, on the distinct
// values only, primary keys in one buffer, ties refined at full strength, then the rows stably
// ordered by the ranks. Reading the values out of the snapshot is part of it, as for the grid.
std::vector<int> icuOrder(const RowSource &rows, int field)
{
    const int n = rows.rowCount();
    std::vector<int32_t> id(static_cast<size_t>(n));
    std::vector<QString> texts;
    {
        QHash<QString, int32_t> ids;
        ids.reserve(n);
        for (int r = 0; r < n; ++r) {
            const QString s = rows.value(r, field).toString();
            int32_t &slot = ids[s];
            if (slot == 0) {
                texts.push_back(s);
                slot = int32_t(texts.size());
            }
            id[size_t(r)] = slot - 1;
        }
    }
    const QByteArray name = GridModel::collationLocale().bcp47Name().replace(u'-', u'_').toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    UCollator *primary = ucol_open(name.constData(), &status);
    UCollator *full = ucol_open(name.constData(), &status);
    ucol_setAttribute(primary, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(full, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(primary, UCOL_STRENGTH, UCOL_PRIMARY, &status);
    const size_t k = texts.size();
    std::vector<uint8_t> keys(k * 16);
    std::vector<size_t> at(k);
    size_t used = 0;
    const auto u = [](const QString &s) { return reinterpret_cast<const UChar *>(s.utf16()); };
    for (size_t i = 0; i < k; ++i) {
        for (;;) {
            const int32_t room = int32_t(std::min<size_t>(keys.size() - used, INT32_MAX));
            const int32_t need
                = ucol_getSortKey(primary, u(texts[i]), int32_t(texts[i].size()), keys.data() + used, room);
            if (need <= room) {
                at[i] = used;
                used += size_t(need);
                break;
            }
            keys.resize(std::max(keys.size() * 2, used + size_t(need)));
        }
    }
    const auto key = [&](int32_t i) { return reinterpret_cast<const char *>(keys.data() + at[size_t(i)]); };
    std::vector<int32_t> byKey(k);
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&](int32_t a, int32_t b) { return std::strcmp(key(a), key(b)) < 0; });
    const auto coll = [&](int32_t a, int32_t b) {
        return ucol_strcoll(full, u(texts[size_t(a)]), int32_t(texts[size_t(a)].size()), u(texts[size_t(b)]),
                            int32_t(texts[size_t(b)].size()));
    };
    std::vector<int32_t> rank(k);
    int32_t next = 0;
    for (size_t i = 0; i < k;) {
        size_t end = i + 1;
        while (end < k && std::strcmp(key(byKey[i]), key(byKey[end])) == 0)
            ++end;
        std::sort(byKey.begin() + std::ptrdiff_t(i), byKey.begin() + std::ptrdiff_t(end),
                  [&](int32_t a, int32_t b) { return coll(a, b) == UCOL_LESS; });
        rank[size_t(byKey[i])] = next;
        for (size_t j = i + 1; j < end; ++j) {
            if (coll(byKey[j - 1], byKey[j]) != UCOL_EQUAL)
                ++next;
            rank[size_t(byKey[j])] = next;
        }
        ++next;
        i = end;
    }
    ucol_close(primary);
    ucol_close(full);
    std::vector<int32_t> start(size_t(next) + 1, 0);
    for (int r = 0; r < n; ++r)
        ++start[size_t(rank[size_t(id[size_t(r)])]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> order(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        order[size_t(start[size_t(rank[size_t(id[size_t(r)])])]++)] = r;
    return order;
}

bool sameOrder(const GridModel &m, const std::vector<int> &order)
{
    if (m.rowTotal() != int(order.size()))
        return false;
    for (int p = 0; p < m.rowTotal(); ++p)
        if (m.sourceRow(p) != order[size_t(p)])
            return false;
    return true;
}

void clickHeader(DxGrid &grid, int column)
{
    GridHeader *header = grid.header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dadudu.mdb"));
    createEmptyCatalogue(path);
    DbConnection connection;
    connection.setLocation(path);
    connection.open();
    const auto exec = [&](const QString &sql) {
        DbQuery q(connection);
        q.setSQL(sql);
        q.exec();
    };
    // 2,000 artists; a fifth as many distinct titles as rows, of pseudo-random words, some starting
    // with an accent, so that the text sort has real work and real ties.
    exec(QStringLiteral(
        "insert into ARTISTE (ART_NAME) with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
        " select 'Artist ' || char(65 + (i * 7) % 26) || char(97 + (i * 13) % 26) || ' ' || i from n"));
    exec(
        QStringLiteral("insert into CDAUDIO (CD_LABEL, ART_ID, YEAR) with recursive n(i) as (select 1 union all select "
                       "i + 1 from n where i < %1)"
                       " select case j % 5 when 0 then char(201) when 1 then char(231) else '' end"
                       " || char(65 + (j * 7919) % 26) || char(97 + (j * 104729) % 26) || char(97 + (j * 1299709) % 26)"
                       " || ' title ' || j, 1 + (i * 31) % 2000, 1950 + i % 70"
                       " from (select i, (i * 2654435761) % %2 as j from n)")
            .arg(rows)
            .arg(std::max(1, rows / 5)));
    DbQuery q(connection,
              {QStringLiteral("select c.CD_ID, c.CD_LABEL, a.ART_NAME, c.YEAR from CDAUDIO c"
                              " left join ARTISTE a on a.ART_ID = c.ART_ID order by c.CD_ID")});
    out << "rows: " << rows << ", 4 columns\n";
    out << "query open (engine, not the grid): " << ms([&] { q.open(); }) << " ms\n";
    out.flush();

    DxGrid grid;
    grid.setColumns({{.field = QStringLiteral("CD_ID"), .hidden = true},
                     {.field = QStringLiteral("CD_LABEL"), .caption = QStringLiteral("Title"), .width = 200},
                     {.field = QStringLiteral("ART_NAME"), .caption = QStringLiteral("Artist"), .width = 150},
                     {.field = QStringLiteral("YEAR"), .caption = QStringLiteral("Year"), .width = 50}});
    grid.resize(900, 700);
    grid.show();
    const long rssBefore = rssKb();
    const OnLoop bind = onLoop([&] {
        grid.setRows(&q);
        grid.grab();
    });
    const long rssAfter = rssKb();
    out << "bind + first paint: " << bind.ms << " ms" << stallText(bind) << "\n";
    out << "grid memory: model arrays " << double(grid.model()->memoryBytes()) / rows
        << " B/row; process RSS growth at binding " << double(rssAfter - rssBefore) * 1024 / rows << " B/row\n";
    out.flush();

    // A list window binds its rows in its query's order, put in the user's collation: a cold ranking
    // of that column at start-up.
    {
        DxGrid listed;
        listed.setColumns(grid.columns());
        listed.setDefaultOrder({QStringLiteral("CD_LABEL")});
        listed.resize(900, 700);
        listed.show();
        const OnLoop ordered = onLoop([&] {
            listed.setRows(&q);
            listed.grab();
        });
        out << "bind + first paint in the query's order by Title (default order): " << ordered.ms << " ms"
            << stallText(ordered) << "; ratio to the plain bind " << ordered.ms / bind.ms << "\n";
        out.flush();
    }

    // What the window costs once it is usable and left alone.
    {
        const double cpu0 = cpuMs();
        const long rss0 = rssKb();
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        out << "idle 3 s after binding: " << cpuMs() - cpu0 << " ms of CPU, RSS " << rss0 / 1024 << " -> "
            << rssKb() / 1024 << " MiB\n";
        out.flush();
    }

    {
        qsizetype chars = 0;
        const double read = ms([&] {
            for (int r = 0; r < rows; ++r)
                chars += q.value(r, 1).toString().size();
        });
        out << "reading the Title texts out of the snapshot once (part of every cold sort below): " << read << " ms\n";
    }

    // A cold header click on Title, beside two baselines that start from the same snapshot.
    std::vector<int> icu;
    const double icuMs = ms([&] { icu = icuOrder(q, 1); });
    const OnLoop click = onLoop([&] {
        clickHeader(grid, 1);
        grid.grab();
    });
    const bool sameAsIcu = sameOrder(*grid.model(), icu);
    icu = {};
    std::vector<int> stable(static_cast<size_t>(rows));
    const double qtMs = ms([&] {
        const QCollator collator = GridModel::collator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r)
            keys.push_back(collator.sortKey(q.value(r, 1).toString()));
        std::iota(stable.begin(), stable.end(), 0);
        std::stable_sort(stable.begin(), stable.end(),
                         [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    });
    const bool sameAsStable = sameOrder(*grid.model(), stable);
    stable = {};
    out << "cold header click on Title (input event, ranks, order, repaint): " << click.ms << " ms" << stallText(click)
        << "\n"
        << "  baseline ICU directly (read, distinct values, primary keys, ties at full strength, counting sort): "
        << icuMs << " ms; ratio " << click.ms / icuMs << " (target <= 1.2); same order: " << (sameAsIcu ? "yes" : "NO")
        << "\n"
        << "  baseline QCollator keys made on the clock + std::stable_sort: " << qtMs << " ms; ratio "
        << click.ms / qtMs << "; same order: " << (sameAsStable ? "yes" : "NO") << "\n";
    out.flush();

    const OnLoop again = onLoop([&] {
        clickHeader(grid, 1);
        grid.grab();
    });
    out << "second click, descending (ranks kept): " << again.ms << " ms" << stallText(again) << "\n";
    out.flush();

    // Select all, flat then grouped; the grouped list has many more parents, hence selection ranges.
    const auto selectAll = [&] {
        return onLoop([&] {
            QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
            grid.grab();
        });
    };
    const OnLoop flatAll = selectAll();
    const int flatCount = grid.selectedCount();
    out << "Ctrl+A flat + repaint (" << flatCount << " rows): " << flatAll.ms << " ms" << stallText(flatAll) << "\n";
    out.flush();
    grid.selectRows({});

    const OnLoop group1 = onLoop([&] {
        grid.groupBy(2);
        grid.grab();
    });
    out << "group by Artist (" << grid.model()->groupCount() << " groups) + repaint: " << group1.ms << " ms"
        << stallText(group1) << "\n";
    out.flush();
    const OnLoop group2 = onLoop([&] {
        grid.groupBy(3);
        grid.grab();
    });
    out << "then by Year too (" << grid.model()->groupCount() << " groups) + repaint: " << group2.ms << " ms"
        << stallText(group2) << "; ratio to the first column " << group2.ms / group1.ms << " (target <= 2)\n";
    out << "grid memory grouped: model arrays " << double(grid.model()->memoryBytes()) / rows
        << " B/row; process RSS now " << double(rssKb() - rssBefore) * 1024 / rows << " B/row above the unbound grid\n";
    out.flush();

    const OnLoop groupedAll = selectAll();
    const int groupedCount = grid.selectedCount();
    out << "Ctrl+A grouped + repaint (" << groupedCount << " rows): " << groupedAll.ms << " ms" << stallText(groupedAll)
        << "; ratio to flat " << groupedAll.ms / flatAll.ms << " (target <= 2)\n";
    const OnLoop groupedAgain = selectAll();
    out << "Ctrl+A grouped again, over its own selection: " << groupedAgain.ms << " ms" << stallText(groupedAgain)
        << "\n";
    out.flush();

    // Scrolling: frames at pages spread over the whole list; painting only ever sees visible rows.
    QScrollBar *bar = grid.view()->verticalScrollBar();
    const int frames = 200;
    const double scroll = ms([&] {
        for (int i = 0; i < frames; ++i) {
            bar->setValue(int(qint64(bar->maximum()) * i / frames));
            grid.view()->viewport()->grab();
        }
    });
    out << "scrolling grouped and all selected: " << scroll / frames << " ms a frame (" << frames << " jumps across "
        << bar->maximum() << " lines)\n";
    out.flush();

    // Nothing in grouping or selecting may grow faster than the groups: a third level of nearly a
    // group per row.
    {
        const int before = grid.model()->groupCount();
        const OnLoop group3 = onLoop([&] {
            grid.groupBy(1);
            grid.grab();
        });
        out << "then by Title too (" << grid.model()->groupCount() << " groups, "
            << double(grid.model()->groupCount()) / before << "x the two levels) + repaint: " << group3.ms << " ms"
            << stallText(group3) << "; ratio to two levels " << group3.ms / group2.ms << "\n";
        const OnLoop all3 = selectAll();
        out << "Ctrl+A over three levels + repaint (" << grid.selectedCount() << " rows): " << all3.ms << " ms"
            << stallText(all3) << "; ratio to flat " << all3.ms / flatAll.ms << "\n";
        out.flush();
    }

    const QString html = dir.filePath(QStringLiteral("list.html"));
    const QString xls = dir.filePath(QStringLiteral("list.xls"));
    out << "HTML export: " << ms([&] { grid.saveToHtml(html, QStringLiteral("Audio CDs")); }) << " ms, "
        << QFileInfo(html).size() / 1048576.0 << " MiB\n";
    out.flush();
    out << "XLS export: " << ms([&] { grid.saveToXls(xls, QStringLiteral("Audio CDs")); }) << " ms, "
        << QFileInfo(xls).size() / 1048576.0 << " MiB\n";
    out.flush();
    return 0;
}
