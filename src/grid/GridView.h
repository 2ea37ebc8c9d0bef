#pragma once

#include <QItemSelectionModel>
#include <QTreeView>

#include <vector>

class GridModel;

// The view's selection, with rows chosen in bulk (select all, rows chosen by the program, a selection
// kept across a sort, opening and closing groups) held as one flag per source row beside the ranges
// the user's clicks and keys make: rows inside closed groups are no rows of the view, and ranges over
// a grouped list would break at every group row, each a pair of persistent indexes that each paint,
// each reset and each further selection walks through.
// A row is selected when it is flagged or in a range; clearing, deselecting or toggling a flagged
// row takes its flag away.
class GridSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    explicit GridSelectionModel(GridModel *model, QObject *parent = nullptr);

    // Makes exactly these rows the selection, by source row; the flags' size is the rows'.
    void selectInBulk(std::vector<bool> bySourceRow);
    bool isFlagged(int sourceRow) const
    {
        return sourceRow >= 0 && sourceRow < int(m_flags.size()) && m_flags[size_t(sourceRow)];
    }
    // Every selected row, flagged or in a range, as flags by source row; empty when none is.
    std::vector<bool> selectedBySourceRow() const;
    bool hasFlagged() const { return m_flagged > 0; }
    bool isRowSelected(const QModelIndex &index) const;

    using QItemSelectionModel::select;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;
    void clear() override;
    void reset() override;

private:
    // Takes the flags off the rows of `selection`: the rows that had one go to `taken` as whole rows,
    // the others to `rest` as they were asked for. False when none had one.
    bool unflag(const QItemSelection &selection, QItemSelection *taken, QItemSelection *rest);
    void dropFlags();

    GridModel *m_grid;
    std::vector<bool> m_flags; // by source row
    int m_flagged = 0;
};

// The grid's body: a list whose group rows span the width, drawn as a tree: the model lays the
// groups out flat and opens and closes them itself, and the view draws each row's indentation and
// each group's arrow. It reports keys and double clicks to the grid and leaves selecting all and
// copying to it.
class GridView : public QTreeView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    void selectAll() override;
    // Selected in the selection model's ranges or among its rows chosen in bulk.
    bool isRowSelected(const QModelIndex &index) const;

    // A group row's state, kept by the model: the tree's own expanded set stays empty.
    bool isExpanded(const QModelIndex &index) const;
    void setExpanded(const QModelIndex &index, bool expanded);
    void expand(const QModelIndex &index) { setExpanded(index, true); }
    void collapse(const QModelIndex &index) { setExpanded(index, false); }
    // How far a row's first shown cell stands in from the left: its level's indentation, and a
    // group's arrow.
    int rowIndent(const QModelIndex &index) const;

signals:
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void copyRequested();
    void selectAllRequested();
    void rowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    GridModel *grid() const;
    // The group whose arrow is at a point of the viewport; -1 if none.
    int groupArrowAt(const QPoint &pos) const;
    QRect arrowRect(const QModelIndex &groupRow, const QRect &row) const;
    // Opens, closes or moves the current row as the arrow keys and + - * do in a tree; false when the
    // key is not one of those here.
    bool treeKey(QKeyEvent *event);
    void moveCurrentTo(const QModelIndex &index);

    bool m_pressOnArrow = false;
};
