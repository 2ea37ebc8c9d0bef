#include "grid/GridView.h"

#include "grid/GridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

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

// Group rows are never flagged: they go to `rest` as they were asked for.
bool GridSelectionModel::unflag(const QItemSelection &selection, QItemSelection *taken, QItemSelection *rest)
{
    const int last = m_grid->columnCount() - 1;
    bool any = false;
    for (const QItemSelectionRange &range : selection) {
        int run = range.top();
        bool runFlagged = false;
        for (int row = range.top(); row <= range.bottom() + 1; ++row) {
            bool flagged = false;
            if (row <= range.bottom()) {
                const int source = m_grid->sourceRowOf(m_grid->index(row, 0));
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
                taken->append(QItemSelectionRange(m_grid->index(run, 0), m_grid->index(row - 1, last)));
            else
                rest->append(
                    QItemSelectionRange(m_grid->index(run, range.left()), m_grid->index(row - 1, range.right())));
            run = row;
            runFlagged = flagged;
        }
    }
    if (m_flagged == 0)
        m_flags.clear();
    return any;
}

std::vector<bool> GridSelectionModel::selectedBySourceRow() const
{
    std::vector<bool> out = m_flags;
    for (const QItemSelectionRange &range : selection())
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const int source = m_grid->sourceRowOf(m_grid->index(row, 0));
            if (source < 0)
                continue;
            if (out.empty())
                out.assign(size_t(m_grid->rowTotal()), false);
            out[size_t(source)] = true;
        }
    return out;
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

GridModel *GridView::grid() const
{
    return qobject_cast<GridModel *>(model());
}

bool GridView::isExpanded(const QModelIndex &index) const
{
    const GridModel *m = grid();
    return m && m->isExpanded(m->groupOf(index));
}

void GridView::setExpanded(const QModelIndex &index, bool expanded)
{
    if (GridModel *m = grid())
        m->setExpanded(m->groupOf(index), expanded);
}

int GridView::rowIndent(const QModelIndex &index) const
{
    const GridModel *m = grid();
    if (!m || m->groupColumns().empty() || !index.isValid())
        return 0;
    return indentation() * (index.data(GridModel::LevelRole).toInt() + 1);
}

QRect GridView::arrowRect(const QModelIndex &groupRow, const QRect &row) const
{
    const int x0 = columnViewportPosition(header()->logicalIndex(0));
    const int level = groupRow.data(GridModel::LevelRole).toInt();
    return {x0 + indentation() * level, row.y(), indentation(), row.height()};
}

int GridView::groupArrowAt(const QPoint &pos) const
{
    const GridModel *m = grid();
    const QModelIndex index = indexAt(pos);
    const int group = m ? m->groupOf(index) : -1;
    if (group < 0)
        return -1;
    return arrowRect(index, visualRect(index)).contains(pos) ? group : -1;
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
    if (treeKey(event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool GridView::treeKey(QKeyEvent *event)
{
    GridModel *m = grid();
    const QModelIndex current = currentIndex();
    if (!m || m->groupColumns().empty() || !current.isValid() || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    const int group = m->groupOf(current);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (group < 0)
            return false;
        m->setExpanded(group, event->key() == Qt::Key_Plus);
        return true;
    case Qt::Key_Asterisk:
        if (group < 0)
            return false;
        m->expandBranch(group);
        return true;
    case Qt::Key_Right:
        if (group < 0)
            return false;
        // An open group's first row is the one below it.
        if (m->isExpanded(group))
            moveCurrentTo(m->index(current.row() + 1, current.column()));
        else
            m->setExpanded(group, true);
        return true;
    case Qt::Key_Left: {
        if (group >= 0 && m->isExpanded(group)) {
            m->setExpanded(group, false);
            return true;
        }
        const int parent = group >= 0 ? m->group(group).parent : m->groupOfPosition(m->positionOf(current));
        if (parent >= 0)
            moveCurrentTo(m->groupIndex(parent, current.column()));
        return true;
    }
    default:
        return false;
    }
}

void GridView::moveCurrentTo(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    const int group = event->button() == Qt::LeftButton ? groupArrowAt(event->position().toPoint()) : -1;
    m_pressOnArrow = group >= 0;
    if (m_pressOnArrow) {
        // As a tree's arrow: the group opens or closes, and the selection stays.
        grid()->setExpanded(group, !grid()->isExpanded(group));
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressOnArrow && event->button() == Qt::LeftButton) {
        m_pressOnArrow = false;
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The press of a double click on an arrow opened or closed the group already.
    if (groupArrowAt(pos) >= 0)
        return;
    const QModelIndex index = indexAt(pos);
    if (grid() && grid()->groupOf(index) >= 0) {
        // A group row spans the width: any of its cells opens or closes it.
        setExpanded(index, !isExpanded(index));
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    emit rowDoubleClicked();
}

void GridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    if (!index.data(GridModel::GroupRole).toBool()) {
        // The indentation is no cell: painted here, selected as the row is; the cells ask the delegate.
        if (isRowSelected(index))
            painter->fillRect(row, option.palette.color(QPalette::Highlight));
        QTreeView::drawRow(painter, option, index);
        return;
    }
    const int x0 = columnViewportPosition(header()->logicalIndex(0));
    const int indent = rowIndent(index);
    const bool selected = selectionModel() && selectionModel()->isSelected(index);

    painter->save();
    painter->fillRect(row,
                      selected ? option.palette.color(QPalette::Highlight) : option.palette.color(QPalette::Button));
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = arrowRect(index, row);
    arrow.state = QStyle::State_Item | QStyle::State_Children;
    if (isExpanded(index))
        arrow.state |= QStyle::State_Open;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &arrow, painter, this);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
    painter->drawText(QRect(x0 + indent + 4, row.y(), row.right() - x0 - indent - 4, row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    if (currentIndex().isValid() && currentIndex().row() == index.row() && hasFocus()) {
        QPen pen(option.palette.color(QPalette::Text), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(row.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
