// The grid's model over rows in memory: structure under QAbstractItemModelTester, sort order against
// full-strength collation keys and numeric order, grouping levels, the mapping between rows and
// indexes, and rows in the middle of a change. Two cases bind a catalogue query as well.
#include "GridFixture.h"

#include "grid/GridModel.h"
#include "support/MemoryRows.h"

#include <QAbstractItemModelTester>
#include <QCollator>

#include <algorithm>
#include <numeric>

class tst_GridModel : public QObject
{
    Q_OBJECT

private:
    // The rows as the model shows them, top to bottom, by their source row.
    static std::vector<int> gridOrder(const GridModel &m)
    {
        std::vector<int> out;
        for (int p = 0; p < m.rowTotal(); ++p)
            out.push_back(m.sourceRow(p));
        return out;
    }

private slots:
    void structureStaysValidThroughSortGroupAndReopen()
    {
        GridFixture f;
        const int a = f.addArtist(QStringLiteral("Björk"));
        const int b = f.addArtist(QStringLiteral("Air"));
        for (int i = 0; i < 12; ++i)
            f.addCd(QStringLiteral("CD %1").arg(i), i % 3 == 0 ? b : a, QString::number(1990 + i % 4), i % 2);
        f.addCd(QStringLiteral("No artist"), 9999);
        MemoryRows &rows = f.openCdList();

        GridModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns(GridFixture::cdColumns());
        model.setRows(&rows);
        QCOMPARE(model.rowCount(), 13);
        model.sort(GridFixture::Title, Qt::DescendingOrder);
        model.setGroupColumns({GridFixture::Artist});
        QCOMPARE(model.topGroupCount(), 3); // Air, Björk, and the CD without an artist
        QCOMPARE(model.rowCount(), 13 + 3);
        model.setGroupColumns({GridFixture::Artist, GridFixture::Year});
        QVERIFY(model.group(0).childCount > 0);
        model.collapseTopLevel();
        QCOMPARE(model.rowCount(), 3);
        model.setExpanded(0, true);
        QCOMPARE(model.rowCount(), 3 + model.group(0).childCount + model.group(0).count);
        rows.clear();
        QCOMPARE(model.rowCount(), 0);
        f.addCd(QStringLiteral("Late"), a);
        f.openCdList();
        QCOMPARE(model.rowTotal(), 14);
        model.setGroupColumns({});
        QCOMPARE(model.rowCount(), 14);
        QVERIFY(!(model.flags(model.index(0, GridFixture::Title)) & Qt::ItemIsEditable));
    }

    // Whatever the machine's locale, accented and bracketed titles sort where a reader looks for them.
    void accentsSortWithTheirLetter()
    {
        GridFixture f;
        const QStringList labels{"cb", "[Bonus]", "zz", "ça", "ca", "île", "ib"};
        for (const QString &l : labels)
            f.addCd(l, 0);
        GridModel model;
        model.setColumns(GridFixture::cdColumns());
        model.setRows(&f.openCdList());
        model.sort(GridFixture::Title, Qt::AscendingOrder);
        QStringList shown;
        for (int p = 0; p < model.rowTotal(); ++p)
            shown << model.text(model.sourceRow(p), GridFixture::Title);
        QCOMPARE(shown, (QStringList{"[Bonus]", "ca", "ça", "cb", "ib", "île", "zz"}));
    }

    void sortsTextByCollation_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::newRow("accents and case") << QStringList{"b", "É", "a", "e", "Z", "à", "B"} << Qt::AscendingOrder;
        QTest::newRow("digits in text are text")
            << QStringList{"10", "9", "100", "Track 2", "Track 10"} << Qt::AscendingOrder;
        QTest::newRow("descending") << QStringList{"Mozart", "abba", "Zappa", "Öl", "Ol"} << Qt::DescendingOrder;
        QTest::newRow("duplicates keep query order")
            << QStringList{"x", "same", "a", "same", "same"} << Qt::AscendingOrder;
    }

    void sortsTextByCollation()
    {
        QFETCH(QStringList, labels);
        QFETCH(Qt::SortOrder, order);
        GridFixture f;
        std::vector<int> ids;
        for (const QString &l : labels)
            ids.push_back(f.addCd(l, 0));
        GridModel model;
        model.setColumns(GridFixture::cdColumns());
        model.setRows(&f.openCdList());
        model.sort(GridFixture::Title, order);

        std::vector<int> expected(labels.size());
        std::iota(expected.begin(), expected.end(), 0);
        const QCollator collator = GridModel::collator();
        std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) {
            const int c = collator.compare(labels[x], labels[y]);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        QCOMPARE(gridOrder(model), expected);
    }

    // The order of a cold sort is exactly std::stable_sort over full-strength collation keys, nulls
    // first: texts that tie at the primary level, or collate equal as a whole, are where the shortcut
    // through short keys could go wrong.
    void sortEqualsStableSortOverFullKeys_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<Qt::SortOrder>("order");
        const QVariant null;
        const QVariantList tricky{QStringLiteral("résumé"),  QStringLiteral("Resume"),  null,
                                  QStringLiteral("resume"),  QStringLiteral("RÉSUMÉ"),  QStringLiteral(""),
                                  QStringLiteral("résume"),  QStringLiteral("résumé"),  QStringLiteral("Track 10"),
                                  QStringLiteral("Track 9"), QStringLiteral("track 9"), null,
                                  QStringLiteral("ça"),      QStringLiteral("Ça"),      QStringLiteral("ca"),
                                  QStringLiteral("z"),       QStringLiteral("Écoute"),  QStringLiteral("Île"),
                                  QStringLiteral("ecoute"),  QStringLiteral("résumé"),  QStringLiteral("10"),
                                  QStringLiteral("9"),       QStringLiteral("Œuvre"),   QStringLiteral("oeuvre"),
                                  QStringLiteral("straße"),  QStringLiteral("strasse"), QStringLiteral("[Bonus]"),
                                  QStringLiteral(" lead")};
        QTest::newRow("ascending") << tricky << Qt::AscendingOrder;
        QTest::newRow("descending") << tricky << Qt::DescendingOrder;
        QTest::newRow("only equal primary keys")
            << QVariantList{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("à"),
                            QStringLiteral("À"), QStringLiteral("a"), QStringLiteral("à")}
            << Qt::AscendingOrder;
        QTest::newRow("all equal keep source order")
            << QVariantList{QStringLiteral("é"), QStringLiteral("é"), QStringLiteral("é")} << Qt::DescendingOrder;
        QTest::newRow("empty and nulls") << QVariantList{QStringLiteral(""), null, QStringLiteral(""), null}
                                         << Qt::DescendingOrder;
    }

    void sortEqualsStableSortOverFullKeys()
    {
        QFETCH(QVariantList, values);
        QFETCH(Qt::SortOrder, order);
        MemoryRows rows({QStringLiteral("T")});
        for (const QVariant &v : values)
            rows.append({v});
        GridModel model;
        model.setColumns({{.field = QStringLiteral("T"), .caption = QStringLiteral("T")}});
        model.setRows(&rows);
        model.sort(0, order);

        // The same texts read by the catalogue engine, which hands the model their UTF-8 bytes.
        GridFixture f;
        CatalogueList c(f);
        QStringList selects;
        for (int i = 0; i < values.size(); ++i) {
            QString literal = values[i].toString();
            literal.replace(u'\'', QStringLiteral("''"));
            selects << QStringLiteral("select %1 as N, %2 as T")
                           .arg(i)
                           .arg(values[i].isNull() ? QStringLiteral("null") : u'\'' + literal + u'\'');
        }
        c.query.setSQL(
            QStringLiteral("select T from (%1) order by N").arg(selects.join(QStringLiteral(" union all "))));
        GridModel fromQuery;
        fromQuery.setColumns({{.field = QStringLiteral("T"), .caption = QStringLiteral("T")}});
        fromQuery.setRows(&c.open());
        fromQuery.sort(0, order);

        const QCollator collator = GridModel::collator();
        std::vector<QCollatorSortKey> keys;
        for (const QVariant &v : values)
            keys.push_back(collator.sortKey(v.toString()));
        const auto less = [&](int a, int b) {
            const bool nullA = values[a].isNull(), nullB = values[b].isNull();
            if (nullA || nullB)
                return nullA && !nullB;
            return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
        };
        std::vector<int> expected(size_t(values.size()));
        std::iota(expected.begin(), expected.end(), 0);
        if (order == Qt::AscendingOrder)
            std::stable_sort(expected.begin(), expected.end(), less);
        else
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return less(b, a); });
        QCOMPARE(gridOrder(model), expected);
        QCOMPARE(gridOrder(fromQuery), expected);
    }

    // Many rows, as a list of the catalogue has: the cold sort against the slow way over every row,
    // nothing ranked behind the user's back after binding, and a reopened list ranked anew. Each
    // number comes three or four times under different prefixes, so texts tie at primary strength
    // ("É12", "e12") and are told apart at full strength, and some are equal ("Z12" twice) and
    // share their rank.
    void largeColdSortsMatchFullKeys()
    {
        GridFixture f;
        const QString prefixes[] = {QStringLiteral("É"), QStringLiteral("e"), QStringLiteral("ça "),
                                    QStringLiteral("Z"), QStringLiteral("Z")};
        for (int x = 1; x <= 3000; ++x)
            f.addCd(prefixes[x % 5] + QString::number(x * 7919 % 999), 0, QString::number(x % 50));
        MemoryRows &rows = f.openCdList();
        GridModel model;
        model.setColumns(GridFixture::cdColumns());
        model.setRows(&rows);
        QTest::qWait(200);
        QVERIFY(!model.ranksReady(GridFixture::Title));
        QVERIFY(!model.ranksReady(GridFixture::Year));

        model.sort(GridFixture::Title, Qt::AscendingOrder);
        std::vector<QCollatorSortKey> keys;
        const QCollator collator = GridModel::collator();
        for (int r = 0; r < rows.rowCount(); ++r)
            keys.push_back(collator.sortKey(rows.value(r, GridFixture::Title).toString()));
        std::vector<int> expected(size_t(rows.rowCount()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        QCOMPARE(gridOrder(model), expected);

        // A reopened list may hold other values: its sorted column is ranked again at once.
        f.cds.resize(1500);
        f.openCdList();
        QCOMPARE(model.rowTotal(), 1500);
        for (int p = 1; p < model.rowTotal(); ++p)
            QVERIFY(collator.compare(model.text(model.sourceRow(p - 1), GridFixture::Title),
                                     model.text(model.sourceRow(p), GridFixture::Title))
                    <= 0);
        QVERIFY(!model.ranksReady(GridFixture::Year));
    }

    // Rows that change in several steps (a list read again under a hold) are not read half-way:
    // the model's order still counts the old rows until the change ends.
    void rowsAreNotReadWhileTheyChange()
    {
        GridFixture f;
        for (int i = 0; i < 20000; ++i)
            f.addCd(QStringLiteral("Title %1").arg(i * 7919 % 20000), 0);
        MemoryRows &rows = f.openCdList();
        GridModel model;
        model.setColumns(GridFixture::cdColumns());
        model.setRows(&rows);
        rows.hold();
        f.cds.resize(10);
        f.openCdList();
        QTest::qWait(300); // MemoryRows fails the test on a read past its ten rows
        QCOMPARE(model.rowTotal(), 20000);
        rows.release();
        QCOMPARE(model.rowTotal(), 10);
    }

    // A list its query orders by a text field comes in SQLite's NOCASE order, accented letters after
    // "z"; unsorted, it shows as a click on that column would, and sorts by other columns keep that
    // order among their ties.
    void defaultOrderFollowsTheCollation()
    {
        MemoryRows rows({QStringLiteral("ID"), QStringLiteral("T"), QStringLiteral("G")});
        const QStringList byBytes{"abc", "Bach", "ecoute", "zz", "Écoute", "Île", "ça"};
        for (int i = 0; i < byBytes.size(); ++i)
            rows.append({qlonglong(i), byBytes[i], qlonglong(i % 2)});
        GridModel model;
        model.setColumns({{.field = QStringLiteral("ID"), .hidden = true},
                          {.field = QStringLiteral("T"), .caption = QStringLiteral("T")},
                          {.field = QStringLiteral("G"), .caption = QStringLiteral("G")}});
        model.setDefaultOrder({QStringLiteral("t")});
        model.setRows(&rows);
        QCOMPARE(model.sortColumn(), -1);

        const QCollator collator = GridModel::collator();
        std::vector<int> expected(size_t(byBytes.size()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return collator.compare(byBytes[a], byBytes[b]) < 0; });
        QCOMPARE(gridOrder(model), expected);

        model.sort(2, Qt::DescendingOrder);
        std::vector<int> byGroup = expected;
        std::stable_sort(byGroup.begin(), byGroup.end(), [](int a, int b) { return a % 2 > b % 2; });
        QCOMPARE(gridOrder(model), byGroup);
        model.sort(1, Qt::DescendingOrder);
        QCOMPARE(gridOrder(model), std::vector<int>(expected.rbegin(), expected.rend()));

        // A field the rows lack leaves them in their own order.
        model.setDefaultOrder({QStringLiteral("NOPE")});
        model.sort(-1);
        std::vector<int> asGiven(size_t(byBytes.size()));
        std::iota(asGiven.begin(), asGiven.end(), 0);
        QCOMPARE(gridOrder(model), asGiven);
    }

    void sortsNumbersAsNumbersAfterNulls()
    {
        MemoryRows rows({QStringLiteral("N")});
        for (const QVariant &v : {QVariant(qlonglong(10)), QVariant(qlonglong(2)), QVariant(), QVariant(qlonglong(100)),
                                  QVariant(2.5), QVariant(QStringLiteral("text"))})
            rows.append({v});
        GridModel model;
        model.setColumns({{.field = QStringLiteral("N"), .caption = QStringLiteral("N")}});
        model.setRows(&rows);
        model.sort(0, Qt::AscendingOrder);
        QStringList shown;
        for (int p = 0; p < model.rowTotal(); ++p)
            shown << model.text(model.sourceRow(p), 0);
        QCOMPARE(shown, (QStringList{QString(), "2", "2.5", "10", "100", "text"}));
    }

    // A grouping reached step by step (levels added inside those made, from an order already sorted)
    // gives the rows and groups a grouping made at once gives, whatever the sort.
    void groupingStepByStepEqualsAtOnce_data()
    {
        QTest::addColumn<QList<QList<int>>>("steps");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("descending");
        const QList<int> artist{GridFixture::Artist};
        const QList<int> artistYear{GridFixture::Artist, GridFixture::Year};
        const QList<int> artistYearTitle{GridFixture::Artist, GridFixture::Year, GridFixture::Title};
        QTest::newRow("one level inside, sorted by title")
            << QList<QList<int>>{artist, artistYear} << int(GridFixture::Title) << false;
        QTest::newRow("one level inside, sorted descending")
            << QList<QList<int>>{artist, artistYear} << int(GridFixture::Title) << true;
        QTest::newRow("two levels inside at once") << QList<QList<int>>{artist, artistYearTitle} << -1 << false;
        QTest::newRow("a level at a time, to a group per row")
            << QList<QList<int>>{{}, artist, artistYear, artistYearTitle} << int(GridFixture::Barcode) << false;
        QTest::newRow("a level taken off, then another put in")
            << QList<QList<int>>{artistYear, artist, QList<int>{GridFixture::Artist, GridFixture::Title}}
            << int(GridFixture::Year) << true;
        QTest::newRow("an outer level put before")
            << QList<QList<int>>{artistYear, QList<int>{GridFixture::Title, GridFixture::Artist, GridFixture::Year}}
            << -1 << false;
    }

    void groupingStepByStepEqualsAtOnce()
    {
        QFETCH(QList<QList<int>>, steps);
        QFETCH(int, sortColumn);
        QFETCH(bool, descending);
        GridFixture f;
        const int a = f.addArtist(QStringLiteral("Zoé"));
        const int b = f.addArtist(QStringLiteral("Émile"));
        const int c = f.addArtist(QStringLiteral("anna"));
        for (int i = 0; i < 200; ++i)
            f.addCd(QStringLiteral("Title %1").arg((i * 37) % 23),
                    i % 7 == 0 ? 9999
                               : (i % 3 == 0       ? a
                                      : i % 3 == 1 ? b
                                                   : c),
                    QString::number(1990 + (i * 11) % 5), i % 2);
        MemoryRows &rows = f.openCdList();
        const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
        const auto groupsOf = [](const GridModel &m) {
            QStringList out;
            for (int g = 0; g < m.groupCount(); ++g)
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(m.groupPath(g))
                           .arg(m.group(g).parent)
                           .arg(m.group(g).first)
                           .arg(m.group(g).count)
                           .arg(m.group(g).childCount);
            return out;
        };
        const auto sorted = [&](GridModel &m) {
            m.setColumns(GridFixture::cdColumns());
            m.setDefaultOrder({QStringLiteral("CD_LABEL")});
            m.setRows(&rows);
            if (sortColumn >= 0)
                m.sort(sortColumn, order);
        };
        GridModel stepped;
        sorted(stepped);
        for (const QList<int> &step : steps)
            stepped.setGroupColumns(std::vector<int>(step.begin(), step.end()));
        GridModel atOnce;
        sorted(atOnce);
        atOnce.setGroupColumns(std::vector<int>(steps.last().begin(), steps.last().end()));
        QCOMPARE(gridOrder(stepped), gridOrder(atOnce));
        QCOMPARE(groupsOf(stepped), groupsOf(atOnce));
        QCOMPARE(stepped.rowCount(), atOnce.rowCount());
        for (int r = 0; r < atOnce.rowCount(); ++r)
            QCOMPARE(stepped.index(r, GridFixture::Title).data().toString(),
                     atOnce.index(r, GridFixture::Title).data().toString());
    }

    void groupsHoldTheirRowsInOrder()
    {
        GridFixture f;
        const QStringList artists{"Cure", "Abba", "Björk"};
        std::vector<int> artistIds;
        for (const QString &a : artists)
            artistIds.push_back(f.addArtist(a));
        for (int i = 0; i < 30; ++i)
            f.addCd(QStringLiteral("Title %1").arg(29 - i), artistIds[size_t(i % 3)], QString::number(2000 + i % 2));
        GridModel model;
        model.setColumns(GridFixture::cdColumns());
        model.setRows(&f.openCdList());
        model.sort(GridFixture::Title, Qt::AscendingOrder);
        model.setGroupColumns({GridFixture::Artist, GridFixture::Year});

        const QCollator collator = GridModel::collator();
        QStringList sortedArtists = artists;
        std::sort(sortedArtists.begin(), sortedArtists.end(), collator);
        QCOMPARE(model.topGroupCount(), 3);
        int position = 0;
        for (int g = 0; g < 3; ++g) {
            const QModelIndex group = model.groupIndex(g);
            QVERIFY(model.isGroup(group));
            QVERIFY(group.data().toString().contains(sortedArtists[g]));
            QCOMPARE(model.group(g).childCount, 2); // two years each
            for (int y = 0; y < 2; ++y) {
                const int yearGroup = model.group(g).firstChild + y;
                const QModelIndex year = model.groupIndex(yearGroup);
                QVERIFY(model.isGroup(year));
                QCOMPARE(model.groupOfPosition(position), yearGroup);
                QString previous;
                // Every group open: a group's rows follow its row.
                for (int r = 0; r < model.group(yearGroup).count; ++r) {
                    const QModelIndex cell = model.index(year.row() + 1 + r, GridFixture::Title);
                    const int row = model.sourceRowOf(cell);
                    QCOMPARE(model.positionOf(cell), position++);
                    QCOMPARE(model.text(row, GridFixture::Artist), sortedArtists[g]);
                    QCOMPARE(model.text(row, GridFixture::Year), QString::number(2000 + y));
                    QVERIFY(collator.compare(previous, cell.data().toString()) <= 0);
                    previous = cell.data().toString();
                    QCOMPARE(model.indexOfSourceRow(row, GridFixture::Title), cell);
                }
            }
        }
        QCOMPARE(position, 30);
    }

    void cellsShowTextChecksAndPlainDigits()
    {
        GridFixture f;
        f.cds.push_back(
            {.id = 1234567, .label = QStringLiteral("T"), .limited = true, .comments = QStringLiteral("one\ntwo")});
        GridModel model;
        model.setColumns(GridFixture::cdColumns());
        model.setRows(&f.openCdList());
        QCOMPARE(model.text(0, GridFixture::Id), QStringLiteral("1234567"));
        QCOMPARE(model.index(0, GridFixture::Limited).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(model.index(0, GridFixture::Limited).data(Qt::DisplayRole).isNull());
        QCOMPARE(model.text(0, GridFixture::Limited), QStringLiteral("True"));
        QCOMPARE(model.index(0, GridFixture::Comments).data().toString(), QStringLiteral("one\ntwo"));
        QCOMPARE(model.headerData(GridFixture::Artist, Qt::Horizontal).toString(), QStringLiteral("Artist"));
    }

    // Proves the adapter: a catalogue query over the same records hands the model the same fields and
    // values, types and nulls included, as the rows in memory every other case uses, and its reopen
    // resets the model.
    void catalogueQueryReadsAsTheRowsInMemory()
    {
        GridFixture f;
        const int bjork = f.addArtist(QStringLiteral("Björk"));
        const int air = f.addArtist(QStringLiteral("Air"));
        f.addCd(QStringLiteral("Homogenic"), bjork, QStringLiteral("1997"), true, QStringLiteral("two\nlines"));
        f.addCd(QStringLiteral("No artist"), 9999);
        f.addCd(QStringLiteral("Moon Safari"), air, QStringLiteral("1998"));
        f.addCd(QStringLiteral("Début"), bjork);
        CatalogueList c(f);
        DbQuery &q = c.open();
        MemoryRows &rows = f.openCdList();
        QCOMPARE(q.fieldCount(), rows.fieldCount());
        for (int col = 0; col < rows.fieldCount(); ++col)
            QCOMPARE(q.fieldName(col), rows.fieldName(col));
        QCOMPARE(q.rowCount(), rows.rowCount());
        for (int r = 0; r < rows.rowCount(); ++r)
            for (int col = 0; col < rows.fieldCount(); ++col) {
                QCOMPARE(q.value(r, col).typeId(), rows.value(r, col).typeId());
                QCOMPARE(q.value(r, col), rows.value(r, col));
            }

        GridModel fromQuery, fromMemory;
        for (GridModel *m : {&fromQuery, &fromMemory}) {
            m->setColumns(GridFixture::cdColumns());
            m->sort(GridFixture::Title, Qt::DescendingOrder);
            m->setGroupColumns({GridFixture::Artist});
        }
        fromQuery.setRows(&q);
        fromMemory.setRows(&rows);
        QCOMPARE(fromQuery.groupCount(), fromMemory.groupCount());
        for (int g = 0; g < fromMemory.groupCount(); ++g)
            QCOMPARE(fromQuery.groupPath(g), fromMemory.groupPath(g));
        QCOMPARE(gridOrder(fromQuery), gridOrder(fromMemory));

        q.close();
        QCOMPARE(fromQuery.rowTotal(), 0);
        QCOMPARE(fromQuery.rowCount(), 0);
        c.addCd({.id = 10, .label = QStringLiteral("Late")});
        q.open();
        QCOMPARE(fromQuery.rowTotal(), 5);
        QCOMPARE(fromQuery.text(4, GridFixture::Title), QStringLiteral("Late")); // the highest identifier comes last
    }
};

QTEST_MAIN(tst_GridModel)
#include "tst_gridmodel.moc"
