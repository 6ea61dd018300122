// SPDX-License-Identifier: MIT
// prefixbook-cli update and info against a web server of the test's own on 127.0.0.1: the good
// download, the same and an older version, the conditional request of the next run, and every way
// a download or the write goes wrong.
#include "CliRun.h"
#include "CountryFileServer.h"
#include "Provenance.h"
#include "RequiredTest.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Run = CliRun;

// Runs prefixbook-cli with the given arguments through runCliCommand, passing programDir on
// unchanged, and returns its out, err and exitCode as CliRun holds them.
Run run(const QStringList &arguments, const QString &programDir = QString())
{
    return runCliCommand(arguments, programDir);
}

// Reads the first column of the query's first row as text. SQL NULL becomes the string "NULL", so
// a missing value can be told apart from an empty one when results are compared.
QString text(SQLite::Database &db, const char *query)
{
    const SQLite::Column value = db.execAndGet(query);
    return value.isNull() ? u"NULL"_s : QString::fromUtf8(value.getText());
}

// The table the user holds, from the file of 2023; then the versions the server offers.
const QByteArray current = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M =GB0ABC =VER20230502;\n"
                           "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM 2M MM =GB2ABC;\n";
// Compared with the current table, England gains the exact call GB1NEW, Scotland's MM moves to CQ
// zone 40 through the "(40)" after it, and Isle of Man is a new entity. These make up the one
// added and one updated item that the good update reports.
const QByteArray newer = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M =GB0ABC =GB1NEW =VER20250930;\n"
                         "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM 2M MM(40) =GB2ABC;\n"
                         "GD,Isle of Man,114,EU,14,27,54.20,4.53,0.0,GD;\n";
// The newer version without Scotland's 2M and GB2ABC: what --prune removes.
const QByteArray newerWithoutSome = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M =GB0ABC =GB1NEW =VER20250930;\n"
                                    "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM MM(40);\n"
                                    "GD,Isle of Man,114,EU,14,27,54.20,4.53,0.0,GD;\n";
// A file published after the newer one.
const QByteArray newest = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M =GB0ABC =GB1NEW =VER20251104;\n"
                          "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM 2M MM(40) =GB2ABC;\n"
                          "GD,Isle of Man,114,EU,14,27,54.20,4.53,0.0,GD;\n"
                          "GW,Wales,294,EU,14,27,52.28,3.73,0.0,GW;\n";
// Lists only England's G and 2E, under a marker earlier than the table's VER20230502.
const QByteArray older = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E =VER20200101;\n";
// Carries no =VER marker at all.
const QByteArray unversioned = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M;\n";
// A marker that is not a valid date.
const QByteArray undated = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E =VER20251399;\n";
// A valid date that lies far beyond any day the test runs, so it is refused as too far ahead.
const QByteArray farAhead = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E =VER20991231;\n";

// A mount of the test's own, undone when the test ends.
class Mount
{
public:
    // Mounts a new tmpfs over path with the given options, such as "size=1m". It keeps both the
    // path and whether the mount worked, so the destructor undoes only a mount that really
    // happened.
    bool mountTmpfs(const QString &path, const char *options)
    {
        m_path = QFile::encodeName(path);
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options) == 0;
        return m_mounted;
    }
    // Remounts the stored path read-only. It is meaningful only after mountTmpfs succeeded,
    // because it relies on the path that call stored.
    bool remountReadOnly()
    {
        return ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // MNT_DETACH unmounts lazily, so the mount goes away even if a file inside it is still open
    // when the test ends.
    ~Mount()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }

private:
    QByteArray m_path;
    // Set only when the mount call returned 0. The destructor reads it.
    bool m_mounted = false;
};

} // namespace

// Runs prefixbook-cli update and info against a CountryFileServer that is started once for the
// whole case. Each test works on a user's table that init makes afresh, and takes what the server
// logged to check the requests it received.
class TestUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each test function and before each of its data rows, so every row
    // starts from an untouched table.
    void init();
    void goodUpdateKeepsTheUsersWork();
    void versions_data();
    void versions();
    void badDownloads_data();
    void badDownloads();
    void noNetwork_data();
    void noNetwork();
    void readOnlyTable();
    void fullDisk();
    void fullDiskForTheDownload();
    void urlSecretNeverShown_data();
    void urlSecretNeverShown();
    void dryRunWritesNothing_data();
    void dryRunWritesNothing();
    void infoWithoutRecord();
    void conditionalRequests_data();
    void conditionalRequests();
    void tableOfAnOlderVersion();

private:
    // An address on the test server's plain-HTTP port for the given path.
    QString url(const QString &path) const { return u"http://127.0.0.1:%1/%2"_s.arg(m_server.httpPort()).arg(path); }
    // The user's table, from the file of 2023, with their notes, a column and rows of their own.
    void makeUsersTable(const QString &fileName);
    // The requests the server had since the last call: path, headers, status, validators sent.
    QList<QJsonObject> takeRequests();

    // The folder the server serves from. It is filled once in initTestCase, and
    // conditionalRequests rewrites moving.csv in it.
    QTemporaryDir m_served;
    QTemporaryDir m_logDir;
    // The server appends one JSON line per request to this file, and takeRequests reads the file
    // and then empties it.
    QString m_requestLog;
    CountryFileServer m_server;
    // Replaced by init before every test. The previous QTemporaryDir is destroyed and its folder
    // removed with it, so no test sees another test's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // DXCC22.db inside m_dir, made by makeUsersTable for each test.
    QString m_table;
};

void TestUpdate::initTestCase()
{
    // Every address the tests use is 127.0.0.1; a proxy of the environment must not see them.
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");

    QVERIFY(m_served.isValid());
    QVERIFY(writeFile(m_served.filePath(u"newer.csv"_s), newer));
    QVERIFY(writeFile(m_served.filePath(u"newer-without-some.csv"_s), newerWithoutSome));
    QVERIFY(writeFile(m_served.filePath(u"current.csv"_s), current));
    QVERIFY(writeFile(m_served.filePath(u"older.csv"_s), older));
    QVERIFY(writeFile(m_served.filePath(u"undated.csv"_s), undated));
    QVERIFY(writeFile(m_served.filePath(u"far-ahead.csv"_s), farAhead));
    QVERIFY(writeFile(m_served.filePath(u"unversioned.csv"_s), unversioned));
    // big.csv is the newer file followed by 4000 made-up entities, each with one prefix and one
    // exact call. That makes it far larger than the room fullDiskForTheDownload leaves free.
    QByteArray big = newer;
    for (int i = 0; i < 4000; ++i)
        big += "GX" + QByteArray::number(i) + ",Entity " + QByteArray::number(i) + ",1,EU,14,27,50.00,1.00,0.0,GX"
               + QByteArray::number(i) + " =GX" + QByteArray::number(i) + "ABC;\n";
    QVERIFY(writeFile(m_served.filePath(u"big.csv"_s), big));
    QVERIFY(writeFile(m_served.filePath(u"truncated.csv"_s), newer.left(newer.indexOf("MM(40)") + 4)));
    // An HTML page served as an ordinary file, so that it is refused as not a country file.
    QVERIFY(writeFile(m_served.filePath(u"page.html"_s),
                      "<!DOCTYPE html>\n<html><head><title>Moved</title></head><body>Moved</body></html>\n"));

    QVERIFY(m_logDir.isValid());
    m_requestLog = m_logDir.filePath(u"requests.log"_s);
    // start returns an empty string on success and a reason on failure. From then on the server
    // logs each request to m_requestLog.
    const QString failure = m_server.start(m_served.path(), m_requestLog);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestUpdate::init()
{
    // A new folder for each test. Assigning a new object destroys the previous one, and the
    // previous folder is removed along with it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_table = m_dir->filePath(u"DXCC22.db"_s);
    makeUsersTable(m_table);
}

void TestUpdate::makeUsersTable(const QString &fileName)
{
    // The cty.csv is written beside the table and removed after the import, so the folder ends up
    // holding the table alone, which badDownloads checks.
    const QString source = QFileInfo(fileName).absolutePath() + u"/cty.csv"_s;
    QVERIFY(writeFile(source, current));
    const Run import = run({u"import"_s, source, fileName});
    QCOMPARE(import.err, QString());
    QVERIFY(QFile::remove(source));
    SQLite::Database db(QFile::encodeName(fileName).toStdString(), SQLite::OPEN_READWRITE);
    // The user's own work that every update must keep: a note in F7 on G, a column Worked that no
    // file has, a prefix GB, and an exact call GB0MINE that no served file lists.
    db.exec("UPDATE DXCC22 SET F7 = 'my notes' WHERE Prefix = 'G';"
            "ALTER TABLE DXCC22 ADD COLUMN Worked TEXT;"
            "UPDATE DXCC22 SET Worked = '1998' WHERE Prefix = 'GM';"
            "INSERT INTO DXCC22 (Prefix, Country, F7) VALUES ('GB', 'Special events', 'mine');"
            "INSERT INTO ExactCalls (Call, Country, F7) VALUES ('GB0MINE', 'England', 'my own call')");
}

void TestUpdate::goodUpdateKeepsTheUsersWork()
{
    const Run update = run({u"update"_s, u"--table"_s, m_table, u"--url"_s, url(u"files/newer.csv"_s)});
    QCOMPARE(update.err, QString());
    QCOMPARE(update.exitCode, 0);
    // Prefixes: GD is added, MM updated, the user's GB kept, and G, 2E, M, GM and 2M unchanged.
    // Exact calls: GB1NEW is added, GB0MINE kept, and GB0ABC and GB2ABC unchanged. The entity no
    // longer listed is the user's Special events.
    QCOMPARE(update.out, u"%1: refreshed from %2 (VER20250930; the table held VER20230502)\n"
                         "prefixes: added 1, updated 1, kept 1, removed 0, unchanged 5; exact calls: added 1, "
                         "updated 0, kept 1, removed 0, unchanged 2; entities: added 1, renamed 0, no longer "
                         "listed 1\n"_s.arg(m_table, url(u"files/newer.csv"_s)));

    SQLite::Database db(QFile::encodeName(m_table).toStdString());
    // Each addition from makeUsersTable survives the refresh, including the extra column, which is
    // read here next to CQ.
    QCOMPARE(text(db, "SELECT F7 FROM DXCC22 WHERE Prefix = 'G'"), u"my notes"_s);
    QCOMPARE(text(db, "SELECT Worked || ' ' || CQ FROM DXCC22 WHERE Prefix = 'GM'"), u"1998 14"_s);
    QCOMPARE(text(db, "SELECT F7 FROM DXCC22 WHERE Prefix = 'GB'"), u"mine"_s);
    QCOMPARE(text(db, "SELECT F7 FROM ExactCalls WHERE Call = 'GB0MINE'"), u"my own call"_s);
    // MM's zone changed and its card with it; GD and GB1NEW are new.
    QCOMPARE(text(db, "SELECT CQ || ' ' || (F7 LIKE '%CQ zone 40,%') FROM DXCC22 WHERE Prefix = 'MM'"), u"40 1"_s);
    QCOMPARE(text(db, "SELECT Country || ' ' || DXCC FROM DXCC22 WHERE Prefix = 'GD'"), u"Isle of Man 114"_s);
    QCOMPARE(text(db, "SELECT Country FROM ExactCalls WHERE Call = 'GB1NEW'"), u"England"_s);

    const Run info = run({u"info"_s, m_table});
    QCOMPARE(info.exitCode, 0);
    // info prints nine lines ending in a newline, so the split yields ten pieces with an empty
    // last one. The fourth piece is the time of the run: it is matched by pattern and then removed
    // before the exact comparison.
    QStringList lines = info.out.split(u'\n');
    QCOMPARE(lines.size(), 10);
    QVERIFY2(
        QRegularExpression(u"^imported:    \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"_s).match(lines[3]).hasMatch(),
        qPrintable(lines[3]));
    lines.removeAt(3);
    QCOMPARE(lines, QStringList({u"table:       "_s + m_table, u"version:     VER20250930"_s,
                                 u"source:      "_s + url(u"files/newer.csv"_s), u"prefixes:    8, 3 of them yours"_s,
                                 u"exact calls: 4, 1 of them yours"_s,
                                 u"entity rows: 0 for entities listed by exact calls only"_s, u"entities:    4"_s,
                                 u"no DXCC:     2 entities have rows without a DXCC number; "
                                 "importing a cty.csv supplies them"_s,
                                 QString()}));
}

void TestUpdate::versions_data()
{
    QTest::addColumn<QString>("recorded"); // the version the table's record holds, when not VER20230502
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("changed");

    // The same marker as the table: the run writes nothing and exits with 0.
    QTest::newRow("same version") << QString() << u"current.csv"_s << false << 0
                                  << u"%1: already current (VER20230502)\n"_s << QString() << false;
    // Without --force an older file is refused with exit code 2. The second line of err reports
    // the table unchanged.
    QTest::newRow("older") << QString() << u"older.csv"_s << false << 2 << QString()
                           << u"prefixbook-cli: %2: VER20200101 is older than the table's VER20230502; --force "
                              "applies it anyway\nprefixbook-cli: %1 is unchanged (VER20230502)\n"_s
                           << false;
    // With --force the warning goes to out and the older file is applied. That file lists only G
    // and 2E, so those two are unchanged, while M, GM, 2M, MM and GB are kept, and Scotland and
    // Special events are no longer listed.
    QTest::newRow("older, forced") << QString() << u"older.csv"_s << true << 0
                                   << u"%2: VER20200101 is older than the table's VER20230502\n"
                                      "%1: refreshed from %2 (VER20200101; the table held VER20230502)\n"
                                      "prefixes: added 0, updated 0, kept 5, removed 0, unchanged 2; exact calls: "
                                      "added 0, updated 0, kept 3, removed 0, unchanged 0; entities: added 0, "
                                      "renamed 0, no longer listed 2\n"_s
                                   << QString() << true;

    // A marker no file could carry is refused, recorded or served, and says why.
    const QString unchanged = u"prefixbook-cli: %1 is unchanged (VER20230502)\n"_s;
    QTest::newRow("not a date") << QString() << u"undated.csv"_s << false << 2 << QString()
                                << u"prefixbook-cli: %2:1: version marker VER20251399 is not a valid date\n"_s
                                       + unchanged
                                << false;
    // The expected day count and today's date are computed when the test runs, because the message
    // states both. This row passes --force and still expects exit code 2, so forcing does not get
    // past this check.
    const QDate today = QDate::currentDate();
    QTest::newRow("far ahead") << QString() << u"far-ahead.csv"_s << true << 2 << QString()
                               << u"prefixbook-cli: %2:1: version marker VER20991231 lies %3 days after today (%4); a "
                                  "file is never made that far ahead, so its marker is wrong\n"_s
                                          .replace(u"%3"_s, QString::number(today.daysTo(QDate(2099, 12, 31))))
                                          .replace(u"%4"_s, today.toString(Qt::ISODate))
                                      + unchanged
                               << false;
    // %3 is filled per row with the value recorded in the table.
    const QString refreshed = u"%1: refreshed from %2 (VER20250930; the table held %3)\n"
                              "prefixes: added 1, updated 1, kept 1, removed 0, unchanged 5; exact calls: added 1, "
                              "updated 0, kept 1, removed 0, unchanged 2; entities: added 1, renamed 0, no longer "
                              "listed 1\n"_s;
    // Each recorded value here counts as older than newer.csv, so the update goes ahead without
    // --force. The message quotes the record exactly as it stands.
    for (const char *recorded : {"VER20991231", "unknown", "X", "VER20250230"}) {
        QTest::addRow("recorded %s is older than any file", recorded)
            << QString::fromLatin1(recorded) << u"newer.csv"_s << false << 0
            << QString(refreshed).replace(u"%3"_s, QString::fromLatin1(recorded)) << QString() << true;
    }
}

void TestUpdate::versions()
{
    QFETCH(QString, recorded);
    QFETCH(QString, file);
    QFETCH(bool, force);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, changed);
    const QString address = url(u"files/"_s + file);
    // Rows that give a recorded value overwrite the Version of the table's record before the run.
    if (!recorded.isEmpty()) {
        SQLite::Database db(QFile::encodeName(m_table).toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement record(db, "UPDATE CountryFileSource SET Version = ?");
        record.bind(1, recorded.toStdString());
        record.exec();
    }
    // The table's bytes before the run. The changed column is checked against them byte for byte.
    const QByteArray before = contents(m_table);

    QStringList arguments{u"update"_s, u"--table"_s, m_table, u"--url"_s, address};
    if (force)
        arguments << u"--force"_s;
    const Run update = run(arguments);
    // %1 the table, %2 the address
    const auto filled = [&](QString text) { return text.replace(u"%1"_s, m_table).replace(u"%2"_s, address); };
    QCOMPARE(update.err, filled(err));
    QCOMPARE(update.out, filled(out));
    // QTEST compares against the current row's exitCode column without a QFETCH.
    QTEST(update.exitCode, "exitCode");
    QCOMPARE(contents(m_table) != before, changed);
}

void TestUpdate::badDownloads_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message"); // a pattern after "prefixbook-cli: "; %1 is the address
    QTest::addColumn<int>("waits");       // the seconds a limit of the download lets pass first

    // waits defaults to 0, so those failures must arrive within 2.5 s of the start.
    const auto row = [](const char *tag, const QString &address, const QString &message, int waits = 0) {
        QTest::newRow(tag) << address << message << waits;
    };
    row("HTML page", url(u"files/page.html"_s),
        u"%1:1: not a country file: expected an entity of cty.csv \\(ten comma-separated fields\\) or a header "
        "of cty.dat \\(fields ended by ':'\\)"_s);
    row("cut off mid-line", url(u"files/truncated.csv"_s), u"%1:2: the prefix list does not end with ';'"_s);
    // The tags say cut/ sends fewer bytes than it announces, which libcurl reports. cut-at-line
    // ends at a line end with no length announced, so only the count of entities gives it away:
    // one in the file against the table's three.
    row("fewer bytes than announced", url(u"cut/newer.csv"_s),
        u"cannot download %1: transfer closed with \\d+ bytes remaining to read"_s);
    row("cut at a line end, no length announced", url(u"cut-at-line/newer.csv"_s),
        u"%1: the file lists 1 entities, the table 3: it looks cut off; --force applies it anyway"_s);
    row("empty 200", url(u"empty"_s), u"cannot download %1: the server sent an empty file"_s);
    row("no version marker", url(u"files/unversioned.csv"_s),
        u"%1: the file carries no version marker \\(=VERyyyymmdd\\)"_s);
    row("404", url(u"missing/cty.csv"_s), u"cannot download %1: the server answered HTTP 404"_s);
    row("500", url(u"error"_s), u"cannot download %1: the server answered HTTP 500"_s);
    // Each limit of a download, with --timeout 1 (the times waited are checked below).
    row("stalled server", url(u"stall"_s), u"cannot download %1: no data arrived within 1 s"_s, 1);
    row("trickling server", url(u"trickle"_s),
        u"cannot download %1: \\d bytes arrived within 1 s, slower than the least a download may take "
        "\\(1024 bytes a second\\)"_s,
        1);
    // The total cap of 10 s applies even with --timeout 1, so this row waits the full ten seconds.
    row("slow but steady server", url(u"steady"_s),
        u"cannot download %1: not done within 10 s, the longest a download may take"_s, 10);
    row("over the size limit", url(u"huge"_s),
        u"cannot download %1: the file is larger than 16 MiB, too large for a country file"_s);
    row("over the size limit, announced", url(u"huge-declared"_s),
        u"cannot download %1: the file is larger than 16 MiB, too large for a country file"_s);
    // The HTTPS port presents a self-signed certificate, which the download refuses. The '.' in
    // "self.signed" matches either a hyphen or a space.
    row("self-signed certificate", u"https://127.0.0.1:%1/files/newer.csv"_s.arg(m_server.httpsPort()),
        u"cannot download %1: SSL certificate problem: self.signed certificate"_s);
    row("redirect to https, self-signed", url(u"redirect-https/newer.csv"_s),
        u"cannot download %1: SSL certificate problem: self.signed certificate"_s);
    row("redirect to plain http", url(u"redirect-http/newer.csv"_s),
        u"cannot download %1: refused a redirect to http://127.0.0.1:\\d+/files/newer.csv: redirects are "
        "followed to https:// addresses only"_s);
    // No listener is expected on port 1 of 127.0.0.1. The ".*" spans the varying middle of
    // libcurl's message.
    row("connection refused", u"http://127.0.0.1:1/cty.csv"_s,
        u"cannot download %1: Failed to connect to 127.0.0.1 port 1 .*Couldn't connect to server"_s);
    row("not http", u"file:///etc/hostname"_s,
        u"cannot download %1: only https:// and http:// addresses can be fetched"_s);
}

void TestUpdate::badDownloads()
{
    QFETCH(QString, address);
    QFETCH(QString, message);
    QFETCH(int, waits);
    const QByteArray before = contents(m_table);

    QElapsedTimer clock;
    clock.start();
    // --timeout 1 is the limit the stalled and trickling rows wait out.
    const Run update = run({u"update"_s, u"--table"_s, m_table, u"--url"_s, address, u"--timeout"_s, u"1"_s});
    const double seconds = double(clock.elapsed()) / 1000;
    QCOMPARE(update.exitCode, 2);
    QCOMPARE(update.out, QString());
    // Two lines of err plus the trailing newline split into three pieces.
    const QStringList lines = update.err.split(u'\n');
    QCOMPARE(lines.size(), 3);
    // The address is escaped so that its dots and other special characters match literally, and it
    // is then set into the %1 of the message pattern.
    const QString pattern = u"^prefixbook-cli: "_s + message.arg(QRegularExpression::escape(address)) + u'$';
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(lines[0]);
    QVERIFY2(match.hasMatch(), qPrintable(lines[0] + u"\n!~ "_s + pattern));
    // libcurl checks the limits about once a second.
    QVERIFY2(seconds >= waits && seconds < waits + 2.5, qPrintable(u"%1 s, not %2 s"_s.arg(seconds).arg(waits)));
    QCOMPARE(lines[1], u"prefixbook-cli: %1 is unchanged (VER20230502)"_s.arg(m_table));
    QCOMPARE(contents(m_table), before);
    // Only the table is left in its folder, hidden files included, so a failed download leaves no
    // partial or temporary file beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"DXCC22.db"_s});
}

void TestUpdate::noNetwork_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("host");
    // With no --url the program fetches its default address, and in the namespace that host name
    // cannot be resolved.
    QTest::newRow("the default address") << QStringList() << u"www.country-files.com"_s;
    QTest::newRow("an unknown host") << QStringList{u"--url"_s, u"https://country-files.invalid/cty.csv"_s}
                                     << u"country-files.invalid"_s;
}

void TestUpdate::noNetwork()
{
    // The program runs in a network namespace of its own with no interface up: no name is
    // resolved and nothing leaves the machine.
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    // Running "unshare -rn true" first means that where unprivileged user and network namespaces
    // are not allowed, the test is handed to SKIP_UNLESS_REQUIRED instead of failing later.
    if (unshare.isEmpty() || QProcess::execute(unshare, {u"-rn"_s, u"true"_s}) != 0)
        SKIP_UNLESS_REQUIRED("unshare cannot make a network namespace here");
    QFETCH(QStringList, options);
    QFETCH(QString, host);
    const QByteArray before = contents(m_table);

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every *_proxy variable is removed, matched in any case, so the failure comes from name
    // resolution and not from a proxy.
    for (const QString &name : environment.keys()) {
        if (name.endsWith(u"_proxy"_s, Qt::CaseInsensitive))
            environment.remove(name);
    }
    cli.setProcessEnvironment(environment);
    // unshare -rn runs the program at PREFIXBOOK_CLI inside a new user and network namespace with
    // a 5 s download timeout. Any --url option from the row follows.
    cli.start(unshare, QStringList{u"-rn"_s, QStringLiteral(PREFIXBOOK_CLI), u"update"_s, u"--table"_s, m_table,
                                   u"--timeout"_s, u"5"_s}
                           + options);
    // Waits up to 30 s, well past the timeout given, before treating the run as hung.
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 2);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(err.contains(u": Could not resolve host: %1\n"_s.arg(host)), qPrintable(err));
    QVERIFY2(err.endsWith(u"prefixbook-cli: %1 is unchanged (VER20230502)\n"_s.arg(m_table)), qPrintable(err));
    QCOMPARE(contents(m_table), before);
}

void TestUpdate::readOnlyTable()
{
    // A read-only file system where one can be mounted (root ignores file permissions), else
    // read-only permissions.
    const QString folder = m_dir->filePath(u"ro"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString table = folder + u"/DXCC22.db"_s;
    Mount mount;
    // Root passes permission checks, so for root only a read-only mount stops the write. The table
    // is made on the tmpfs first, and the mount is then remounted read-only.
    const bool root = ::geteuid() == 0;
    if (root && !mount.mountTmpfs(folder, "size=4m"))
        SKIP_UNLESS_REQUIRED(
            "running as root, whom permissions do not stop, without the right to mount a read-only tmpfs");
    makeUsersTable(table);
    if (root)
        QVERIFY(mount.remountReadOnly());
    else
        QVERIFY(QFile::setPermissions(table, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    const QByteArray before = contents(table);

    const Run update = run({u"update"_s, u"--table"_s, table, u"--url"_s, url(u"files/newer.csv"_s)});
    QCOMPARE(update.exitCode, 2);
    QCOMPARE(update.err, u"prefixbook-cli: %1: the table file is read-only\n"
                         "prefixbook-cli: %1 is unchanged (VER20230502)\n"_s.arg(table));
    QCOMPARE(contents(table), before);
    // Reading it is still fine.
    QCOMPARE(run({u"update"_s, u"--table"_s, table, u"--url"_s, url(u"files/newer.csv"_s), u"--dry-run"_s}).exitCode,
             0);
    QCOMPARE(run({u"info"_s, table}).exitCode, 0);
}

void TestUpdate::fullDisk()
{
    if (::geteuid() != 0)
        SKIP_UNLESS_REQUIRED("a full file system needs a tmpfs of the test's own, which only root can mount");
    const QString folder = m_dir->filePath(u"full"_s);
    QVERIFY(QDir().mkpath(folder));
    Mount mount;
    if (!mount.mountTmpfs(folder, "size=1m"))
        SKIP_UNLESS_REQUIRED("no right to mount a tmpfs here");
    const QString table = folder + u"/DXCC22.db"_s;
    makeUsersTable(table);
    {
        // Fill what is left of the file system.
        QFile filler(folder + u"/filler"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Writes 4 KiB blocks until a write comes up short or a flush fails, leaving no free room
        // on the 1 MiB tmpfs.
        while (filler.write(block) == block.size() && filler.flush()) {}
    }
    const QByteArray before = contents(table);

    const Run update = run({u"update"_s, u"--table"_s, table, u"--url"_s, url(u"files/newer.csv"_s)});
    QCOMPARE(update.exitCode, 2);
    const QStringList lines = update.err.split(u'\n');
    QCOMPARE(lines.size(), 3);
    // The wording comes from the system's error, so the line is checked only for the table's name
    // and the word "full".
    QVERIFY2(lines[0].startsWith(u"prefixbook-cli: %1: "_s.arg(table)) && lines[0].contains(u"full"_s),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], u"prefixbook-cli: %1 is unchanged (VER20230502)"_s.arg(table));
    QCOMPARE(contents(table), before);
}

void TestUpdate::fullDiskForTheDownload()
{
    if (::geteuid() != 0)
        SKIP_UNLESS_REQUIRED("a full file system needs a tmpfs of the test's own, which only root can mount");
    const QString folder = m_dir->filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(folder));
    Mount mount;
    // A 256 KiB tmpfs with 200 KiB taken has about 56 KiB left, which is less than big.csv. The
    // table itself stays in m_dir, outside the mount.
    if (!mount.mountTmpfs(folder, "size=256k"))
        SKIP_UNLESS_REQUIRED("no right to mount a tmpfs here");
    {
        // Room for part of the download only.
        QFile filler(folder + u"/filler"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QVERIFY(filler.write(QByteArray(200 * 1024, 'x')) > 0 && filler.flush());
    }
    const QByteArray before = contents(m_table);
    // The child inherits TMPDIR pointing into the small tmpfs, so the download runs out of room
    // while the table does not. The old value is restored straight after the run.
    const QByteArray temporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folder));
    const Run update = run({u"update"_s, u"--table"_s, m_table, u"--url"_s, url(u"files/big.csv"_s)});
    // isNull tells an unset TMPDIR from an empty one, so a variable that was unset is unset again
    // rather than left empty.
    if (temporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporary);
    QCOMPARE(update.exitCode, 2);
    QCOMPARE(update.err, u"prefixbook-cli: cannot download %1: cannot write the download: No space left on device\n"
                         "prefixbook-cli: %2 is unchanged (VER20230502)\n"_s.arg(url(u"files/big.csv"_s), m_table));
    QCOMPARE(contents(m_table), before);
}

void TestUpdate::urlSecretNeverShown_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("good download") << u"files/newer.csv"_s << 0;
    QTest::newRow("404") << u"missing/cty.csv"_s << 2;
    QTest::newRow("not a country file") << u"files/page.html"_s << 2;
    QTest::newRow("cut off") << u"cut-at-line/newer.csv"_s << 2;
    QTest::newRow("redirect to plain http") << u"redirect-http/newer.csv"_s << 2;
    // "refused" is not a server path. The test maps it to port 1, where the connection fails.
    QTest::newRow("connection refused") << u"refused"_s << 2;
}

void TestUpdate::urlSecretNeverShown()
{
    // The download uses the password; no message, no record and no info line shows it.
    QFETCH(QString, path);
    const QString shown = path == u"refused"_s ? u"http://127.0.0.1:1/cty.csv"_s : url(path);
    const QString address = QString(shown).replace(u"http://"_s, u"http://alice:s3cr%40t@"_s);
    const Run update = run({u"update"_s, u"--table"_s, m_table, u"--url"_s, address});
    QTEST(update.exitCode, "exitCode");
    const QString said = update.out + update.err + run({u"info"_s, m_table}).out;
    // Neither the user name nor the start of the password may appear in update's out or err, or in
    // what info prints.
    for (const QString &secret : {u"alice"_s, u"s3cr"_s})
        QVERIFY2(!said.contains(secret), qPrintable(said));
    // The address without credentials must still appear, so printing nothing at all does not pass
    // the check.
    QVERIFY2(said.contains(shown), qPrintable(said));
    SQLite::Database db(QFile::encodeName(m_table).toStdString());
    // Only a good download writes the record, and its Source must be the address without
    // credentials.
    if (update.exitCode == 0)
        QCOMPARE(text(db, "SELECT Source FROM CountryFileSource"), shown);
}

void TestUpdate::dryRunWritesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("out"); // %1 the table, %2 the address

    // The user's own rows (GB, GB0MINE) stay with --prune too; what the file no longer lists
    // (2M, GB2ABC) is kept without it and removed with it.
    const QString head = u"%1: dry run, nothing written: %2 (VER20250930; the table holds VER20230502)\n"_s;
    // The entity lines are the same with and without --prune: Isle of Man arrives, and Special
    // events is listed only by the user's own row.
    const QString entities = u"entities: added 1, renamed 0, no longer listed 1\n"
                             "entity added: Isle of Man\n"
                             "entity no longer listed: Special events\n"
                             "prefixes added:\n"
                             "  Isle of Man (1): GD\n"_s;
    // Against newer-without-some.csv: G, 2E, M and GM are unchanged, GD is added, MM moves to zone
    // 40, and 2M and GB are kept. Exact calls: GB0ABC is unchanged, GB1NEW added, and GB2ABC and
    // GB0MINE kept.
    QTest::newRow("without --prune")
        << QStringList{}
        << head
               + u"prefixes: added 1, updated 1, kept 2, removed 0, unchanged 4; exact calls: added 1, updated 0, "
                 "kept 2, removed 0, unchanged 1; "_s
               + entities
               + u"prefixes no longer listed, kept:\n"
                 "  Scotland (1): 2M\n"
                 "  Special events (1): GB\n"
                 "prefixes changed:\n"
                 "  Scotland: CQ zone 14 → 40 (1): MM\n"
                 "exact calls added:\n"
                 "  England (1): GB1NEW\n"
                 "exact calls no longer listed, kept:\n"
                 "  Scotland (1): GB2ABC\n"
                 "  England (1): GB0MINE\n"_s;
    // For prefixes and exact calls alike, kept falls from 2 to 1 and removed rises from 0 to 1.
    QTest::newRow("with --prune")
        << QStringList{u"--prune"_s}
        << head
               + u"prefixes: added 1, updated 1, kept 1, removed 1, unchanged 4; exact calls: added 1, updated 0, "
                 "kept 1, removed 1, unchanged 1; "_s
               + entities
               + u"prefixes no longer listed, kept:\n"
                 "  Special events (1): GB\n"
                 "prefixes no longer listed, removed:\n"
                 "  Scotland (1): 2M\n"
                 "prefixes changed:\n"
                 "  Scotland: CQ zone 14 → 40 (1): MM\n"
                 "exact calls added:\n"
                 "  England (1): GB1NEW\n"
                 "exact calls no longer listed, kept:\n"
                 "  England (1): GB0MINE\n"
                 "exact calls no longer listed, removed:\n"
                 "  Scotland (1): GB2ABC\n"_s;
}

void TestUpdate::dryRunWritesNothing()
{
    QFETCH(QStringList, options);
    QFETCH(QString, out);
    const QString address = url(u"files/newer-without-some.csv"_s);
    const QByteArray before = contents(m_table);
    const Run dryRun =
        run(QStringList{u"update"_s, u"--table"_s, m_table, u"--url"_s, address, u"--dry-run"_s} + options);
    QCOMPARE(dryRun.err, QString());
    QCOMPARE(dryRun.exitCode, 0);
    QCOMPARE(dryRun.out, out.arg(m_table, address));
    // No byte of the table changes, with or without --prune.
    QCOMPARE(contents(m_table), before);
}

void TestUpdate::infoWithoutRecord()
{
    // A table made by hand: no record, no exact calls, no card; every row is the user's.
    const QString table = m_dir->filePath(u"Mine.db"_s);
    {
        // A table named Mine rather than DXCC22, with three columns only. info still counts its
        // three prefixes and its two entities.
        SQLite::Database db(QFile::encodeName(table).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE Mine (Prefix TEXT PRIMARY KEY, Country TEXT, CQ INTEGER);"
                "INSERT INTO Mine VALUES ('G', 'England', 14), ('2E', 'England', 14), ('GM', 'Scotland', 14)");
    }
    const Run info = run({u"info"_s, table});
    QCOMPARE(info.err, QString());
    // Tables that are missing are reported as none, with a reason, and the fields of the missing
    // record are reported as unknown. Both lines are printed on standard output, and err stays
    // empty.
    QCOMPARE(info.out, u"table:       %1\nversion:     unknown\nsource:      unknown\nimported:    unknown\n"
                       "prefixes:    3, 3 of them yours\nexact calls: none (the file holds no table ExactCalls)\n"
                       "entity rows: none (the file holds no table Entities; the next import or update adds it)\n"
                       "entities:    2\nno DXCC:     2 entities have rows without a DXCC number; importing a "
                       "cty.csv supplies them\n"_s.arg(table));

    // Any file is newer than a table of unknown version.
    const Run update = run({u"update"_s, u"--table"_s, table, u"--url"_s, url(u"files/older.csv"_s)});
    QCOMPARE(update.err, QString());
    QCOMPARE(update.exitCode, 0);
    QVERIFY2(update.out.startsWith(u"%1: refreshed from %2 (VER20200101; the table held unknown)\n"_s.arg(
                 table, url(u"files/older.csv"_s))),
             qPrintable(update.out));
    // The refresh made the table of exact callsigns the file lacked, and recorded the file.
    const QString after = run({u"info"_s, table}).out;
    QVERIFY2(after.contains(u"\nversion:     VER20200101\n"_s), qPrintable(after));
    QVERIFY2(after.contains(u"\nexact calls: 0, 0 of them yours\n"_s), qPrintable(after));
}

QList<QJsonObject> TestUpdate::takeRequests()
{
    QList<QJsonObject> requests;
    QFile log(m_requestLog);
    if (!log.open(QIODevice::ReadWrite))
        return requests; // none yet
    // One JSON object per line. Empty pieces, such as the one after the last newline, are skipped.
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.isEmpty())
            requests << QJsonDocument::fromJson(line).object();
    }
    log.resize(0); // the server appends to what is there
    return requests;
}

// The validators in a failed comparison (found by argument-dependent lookup, so outside the
// unnamed namespace).
static char *toString(const HttpValidators &validators)
{
    // Both fields are shown, the string "NULL" included, so a missing validator is visible in the
    // failure message.
    return QTest::toString(u"Last-Modified %1, ETag %2"_s.arg(validators.lastModified, validators.etag));
}

namespace {

// A request header as the server got it; null when it was not sent.
QString requestHeader(const QJsonObject &request, const QString &name)
{
    const QJsonObject headers = request.value(u"headers"_s).toObject();
    // Header names are matched without regard to case, as HTTP treats them.
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return QString();
}

// The validators as the table's record holds them ("NULL" for none).
HttpValidators recordedValidators(const QString &table)
{
    SQLite::Database db(QFile::encodeName(table).toStdString());
    // text turns SQL NULL into "NULL", the same form sentValidators gives for a header the server
    // did not send.
    return HttpValidators{text(db, "SELECT LastModified FROM CountryFileSource"),
                          text(db, "SELECT ETag FROM CountryFileSource")};
}

// The validators the server sent with its answer, in the record's terms.
HttpValidators sentValidators(const QJsonObject &request)
{
    const QJsonObject sent = request.value(u"validators"_s).toObject();
    const auto value = [&](const QString &name) {
        // A validator missing from the server's log becomes "NULL", just as an empty column does
        // in recordedValidators, so the two results compare directly.
        return sent.contains(name) ? sent.value(name).toString() : u"NULL"_s;
    };
    return HttpValidators{value(u"Last-Modified"_s), value(u"ETag"_s)};
}

} // namespace

void TestUpdate::conditionalRequests_data()
{
    QTest::addColumn<QString>("first");       // the address of the update that refreshes the table
    QTest::addColumn<QString>("forgotten");   // a validator the record then loses, by hand
    QTest::addColumn<QByteArray>("replaced"); // what the file becomes on the server before the second
    QTest::addColumn<QString>("second");      // the address of the next update
    QTest::addColumn<QStringList>("options"); // of the next update
    QTest::addColumn<bool>("conditional");    // whether it asks with the record's validators
    QTest::addColumn<int>("status");          // what the server answers it
    QTest::addColumn<QString>("out");         // the start of what it prints; %1 the table, %2 the address

    const QString current = u"%1: already current (VER20250930)\n"_s;
    const QString refreshed = u"%1: refreshed from %2 (VER20251104; the table held VER20250930)\n"_s;
    const QString forced = u"%1: refreshed from %2 (VER20250930; the table held VER20250930)\n"_s;
    const QString file = u"files/moving.csv"_s;
    // The file is unchanged at the same address. The second update sends the recorded validators,
    // gets 304, and reports the table as current.
    QTest::newRow("same address") << file << QString() << QByteArray() << file << QStringList() << true << 304
                                  << current;
    QTest::newRow("same address, dry run")
        << file << QString() << QByteArray() << file << QStringList{u"--dry-run"_s} << true << 304 << current;
    // With one validator removed by hand, the other is still sent and still earns a 304.
    QTest::newRow("only Last-Modified recorded")
        << file << u"ETag"_s << QByteArray() << file << QStringList() << true << 304 << current;
    QTest::newRow("only ETag recorded") << file << u"LastModified"_s << QByteArray() << file << QStringList() << true
                                        << 304 << current;
    // newest replaces the file, so the server answers 200 despite the conditions, and the table
    // moves to VER20251104.
    QTest::newRow("the file changed on the server")
        << file << QString() << newest << file << QStringList() << true << 200 << refreshed;
    // The recorded validators belong to the first address, so a request to mirror/ carries none
    // and gets a full 200, yet the version is the same and the table is reported as current.
    QTest::newRow("another address") << file << QString() << QByteArray() << u"mirror/moving.csv"_s << QStringList()
                                     << false << 200 << current;
    // --force sends no conditions and reapplies the same version.
    QTest::newRow("--force") << file << QString() << QByteArray() << file << QStringList{u"--force"_s} << false << 200
                             << forced;
    // Checked below: plain/ sends neither Last-Modified nor ETag, so the record holds nothing to
    // ask with.
    QTest::newRow("a server without validators") << u"plain/moving.csv"_s << QString() << QByteArray()
                                                 << u"plain/moving.csv"_s << QStringList() << false << 200 << current;
}

void TestUpdate::conditionalRequests()
{
    QFETCH(QString, first);
    QFETCH(QString, forgotten);
    QFETCH(QByteArray, replaced);
    QFETCH(QString, second);
    QFETCH(QStringList, options);
    QFETCH(bool, conditional);
    QFETCH(int, status);
    QFETCH(QString, out);
    // Each row starts from newer.csv as moving.csv, because an earlier row may have replaced it
    // with newest.
    QVERIFY(writeFile(m_served.filePath(u"moving.csv"_s), newer));
    // Discards the requests logged by earlier tests, so the counts below see only this test's
    // requests.
    takeRequests();

    // The first update records the validators the server sent, or none.
    const Run refresh = run({u"update"_s, u"--table"_s, m_table, u"--url"_s, url(first)});
    QCOMPARE(refresh.err, QString());
    QCOMPARE(refresh.exitCode, 0);
    QList<QJsonObject> requests = takeRequests();
    QCOMPARE(requests.size(), 1);
    // The table was imported from a local file and holds no validators, so the first request is
    // unconditional.
    QCOMPARE(requestHeader(requests[0], u"If-None-Match"_s), QString());
    QCOMPARE(requestHeader(requests[0], u"If-Modified-Since"_s), QString());
    const HttpValidators sent = sentValidators(requests[0]);
    QCOMPARE(recordedValidators(m_table), sent);
    const bool validated = !first.startsWith(u"plain/"_s);
    QCOMPARE(sent.lastModified != u"NULL"_s, validated);
    QCOMPARE(sent.etag != u"NULL"_s, validated);
    if (!forgotten.isEmpty()) {
        SQLite::Database db(QFile::encodeName(m_table).toStdString(), SQLite::OPEN_READWRITE);
        // The row names the column to clear, so the second request can carry only the other
        // validator.
        db.exec(u"UPDATE CountryFileSource SET %1 = NULL"_s.arg(forgotten).toStdString());
    }
    // Read after any clearing, so asked() expects exactly what the record still holds.
    const HttpValidators recorded = recordedValidators(m_table);
    if (!replaced.isEmpty())
        QVERIFY(writeFile(m_served.filePath(u"moving.csv"_s), replaced));

    // The next one asks with them, or not.
    const QByteArray before = contents(m_table);
    const Run update = run(QStringList{u"update"_s, u"--table"_s, m_table, u"--url"_s, url(second)} + options);
    QCOMPARE(update.err, QString());
    QCOMPARE(update.exitCode, 0);
    const QString expected = QString(out).replace(u"%1"_s, m_table).replace(u"%2"_s, url(second));
    QVERIFY2(update.out.startsWith(expected), qPrintable(update.out));
    requests = takeRequests();
    QCOMPARE(requests.size(), 1);
    // A header is expected only when the row marks the request as conditional and the record holds
    // that validator. Otherwise the header must be absent.
    const auto asked = [&](const QString &value) { return conditional && value != u"NULL"_s ? value : QString(); };
    QCOMPARE(requestHeader(requests[0], u"If-None-Match"_s), asked(recorded.etag));
    QCOMPARE(requestHeader(requests[0], u"If-Modified-Since"_s), asked(recorded.lastModified));
    QCOMPARE(requests[0].value(u"status"_s).toInt(), status);
    // An exact match, not just the start, singles out a bare "already current" from a refresh
    // whose counts follow the first line. The "another address" row takes this branch despite its
    // 200.
    if (update.out == expected) { // already current: the table as it was, byte for byte
        QCOMPARE(contents(m_table), before);
    } else { // refreshed: with the validators of the new answer
        QVERIFY(contents(m_table) != before);
        QCOMPARE(recordedValidators(m_table), sentValidators(requests[0]));
    }
}

void TestUpdate::tableOfAnOlderVersion()
{
    // A record without the validators' columns, as older versions wrote it, naming the address
    // the update fetches: no conditions to ask with, the refresh as ever, and the columns added.
    const QString address = url(u"files/newer.csv"_s);
    {
        SQLite::Database db(QFile::encodeName(m_table).toStdString(), SQLite::OPEN_READWRITE);
        // Rebuilds the record with only Version, Source and Imported, naming the very address the
        // update is about to fetch.
        db.exec("DROP TABLE CountryFileSource;"
                "CREATE TABLE CountryFileSource (Version TEXT, Source TEXT, Imported TEXT);");
        SQLite::Statement insert(db, "INSERT INTO CountryFileSource VALUES ('VER20230502', ?, '2025-05-02T10:00:00Z')");
        insert.bind(1, address.toStdString());
        insert.exec();
    }
    const Run info = run({u"info"_s, m_table});
    QCOMPARE(info.exitCode, 0);
    QVERIFY2(info.out.contains(u"\nversion:     VER20230502\nsource:      %1\n"_s.arg(address)), qPrintable(info.out));
    // Discards earlier tests' requests before counting this test's own.
    takeRequests();

    const Run refresh = run({u"update"_s, u"--table"_s, m_table, u"--url"_s, address});
    QCOMPARE(refresh.err, QString());
    QCOMPARE(refresh.exitCode, 0);
    QVERIFY2(refresh.out.startsWith(
                 u"%1: refreshed from %2 (VER20250930; the table held VER20230502)\n"_s.arg(m_table, address)),
             qPrintable(refresh.out));
    QList<QJsonObject> requests = takeRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requestHeader(requests[0], u"If-None-Match"_s), QString());
    QCOMPARE(requestHeader(requests[0], u"If-Modified-Since"_s), QString());
    const HttpValidators recorded = recordedValidators(m_table);
    QCOMPARE(recorded, sentValidators(requests[0]));
    // The server gave this file an ETag, so the next run has one to send.
    QVERIFY(recorded.etag != u"NULL"_s);

    const QByteArray before = contents(m_table);
    // The record now holds validators, so this run asks conditionally, gets 304, and leaves every
    // byte of the table as it was.
    const Run update = run({u"update"_s, u"--table"_s, m_table, u"--url"_s, address});
    QCOMPARE(update.out, u"%1: already current (VER20250930)\n"_s.arg(m_table));
    requests = takeRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requestHeader(requests[0], u"If-None-Match"_s), recorded.etag);
    QCOMPARE(requests[0].value(u"status"_s).toInt(), 304);
    QCOMPARE(contents(m_table), before);
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
