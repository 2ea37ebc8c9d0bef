#include "grid/GridView.h"

#include "grid/GridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

GridSelectionModel::GridSelectionModel(GridModel *model, QObject *parent)
    : QItemSelectionModel(model, parent)
    , m_grid(model)
{ }

void GridSelectionModel::selectInBulk(std::vector<bool> bySourceRow)
{
    QItemSelectionModel::select(QItemSelection(), QItemSelectionModel::Clear);
    bySourceRow.resize(size_t(m_grid->rowTotal()), false);
    m_flags = std::move(bySourceRow);
    m_flagged = int(std::count(m_flags.begin(), m_flags.end(), true));
    if (m_flagged == 0)
        m_flags.clear();
    emit selectionChanged(QItemSelection(), QItemSelection());
}

bool GridSelectionModel::isRowSelected(const QModelIndex &index) const
{
    return index.isValid() && (isFlagged(m_grid->sourceRowOf(index)) || isSelected(index));
}

void GridSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
{
    if (m_flagged == 0) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    if (command.testFlag(QItemSelectionModel::Clear)) {
        dropFlags();
        QItemSelectionModel::select(selection, command);
        emit selectionChanged(QItemSelection(), QItemSelection());
        return;
    }
    if (!(command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    QItemSelection taken;
    QItemSelection rest;
    if (!unflag(selection, &taken, &rest)) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    if (command.testFlag(QItemSelectionModel::Toggle)) {
        // A flagged row was selected: toggled, it goes off, also where a range holds it as well.
        QItemSelectionModel::select(taken, QItemSelectionModel::Deselect);
        QItemSelectionModel::select(rest, command);
    } else {
        QItemSelectionModel::select(selection, command);
    }
    emit selectionChanged(QItemSelection(), QItemSelection());
}

// Rows inside one parent lie at consecutive grid positions, so a range's flagged rows are found by
// walking its positions once.
bool GridSelectionModel::unflag(const QItemSelection &selection, QItemSelection *taken, QItemSelection *rest)
{
    const int last = m_grid->columnCount() - 1;
    bool any = false;
    for (const QItemSelectionRange &range : selection) {
        const QModelIndex parent = range.parent();
        const int base = m_grid->positionOf(m_grid->index(range.top(), 0, parent));
        if (base < 0) {
            rest->append(range);
            continue;
        }
        int run = range.top();
        bool runFlagged = false;
        for (int row = range.top(); row <= range.bottom() + 1; ++row) {
            bool flagged = false;
            if (row <= range.bottom()) {
                const int source = m_grid->sourceRow(base + row - range.top());
                flagged = isFlagged(source);
                if (flagged) {
                    m_flags[size_t(source)] = false;
                    --m_flagged;
                    any = true;
                }
            }
            if (row == range.top()) {
                runFlagged = flagged;
                continue;
            }
            if (row <= range.bottom() && flagged == runFlagged)
                continue;
            if (runFlagged)
                taken->append(QItemSelectionRange(m_grid->index(run, 0, parent), m_grid->index(row - 1, last, parent)));
            else
                rest->append(QItemSelectionRange(m_grid->index(run, range.left(), parent),
                                                 m_grid->index(row - 1, range.right(), parent)));
            run = row;
            runFlagged = flagged;
        }
    }
    if (m_flagged == 0)
        m_flags.clear();
    return any;
}

void GridSelectionModel::dropFlags()
{
    m_flags.clear();
    m_flagged = 0;
}

void GridSelectionModel::clear()
{
    dropFlags();
    QItemSelectionModel::clear();
}

void GridSelectionModel::reset()
{
    dropFlags();
    QItemSelectionModel::reset();
}

GridView::GridView(QWidget *parent)
    : QTreeView(parent)
{ }

void GridView::collapseTopLevel()
{
    // With a layout pending, closing a group only forgets that it was open.
    scheduleDelayedItemsLayout();
    const int groups = model()->rowCount();
    for (int row = 0; row < groups; ++row) {
        const QModelIndex group = model()->index(row, 0);
        if (model()->hasChildren(group))
            collapse(group);
    }
    executeDelayedItemsLayout();
}

bool GridView::isRowSelected(const QModelIndex &index) const
{
    if (const auto *grid = qobject_cast<const GridSelectionModel *>(selectionModel()))
        return grid->isRowSelected(index);
    return selectionModel() && selectionModel()->isSelected(index);
}

QItemSelectionModel::SelectionFlags GridView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    // The view would pick Select or Deselect for a toggle by the ranges alone, blind to flagged rows.
    if (command.testFlag(QItemSelectionModel::Toggle) && !selectionModel()->isSelected(index) && isRowSelected(index)) {
        command &= ~QItemSelectionModel::Toggle;
        command |= QItemSelectionModel::Deselect;
    }
    return command;
}

void GridView::selectAll()
{
    // QTreeView selects only the rows it has laid out, which leaves out collapsed groups.
    emit selectAllRequested();
}

void GridView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // QTreeView finds each range's rectangle by a search through its laid-out rows: over the ranges
    // of a grouped list that is quadratic, while repainting the visible rows costs the same for any.
    // Where rows differ in height, that search measures every row between the top of the view and
    // the range: a row selected again after a sort, far down a list of memos, cost a second.
    // Rows chosen in bulk are told with no ranges at all.
    if (!uniformRowHeights() || selected.size() + deselected.size() > 64
        || (selected.isEmpty() && deselected.isEmpty())) {
        viewport()->update();
        return;
    }
    QTreeView::selectionChanged(selected, deselected);
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event->key(), event->modifiers());
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.data(GridModel::GroupRole).toBool()) {
        // A group row spans the width: any of its cells opens or closes it.
        const QModelIndex group = index.siblingAtColumn(0);
        setExpanded(group, !isExpanded(group));
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    emit rowDoubleClicked();
}

void GridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.data(GridModel::GroupRole).toBool()) {
        // The tree paints a row's indentation selected by the ranges alone; the cells ask the delegate.
        if (!selectionModel()->isSelected(index) && isRowSelected(index))
            painter->fillRect(QRect(0, option.rect.y(), viewport()->width(), option.rect.height()),
                              option.palette.color(QPalette::Highlight));
        QTreeView::drawRow(painter, option, index);
        return;
    }
    int level = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++level;
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    const int x0 = columnViewportPosition(header()->logicalIndex(0));
    const int indent = indentation() * (level + (rootIsDecorated() ? 1 : 0));
    const bool selected = selectionModel() && selectionModel()->isSelected(index);

    painter->save();
    painter->fillRect(row,
                      selected ? option.palette.color(QPalette::Highlight) : option.palette.color(QPalette::Button));
    drawBranches(painter, QRect(x0, row.y(), indent, row.height()), index);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
    painter->drawText(QRect(x0 + indent + 4, row.y(), row.right() - x0 - indent - 4, row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    if (currentIndex().isValid() && currentIndex().row() == index.row() && currentIndex().parent() == index.parent()
        && hasFocus()) {
        QPen pen(option.palette.color(QPalette::Text), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(row.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
