// Start-up and shutdown on real catalogue files: the counts, the two messages of a failed open in
// their order, what stays usable afterwards, and where the catalogue is looked for.

#include "app/AppModules.h"
#include "app/MainWindow.h"
#include "app/SplashScreen.h"
#include "base/Texts.h"
#include "store/AudioCDStore.h"
#include "store/CatalogueConnection.h"
#include "store/CatalogueFile.h"
#include "store/MovieStore.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingMessages.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void opensCatalogue_data();
    void opensCatalogue();
    void failedOpen_data();
    void failedOpen();
    void readOnlyCatalogue();
    void shutdownClosesEverything();
    void shutdownAfterFailedOpenSaysNothing();
    void findsCatalogueBesideExecutable();
    void passwordLeavesTheProcessList_data();
    void passwordLeavesTheProcessList();
};

void tst_Startup::opensCatalogue_data()
{
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("told"); // what the one box says, when one comes
    QTest::newRow("empty catalogue") << ""
                                     << "0 audio CDs"
                                     << "";
    // Every CD the catalogue holds is listed, the one whose artist is gone too.
    QTest::newRow("CDs, one without its artist")
        << "insert into ARTISTE (ART_ID, ART_NAME) values (1, 'Abba');"
           "insert into CDAUDIO (CD_LABEL, ART_ID) values ('Gold', 1), ('Arrival', 1), ('Lost', 7);"
        << "3 audio CDs"
        << "";
    QFile earlier(QStringLiteral(EARLIER_CATALOGUE_SQL));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QTest::newRow("made before the keys, with rows whose parent is gone")
        << "drop table DATA; drop table DATACD; drop table TRACK; drop table CDAUDIO; drop table MOVIE; drop table "
           "ARTISTE;"
            + QString::fromUtf8(earlier.readAll())
            + "insert into ARTISTE (ART_ID, ART_NAME) values (1, 'Abba');"
              "insert into CDAUDIO (CD_LABEL, ART_ID) values ('Gold', 1), ('Lost', 7);"
              "insert into TRACK (TR_LABEL, CD_ID) values ('SOS', 1), ('Nowhere', 9);"
              "insert into DATA (DATA_LABEL, CD_ID) values ('stray', 3);"
        // Upgraded on opening: the CD of the missing artist shows under one made for it, and the CD
        // made for the track of a missing CD, which names no artist.
        << "3 audio CDs"
        << "The catalogue was upgraded for this version of the program. A copy of it as it was before is kept in "
           "\"%1.version-1\".";
}

void tst_Startup::opensCatalogue()
{
    QFETCH(QString, seed);
    QFETCH(QString, status);
    QFETCH(QString, told);
    TempCatalogue cat;
    if (!seed.isEmpty())
        cat.exec(seed);
    RecordingMessages messages;
    RecordingDialogs dialogs;
    AppModules app(messages, dialogs, cat.path());
    app.mainWindow->setSplashWaitMs(0);
    app.mainWindow->show();

    if (told.isEmpty()) {
        QVERIFY2(messages.boxes.isEmpty(), qPrintable(messages.texts().join(u'\n')));
    } else {
        QCOMPARE(messages.texts(), QStringList{told.arg(QDir::toNativeSeparators(cat.path()))});
        QCOMPARE(messages.boxes[0].kind, MessageService::Kind::Information);
    }
    QCOMPARE(app.mainWindow->statusLabel->text(), status);
    QVERIFY(app.mainWindow->toolBar->isEnabled());
    QVERIFY(app.mainWindow->navigator->isEnabled());
    // Open lists have their fields even without a row; closed ones have none.
    QVERIFY(app.audioCDStore->listRows().fieldCount() > 0);
    QVERIFY(app.movieStore->listRows().fieldCount() > 0);
    QVERIFY(!app.mainWindow->splash());
}

// A catalogue the system will not let this user write opens for reading: the program says so once,
// shows the lists, and offers no command that writes. Root may write any file its permissions
// forbid, so the file is made immutable, which stops root as well.
void tst_Startup::readOnlyCatalogue()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Texts::DatabaseFileName);
    createEmptyCatalogue(path);
    sqlite3 *seed = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &seed), SQLITE_OK);
    QCOMPARE(sqlite3_exec(seed,
                          "insert into ARTISTE (ART_ID, ART_NAME) values (1, 'Abba');"
                          "insert into CDAUDIO (CD_LABEL, ART_ID) values ('Gold', 1), ('Arrival', 1);",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(seed);
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
    if (!chattr.waitForFinished() || chattr.exitStatus() != QProcess::NormalExit || chattr.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("no immutable file here (chattr +i: %1)")
                             .arg(QString::fromLocal8Bit(chattr.readAllStandardError()).trimmed())));
    const auto mutableAgain = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    });

    {
        RecordingMessages messages;
        RecordingDialogs dialogs;
        AppModules app(messages, dialogs, path);
        app.mainWindow->setSplashWaitMs(0);
        app.mainWindow->show();
        QCOMPARE(messages.boxes.size(), 1);
        QCOMPARE(messages.boxes[0].kind, MessageService::Kind::Information);
        QCOMPARE(messages.boxes[0].text, Texts::CatalogueReadOnly.arg(path));
        QCOMPARE(app.mainWindow->statusLabel->text(), QStringLiteral("2 audio CDs"));
        QVERIFY(app.catalogueConnection->connection.readOnly());
        for (QToolButton *b : {app.mainWindow->addButton, app.mainWindow->deleteButton, app.mainWindow->editButton})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(app.mainWindow->refreshButton->isEnabled()); // reading again stays
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{Texts::DatabaseFileName});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void tst_Startup::failedOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("unreadable: a folder of that name") << "folder";
    QTest::newRow("not a catalogue: a text file") << "text";
    QTest::newRow("not a catalogue: an empty file") << "empty";
    QTest::newRow("not a catalogue: another program's database") << "foreign";
}

void tst_Startup::failedOpen()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(Texts::DatabaseFileName);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(Texts::DatabaseFileName));
    if (kind == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Abba;Gold;1992\r\nBeatles;Help;1965\r\n");
    }
    if (kind == QLatin1String("empty")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (kind == QLatin1String("foreign")) {
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "create table NOTES (TEXT); insert into NOTES values ('milk');", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QByteArray bytesBefore = bytes();

    RecordingMessages messages;
    RecordingDialogs dialogs;
    AppModules app(messages, dialogs, dir.filePath(Texts::DatabaseFileName));
    app.mainWindow->setSplashWaitMs(0);
    bool splashUpDuringBoxes = true;
    messages.onShow = [&](const RecordingMessages::Box &) {
        splashUpDuringBoxes = splashUpDuringBoxes && app.mainWindow->splash() && app.mainWindow->splash()->isVisible();
    };
    app.mainWindow->show();

    QCOMPARE(messages.boxes.size(), 2);
    QCOMPARE(messages.boxes[0].kind, MessageService::Kind::Error);
    const QString head = Texts::ProblemConnecting + QStringLiteral("\r\n");
    QVERIFY2(messages.boxes[0].text.startsWith(head), qPrintable(messages.boxes[0].text));
    QVERIFY(messages.boxes[0].text.size() > head.size()); // the engine's own words follow
    QCOMPARE(messages.boxes[1].kind, MessageService::Kind::Error);
    // The message names the catalogue the program tried, not a folder it never looked in.
    QCOMPARE(messages.boxes[1].text,
             QStringLiteral("Can't open data file.\r\nPLease make sure that the catalogue \"%1\" is there "
                            "and can be read.")
                 .arg(path));
    QVERIFY(splashUpDuringBoxes);
    QVERIFY(!app.mainWindow->splash());

    QVERIFY(!app.mainWindow->toolBar->isEnabled());
    QVERIFY(!app.mainWindow->navigator->isEnabled());
    QCOMPARE(app.mainWindow->statusLabel->text(), QString());
    QVERIFY(!app.catalogueConnection->connection.connected());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(bytes(), bytesBefore);
}

void tst_Startup::shutdownClosesEverything()
{
    TempCatalogue cat;
    RecordingMessages messages;
    RecordingDialogs dialogs;
    AppModules app(messages, dialogs, cat.path());
    app.mainWindow->setSplashWaitMs(0);
    app.mainWindow->show();
    QVERIFY(app.catalogueConnection->connection.connected());
    QVERIFY(app.audioCDStore->trackRows().fieldCount() > 0);
    QVERIFY(app.mainWindow->close());
    QCOMPARE(app.audioCDStore->listRows().fieldCount(), 0);
    QCOMPARE(app.audioCDStore->trackRows().fieldCount(), 0);
    QCOMPARE(app.movieStore->listRows().fieldCount(), 0);
    QVERIFY(!app.catalogueConnection->connection.connected());
    QVERIFY(!app.mainWindow->splash());
    QVERIFY(messages.boxes.isEmpty());
    // Nothing is left for another program to wait on.
    cat.holdWriteLock();
    cat.releaseWriteLock();
}

void tst_Startup::shutdownAfterFailedOpenSaysNothing()
{
    QTemporaryDir dir;
    RecordingMessages messages;
    RecordingDialogs dialogs;
    AppModules app(messages, dialogs, dir.filePath(Texts::DatabaseFileName));
    app.mainWindow->setSplashWaitMs(0);
    app.mainWindow->show();
    messages.clear();
    QVERIFY(app.mainWindow->close());
    QVERIFY(messages.boxes.isEmpty());
    QVERIFY(!app.mainWindow->splash());
}

void tst_Startup::findsCatalogueBesideExecutable()
{
    // The real program, copied beside a catalogue and started from another folder that holds a
    // catalogue of its own: it must open the one beside itself.
    TempCatalogue beside;
    TempCatalogue elsewhere;
    const QString exe = beside.folder() + QStringLiteral("/dadudu");
    QVERIFY(QFile::copy(QStringLiteral(DADUDU_EXE), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);

    QProcess program;
    program.setWorkingDirectory(elsewhere.folder());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(exe, {});
    QVERIFY(program.waitForStarted());

    auto opened = [&](const QString &path) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(program.processId()));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
            if (fd.symLinkTarget() == QFileInfo(path).canonicalFilePath())
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(opened(beside.path()), 10000);
    QVERIFY(!opened(elsewhere.path()));
    program.kill();
    program.waitForFinished();
}

void tst_Startup::passwordLeavesTheProcessList_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString address = QStringLiteral("postgresql://club:Tr0ub4dor@127.0.0.1:1/discs");
    QTest::newRow("--catalogue ADDRESS") << QStringList{QStringLiteral("--catalogue"), address};
    QTest::newRow("--catalogue=ADDRESS") << QStringList{QStringLiteral("--catalogue=") + address};
}

// Every user of the computer reads the process list: the password given on the command line is
// gone from it once the program runs, the address without it stays.
void tst_Startup::passwordLeavesTheProcessList()
{
    QFETCH(QStringList, arguments);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    // No server answers there: the program stays up behind its error box, where it can be looked at.
    program.start(QStringLiteral(DADUDU_EXE), arguments);
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    auto shown = [&] {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(program.processId()));
        return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown().contains("postgresql://club@127.0.0.1:1/discs"), 15000);
    QVERIFY2(!shown().contains("Tr0ub4dor"), shown().constData());
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
