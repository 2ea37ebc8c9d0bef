// The grid widget over rows in memory: the focused row and the rows' current row, header-click
// sorting, the group panel, selection and copying, and the events a list window handles. One case
// binds a catalogue query instead.
#include "GridFixture.h"

#include "grid/DxGrid.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "grid/GroupPanel.h"
#include "support/ProgressWatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

struct DropSeen {
    bool entered = false;
    bool dropped = false;
};

// A column of `grid` dragged onto `target` (the group panel or the header) and let go at `at`.
DropSeen dropColumn(DxGrid &grid, QWidget *target, int column, bool fromPanel, QPoint at)
{
    std::unique_ptr<QMimeData> data(GroupPanel::columnMimeData(&grid, column, fromPanel));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
    return {enter.isAccepted(), dropped.isAccepted()};
}

} // namespace

class tst_DxGrid : public QObject
{
    Q_OBJECT

private:
    // Eight CDs by three artists, in identifier order.
    struct Catalogue : GridFixture {
        std::vector<int> ids;
        Catalogue()
        {
            const int cure = addArtist(QStringLiteral("Cure"));
            const int abba = addArtist(QStringLiteral("Abba"));
            const int bjork = addArtist(QStringLiteral("Björk"));
            const int artists[] = {cure, abba, bjork, abba, cure, bjork, abba, cure};
            for (int i = 0; i < 8; ++i)
                ids.push_back(addCd(QStringLiteral("Album %1").arg(QChar(u'H' - i)), artists[i],
                                    QString::number(1980 + i), i % 2,
                                    i == 3 ? QStringLiteral("line 1\nline 2\nline 3\nline 4\nline 5") : QString()));
        }
    };

    static void show(DxGrid &grid)
    {
        grid.resize(640, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

    static QPoint rowPoint(DxGrid &grid, int row)
    {
        const QModelIndex index = grid.model()->indexOfSourceRow(row, GridFixture::Title);
        grid.view()->scrollTo(index);
        return grid.view()->visualRect(index).center();
    }

    static QStringList titles(const DxGrid &grid, const std::vector<int> &rows)
    {
        QStringList out;
        for (int r : rows)
            out << grid.cellText(r, GridFixture::Title);
        return out;
    }

private slots:
    void focusedRowFollowsTheRowsBothWays()
    {
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns(GridColumn::Ascending));
        grid.setRows(&rows);
        show(grid);
        QCOMPARE(grid.focusedRow(), rows.currentRow());
        QSignalSpy focused(&grid, &DxGrid::focusedRowChanged);

        rows.setCurrentRow(5);
        QCOMPARE(grid.focusedRow(), 5);
        QCOMPARE(focused.size(), 1);
        QCOMPARE(focused.takeFirst().at(0).toInt(), 5);

        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, rowPoint(grid, 2));
        QCOMPARE(rows.currentRow(), 2);
        QCOMPARE(focused.size(), 1);
        QCOMPARE(grid.selectedRows(), std::vector<int>{2});

        // Keys move through the grid's order, not the source's.
        QTest::keyClick(grid.view(), Qt::Key_Down);
        const int below = grid.model()->sourceRow(grid.model()->positionOfSourceRow(2) + 1);
        QCOMPARE(rows.currentRow(), below);
    }

    // Proves the adapter: a catalogue query moves the grid and is moved by it; with its controls
    // disabled the grid stays, through a move and through a store's refresh (the list read again and
    // its record found by identifier), and catches up when they are enabled again.
    void focusedRowFollowsACatalogueQuery()
    {
        Catalogue f;
        CatalogueList c(f);
        DbQuery &query = c.open();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns(GridColumn::Ascending));
        grid.setRows(&query);
        show(grid);
        QCOMPARE(grid.focusedRow(), query.recNo());

        query.setCurrentRow(5);
        QCOMPARE(grid.focusedRow(), 5);
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, rowPoint(grid, 2));
        QCOMPARE(query.recNo(), 2);

        query.disableControls();
        query.setCurrentRow(7);
        QCOMPARE(grid.focusedRow(), 2);
        query.enableControls();
        QCOMPARE(grid.focusedRow(), 7);

        const int added = 100;
        query.disableControls();
        query.close();
        c.addCd({.id = added, .label = QStringLiteral("New one")});
        query.open();
        QVERIFY(query.locate(QStringLiteral("CD_ID"), added));
        QCOMPARE(grid.focusedRow(), 7);
        QCOMPARE(grid.model()->rowTotal(), 8);
        query.enableControls();
        QCOMPARE(grid.model()->rowTotal(), 9);
        QCOMPARE(grid.focusedRow(), query.recNo());
        QCOMPARE(grid.cellText(grid.focusedRow(), GridFixture::Id), QString::number(added));
    }

    void focusFollowsAcrossAReopenAndIntoCollapsedGroups()
    {
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns(GridColumn::Ascending));
        grid.setRows(&rows);
        grid.groupBy(GridFixture::Artist);
        show(grid);
        grid.setAllGroupsExpanded(false);

        // A refresh: the store reads its list again and goes back to its record by identifier.
        const int added = c.addCd(QStringLiteral("New one"), 0);
        c.openCdList();
        QVERIFY(rows.locate(QStringLiteral("CD_ID"), added));
        QCOMPARE(grid.cellText(grid.focusedRow(), GridFixture::Id), QString::number(added));
        QCOMPARE(grid.focusedRow(), rows.currentRow());

        rows.locate(QStringLiteral("CD_ID"), c.ids[4]);
        const QModelIndex current = grid.view()->currentIndex();
        QCOMPARE(grid.model()->sourceRowOf(current), rows.currentRow());
        QVERIFY(grid.view()->isExpanded(
            grid.model()->groupIndex(grid.model()->groupOfPosition(grid.model()->positionOf(current)))));
    }

    void headerClickSortsAndFlips()
    {
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns(GridColumn::Ascending));
        grid.setRows(&rows);
        show(grid);
        QCOMPARE(grid.sortColumn(), int(GridFixture::Artist));

        GridHeader *header = grid.header();
        const auto click = [&](int column) {
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        QStringList expected;
        for (int r = 0; r < rows.rowCount(); ++r)
            expected << grid.cellText(r, GridFixture::Title);
        const QCollator collator = GridModel::collator();
        std::sort(expected.begin(), expected.end(), collator);

        click(GridFixture::Title);
        QCOMPARE(grid.sortColumn(), int(GridFixture::Title));
        QCOMPARE(grid.sortOrder(), Qt::AscendingOrder);
        std::vector<int> order;
        for (int p = 0; p < grid.model()->rowTotal(); ++p)
            order.push_back(grid.model()->sourceRow(p));
        QCOMPARE(titles(grid, order), expected);

        click(GridFixture::Title);
        QCOMPARE(grid.sortOrder(), Qt::DescendingOrder);
        QCOMPARE(grid.cellText(grid.model()->sourceRow(0), GridFixture::Title), expected.last());
    }

    // A cold sort or grouping of many rows ranks them on a thread of its own behind a progress dialog;
    // stopped, by Cancel or by the rows read again, it leaves the order and the header as they were.
    void coldSortOnTheProgressDialog_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("grouped"); // already grouped by artist, one group closed: a second level
        for (const bool group : {false, true}) {
            const char *what = group ? "grouping" : "sort";
            QTest::newRow(qPrintable(QStringLiteral("%1 cancelled").arg(QLatin1String(what))))
                << group << QStringLiteral("cancel") << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 rows read again").arg(QLatin1String(what))))
                << group << QStringLiteral("reread") << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 to the end").arg(QLatin1String(what))))
                << group << QString() << false;
        }
        QTest::newRow("second grouping level cancelled") << true << QStringLiteral("cancel") << true;
        QTest::newRow("second grouping level to the end") << true << QString() << true;
    }

    void coldSortOnTheProgressDialog()
    {
        QFETCH(bool, group);
        QFETCH(QString, stop);
        QFETCH(bool, grouped);
        // Titles many of them alike, with accents and cases the collation orders apart from code points.
        const QStringList words
            = {QStringLiteral("île"), QStringLiteral("Ile"), QStringLiteral("zèbre"), QStringLiteral("Zebra"),
               QStringLiteral("ça"),  QStringLiteral("cz"),  QStringLiteral("Äpfel"), QStringLiteral("apple")};
        QList<QVariantList> list;
        for (int i = 0; i < 20000; ++i) {
            const QString title = words[(i * 7) % words.size()] + u' ' + QString::number((i * 7919) % 5003);
            list.append(QVariantList{qlonglong(i + 1), title, words[i % 3], QVariant(), QString::number(1950 + i % 60),
                                     qlonglong(i % 2), QString()});
        }
        MemoryRows rows(GridFixture::cdFields());
        rows.setRows(list);
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns(GridColumn::Ascending));
        grid.setRows(&rows);
        QVERIFY(!grid.model()->ranksReady(GridFixture::Title));
        const auto order = [](const GridModel &model) {
            std::vector<int> out;
            for (int p = 0; p < model.rowTotal(); ++p)
                out.push_back(model.sourceRow(p));
            return out;
        };
        std::vector<int> groupsBefore;
        if (grouped) {
            groupsBefore = {GridFixture::Artist};
            grid.setGroupColumns(groupsBefore);
            grid.view()->collapse(grid.model()->groupIndex(1));
        }
        const int groupCountBefore = grid.model()->groupCount();
        const int rowsShownBefore = grid.model()->rowCount();
        const std::vector<int> before = order(*grid.model());
        // Rows picked here and there, the current one among them, to be found again however it ends.
        const std::vector<int> picked = {17, 4711, 12000, 19999};
        rows.setCurrentRow(4711);
        grid.selectRows(picked);
        const auto selectedSet = [&grid] {
            std::vector<int> out = grid.selectedRows();
            std::sort(out.begin(), out.end());
            return out;
        };
        QCOMPARE(selectedSet(), picked);
        QCOMPARE(grid.focusedRow(), 4711);
        // The same rows ordered without a runner, here and now.
        GridModel reference;
        reference.setColumns(GridFixture::cdColumns(GridColumn::Ascending));
        reference.setRows(&rows);
        std::vector<int> groupsAfter = groupsBefore;
        groupsAfter.push_back(GridFixture::Title);
        if (group)
            reference.setGroupColumns(groupsAfter);
        else
            reference.sort(GridFixture::Title, Qt::DescendingOrder);

        ProgressWatcher watch(stop.isEmpty() ? std::function<void(QProgressDialog &)>() : [&](QProgressDialog &dialog) {
            if (stop == QLatin1String("cancel"))
                dialog.cancel();
            else
                rows.reset();
        });
        if (group)
            grid.setGroupColumns(groupsAfter);
        else
            grid.sortBy(GridFixture::Title, Qt::DescendingOrder);

        QVERIFY2(watch.seen.size() >= 3, "the progress dialog did not come, or did not count");
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        if (!stop.isEmpty()) {
            QVERIFY(watch.acted);
            QCOMPARE(grid.sortColumn(), int(GridFixture::Artist));
            QCOMPARE(grid.sortOrder(), Qt::AscendingOrder);
            QCOMPARE(grid.header()->sortIndicatorSection(), int(GridFixture::Artist));
            QCOMPARE(grid.header()->sortIndicatorOrder(), Qt::AscendingOrder);
            QCOMPARE(grid.groupColumns(), groupsBefore);
            QCOMPARE(grid.model()->groupCount(), groupCountBefore);
            QCOMPARE(order(*grid.model()), before);
            QCOMPARE(grid.model()->rowCount(), rowsShownBefore);
            if (grouped) {
                QVERIFY(!grid.view()->isExpanded(grid.model()->groupIndex(1)));
                QVERIFY(grid.view()->isExpanded(grid.model()->groupIndex(0)));
            }
            if (stop == QLatin1String("cancel")) {
                QCOMPARE(selectedSet(), picked);
                QCOMPARE(grid.focusedRow(), 4711);
            }
            return;
        }
        QCOMPARE(selectedSet(), picked);
        QCOMPARE(grid.focusedRow(), 4711);
        QCOMPARE(order(*grid.model()), order(reference));
        QCOMPARE(grid.model()->groupCount(), reference.groupCount());
        QCOMPARE(grid.sortColumn(), reference.sortColumn());
        QCOMPARE(grid.header()->sortIndicatorSection(), reference.sortColumn());
        QCOMPARE(grid.header()->sortIndicatorOrder(), reference.sortOrder());
        QVERIFY(grid.model()->ranksReady(GridFixture::Title));
    }

    void rowsReadAgainAreOrderedOnTheProgressDialog_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to the end") << false;
        QTest::newRow("cancelled") << true;
    }

    // Rows read again are ordered as the grid was sorted, behind the dialog, the grid standing empty
    // meanwhile rather than pairing the old order with the new rows; Cancel shows them unsorted, in
    // the order they came.
    void rowsReadAgainAreOrderedOnTheProgressDialog()
    {
        QFETCH(bool, cancel);
        const auto titles = [](int count, int salt) {
            QList<QVariantList> list;
            for (int i = 0; i < count; ++i)
                list.append(QVariantList{qlonglong(i + 1), QStringLiteral("Title %1").arg((i * 7919 + salt) % 5003),
                                         QStringLiteral("Abba"), QVariant(), QStringLiteral("1980"), qlonglong(0),
                                         QString()});
            return list;
        };
        MemoryRows rows(GridFixture::cdFields());
        rows.setRows(titles(20000, 0));
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setRows(&rows);
        grid.sortBy(GridFixture::Title, Qt::DescendingOrder);

        int shownMeanwhile = -1;
        ProgressWatcher watch([&](QProgressDialog &dialog) {
            shownMeanwhile = grid.model()->rowTotal();
            if (cancel)
                dialog.cancel();
        });
        rows.setRows(titles(15000, 11)); // fewer rows: an old order would point past their end

        QVERIFY2(watch.acted, "the progress dialog did not come, or did not count");
        QCOMPARE(shownMeanwhile, 0);
        std::vector<int> shown;
        for (int p = 0; p < grid.model()->rowTotal(); ++p)
            shown.push_back(grid.model()->sourceRow(p));
        GridModel reference;
        reference.setColumns(GridFixture::cdColumns());
        reference.setRows(&rows);
        if (!cancel)
            reference.sort(GridFixture::Title, Qt::DescendingOrder);
        std::vector<int> expected;
        for (int p = 0; p < reference.rowTotal(); ++p)
            expected.push_back(reference.sourceRow(p));
        QCOMPARE(shown, expected);
        QCOMPARE(grid.sortColumn(), cancel ? -1 : int(GridFixture::Title));
        QCOMPARE(grid.header()->sortIndicatorSection(), cancel ? -1 : int(GridFixture::Title));
    }

    // A header click where a list's ordering runs in between: the ordering of another list, of one
    // left to be ordered until it is looked at, or of the clicked list itself when the click brings it
    // to the front, as a list window does on focus. Its progress dialog, window-modal, takes any mouse
    // event meanwhile; the click must still sort once the ordering is done.
    void headerClickAroundAnOrdering_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("press brings the list to the front") << "focus";
        QTest::newRow("another window's list being ordered") << "other window";
        QTest::newRow("list left to be ordered until looked at") << "deferred";
        // The press came before the other list's dialog, the release while it was up: the dialog took it.
        QTest::newRow("press on a list, its release taken by another list's ordering") << "release lost";
    }

    void headerClickAroundAnOrdering()
    {
        QFETCH(QString, when);
        QList<QVariantList> list;
        for (int i = 0; i < 20000; ++i)
            list.append(QVariantList{qlonglong(i + 1), QStringLiteral("Title %1").arg((i * 7919) % 5003),
                                     QStringLiteral("Artist %1").arg(i % 7), QVariant(), QString::number(1950 + i % 60),
                                     qlonglong(i % 2), QString()});
        MemoryRows rowsX(GridFixture::cdFields());
        rowsX.setRows(list);
        MemoryRows rowsY(GridFixture::cdFields());
        rowsY.setRows(list);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *x = new DxGrid;
        layout->addWidget(x);
        std::unique_ptr<DxGrid> apart;
        DxGrid *y = nullptr;
        if (when == QLatin1String("other window")) {
            apart = std::make_unique<DxGrid>();
            y = apart.get();
        } else {
            y = new DxGrid;
            layout->addWidget(y);
        }
        for (DxGrid *g : {x, y}) {
            g->setColumns(GridFixture::cdColumns());
            g->setRows(g == x ? &rowsX : &rowsY);
        }
        // Sorted, so that rows read again take an ordering.
        y->sortBy(GridFixture::Artist);
        window.resize(900, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (apart) {
            apart->resize(500, 300);
            apart->show();
            QVERIFY(QTest::qWaitForWindowExposed(apart.get()));
        }
        x->setFocus();
        GridHeader *header = y->header();
        const auto at = [&](int column) {
            return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                          header->height() / 2);
        };
        if (when != QLatin1String("other window") && when != QLatin1String("release lost")) {
            // Read again while nobody looks: ordered once it gets the focus, as a list window brought to the front.
            y->setDeferred(true);
            rowsY.reset();
        }
        struct Resume : QObject {
            DxGrid *grid;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::FocusIn)
                    grid->setDeferred(false);
                return false;
            }
        } resume;
        resume.grid = y;
        y->view()->installEventFilter(&resume);

        if (when == QLatin1String("focus")) {
            // As the window system brings them: the press starts the ordering, the release comes while
            // its dialog is up.
            QWindow *handle = window.windowHandle();
            const QPoint pressAt = header->viewport()->mapTo(&window, at(GridFixture::Year));
            ProgressWatcher watch([&](QProgressDialog &) { QTest::mouseRelease(handle, Qt::LeftButton, {}, pressAt); });
            QTest::mousePress(handle, Qt::LeftButton, {}, pressAt);
            QVERIFY2(watch.acted, "the list was not ordered as it got the focus");
        } else if (when == QLatin1String("release lost")) {
            QWindow *handle = window.windowHandle();
            const QPoint pressAt = header->viewport()->mapTo(&window, at(GridFixture::Year));
            QTest::mousePress(handle, Qt::LeftButton, {}, pressAt);
            ProgressWatcher watch([&](QProgressDialog &) { QTest::mouseRelease(handle, Qt::LeftButton, {}, pressAt); });
            x->sortBy(GridFixture::Title, Qt::DescendingOrder);
            QVERIFY(watch.acted);
            QCOMPARE(x->sortColumn(), int(GridFixture::Title));
            // A press without its release is no click: the list stays as it was.
            QCOMPARE(y->sortColumn(), int(GridFixture::Artist));
        } else {
            ProgressWatcher watch([&](QProgressDialog &) {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at(GridFixture::Year));
            });
            x->sortBy(GridFixture::Title, Qt::DescendingOrder);
            QVERIFY(watch.acted);
            QCOMPARE(x->sortColumn(), int(GridFixture::Title));
            if (when == QLatin1String("deferred"))
                y->setDeferred(false);
        }
        if (when != QLatin1String("release lost")) {
            QTRY_COMPARE(y->sortColumn(), int(GridFixture::Year));
            QCOMPARE(header->sortIndicatorSection(), int(GridFixture::Year));
        }
        QCOMPARE(y->model()->rowTotal(), rowsY.rowCount());
        // The header takes the next click as any other: its indicator and its rows follow.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at(GridFixture::Title));
        QCOMPARE(y->sortColumn(), int(GridFixture::Title));
        QCOMPARE(header->sortIndicatorSection(), int(GridFixture::Title));
        const QCollator collator = GridModel::collator();
        for (int p = 1; p < y->model()->rowTotal(); ++p)
            QVERIFY(collator.compare(y->model()->text(y->model()->sourceRow(p - 1), GridFixture::Title),
                                     y->model()->text(y->model()->sourceRow(p), GridFixture::Title))
                    <= 0);
    }

    void selectionIsKeptInGridOrderAndCopied()
    {
        Catalogue c;
        c.addCd(QStringLiteral("Tab\there"), 0, {}, false, QStringLiteral("say \"hi\"\nbye"));
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setRows(&rows);
        show(grid);
        grid.sortBy(GridFixture::Title, Qt::AscendingOrder);

        // Ctrl and Shift clicks, in an order other than the grid's.
        const int top = grid.model()->sourceRow(0);
        const int third = grid.model()->sourceRow(2);
        const int fifth = grid.model()->sourceRow(4);
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, rowPoint(grid, fifth));
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(grid, top));
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(grid, third));
        const std::vector<int> selected = grid.selectedRows();
        // top (ctrl), then shift from top to third: positions 0..2, plus 4 kept from the first click
        QCOMPARE(selected, (std::vector<int>{top, grid.model()->sourceRow(1), third, fifth}));
        QCOMPARE(grid.selectedCount(), 4);
        QCOMPARE(grid.selectedText(0, GridFixture::Id), rows.value(top, 0).toString());
        QCOMPARE(grid.selectedText(3, GridFixture::Title), grid.cellText(fifth, GridFixture::Title));

        // Copy: shown and grouped columns, hidden ones never; fields with tabs, quotes or lines quoted.
        const int odd = rows.rowCount() - 1;
        grid.selectRows({odd, top});
        QTest::keyClick(grid.view(), Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(u'\n');
        QCOMPARE(lines.size(), 4); // the quoted memo holds a line break, and the text ends with one
        QVERIFY(lines[0].startsWith(grid.cellText(top, GridFixture::Title) + u'\t'));
        QCOMPARE(lines[0].count(u'\t'), 5);
        QVERIFY(!lines[0].contains(rows.value(top, 0).toString() + u'\t'));
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("\"Tab\there\"\t")));
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("\"say \"\"hi\"\"\nbye\"\n")));
    }

    void selectAllTakesRowsInCollapsedGroups()
    {
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setRows(&rows);
        grid.groupBy(GridFixture::Artist);
        show(grid);
        grid.setAllGroupsExpanded(false);
        QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(grid.selectedCount(), rows.rowCount());
        std::vector<int> inOrder;
        for (int p = 0; p < grid.model()->rowTotal(); ++p)
            inOrder.push_back(grid.model()->sourceRow(p));
        QCOMPARE(grid.selectedRows(), inOrder);

        // A sort keeps the selection on the same rows.
        grid.selectRows({1, 6});
        grid.sortBy(GridFixture::Year, Qt::DescendingOrder);
        std::vector<int> kept = grid.selectedRows();
        std::sort(kept.begin(), kept.end());
        QCOMPARE(kept, (std::vector<int>{1, 6}));
    }

    // Many groups make many selection ranges: the view is still repainted, selecting all again or
    // choosing rows replaces the selection, and the default order of the rows leaves the header's
    // sort indicator off.
    void selectAllOverManyGroups()
    {
        GridFixture f;
        for (int i = 0; i < 600; ++i)
            f.addCd(QStringLiteral("Title %1").arg(i % 150), 0, QString::number(1990 + i % 3));
        MemoryRows &rows = f.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setDefaultOrder({QStringLiteral("CD_LABEL")});
        grid.setRows(&rows);
        QCOMPARE(grid.header()->sortIndicatorSection(), -1);
        QCOMPARE(grid.sortColumn(), -1);
        grid.setGroupColumns({GridFixture::Title, GridFixture::Year});
        show(grid);

        int paints = 0;
        struct PaintCounter : QObject {
            int *count;
            explicit PaintCounter(int *c)
                : count(c)
            { }
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        grid.view()->viewport()->installEventFilter(&counter);
        QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(paints > 0);
        QCOMPARE(grid.selectedCount(), 600);
        QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(grid.selectedCount(), 600);
        grid.selectRows({5, 7});
        QCOMPARE(grid.selectedCount(), 2);
        std::vector<int> chosen = grid.selectedRows();
        std::sort(chosen.begin(), chosen.end());
        QCOMPARE(chosen, (std::vector<int>{5, 7}));
        grid.view()->viewport()->removeEventFilter(&counter);
    }

    // Selecting all in a grouped list takes the rows a flat list takes, through any number of levels
    // and closed groups, without a selection range per group; closing and opening every group keeps
    // the selection, and clicks act on rows selected that way as on rows the user clicked.
    void selectAllGroupedIsTheFlatSelection_data()
    {
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<bool>("closed");
        QTest::newRow("flat") << QList<int>{} << false;
        QTest::newRow("one level") << QList<int>{GridFixture::Title} << false;
        QTest::newRow("two levels") << QList<int>{GridFixture::Title, GridFixture::Year} << false;
        QTest::newRow("two levels, groups closed") << QList<int>{GridFixture::Title, GridFixture::Year} << true;
    }

    void selectAllGroupedIsTheFlatSelection()
    {
        QFETCH(QList<int>, groups);
        QFETCH(bool, closed);
        GridFixture f;
        const int abba = f.addArtist(QStringLiteral("Abba"));
        const int cure = f.addArtist(QStringLiteral("Cure"));
        for (int i = 0; i < 3000; ++i)
            f.addCd(QStringLiteral("Title %1").arg((i * 37) % 150), i % 2 ? abba : cure, QString::number(1990 + i % 3));
        MemoryRows &rows = f.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setDefaultOrder({QStringLiteral("CD_LABEL")});
        grid.setRows(&rows);
        show(grid);
        const auto ids = [&](std::vector<int> selected) {
            std::vector<qlonglong> out;
            for (int r : selected)
                out.push_back(rows.value(r, GridFixture::Id).toLongLong());
            std::sort(out.begin(), out.end());
            return out;
        };
        grid.selectAll();
        const std::vector<qlonglong> flat = ids(grid.selectedRows());
        QCOMPARE(int(flat.size()), rows.rowCount());
        grid.selectRows({});
        QCOMPARE(grid.selectedCount(), 0);

        grid.setGroupColumns(std::vector<int>(groups.begin(), groups.end()));
        if (closed)
            grid.setAllGroupsExpanded(false);
        QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(ids(grid.selectedRows()), flat);
        std::vector<int> inOrder;
        for (int p = 0; p < grid.model()->rowTotal(); ++p)
            inOrder.push_back(grid.model()->sourceRow(p));
        QCOMPARE(grid.selectedRows(), inOrder);
        QVERIFY2(grid.view()->selectionModel()->selection().size() <= 1, "a selection range per group");

        for (const bool expanded : {false, true, false, true}) {
            grid.setAllGroupsExpanded(expanded);
            QCOMPARE(grid.selectedRows(), inOrder);
        }
        if (groups.size() == 2) {
            // Opening one group after closing them all shows its rows, not a column of closed groups.
            grid.setAllGroupsExpanded(false);
            const QModelIndex top = grid.model()->groupIndex(0);
            grid.view()->expand(top);
            QVERIFY(grid.view()->isExpanded(grid.model()->groupIndex(grid.model()->group(0).firstChild)));
            grid.setAllGroupsExpanded(true);
        }
        std::vector<int> some;
        for (int r = 0; r < rows.rowCount(); r += 7)
            some.push_back(r);
        grid.selectRows(some);
        for (const bool expanded : {false, true}) {
            grid.setAllGroupsExpanded(expanded);
            std::vector<int> kept = grid.selectedRows();
            std::sort(kept.begin(), kept.end());
            QCOMPARE(kept, some);
        }

        // Ctrl+click takes one row out of a selection made all at once, and puts it back; the row looks
        // selected either way, as its neighbours do, and unselected once taken out.
        QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
        const int row = grid.model()->sourceRow(40);
        const int neighbour = grid.model()->sourceRow(42);
        // A cell of a column left in the header: grouped columns are not shown.
        const auto point = [&](int r) {
            const QModelIndex index = grid.model()->indexOfSourceRow(r, GridFixture::Artist);
            grid.view()->scrollTo(index);
            return grid.view()->visualRect(index).center();
        };
        const auto shade = [&](int r) {
            const QPoint at(grid.view()->viewport()->width() - 6, point(r).y());
            return grid.view()->viewport()->grab().toImage().pixel(at);
        };
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, Qt::ControlModifier, point(row));
        QCOMPARE(grid.selectedCount(), rows.rowCount() - 1);
        const std::vector<int> left = grid.selectedRows();
        QVERIFY(std::find(left.begin(), left.end(), row) == left.end());
        QVERIFY(shade(row) != shade(neighbour));
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, Qt::ControlModifier, point(row));
        QCOMPARE(grid.selectedRows(), inOrder);
        // The focus, off both rows compared, moves with Ctrl alone, which leaves the selection.
        QTest::keyClick(grid.view(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(grid.selectedRows(), inOrder);
        QCOMPARE(shade(row), shade(neighbour));
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, point(neighbour));
        QCOMPARE(grid.selectedRows(), std::vector<int>{neighbour});
        QVERIFY(shade(row) != shade(neighbour));
    }

    void groupPanelTakesHeadersAndGivesThemBack()
    {
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setRows(&rows);
        show(grid);
        GroupPanel *panel = grid.groupPanel();
        const auto drop = [&](QWidget *target, int column, bool fromPanel, QPoint at) {
            return dropColumn(grid, target, column, fromPanel, at).dropped;
        };

        QVERIFY(drop(panel, GridFixture::Year, false, QPoint(5, 5)));
        QCOMPARE(grid.groupColumns(), std::vector<int>{GridFixture::Year});
        QVERIFY(grid.view()->isColumnHidden(GridFixture::Year));
        // In front of the first box: a new outer level.
        QVERIFY(drop(panel, GridFixture::Artist, false, QPoint(0, 5)));
        QCOMPARE(grid.groupColumns(), (std::vector<int>{GridFixture::Artist, GridFixture::Year}));
        QCOMPARE(grid.model()->topGroupCount(), 3);
        // Another grid's drag is refused.
        DxGrid other;
        std::unique_ptr<QMimeData> foreign(GroupPanel::columnMimeData(&other, GridFixture::Title, false));
        QCOMPARE(GroupPanel::columnOf(foreign.get(), &grid), -1);
        // Back onto the header: ungrouped, and shown again.
        QVERIFY(drop(grid.header()->viewport(), GridFixture::Artist, true, QPoint(5, 5)));
        QCOMPARE(grid.groupColumns(), std::vector<int>{GridFixture::Year});
        QVERIFY(!grid.view()->isColumnHidden(GridFixture::Artist));
        // A header dropped on the header does nothing.
        QVERIFY(!drop(grid.header()->viewport(), GridFixture::Title, false, QPoint(5, 5)));

        // Groups expand and collapse.
        const QModelIndex first = grid.model()->index(0, 0);
        QVERIFY(grid.view()->isExpanded(first));
        grid.view()->collapse(first);
        QVERIFY(!grid.view()->isExpanded(first));
    }

    // Every column may go to the group panel: the rows still show under their groups, take clicks and
    // select, boxes still move, and a box dropped back where the header stands goes back to it.
    void everyColumnGroupedStillShowsRows()
    {
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setRows(&rows);
        show(grid);
        GroupPanel *panel = grid.groupPanel();
        const auto drop = [&](QWidget *target, int column, bool fromPanel, QPoint at) {
            const DropSeen seen = dropColumn(grid, target, column, fromPanel, at);
            return seen.entered && seen.dropped;
        };
        const std::vector<int> shown{GridFixture::Title, GridFixture::Artist,  GridFixture::Barcode,
                                     GridFixture::Year,  GridFixture::Limited, GridFixture::Comments};
        for (int column : shown)
            QVERIFY(drop(panel, column, false, QPoint(panel->width() - 2, 5)));
        QCOMPARE(grid.groupColumns(), shown);
        for (int column : shown)
            QVERIFY(grid.view()->isColumnHidden(column));

        // The rows show, each under its last group, with a height, and a click makes one current.
        const GridModel &model = *grid.model();
        QCOMPARE(model.rowCount(), rows.rowCount() + model.groupCount());
        const int row = model.sourceRow(0);
        const QModelIndex cell = model.indexOfSourceRow(row, model.fillerColumn());
        QVERIFY(cell.isValid());
        grid.view()->scrollTo(cell);
        const QRect rect = grid.view()->visualRect(cell);
        QVERIFY(rect.height() > 0);
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(grid.focusedRow(), row);
        QCOMPARE(grid.selectedRows(), std::vector<int>{row});
        QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(grid.selectedCount(), rows.rowCount());

        // Boxes still move on the panel.
        QVERIFY(drop(panel, GridFixture::Limited, true, QPoint(0, 5)));
        QCOMPARE(grid.groupColumns().front(), int(GridFixture::Limited));

        // The header stays where the user sees it, and a box dropped there goes back to it.
        QApplication::processEvents();
        GridHeader *header = grid.header();
        QVERIFY(header->isVisible());
        QVERIFY(header->height() > 0);
        const QPoint at(5, header->height() / 2);
        QWidget *target = grid.childAt(header->viewport()->mapTo(&grid, at));
        QCOMPARE(target, header->viewport());
        QVERIFY(drop(target, GridFixture::Title, true, at));
        QVERIFY(!grid.view()->isColumnHidden(GridFixture::Title));
        QVERIFY(grid.view()->isColumnHidden(model.fillerColumn()));
        QCOMPARE(grid.groupColumns(),
                 (std::vector<int>{GridFixture::Limited, GridFixture::Artist, GridFixture::Barcode, GridFixture::Year,
                                   GridFixture::Comments}));
        // The others go back one by one.
        for (int column : grid.groupColumns())
            QVERIFY(drop(target, column, true, at));
        QVERIFY(grid.groupColumns().empty());
        QCOMPARE(model.rowCount(), rows.rowCount());
    }

    // Groups open and close as in a tree, by keys on the group row and by its arrow, though the view
    // sees every row at the top level; the selection stays, and the current row goes to the group
    // that closes over it.
    void groupsOpenAndCloseByKeysAndArrow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("startRow");     // the flat row made current first
        QTest::addColumn<bool>("startClosed"); // the first group closed before
        QTest::addColumn<bool>("closedAfter");
        QTest::addColumn<int>("currentAfter"); // the flat row current after
        // Row 0: the first artist; row 1: its first year; row 2: that year's first CD.
        QTest::newRow("Left closes an open group") << "Left" << 0 << false << true << 0;
        QTest::newRow("Minus closes an open group") << "Minus" << 0 << false << true << 0;
        QTest::newRow("Right opens a closed group") << "Right" << 0 << true << false << 0;
        QTest::newRow("Plus opens a closed group") << "Plus" << 0 << true << false << 0;
        QTest::newRow("Right on an open group goes into it") << "Right" << 0 << false << false << 1;
        QTest::newRow("Left on a row goes to its group") << "Left" << 2 << false << false << 1;
        QTest::newRow("Left on a closed inner group goes up") << "LeftTwice" << 1 << false << false << 0;
        QTest::newRow("Star opens the group and all inside") << "Star" << 0 << true << false << 0;
        QTest::newRow("arrow click closes") << "Arrow" << 2 << false << true << 0;
        QTest::newRow("arrow click opens") << "Arrow" << 0 << true << false << 0;
        QTest::newRow("Minus on a row does nothing") << "Minus" << 2 << false << false << 2;
    }

    void groupsOpenAndCloseByKeysAndArrow()
    {
        QFETCH(QString, action);
        QFETCH(int, startRow);
        QFETCH(bool, startClosed);
        QFETCH(bool, closedAfter);
        QFETCH(int, currentAfter);
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setRows(&rows);
        grid.setGroupColumns({GridFixture::Artist, GridFixture::Year});
        show(grid);
        GridView *view = grid.view();
        GridModel &model = *grid.model();
        const int inner = model.group(0).firstChild;
        if (action == QLatin1String("Star")) {
            // Closed inside too: the star opens them all.
            model.setExpanded(inner, false);
        }
        if (startClosed)
            model.setExpanded(0, false);
        view->setCurrentIndex(model.index(startRow, GridFixture::Title));
        // Two rows in another group picked: they stay selected through it all.
        const std::vector<int> picked{model.sourceRow(model.rowTotal() - 1), model.sourceRow(model.rowTotal() - 2)};
        grid.selectRows(picked);
        const auto selected = [&] {
            std::vector<int> out = grid.selectedRows();
            std::sort(out.begin(), out.end());
            return out;
        };
        std::vector<int> pickedSorted = picked;
        std::sort(pickedSorted.begin(), pickedSorted.end());
        const int visibleBefore = model.rowCount();
        view->setFocus();

        if (action == QLatin1String("Left") || action == QLatin1String("LeftTwice")) {
            QTest::keyClick(view, Qt::Key_Left);
            if (action == QLatin1String("LeftTwice")) {
                QVERIFY(!model.isExpanded(inner));
                QTest::keyClick(view, Qt::Key_Left);
            }
        } else if (action == QLatin1String("Right")) {
            QTest::keyClick(view, Qt::Key_Right);
        } else if (action == QLatin1String("Plus")) {
            QTest::keyClick(view, Qt::Key_Plus);
        } else if (action == QLatin1String("Minus")) {
            QTest::keyClick(view, Qt::Key_Minus);
        } else if (action == QLatin1String("Star")) {
            QTest::keyClick(view, Qt::Key_Asterisk);
            QVERIFY(model.isExpanded(inner));
        } else if (action == QLatin1String("Arrow")) {
            const QModelIndex group = model.groupIndex(0, GridFixture::Title);
            const QRect row = view->visualRect(group);
            const int arrowX = view->columnViewportPosition(grid.header()->logicalIndex(0)) + view->indentation() / 2;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(arrowX, row.center().y()));
        }
        QCOMPARE(!model.isExpanded(0), closedAfter);
        QCOMPARE(view->isExpanded(model.groupIndex(0)), !closedAfter);
        QCOMPARE(view->currentIndex().row(), currentAfter);
        // Moving the current row with a key selects it, as any arrow key does; the rest leaves the selection.
        if (currentAfter == startRow || action == QLatin1String("Arrow"))
            QCOMPARE(selected(), pickedSorted);
        if (closedAfter) {
            QVERIFY(model.rowCount() < visibleBefore);
            QCOMPARE(model.groupIndex(1).row(), 1); // the next artist right below
        }
    }

    void eventsReachTheListWindow()
    {
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setRows(&rows);
        show(grid);
        QSignalSpy keys(&grid, &DxGrid::keyDown);
        QSignalSpy doubles(&grid, &DxGrid::doubleClicked);

        QTest::keyClick(grid.view(), Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(!keys.isEmpty()); // the Shift key itself goes down first
        QCOMPARE(keys.last().at(0).toInt(), int(Qt::Key_Delete));
        QCOMPARE(keys.last().at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));

        QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, rowPoint(grid, 3));
        QCOMPARE(doubles.size(), 1);
        QVERIFY(grid.view()->viewport()->findChildren<QLineEdit *>().isEmpty()); // no editor opened
        QTest::keyClick(grid.view(), Qt::Key_F2);
        QVERIFY(grid.view()->viewport()->findChildren<QLineEdit *>().isEmpty());

        // A double click on a group row opens or closes the group, nothing else.
        grid.groupBy(GridFixture::Artist);
        const QModelIndex group = grid.model()->index(0, 0);
        const QPoint at = grid.view()->visualRect(grid.model()->index(0, GridFixture::Title)).center();
        QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(doubles.size(), 1);
        QVERIFY(!grid.view()->isExpanded(group));
    }

    void columnsFillTheWidthAndMemoRowsGrow()
    {
        Catalogue c;
        MemoryRows &rows = c.openCdList();
        DxGrid grid;
        grid.setColumns(GridFixture::cdColumns());
        grid.setRows(&rows);
        show(grid);
        QTRY_COMPARE(grid.header()->length(), grid.view()->viewport()->width());
        QVERIFY(grid.view()->isColumnHidden(GridFixture::Id));
        // Shares follow the declared widths: Title 99 against Year 45.
        const double ratio
            = double(grid.header()->sectionSize(GridFixture::Title)) / grid.header()->sectionSize(GridFixture::Year);
        QVERIFY2(qAbs(ratio - 99.0 / 45.0) < 0.1, qPrintable(QString::number(ratio)));

        const int memoRow = 3; // five lines of comments
        const QModelIndex tall = grid.model()->indexOfSourceRow(memoRow, GridFixture::Title);
        const QModelIndex plain = grid.model()->indexOfSourceRow(0, GridFixture::Title);
        QTRY_VERIFY(grid.view()->visualRect(tall).height() >= 4 * grid.view()->visualRect(plain).height());
    }
};

QTEST_MAIN(tst_DxGrid)
#include "tst_dxgrid.moc"
