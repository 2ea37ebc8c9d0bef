#pragma once

#include <QItemSelectionModel>
#include <QTreeView>

#include <vector>

class GridModel;

// The view's selection, with rows chosen in bulk (select all, rows chosen by the program, a selection
// kept across a sort) held as one flag per source row beside the ranges the user's clicks and keys
// make: a grouped list has a parent per last-level group, and ranges would take one each, every one
// a pair of persistent indexes that each paint, each reset and each further selection walks through.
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

// The grid's body: a tree whose group rows span the width. It reports keys and double clicks to
// the grid and leaves selecting all and copying to it.
class GridView : public QTreeView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    void selectAll() override;
    // Closes every group of the top level, in one layout; the groups inside keep their state, as
    // they do when the user closes one group, so that closing them all does not pay for every group.
    void collapseTopLevel();
    // Selected in the selection model's ranges or among its rows chosen in bulk.
    bool isRowSelected(const QModelIndex &index) const;

signals:
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void copyRequested();
    void selectAllRequested();
    void rowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
};
