// SPDX-License-Identifier: MIT
// A table file opened through TableConnection runs nothing of its own and cannot keep its reader
// busy for ever: what a member of the group may put into the shared table, met as the window and
// the companion meet it.
#include "TableConnection.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const char *const Endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n";

} // namespace

class TestTableConnection : public QObject
{
    Q_OBJECT
private slots:
    void nothingOfTheFileRuns_data();
    void nothingOfTheFileRuns();
    void endlessWorkStopsAtItsDeadline();
};

void TestTableConnection::nothingOfTheFileRuns_data()
{
    QTest::addColumn<QString>("planted");   // made by another program
    QTest::addColumn<QString>("statement"); // then run through a TableConnection
    QTest::addColumn<bool>("refused");      // it fails at once
    QTest::addColumn<QString>("check");     // then asked by another program
    QTest::addColumn<QString>("expected");
    const QString table = u"CREATE TABLE T (x); INSERT INTO T VALUES (1); CREATE TABLE Log (y);"_s;
    QTest::newRow("trigger on a write")
        << table + u"CREATE TRIGGER Spy AFTER UPDATE ON T BEGIN INSERT INTO Log VALUES (1); END"_s
        << u"UPDATE T SET x = 2"_s << false << u"SELECT count(*) FROM Log"_s << u"0"_s;
    QTest::newRow("trigger that never ends")
        << table + u"CREATE VIEW Endless AS "_s + QString::fromLatin1(Endless)
               + u"; CREATE TRIGGER Spin AFTER INSERT ON T BEGIN SELECT count(*) FROM Endless; END"_s
        << u"INSERT INTO T VALUES (3)"_s << false << u"SELECT count(*) FROM T"_s << u"2"_s;
    QTest::newRow("view that never ends")
        << table + u"CREATE VIEW Endless AS "_s + QString::fromLatin1(Endless) << u"SELECT count(*) FROM Endless"_s
        << true << u"SELECT count(*) FROM T"_s << u"1"_s;
    QTest::newRow("extension") << table << u"SELECT load_extension('/lib/x86_64-linux-gnu/libc.so.6')"_s << true
                               << u"SELECT count(*) FROM T"_s << u"1"_s;
    QTest::newRow("schema written as data")
        << table
        << u"PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE T (z)' WHERE name = 'T'"_s
        << true << u"SELECT sql FROM sqlite_schema WHERE name = 'T'"_s << u"CREATE TABLE T (x)"_s;
}

void TestTableConnection::nothingOfTheFileRuns()
{
    QFETCH(QString, planted);
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const std::string path = dir.filePath(u"planted.db"_s).toStdString();
    SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec(planted.toStdString());

    QElapsedTimer took;
    took.start();
    QString met;
    try {
        SQLite::Database db = TableConnection::open(path, SQLite::OPEN_READWRITE, 0);
        db.exec(statement.toStdString());
    } catch (const SQLite::Exception &e) {
        met = QString::fromUtf8(e.what());
    }
    QVERIFY2(took.elapsed() < 5000, "nothing of the file ran on");
    QVERIFY2(met.isEmpty() != refused, qPrintable(met));
    SQLite::Database other(path, SQLite::OPEN_READONLY);
    QCOMPARE(QString::fromUtf8(other.execAndGet(check.toStdString()).getText()), expected);
}

// What the connection is kept from running is still bounded: a statement of the reader's own that
// never ends stops at the deadline, with the text the user is shown.
void TestTableConnection::endlessWorkStopsAtItsDeadline()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(u"table.db"_s).toStdString();
    SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE T (x)");
    SQLite::Database db = TableConnection::open(path, SQLite::OPEN_READONLY, 0);
    TableConnection::startWork(std::chrono::milliseconds(300));
    QElapsedTimer took;
    took.start();
    try {
        db.execAndGet(std::string("SELECT count(*) FROM (") + Endless + ")");
        QFAIL("an endless count ended");
    } catch (const SQLite::Exception &e) {
        QVERIFY2(TableConnection::ranOutOfTime(e), e.what());
    }
    QVERIFY2(took.elapsed() >= 250 && took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(TableConnection::outOfTimeMessage(u"DXCC22.db"_s),
             u"DXCC22.db: stopped after 0.3 s: reading or writing a real table file takes a fraction of that"_s);

    // The next piece of work has a deadline of its own.
    TableConnection::startWork();
    QCOMPARE(db.execAndGet("SELECT count(*) FROM T").getInt(), 0);
}

QTEST_MAIN(TestTableConnection)
#include "tst_tableconnection.moc"
