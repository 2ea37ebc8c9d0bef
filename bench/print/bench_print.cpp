// The print preview of the audio CD list of a big catalogue: time from the Print command to the
// first page painted, time to count every page, and the longest the event loop went without
// running (a 2 ms heartbeat's largest gap) while the preview counts; then the same pages laid out
// and painted in one go (what a preview that records every page before it shows does), and the
// whole list printed to PDF through the preview. The preview (with its print) and the baseline
// run in turn, BENCH_PRINT_ROUNDS rounds (5 unless told), and each figure is given as the median
// and range of its rounds; the print passes its stall bound only if the event loop never waited
// over 250 ms before its progress dialog painted, and the dialog then counted and offered Cancel.
//
//   build-bench/bin/dadudu-bench-catalogue /tmp/i10print/dadudu.mdb
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_print /tmp/i10print/dadudu.mdb [grouped] [keep.pdf]
//   build-bench/bin/bench_print /tmp/i10print/dadudu.mdb [grouped] show     (only opens the preview)
#include "grid/DxGrid.h"
#include "grid/GridModel.h"
#include "grid/GridPrinter.h"
#include "grid/PrintPreview.h"
#include "store/DbEngine.h"

#include "support/Heartbeat.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

QTextStream out(stdout);

// A figure over the rounds: its median and its range.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || !QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) {
        out << "usage: bench_print <catalogue.mdb> [grouped] [keep.pdf]\n";
        return 2;
    }
    QStringList args = QApplication::arguments().mid(2);
    const bool grouped = args.removeAll(QStringLiteral("grouped")) > 0;
    const bool showOnly = args.removeAll(QStringLiteral("show")) > 0;
    const QString keep = args.value(0);
    DbConnection connection;
    connection.setLocation(QString::fromLocal8Bit(argv[1]));
    connection.open();
    // The audio CD list as its window reads and shows it.
    DbQuery list(
        connection,
        {QStringLiteral("select CD_ID, CD_LABEL, ART_NAME, BARCODE, YEAR, LIMITED, COMMENTS"),
         QStringLiteral("from CDAUDIO left join ARTISTE on ARTISTE.ART_ID = CDAUDIO.ART_ID order by CD_LABEL")});
    list.open();
    DxGrid grid;
    grid.setColumns({
        {.field = QStringLiteral("CD_ID"), .hidden = true},
        {.field = QStringLiteral("CD_LABEL"), .caption = QStringLiteral("Title"), .width = 99},
        {.field = QStringLiteral("ART_NAME"),
         .caption = QStringLiteral("Artist"),
         .width = 94,
         .sort = GridColumn::Ascending},
        {.field = QStringLiteral("BARCODE"), .caption = QStringLiteral("Barcode"), .width = 74},
        {.field = QStringLiteral("YEAR"), .caption = QStringLiteral("Year"), .width = 45},
        {.field = QStringLiteral("LIMITED"),
         .caption = QStringLiteral("Limited"),
         .width = 54,
         .kind = GridColumn::CheckBox},
        {.field = QStringLiteral("COMMENTS"),
         .caption = QStringLiteral("Comments"),
         .width = 116,
         .kind = GridColumn::Memo},
    });
    grid.setRows(&list);
    if (grouped)
        grid.setGroupColumns({2});
    grid.resize(900, 700);
    grid.show();
    QApplication::processEvents();
    out << "rows: " << grid.model()->rowTotal() << (grouped ? ", grouped by artist" : "") << "\n";
    out.flush();

    if (showOnly) {
        PrintPreview preview(&grid, QStringLiteral("Audio CDs"));
        return preview.exec();
    }

    const int rounds = std::max(
        1, qEnvironmentVariableIsSet("BENCH_PRINT_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_PRINT_ROUNDS") : 5);
    Heartbeat heartbeat(2);
    QElapsedTimer clock;
    std::vector<double> pageOne, counted, previewStall, printed, printStall, printBefore, printAfter;
    std::vector<double> baseCounted, baseRecorded, baseStall;
    int pages = -1, basePages = -1;
    qint64 pdfKiB = 0;
    int printFailures = 0;
    QString printWhy;

    // The preview and the baseline in turn, round after round, so a machine that grows busier or
    // quieter over the run weighs on both alike.
    for (int round = 1; round <= rounds; ++round) {
        // The preview: Print command to page 1 painted, then counting with the event loop running.
        {
            heartbeat.start();
            clock.start();
            PrintPreview preview(&grid, QStringLiteral("Audio CDs"));
            preview.show();
            auto *view = preview.findChild<QAbstractScrollArea *>();
            view->viewport()->repaint();
            pageOne.push_back(clock.nsecsElapsed() / 1e6);
            QEventLoop loop;
            QObject::connect(&preview, &PrintPreview::counted, &loop, &QEventLoop::quit);
            if (preview.isCounting())
                loop.exec();
            counted.push_back(clock.nsecsElapsed() / 1e6);
            previewStall.push_back(heartbeat.stopMs());
            pages = preview.pageCount();

            // Printing the whole list to PDF, under the progress dialog.
            QTemporaryDir dir;
            preview.printer()->setOutputFormat(QPrinter::PdfFormat);
            const QString pdf = keep.isEmpty() ? dir.filePath(QStringLiteral("list.pdf")) : keep;
            preview.printer()->setOutputFileName(pdf);
            heartbeat.start();
            clock.restart();
            preview.printDocument();
            printed.push_back(clock.nsecsElapsed() / 1e6);
            printStall.push_back(heartbeat.stopMs());
            const DialogWatch &d = heartbeat.dialogs();
            printBefore.push_back(d.split().before / 1e6);
            printAfter.push_back(d.split().after / 1e6);
            if (!DialogWatch::passes(d.paintedAt(), d.counted(), d.cancellable(), d.split().before, 250'000'000)) {
                ++printFailures;
                printWhy = d.split().before > 250'000'000 ? QStringLiteral("frozen before its dialog painted")
                    : !d.counted()                        ? QStringLiteral("its dialog never counted")
                                                          : QStringLiteral("its dialog has no Cancel");
            }
            pdfKiB = QFileInfo(pdf).size() / 1024;
        }

        // Baseline: every page laid out and recorded before anything shows, the same painter calls.
        {
            heartbeat.start();
            clock.restart();
            GridPrinter layout(*grid.model(), QStringLiteral("Audio CDs"));
            layout.count();
            baseCounted.push_back(clock.nsecsElapsed() / 1e6);
            QPrinter printer;
            GridPrinter::setupPage(printer);
            std::vector<QPicture> recorded(size_t(layout.pageCount()));
            for (int page = 0; page < layout.pageCount(); ++page) {
                QPainter p(&recorded[size_t(page)]);
                p.scale(printer.logicalDpiX() / GridPrinter::LayoutDpi, printer.logicalDpiY() / GridPrinter::LayoutDpi);
                layout.paintPage(p, page);
            }
            baseRecorded.push_back(clock.nsecsElapsed() / 1e6);
            QApplication::processEvents();
            baseStall.push_back(heartbeat.stopMs());
            basePages = layout.pageCount();
        }
        out << "round " << round << ": page 1 " << pageOne.back() << " ms, counted " << counted.back() << " ms, PDF "
            << printed.back() << " ms; baseline counted " << baseCounted.back() << " ms, recorded "
            << baseRecorded.back() << " ms\n";
        out.flush();
    }

    const auto line = [](const std::vector<double> &v) {
        const Spread s = spread(v);
        return QStringLiteral("%1 ms (%2-%3)").arg(s.median, 0, 'f', 1).arg(s.min, 0, 'f', 1).arg(s.max, 0, 'f', 1);
    };
    const auto longest = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    out << "\n" << rounds << " rounds, preview then baseline in each; medians (min-max):\n";
    out << "preview: page 1 painted after " << line(pageOne) << "; " << pages << " pages counted after "
        << line(counted) << "; longest event-loop stall " << longest(previewStall) << " ms ("
        << (longest(previewStall) <= 250 ? "ok" : "FAIL") << ")\n";
    out << "print to PDF: " << line(printed) << ", " << pdfKiB << " KiB; longest event-loop stall "
        << longest(printStall) << " ms, " << longest(printBefore) << " ms before its progress dialog painted, "
        << longest(printAfter) << " ms once it had ("
        << (printFailures ? QStringLiteral("FAIL %1/%2: %3").arg(printFailures).arg(rounds).arg(printWhy)
                          : QStringLiteral("ok"))
        << ")\n";
    out << "baseline, all in one go: " << basePages << " pages counted in " << line(baseCounted) << ", recorded by "
        << line(baseRecorded) << " (page 1 shows then); longest event-loop stall " << longest(baseStall) << " ms\n";
    out << "counting, sliced vs in one go (the same work): "
        << QString::number(spread(counted).median / std::max(0.1, spread(baseCounted).median), 'f', 2)
        << "x; page 1 shown, preview vs baseline: "
        << QString::number(spread(pageOne).median / std::max(0.1, spread(baseRecorded).median), 'g', 2) << "x\n";
    return 0;
}
