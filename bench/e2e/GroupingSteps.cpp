#include "GroupingSteps.h"

#include "grid/DxGrid.h"

#include <QAction>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

int columnOf(const DxGrid &grid, const QString &field)
{
    const std::vector<GridColumn> &columns = grid.columns();
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[size_t(c)].field == field)
            return c;
    return -1;
}

} // namespace

void runGroupingSteps(DxGrid &grid, QAction &selectAll, const QString &list, const QString &firstField,
                      const QString &secondField, int rounds, const GroupingMeasure &measure,
                      const GroupingReport &report)
{
    const int first = columnOf(grid, firstField);
    const int second = columnOf(grid, secondField);
    if (first < 0 || second < 0) {
        std::fprintf(stderr, "grouping %s: no field %s or %s\n", qPrintable(list), qPrintable(firstField),
                     qPrintable(secondField));
        return;
    }
    // Once before the rounds: the ranks the levels need are made, and the grid must take both.
    grid.setGroupColumns({first, second});
    const bool taken = grid.groupColumns().size() == 2;
    grid.setGroupColumns({});
    std::fprintf(stderr, "grouping %s by %s then %s%s\n", qPrintable(list), qPrintable(firstField),
                 qPrintable(secondField), taken ? "" : ": refused by the grid");
    if (!taken)
        return;
    const QString prefix = QStringLiteral("group:") + list + u':';
    const auto idle = [&] {
        grid.setGroupColumns({});
        grid.selectRows({});
        QCoreApplication::processEvents();
    };
    std::vector<QString> keys;
    std::map<QString, std::vector<GroupingFigure>> samples;
    const auto step = [&](const QString &key, const std::function<void()> &action) {
        if (std::find(keys.begin(), keys.end(), prefix + key) == keys.end())
            keys.push_back(prefix + key);
        samples[prefix + key].push_back(measure(action));
    };
    for (int round = 0; round < rounds; ++round) {
        idle();
        step(QStringLiteral("selectall-flat"), [&] { selectAll.trigger(); });
        grid.selectRows({});
        QCoreApplication::processEvents();
        step(QStringLiteral("level1"), [&] { grid.groupBy(first); });
        step(QStringLiteral("level2"), [&] { grid.groupBy(second); });
        step(QStringLiteral("selectall"), [&] { selectAll.trigger(); });
        step(QStringLiteral("collapse-all"), [&] { grid.setAllGroupsExpanded(false); });
        step(QStringLiteral("expand-all"), [&] { grid.setAllGroupsExpanded(true); });
        step(QStringLiteral("ungroup"), [&] { grid.setGroupColumns({}); });
    }
    idle();

    for (const QString &key : keys) {
        std::vector<GroupingFigure> &all = samples[key];
        std::sort(all.begin(), all.end(), [](const GroupingFigure &a, const GroupingFigure &b) { return a.ms < b.ms; });
        GroupingFigure median = all[all.size() / 2];
        double stall = 0;
        bool progress = false;
        for (const GroupingFigure &f : all) {
            stall = std::max(stall, f.stall);
            progress = progress || f.progress;
        }
        std::fprintf(stderr, "%s: %zu runs, median %.1f ms (%.1f-%.1f), longest stall %.1f ms%s\n", qPrintable(key),
                     all.size(), median.ms, all.front().ms, all.back().ms, stall,
                     progress ? ", a progress dialog was up" : "");
        median.stall = stall;
        median.progress = progress;
        report(key, median);
    }
}

std::vector<GroupingRow> groupingRows(const QString &list, const QString &caption)
{
    const QString p = QStringLiteral("group:") + list + u':';
    return {
        {caption + QStringLiteral(": select all flat"), p + QStringLiteral("selectall-flat"), {}, 0},
        {QStringLiteral("  first level"), p + QStringLiteral("level1"), {}, 0},
        {QStringLiteral("  second level, vs first"), p + QStringLiteral("level2"), p + QStringLiteral("level1"), 2},
        {QStringLiteral("  select all, two levels, vs flat"), p + QStringLiteral("selectall"),
         p + QStringLiteral("selectall-flat"), 2},
        {QStringLiteral("  close every group"), p + QStringLiteral("collapse-all"), {}, 0},
        {QStringLiteral("  open every group"), p + QStringLiteral("expand-all"), {}, 0},
        {QStringLiteral("  ungroup"), p + QStringLiteral("ungroup"), {}, 0},
    };
}
