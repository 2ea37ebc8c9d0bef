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

void runGroupingSteps(DxGrid &grid, QAction &selectAll, const QString &firstField, const QString &secondField,
                      int rounds, const GroupingMeasure &measure, const GroupingReport &report)
{
    const int first = columnOf(grid, firstField);
    const int second = columnOf(grid, secondField);
    if (first < 0 || second < 0) {
        std::fprintf(stderr, "grouping steps: the list has no %s or %s column\n", qPrintable(firstField),
                     qPrintable(secondField));
        return;
    }
    const auto idle = [&] {
        grid.setGroupColumns({});
        grid.selectRows({});
        QCoreApplication::processEvents();
    };
    std::vector<QString> keys;
    std::map<QString, std::vector<GroupingFigure>> samples;
    const auto step = [&](const QString &key, const std::function<void()> &action) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
        samples[key].push_back(measure(action));
    };
    for (int round = 0; round < rounds; ++round) {
        idle();
        step(QStringLiteral("group:selectall-flat"), [&] { selectAll.trigger(); });
        grid.selectRows({});
        QCoreApplication::processEvents();
        step(QStringLiteral("group:level1"), [&] { grid.groupBy(first); });
        step(QStringLiteral("group:level2"), [&] { grid.groupBy(second); });
        step(QStringLiteral("group:selectall"), [&] { selectAll.trigger(); });
        step(QStringLiteral("group:collapse-all"), [&] { grid.setAllGroupsExpanded(false); });
        step(QStringLiteral("group:expand-all"), [&] { grid.setAllGroupsExpanded(true); });
        step(QStringLiteral("group:ungroup"), [&] { grid.setGroupColumns({}); });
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

std::vector<GroupingRow> groupingRows()
{
    return {
        {QStringLiteral("data items: select all flat"), QStringLiteral("group:selectall-flat"), {}, 0},
        {QStringLiteral("data items: group by CD title"), QStringLiteral("group:level1"), {}, 0},
        {QStringLiteral("  then by item name"), QStringLiteral("group:level2"), QStringLiteral("group:level1"), 2},
        {QStringLiteral("  select all, two levels"), QStringLiteral("group:selectall"),
         QStringLiteral("group:selectall-flat"), 2},
        {QStringLiteral("  close every group"), QStringLiteral("group:collapse-all"), {}, 0},
        {QStringLiteral("  open every group"), QStringLiteral("group:expand-all"), {}, 0},
        {QStringLiteral("  ungroup"), QStringLiteral("group:ungroup"), {}, 0},
    };
}
