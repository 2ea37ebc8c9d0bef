// The catalogue on a PostgreSQL server, over loopback:
//  - opening all six lists through the stores, against COPY (select ...) TO STDOUT of the same
//    statements through libpq in the same run (target: at most 1.5 times as long);
//  - storing a 10,000-item data CD, a transaction per item as the store does it, on the server
//    and, beside it, on a copy of a catalogue file.
//  - start-up on the server against the same catalogue in a file: the connection and the six
//    lists read through the stores (target: at most 1.3 times as long);
//  - dadudu-copy from the server to a new file and from the file into a scratch database, against
//    psql's \copy of the same six tables to and from files (target: at most 1.5 times as long).
// Each of these two: five runs, the sides alternated, median and range.
// The server's catalogue is left as it was: the stored CD is deleted again.
//
//   dadudu-bench-pg postgresql://user@127.0.0.1:port/dbname [catalogue-file] [--writes-only]
//                   [--copy-into postgresql://user@127.0.0.1:port/scratch] [--copies-only]

#include "support/LoudMessages.h"
#include "support/StoresOnCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr double ListRatioTarget = 1.5;
constexpr int Items = 10000;
constexpr int Rounds = 3;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double best(const std::function<void()> &run)
{
    double fastest = 1e9;
    for (int i = 0; i < Rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        fastest = std::min(fastest, seconds(start));
    }
    return fastest;
}

struct Stores {
    explicit Stores(const QString &location) { stores.main.openDatabase(location); }
    LoudMessages messages;
    ProgramStores stores{messages};
    std::vector<DbQuery *> lists()
    {
        return {&stores.cds.cdQuery,       &stores.tracks.tracksQuery, &stores.artists.artistsQuery,
                &stores.movies.movieQuery, &stores.data.dataCDsQuery,  &stores.items.dataItemsQuery};
    }
    qint64 rows()
    {
        qint64 n = 0;
        for (DbQuery *q : lists())
            n += q->rowCount();
        return n;
    }
    void openAll()
    {
        for (DbQuery *q : lists())
            q->close();
        stores.openLists();
    }
};

// Every byte of the statements' rows through COPY, the fastest way libpq hands out rows.
qint64 copyOut(PGconn *conn, const QStringList &statements)
{
    qint64 lines = 0;
    for (const QString &sql : statements) {
        PGresult *res = PQexec(conn, ("COPY (" + sql + ") TO STDOUT").toUtf8().constData());
        if (PQresultStatus(res) != PGRES_COPY_OUT) {
            std::fprintf(stderr, "COPY failed: %s\n", PQerrorMessage(conn));
            PQclear(res);
            return -1;
        }
        PQclear(res);
        char *buffer = nullptr;
        int n;
        while ((n = PQgetCopyData(conn, &buffer, 0)) > 0) {
            ++lines;
            PQfreemem(buffer);
        }
        PQclear(PQgetResult(conn));
    }
    return lines;
}

double storeDataCD(const QString &location, const char *engine)
{
    Stores s(location);
    if (!s.stores.main.connection.connected())
        return -1;
    QStringList items;
    for (int i = 0; i < Items; ++i)
        items << QStringLiteral("folder %1/a file with a long name %1.txt").arg(i);
    const auto start = std::chrono::steady_clock::now();
    s.stores.data.addDataCD(QStringLiteral("Benchmark scan"), items);
    const double took = seconds(start);
    DbQuery last(s.stores.main.connection, {QStringLiteral("select max(CD_ID) from DATACD")});
    last.open();
    const int cd = last.firstField().toInt();
    DbQuery stored(s.stores.main.connection, {QStringLiteral("select count(*) from DATA where CD_ID = :CD_ID")});
    stored.setParam(QStringLiteral("CD_ID"), cd);
    stored.open();
    std::printf("store a %d-item data CD, a transaction per item, on the %s: %.2f s (%d items stored, %d boxes)\n",
                Items, engine, took, stored.firstField().toInt(), s.messages.boxes);
    s.stores.data.deleteDataCD(cd);
    return took;
}

bool timeLists(const QString &server)
{
    Stores s(server);
    if (!s.stores.main.connection.connected())
        return false;
    QStringList statements;
    for (DbQuery *q : s.lists())
        statements << q->sql();
    PGconn *conn = PQconnectdb(server.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "%s\n", PQerrorMessage(conn));
        return false;
    }

    // Alternate the two so neither profits from a warmer cache alone.
    s.openAll();
    copyOut(conn, statements);
    double lists = 1e9, copy = 1e9;
    qint64 copied = 0;
    for (int i = 0; i < Rounds; ++i) {
        lists = std::min(lists, best([&] { s.openAll(); }));
        copy = std::min(copy, best([&] { copied = copyOut(conn, statements); }));
    }
    const double ratio = lists / copy;
    std::printf("open all six lists on the server: %.3f s for %lld rows\n", lists, static_cast<long long>(s.rows()));
    std::printf("COPY ... TO STDOUT of the same statements: %.3f s for %lld rows\n", copy,
                static_cast<long long>(copied));
    std::printf("ratio %.2f (target at most %.1f): %s\n", ratio, ListRatioTarget,
                ratio <= ListRatioTarget ? "met" : "MISSED");
    PQfinish(conn);
    for (DbQuery *q : s.lists())
        q->close();

    return true;
}

// Five runs, the two sides alternated, each side's median and range.
struct Series {
    std::vector<double> runs;
    double median() const
    {
        std::vector<double> r = runs;
        std::sort(r.begin(), r.end());
        return r.empty() ? 0 : r[r.size() / 2];
    }
    double fastest() const { return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end()); }
    double slowest() const { return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end()); }
};
constexpr int Alternations = 5;

void compare(const char *what, const Series &dadudu, const char *baseline, const Series &base, double target)
{
    const double ratio = dadudu.median() / base.median();
    std::printf("%s: %.2f s (%.2f-%.2f) against %s %.2f s (%.2f-%.2f): ratio %.2f (target at most %.1f): %s\n", what,
                dadudu.median(), dadudu.fastest(), dadudu.slowest(), baseline, base.median(), base.fastest(),
                base.slowest(), ratio, target, ratio <= target ? "met" : "MISSED");
    std::fflush(stdout);
}

double timed(const std::function<bool()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run())
        return -1;
    return seconds(start);
}

// Start-up as the program opens a catalogue: the connection, then every list read through the stores.
bool startUp(const QString &location, qint64 *rows)
{
    Stores s(location);
    if (!s.stores.main.connection.connected())
        return false;
    s.stores.openLists();
    *rows = s.rows();
    return true;
}

bool compareStartUp(const QString &server, const QString &file)
{
    Series onServer, onFile;
    qint64 serverRows = 0, fileRows = 0;
    startUp(file, &fileRows); // both warm before the clocks run
    startUp(server, &serverRows);
    for (int i = 0; i < Alternations; ++i) {
        onServer.runs.push_back(timed([&] { return startUp(server, &serverRows); }));
        onFile.runs.push_back(timed([&] { return startUp(file, &fileRows); }));
    }
    if (serverRows != fileRows)
        std::fprintf(stderr, "the server's lists hold %lld rows, the file's %lld\n", static_cast<long long>(serverRows),
                     static_cast<long long>(fileRows));
    compare("start-up on the server", onServer, "the same catalogue in a file", onFile, 1.3);
    return true;
}

const char *const CopiedTables[] = {"ARTISTE", "CDAUDIO", "TRACK", "MOVIE", "DATACD", "DATA"};

bool runTool(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted())
        return false;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(args.join(u' ')));
        return false;
    }
    return true;
}

// psql's \copy of the six tables, as one script: out of `server` into files in `folder`, or from
// those files into `server` in one transaction, its rows deleted first as a forced copy does.
bool psqlCopy(const QString &server, const QString &folder, bool into)
{
    QByteArray script;
    if (into)
        for (auto it = std::rbegin(CopiedTables); it != std::rend(CopiedTables); ++it)
            script += QByteArray("delete from ") + *it + ";\n";
    for (const char *table : CopiedTables)
        script += QByteArray("\\copy ") + table + (into ? " from '" : " to '")
            + QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(table) + QStringLiteral(".tsv"))) + "'\n";
    return runTool(QStringLiteral("psql"),
                   {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-1"), QStringLiteral("-f"), QStringLiteral("-"), QStringLiteral("-d"), server},
                   script);
}

bool compareCopies(const QString &server, const QString &file, const QString &scratch)
{
    QTemporaryDir dir;
    const QString tables = dir.filePath(QStringLiteral("tables"));
    QDir().mkpath(tables);
    Series toServer, toServerBase, fromServer, fromServerBase;
    const QString copied = dir.filePath(QStringLiteral("copy.mdb"));
    // The scratch database gets the catalogue's tables before either side is timed.
    if (!runTool(QStringLiteral(COPY_TOOL), {QStringLiteral("--force"), file, scratch}))
        return false;
    for (int i = 0; i < Alternations; ++i) {
        fromServerBase.runs.push_back(timed([&] { return psqlCopy(server, tables, false); }));
        QFile::remove(copied);
        fromServer.runs.push_back(timed([&] { return runTool(QStringLiteral(COPY_TOOL), {server, copied}); }));
        toServerBase.runs.push_back(timed([&] { return psqlCopy(scratch, tables, true); }));
        toServer.runs.push_back(timed([&] {
            return runTool(QStringLiteral(COPY_TOOL), {QStringLiteral("--force"), file, scratch});
        }));
    }
    compare("dadudu-copy from the server to a new file", fromServer, "psql \\copy to files", fromServerBase, 1.5);
    compare("dadudu-copy from a file to the server, replacing", toServer, "psql \\copy from files", toServerBase, 1.5);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool writesOnly = args.removeAll(QStringLiteral("--writes-only")) > 0;
    const bool copiesOnly = args.removeAll(QStringLiteral("--copies-only")) > 0;
    QString scratch;
    if (const qsizetype at = args.indexOf(QStringLiteral("--copy-into")); at > 0 && at + 1 < args.size()) {
        scratch = args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() < 2 || !db::isServerLocation(args[1])) {
        std::fprintf(stderr, "usage: dadudu-bench-pg postgresql://user@host:port/dbname [catalogue-file]\n");
        return 2;
    }
    const QString server = args[1];

    if (!writesOnly && !copiesOnly && !timeLists(server))
        return 1;
    if (!copiesOnly)
        storeDataCD(server, "server");
    if (args.size() > 2) {
        QTemporaryDir dir;
        const QString copyPath = dir.filePath(QStringLiteral("dadudu.mdb"));
        if (!QFile::copy(args[2], copyPath)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(args[2]));
            return 1;
        }
        if (!copiesOnly)
            storeDataCD(copyPath, "catalogue file");
        if (!writesOnly && !copiesOnly)
            compareStartUp(server, copyPath);
        if (!scratch.isEmpty())
            compareCopies(server, copyPath, scratch);
    }
    return 0;
}
