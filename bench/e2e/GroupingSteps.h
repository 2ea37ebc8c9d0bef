#pragma once

// Grouping and selecting on a big list as a user does it: a first grouping level where groups are
// few, a second one where nearly every row is a group of its own, select all in it, closing and
// opening every group. Each step runs a few rounds; the figure kept is the median.

#include <QString>

#include <functional>
#include <vector>

class DxGrid;
class QAction;

struct GroupingFigure {
    double ms = -1;
    double stall = -1;
    long kb = 0;
    bool progress = false;
};

// Measures one action and what it leads to, as the benchmark measures every step.
using GroupingMeasure = std::function<GroupingFigure(const std::function<void()> &action)>;
using GroupingReport = std::function<void(const QString &key, const GroupingFigure &median)>;

// The grid's list ends flat with nothing selected. `selectAll` is the window's own command, as Ctrl+A.
// Nothing is measured when the list lacks either field, or the grid does not take both levels.
// Figures are reported as "group:<list>:<step>".
void runGroupingSteps(DxGrid &grid, QAction &selectAll, const QString &list, const QString &firstField,
                      const QString &secondField, int rounds, const GroupingMeasure &measure,
                      const GroupingReport &report);

struct GroupingRow {
    QString label;
    QString subject;
    QString baseline;
    double ratio = 0;
};
// The table's lines for those steps on one list; `caption` names the list and its two levels.
std::vector<GroupingRow> groupingRows(const QString &list, const QString &caption);
