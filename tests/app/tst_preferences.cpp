// The preferences: the dialog from the main window's toolbar, what it writes to the settings (read
// back by Python's own INI reader), the sources' order and switches, and the addresses it refuses.

#include "app/Keyring.h"
#include "app/MainWindow.h"
#include "app/PreferencesDialog.h"
#include "base/Settings.h"
#include "base/Texts.h"
#include "support/ModalDriver.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingMessages.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace {

// Every key of each INI file as "section/key=value", as Python's configparser reads it, with the
// quotes QSettings puts around a value holding commas taken off: one run of Python for all the files.
QList<QStringList> pythonReads(const QStringList &inis)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import configparser,sys\n"
                                            "for n,f in enumerate(sys.argv[1:]):\n"
                                            "  c=configparser.ConfigParser(interpolation=None)\n"
                                            "  c.optionxform=str\n"
                                            "  c.read(f,encoding='utf-8')\n"
                                            "  for s in c.sections():\n"
                                            "    for k,v in c.items(s):\n"
                                            "      v=v[1:-1] if len(v)>1 and v[0]==v[-1]=='\"' else v\n"
                                            "      print(str(n)+'\\t'+s+'/'+k+'='+v)\n")}
                     + inis);
    QList<QStringList> read(inis.size());
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        read.fill({QStringLiteral("python3 failed: ") + QString::fromUtf8(python.readAllStandardError())});
        return read;
    }
    for (const QString &line :
         QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        read[line.section(u'\t', 0, 0).toInt()] << line.section(u'\t', 1);
    for (QStringList &lines : read)
        lines.sort();
    return read;
}

QStringList pythonReads(const QString &ini)
{
    return pythonReads(QStringList{ini}).constFirst();
}

QStringList sourceRows(const QListWidget *list)
{
    QStringList out;
    for (int k = 0; k < list->count(); ++k)
        out << list->item(k)->text()
                + (list->item(k)->checkState() == Qt::Checked ? QStringLiteral(" on") : QStringLiteral(" off"));
    return out;
}

// The keyring, as a test can have one: what was written, and whether it works.
class FakeKeyring : public SecretStore
{
public:
    bool write(const QString &key, const QString &secret, QString *why) override
    {
        if (!works) {
            *why = QStringLiteral("no keyring service");
            return false;
        }
        kept.insert(key, secret);
        return true;
    }
    QString read(const QString &key) override { return kept.value(key); }

    bool works = true;
    QMap<QString, QString> kept;
};

} // namespace

class tst_Preferences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fromTheToolbar();
    void editedAndWritten();
    void refusedAddresses_data();
    void refusedAddresses();
    void catalogueChosen_data();
    void catalogueChosen();
    void readingFallsBack_data();
    void readingFallsBack();
    void passwordGoesToTheKeyring_data();
    void passwordGoesToTheKeyring();

    // The settings files the rows of the tables above wrote, read back all at once.
    void writtenSettingsAsPythonReadsThem();

private:
    // Keeps the settings file a row wrote, for writtenSettingsAsPythonReadsThem(): the lines Python
    // must read in it under `section/`.
    void readLater(const QString &section, const QStringList &expected);

    struct Written {
        QString row;
        QString file;
        QString section;
        QStringList expected;
    };
    QTemporaryDir m_kept;
    QList<Written> m_written;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_ini;
};

void tst_Preferences::readLater(const QString &section, const QStringList &expected)
{
    const QString kept = m_kept.filePath(QStringLiteral("row-%1.ini").arg(m_written.size()));
    QVERIFY(QFile::copy(m_ini, kept));
    m_written.append(
        {QString::fromUtf8(QTest::currentTestFunction()) + u':' + QString::fromUtf8(QTest::currentDataTag()), kept,
         section, expected});
}

void tst_Preferences::writtenSettingsAsPythonReadsThem()
{
    if (m_written.isEmpty())
        QSKIP("no row of the tables ran");
    QStringList files;
    for (const Written &w : std::as_const(m_written))
        files << w.file;
    const QList<QStringList> read = pythonReads(files);
    for (qsizetype i = 0; i < m_written.size(); ++i) {
        const Written &w = m_written[i];
        QCOMPARE(QStringList{w.row} + read[i].filter(w.section), QStringList{w.row} + w.expected);
    }
}

void tst_Preferences::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_ini = m_dir->filePath(QStringLiteral("dadudu.ini"));
    setSettingsFile(m_ini);
}

void tst_Preferences::cleanup()
{
    setSettingsFile({});
}

void tst_Preferences::fromTheToolbar()
{
    RecordingMessages messages;
    RecordingDialogs dialogs;
    QTemporaryDir empty;
    MainWindow w(messages, dialogs, empty.path());
    w.setSplashWaitMs(0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Usable without a list in front, like the about box.
    QVERIFY(w.preferencesButton->isEnabled());
    QCOMPARE(w.preferencesButton->text(), QStringLiteral("Preferences"));

    QString caption;
    QStringList sources;
    auto dialog = driveModal<PreferencesDialog>([&](PreferencesDialog *d) {
        caption = d->windowTitle();
        sources = sourceRows(d->discLookup()->sourceList);
        d->discLookup()->emailEdit->setText(QStringLiteral("jane@example.org"));
        d->okButton->click();
    });
    w.preferencesButton->click();
    QVERIFY(dialog->came());
    QCOMPARE(caption, QStringLiteral("Preferences"));
    QCOMPARE(sources,
             (QStringList{QStringLiteral("MusicBrainz on"), QStringLiteral("gnudb on"), QStringLiteral("CD-Text on")}));
    QVERIFY(messages.boxes.isEmpty());
    QVERIFY(pythonReads(m_ini).contains(QStringLiteral("lookup/email=jane@example.org")));
    QCOMPARE(DiscPreferences::current().email, QStringLiteral("jane@example.org"));
}

void tst_Preferences::editedAndWritten()
{
    RecordingMessages messages;
    RecordingDialogs dialogs;
    const QString cue = m_dir->filePath(QStringLiteral("My Disc (1999).cue"));
    dialogs.openAnswer = cue;

    PreferencesDialog d(messages, dialogs);
    d.load(*openSettings());
    DiscLookupSection &s = *d.discLookup();
    s.gnudbEdit->setText(QStringLiteral("http://cddb.example.net:8880/~cddb"));
    s.musicBrainzEdit->setText(QStringLiteral("https://mb.example.org"));
    // gnudb to the front, CD-Text switched off.
    s.sourceList->setCurrentRow(1);
    s.upButton->click();
    s.upButton->click(); // already first: stays
    s.sourceList->item(2)->setCheckState(Qt::Unchecked);
    s.browseButton->click();
    QCOMPARE(dialogs.opens.size(), 1);
    QCOMPARE(dialogs.opens[0].filter, Texts::FilterCue);
    QCOMPARE(s.discImageEdit->text(), cue);
    QCOMPARE(
        sourceRows(s.sourceList),
        (QStringList{QStringLiteral("gnudb on"), QStringLiteral("MusicBrainz on"), QStringLiteral("CD-Text off")}));

    d.show();
    d.okButton->click();
    QVERIFY(messages.boxes.isEmpty());
    QVERIFY(!d.isVisible());
    QCOMPARE(pythonReads(m_ini),
             (QStringList{QStringLiteral("drives/discImage=") + cue,
                          QStringLiteral("lookup/coverArtServer=https://coverartarchive.org"),
                          QStringLiteral("lookup/email="),
                          QStringLiteral("lookup/gnudbServer=http://cddb.example.net:8880/~cddb"),
                          QStringLiteral("lookup/musicBrainzServer=https://mb.example.org"),
                          QStringLiteral("lookup/sources=gnudb,musicbrainz,cdtext"),
                          QStringLiteral("lookup/switchedOff=cdtext")}));

    // Opened again, it shows what was written.
    PreferencesDialog again(messages, dialogs);
    again.load(*openSettings());
    QCOMPARE(sourceRows(again.discLookup()->sourceList), sourceRows(s.sourceList));
    QCOMPARE(again.discLookup()->preferences(), s.preferences());
    QCOMPARE(DiscPreferences::current().enabledSources(),
             (QList<LookupSource>{LookupSource::Gnudb, LookupSource::MusicBrainz}));
}

void tst_Preferences::refusedAddresses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("secure"); // the field takes HTTPS only

    QTest::newRow("not web") << QStringLiteral("gnudbEdit") << QStringLiteral("ftp://gnudb.gnudb.org/~cddb") << false;
    QTest::newRow("no scheme") << QStringLiteral("musicBrainzEdit") << QStringLiteral("musicbrainz.org") << true;
    QTest::newRow("empty") << QStringLiteral("coverArtEdit") << QString() << true;
    QTest::newRow("with a query") << QStringLiteral("gnudbEdit") << QStringLiteral("http://h/~cddb?x=1") << false;
    QTest::newRow("MusicBrainz in plain text")
        << QStringLiteral("musicBrainzEdit") << QStringLiteral("http://musicbrainz.org") << true;
    QTest::newRow("covers in plain text")
        << QStringLiteral("coverArtEdit") << QStringLiteral("HTTP://coverartarchive.org") << true;
}

void tst_Preferences::refusedAddresses()
{
    QFETCH(QString, field);
    QFETCH(QString, address);
    QFETCH(bool, secure);

    RecordingMessages messages;
    RecordingDialogs dialogs;
    PreferencesDialog d(messages, dialogs);
    d.load(*openSettings());
    d.findChild<QLineEdit *>(field)->setText(address);
    d.show();
    d.okButton->click();
    QCOMPARE(messages.texts(),
             QStringList{(secure ? Texts::PrefBadSecureAddress : Texts::PrefBadAddress).arg(address)});
    QVERIFY(d.isVisible());
    QVERIFY(!QFile::exists(m_ini));
}

void tst_Preferences::catalogueChosen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a server") << QStringLiteral("postgresql://club@db.example.net:5432/discs") << true;
    QTest::newRow("a server, short scheme") << QStringLiteral("postgres://club@127.0.0.1/discs") << true;
    QTest::newRow("a file") << QStringLiteral("/srv/discs/dadudu.mdb") << true;
    QTest::newRow("another engine") << QStringLiteral("mysql://club@db.example.net/discs") << false;
    QTest::newRow("a server without a database") << QStringLiteral("postgresql://club@db.example.net:5432/") << false;
    QTest::newRow("empty: the usual place") << QString() << true;
}

void tst_Preferences::catalogueChosen()
{
    QFETCH(QString, typed);
    QFETCH(bool, kept);

    RecordingMessages messages;
    RecordingDialogs dialogs;
    PreferencesDialog d(messages, dialogs);
    d.load(*openSettings());
    QVERIFY(d.catalogue());
    d.catalogue()->catalogueEdit->setText(typed);
    d.show();
    d.okButton->click();
    if (!kept) {
        QCOMPARE(messages.texts(), QStringList{Texts::PrefBadCatalogue.arg(typed)});
        QVERIFY(d.isVisible());
        QVERIFY(!QFile::exists(m_ini));
        return;
    }
    QVERIFY(messages.boxes.isEmpty());
    QVERIFY(!d.isVisible());
    readLater(QStringLiteral("catalogue/"),
              typed.isEmpty() ? QStringList() : QStringList{QStringLiteral("catalogue/location=") + typed});
    QCOMPARE(preferredCatalogue(), typed);
}

void tst_Preferences::readingFallsBack_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QList<LookupSource>>("enabled");
    QTest::addColumn<QString>("gnudb");

    const QList<LookupSource> all{LookupSource::MusicBrainz, LookupSource::Gnudb, LookupSource::CdText};
    QTest::newRow("nothing written") << QByteArray() << all << Texts::CddbDefaultBaseUrl;
    QTest::newRow("unknown and repeated sources")
        << QByteArray("[lookup]\nsources=\"cdtext,foo,cdtext\"\nswitchedOff=gnudb\ngnudbServer=\"  \"\n")
        << QList<LookupSource>{LookupSource::CdText, LookupSource::MusicBrainz} << Texts::CddbDefaultBaseUrl;
    QTest::newRow("all off") << QByteArray(
        "[lookup]\nswitchedOff=\"musicbrainz,gnudb,cdtext\"\ngnudbServer=http://x/~cddb\n")
                             << QList<LookupSource>() << QStringLiteral("http://x/~cddb");
    // Written by hand or before plain text was refused: the service's own secure address instead.
    QTest::newRow("MusicBrainz and covers in plain text")
        << QByteArray("[lookup]\nmusicBrainzServer=http://musicbrainz.org\ncoverArtServer=http://coverartarchive.org\n"
                      "gnudbServer=https://gnudb.gnudb.org/~cddb\n")
        << all << QStringLiteral("https://gnudb.gnudb.org/~cddb");
}

void tst_Preferences::readingFallsBack()
{
    QFETCH(QByteArray, ini);
    QFETCH(QList<LookupSource>, enabled);
    QFETCH(QString, gnudb);

    QFile f(m_ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ini);
    f.close();
    const DiscPreferences p = DiscPreferences::current();
    QCOMPARE(p.enabledSources(), enabled);
    QCOMPARE(p.sources.size(), 3);
    QCOMPARE(p.gnudbUrl, gnudb);
    QVERIFY(p.musicBrainzUrl.startsWith(QLatin1String("https://")));
    QVERIFY(p.coverArtUrl.startsWith(QLatin1String("https://")));
}

void tst_Preferences::passwordGoesToTheKeyring_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("keyringWorks");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    QTest::newRow("in the user part") << QStringLiteral("postgresql://club:s3cr%40t@db.example.net:5432/discs") << true
                                      << QStringLiteral("postgresql://club@db.example.net:5432/discs")
                                      << QStringLiteral("s3cr@t");
    QTest::newRow("as a parameter") << QStringLiteral(
        "postgres://club@127.0.0.1/discs?sslmode=require&password=hunter2")
                                    << true << QStringLiteral("postgres://club@127.0.0.1/discs?sslmode=require")
                                    << QStringLiteral("hunter2");
    QTest::newRow("no keyring") << QStringLiteral("postgresql://club:topsecret@db.example.net/discs") << false
                                << QStringLiteral("postgresql://club@db.example.net/discs")
                                << QStringLiteral("topsecret");
    QTest::newRow("no password") << QStringLiteral("postgresql://club@db.example.net/discs") << true
                                 << QStringLiteral("postgresql://club@db.example.net/discs") << QString();
}

void tst_Preferences::passwordGoesToTheKeyring()
{
    QFETCH(QString, typed);
    QFETCH(bool, keyringWorks);
    QFETCH(QString, stored);
    QFETCH(QString, password);
    FakeKeyring keyring;
    keyring.works = keyringWorks;
    setProgramSecrets(&keyring);
    const auto restore = qScopeGuard([] { setProgramSecrets(nullptr); });

    RecordingMessages messages;
    RecordingDialogs dialogs;
    PreferencesDialog d(messages, dialogs);
    d.load(*openSettings());
    d.catalogue()->catalogueEdit->setText(typed);
    d.show();
    d.okButton->click();
    QVERIFY(!d.isVisible());
    if (keyringWorks) {
        QVERIFY(messages.boxes.isEmpty());
        QCOMPARE(keyring.kept,
                 password.isEmpty() ? (QMap<QString, QString>{}) : (QMap<QString, QString>{{stored, password}}));
    } else {
        QCOMPARE(messages.texts(), QStringList{Texts::PrefPasswordNotKept.arg(QStringLiteral("no keyring service"))});
        QVERIFY(keyring.kept.isEmpty());
    }
    // The address is kept without its password, which the file never holds, and only its owner reads it.
    readLater(QStringLiteral("catalogue/"), QStringList{QStringLiteral("catalogue/location=") + stored});
    QFile file(m_ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (!password.isEmpty()) {
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!bytes.contains(QUrl::toPercentEncoding(password)));
    }
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(file.permissions() & (others | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(preferredCatalogue(), stored);
}

QTEST_MAIN(tst_Preferences)
#include "tst_preferences.moc"
