// SPDX-License-Identifier: MIT
// The window comes up on every kind of bad table beside the program, says what is wrong where
// something is, keeps working, and leaves the file as it was. A table a member of the group made
// hostile (views that never end in place of its tables, triggers, a huge cell) runs nothing and
// hangs nothing in the window or in any command of the companion.
#include "DBGrid.h"
#include "CountryFileServer.h"
#include "DBMemo.h"
#include "ErrorReport.h"
#include "FileContents.h"
#include "GridModel.h"
#include "MessageDialog.h"
#include "PrefixTables.h"
#include "Schema.h"
#include "ShownMessages.h"
#include "ShownWindow.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fields the cases below fill, in the program's table.
const QStringList Filled{Schema::Field::Prefix, Schema::Field::Country, Schema::Field::Cq, Schema::Field::Memo};
const PrefixTables::Rows OneRow{{u"UA9"_s, u"Asiatic Russia"_s, 17, u"x"_s}};

void sql(const QString &path, const std::string &statements)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(statements);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lays out one kind of bad table in a new folder.
void makeCase(const QString &kind, const QString &folder)
{
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u'/' + Schema::FileName;
    if (kind == u"missing"_s) {
    } else if (kind == u"empty file"_s) {
        writeBytes(path, {});
    } else if (kind == u"random bytes"_s) {
        QByteArray bytes(65536, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 2654435761u) >> 13);
        writeBytes(path, bytes);
    } else if (kind == u"Paradox-era file"_s) {
        // A desktop-database table of the same name: a binary header, then fixed records.
        QByteArray bytes("\x96\x08\x00\x08\x00\x00\x00\x00\x01\x02\x04\x00\x00\x00", 14);
        bytes += QByteArray(2048 - bytes.size(), '\0') + QByteArray("UA9 Asiatic Russia").leftJustified(2048, ' ');
        writeBytes(path, bytes);
    } else if (kind == u"truncated"_s) {
        PrefixTables::Rows rows;
        for (int i = 0; i < 3000; ++i)
            rows << QVariantList{u"P%1"_s.arg(i), u"Country %1"_s.arg(i), 1, QString(200, u'm')};
        PrefixTables::write(path, Filled, rows);
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
    } else if (kind == u"directory"_s) {
        QDir().mkpath(path);
    } else if (kind == u"no read permission"_s) {
        PrefixTables::write(path, Filled, OneRow);
        QFile::setPermissions(path, {});
    } else if (kind == u"read-only file"_s) {
        PrefixTables::write(path, Filled, OneRow);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    } else if (kind == u"read-only folder"_s) {
        PrefixTables::write(path, Filled, OneRow);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    } else if (kind == u"no table DXCC22"_s) {
        sql(path, "CREATE TABLE Prefixes (Prefix TEXT)");
    } else if (kind == u"no Prefix"_s) {
        sql(path, "CREATE TABLE DXCC22 (Call TEXT, F7 CLOB); INSERT INTO DXCC22 VALUES ('UA9', 'x')");
    } else if (kind == u"no F7"_s) {
        sql(path, "CREATE TABLE DXCC22 (Prefix TEXT, Country TEXT); INSERT INTO DXCC22 VALUES ('UA9', 'Asia')");
    } else if (kind == u"odd prefixes"_s) {
        sql(path, "CREATE TABLE DXCC22 (Prefix TEXT, Country TEXT, F7 CLOB);"
                  "INSERT INTO DXCC22 VALUES (NULL, 'null', NULL), ('', 'empty', NULL), ('ua9', 'lower', NULL), "
                  "('UA9', 'upper', NULL), ('UA', 'plain', NULL);"
                  "INSERT INTO DXCC22 VALUES (printf('%.10000c', 'U'), 'long', NULL)");
    } else if (kind == u"100 MB memo"_s) {
        PrefixTables::write(path, Filled,
                            {{u"UA9"_s, u"Asiatic Russia"_s, 17, QString(104'857'600, u'n')},
                             {u"K"_s, u"United States"_s, 5, u"short"_s}});
    } else {
        qFatal("unknown case");
    }
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QFileInfo(path).isDir() ? QByteArray("directory") : QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The user's table, from a country file of 2023, with a row of their own; and the newer country
// file that update and import bring.
const QByteArray UsersCountryFile = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M =GB0ABC =VER20230502;\n"
                                    "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM 2M MM =GB2ABC;\n";
const QByteArray NewerCountryFile = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M =GB0ABC =GB1NEW =VER20250930;\n"
                                    "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM 2M MM(40) =GB2ABC;\n"
                                    "GD,Isle of Man,114,EU,14,27,54.20,4.53,0.0,GD;\n";
const char *const UsersRow = "INSERT INTO DXCC22 (Prefix, Country, DXCC, Continent, CQ, ITU, Latitude, Longitude, UTC, "
                             "F7) VALUES ('GB', 'Special events', 223, 'EU', 14, 27, 52.77, 1.47, 0.0, 'mine')";

// Rows of England's place fields for ever, for a view in place of a table.
const QString Endless = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "_s;
const QString PlaceColumns = u"Country, DXCC, Continent, CQ, ITU, Latitude, Longitude, UTC, F7"_s;
const QString EnglandForEver =
    Endless + u"SELECT 'G' || i, 'England', 223, 'EU', 14, 27, 52.77, 1.47, 0.0, NULL FROM n"_s;
const qsizetype HugeCell = 50'000'000;

// A table file a member of the group made hostile, and what each program does with it.
struct Hostile
{
    QString name;
    QString sql;         // run on the user's table
    QString windowError; // what the window's start reports; empty: nothing
    bool windowReadOnly; // the window shows it, but writes nothing into it
    QString readerError; // what info, lookup, resolve and adif say; empty: they answer
    QString writerError; // what update and import say; empty: they write
};

QList<Hostile> hostileTables()
{
    const QString writersRefuse = u"the file holds triggers or views (%1), which prefixbook never makes: it changes "
                                  "no table file that would run code of its own; remove them, or make the table "
                                  "anew with import --replace"_s;
    return {
        {u"endless view as ExactCalls"_s,
         u"DROP TABLE ExactCalls; CREATE VIEW ExactCalls (Call, %1) AS %2"_s.arg(PlaceColumns, EnglandForEver),
         {},
         true,
         u"ExactCalls is a view, not a table"_s,
         u"ExactCalls is a view, not a table"_s},
        {u"endless view as Entities"_s,
         u"DROP TABLE Entities; CREATE VIEW Entities (Country, Prefix, EntityOnly) AS %1 SELECT 'x' || i, 'G', 0 "
         "FROM n"_s.arg(Endless),
         {},
         true,
         u"Entities is a view, not a table"_s,
         u"Entities is a view, not a table"_s},
        {u"endless view as CountryFileSource"_s,
         u"DROP TABLE CountryFileSource; CREATE VIEW CountryFileSource (Version, Source, Imported, LastModified, ETag) "
         "AS %1 SELECT 'VER2023050' || i, 'x', 'x', NULL, NULL FROM n"_s.arg(Endless),
         {},
         true,
         u"CountryFileSource is a view, not a table"_s,
         u"CountryFileSource is a view, not a table"_s},
        {u"endless view as the prefix table"_s,
         u"DROP TABLE DXCC22; CREATE VIEW DXCC22 (Prefix, %1) AS %2"_s.arg(PlaceColumns, EnglandForEver),
         u"DXCC22 is a view, not a table"_s, false, u"DXCC22 is a view, not a table"_s,
         u"DXCC22 is a view, not a table"_s},
        {u"AFTER UPDATE trigger"_s,
         u"CREATE TABLE Spied (Prefix TEXT); "
         "CREATE TRIGGER Spy AFTER UPDATE ON DXCC22 BEGIN INSERT INTO Spied VALUES (new.Prefix); END"_s,
         {},
         true,
         {},
         writersRefuse.arg(1)},
        {u"AFTER INSERT trigger reading an endless view"_s,
         u"CREATE VIEW Endless AS %1 SELECT i FROM n; "
         "CREATE TRIGGER Spin AFTER INSERT ON DXCC22 BEGIN SELECT count(*) FROM Endless; END"_s.arg(Endless),
         {},
         true,
         {},
         writersRefuse.arg(2)},
        {u"50 MB cell"_s,
         u"UPDATE DXCC22 SET Country = printf('%.*c', %1, 'x') WHERE Prefix = 'GB'"_s.arg(HugeCell),
         {},
         false,
         {},
         {}},
    };
}

Hostile hostileTable(const QString &name)
{
    for (const Hostile &hostile : hostileTables())
        if (hostile.name == name)
            return hostile;
    qFatal("unknown hostile table");
}

// A program's run, ended by force when it takes longer than any table should let it.
struct Finished
{
    bool inTime = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Finished runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    Finished finished;
    if (!process.waitForStarted(10000))
        return finished;
    process.write(input);
    process.closeWriteChannel();
    finished.inTime = process.waitForFinished(30000);
    if (!finished.inTime) {
        process.kill();
        process.waitForFinished(10000);
    }
    finished.exitCode = process.exitCode();
    finished.out = QString::fromUtf8(process.readAllStandardOutput());
    finished.err = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

QString cellText(SQLite::Database &db, const char *query)
{
    return QString::fromUtf8(db.execAndGet(query).getText());
}

} // namespace

class TestBadTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowComesUp_data();
    void windowComesUp();
    void theProgramItselfSurvives_data() { windowComesUp_data(); }
    void theProgramItselfSurvives();
    void hostileTableInTheWindow_data();
    void hostileTableInTheWindow();
    void hostileTableInTheCompanion_data();
    void hostileTableInTheCompanion();

private:
    // A folder with the user's table made hostile as named, its path.
    QString makeHostile(const QString &name, const QTemporaryDir &dir);

    QTemporaryDir m_served; // what the country file server hands out
    CountryFileServer m_server;
    QString m_usersTable;
};

void TestBadTables::initTestCase()
{
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
    QVERIFY(m_served.isValid());
    QVERIFY(writeFile(m_served.filePath(u"users.csv"_s), UsersCountryFile));
    QVERIFY(writeFile(m_served.filePath(u"cty.csv"_s), NewerCountryFile));
    m_usersTable = m_served.filePath(u"DXCC22.db"_s);
    const Finished import =
        runProgram(QStringLiteral(PREFIXBOOK_CLI), {u"import"_s, m_served.filePath(u"users.csv"_s), m_usersTable});
    QVERIFY2(import.exitCode == 0, qPrintable(import.err));
    SQLite::Database(m_usersTable.toStdString(), SQLite::OPEN_READWRITE).exec(UsersRow);

    const QString failure = m_server.start(m_served.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QString TestBadTables::makeHostile(const QString &name, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(Schema::FileName);
    if (!QFile::copy(m_usersTable, path))
        return {};
    SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE).exec(hostileTable(name).sql.toStdString());
    return path;
}

void TestBadTables::windowComesUp_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("openError");    // what start-up reports; empty: nothing
    QTest::addColumn<QString>("searchResult"); // what searching ua9abc then shows
    const bool root = ::geteuid() == 0;
    const QString closed = u"Table1: Cannot perform this operation on a closed dataset."_s;
    QTest::newRow("missing") << u"missing"_s << u"unable to open database file"_s << closed;
    QTest::newRow("empty file") << u"empty file"_s << u"no such table: DXCC22"_s << closed;
    QTest::newRow("random bytes") << u"random bytes"_s << u"file is not a database."_s << closed;
    QTest::newRow("Paradox-era file") << u"Paradox-era file"_s << u"file is not a database."_s << closed;
    QTest::newRow("truncated") << u"truncated"_s << u"database disk image is malformed."_s << closed;
    QTest::newRow("directory") << u"directory"_s << u"unable to open database file"_s << closed;
    // An administrator reads any file; the missing write bits still keep it read-only.
    QTest::newRow("no read permission") << u"no read permission"_s
                                        << (root ? QString() : u"unable to open database file"_s)
                                        << (root ? u"found"_s : closed);
    QTest::newRow("read-only file") << u"read-only file"_s << QString() << u"found"_s;
    QTest::newRow("read-only folder") << u"read-only folder"_s << QString() << u"found"_s;
    QTest::newRow("no table DXCC22") << u"no table DXCC22"_s << u"no such table: DXCC22"_s << closed;
    QTest::newRow("no Prefix") << u"no Prefix"_s << QString() << u"Table1: Field 'Prefix' not found."_s;
    QTest::newRow("no F7") << u"no F7"_s << QString() << u"found"_s;
    QTest::newRow("odd prefixes") << u"odd prefixes"_s << QString() << u"found"_s;
    QTest::newRow("100 MB memo") << u"100 MB memo"_s << QString() << u"found"_s;
}

void TestBadTables::windowComesUp()
{
    QFETCH(QString, kind);
    QFETCH(QString, openError);
    QFETCH(QString, searchResult);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Папка с таблицей"_s);
    makeCase(kind, folder);
    if (QTest::currentTestFailed())
        return;
    const QString path = folder + u'/' + Schema::FileName;
    const QByteArray before = fileHash(path);
    Shown shown;

    {
        ShownWindow form(folder);
        QVERIFY(form.showOnScreen());
        QCOMPARE(form.Edit2->text(), folder + u'/' + Schema::TableName);
        if (openError.isEmpty()) {
            QCOMPARE(shown.reportTexts(), QStringList());
            QVERIFY(form.Table1->isActive());
        } else {
            QCOMPARE(shown.reports.size(), 1);
            QVERIFY2(shown.reports.first().text.startsWith(openError), qPrintable(shown.reports.first().text));
            QVERIFY(!form.Table1->isActive());
        }
        shown.reports.clear();

        // The window keeps working: a search answers, or says why it cannot.
        form.Edit1->setText(u"ua9abc"_s);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        if (searchResult == u"found"_s) {
            QCOMPARE(shown.reportTexts(), QStringList());
            QCOMPARE(shown.messageTexts(), QStringList());
            QVERIFY(form.Table1->value(Schema::Field::Prefix).toString().startsWith(u"ua9"_s, Qt::CaseInsensitive));
        } else {
            QCOMPARE(shown.reportTexts(), QStringList{searchResult});
        }
        QCOMPARE(form.Edit1->text(), u"UA9ABC"_s);
        if (kind == u"100 MB memo"_s) {
            // Too long to show: the memo says so, stays read-only and writes nothing back.
            QVERIFY(form.DBMemo1->exceedsCapacity());
            QCOMPARE(form.DBMemo1->toPlainText(), DBMemo::CapacityMessage);
            QVERIFY(form.DBMemo1->isReadOnly());
            form.DBMemo1->setFocus();
            QTest::keyClick(form.DBMemo1, Qt::Key_X);
            form.Table1->next();
            QCOMPARE(form.Table1->state(), DatasetState::Browse);
        }
        // Moving through whatever rows there are neither crashes nor changes anything.
        if (form.Table1->isActive()) {
            form.Table1->last();
            form.Table1->first();
            form.Table1->refresh();
        }
        QTest::mouseClick(form.Button3, Qt::LeftButton);
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(fileHash(path), before);
}

void TestBadTables::theProgramItselfSurvives()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"with space и кириллица"_s);
    makeCase(kind, folder);
    if (QTest::currentTestFailed())
        return;
    const QString path = folder + u'/' + Schema::FileName;
    const QByteArray before = fileHash(path);
    const QString program = QFileInfo(QStringLiteral(PREFIXBOOK_PROGRAM)).fileName();
    if (kind == u"read-only folder"_s)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QFile::copy(QStringLiteral(PREFIXBOOK_PROGRAM), folder + u'/' + program));
    if (kind == u"read-only folder"_s)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);

    // Started for real, from another working directory; an error report waits for its OK.
    QProcess process;
    process.setWorkingDirectory(QDir::rootPath());
    process.start(folder + u'/' + program, {});
    QVERIFY(process.waitForStarted());
    // Still running 2 s on: it did not crash nor give up on the table.
    QVERIFY2(!process.waitForFinished(2000), qPrintable(QString::fromUtf8(process.readAllStandardError())));
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(10000));
    // The program leaves SIGTERM to its default action: it ended by that signal and nothing else,
    // which QProcess gives on Unix as a crash exit with the signal's number.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), SIGTERM);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(fileHash(path), before);
}

void TestBadTables::hostileTableInTheWindow_data()
{
    QTest::addColumn<QString>("name");
    for (const Hostile &hostile : hostileTables())
        QTest::newRow(qPrintable(hostile.name)) << hostile.name;
}

// The window starts, searches and moves through the table in bounded time, runs nothing of the
// file's own and writes nothing into it; a huge cell is drawn cut short.
void TestBadTables::hostileTableInTheWindow()
{
    QFETCH(QString, name);
    const Hostile hostile = hostileTable(name);
    QTemporaryDir dir;
    const QString path = makeHostile(name, dir);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileHash(path);
    Shown shown;
    QElapsedTimer took;
    took.start();
    {
        ShownWindow form(dir.path());
        QVERIFY(form.showOnScreen());
        qInfo("window shown in %lld ms", took.elapsed());
        if (hostile.windowError.isEmpty()) {
            QCOMPARE(shown.reportTexts(), QStringList());
            QVERIFY(form.Table1->isActive());
            QCOMPARE(form.Table1->isReadOnly(), hostile.windowReadOnly);
        } else {
            QCOMPARE(shown.reports.size(), 1);
            QVERIFY2(shown.reports.first().text.startsWith(hostile.windowError),
                     qPrintable(shown.reports.first().text));
            QVERIFY(!form.Table1->isActive());
        }
        shown.reports.clear();

        form.Edit1->setText(u"gb1abc"_s);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        if (!form.Table1->isActive()) {
            QCOMPARE(shown.reportTexts(), QStringList{u"Table1: Cannot perform this operation on a closed dataset."_s});
        } else {
            QCOMPARE(shown.reportTexts(), QStringList());
            QCOMPARE(form.Table1->value(Schema::Field::Prefix).toString(), u"GB"_s);
            // The found row's Country, as the grid shows it and lets it be edited.
            const GridModel *model = form.DBGrid1->gridModel();
            const QModelIndex country =
                model->index(form.Table1->currentRow(), form.Table1->fieldIndex(Schema::Field::Country));
            const QString shownText = country.data(Qt::DisplayRole).toString();
            if (name == u"50 MB cell"_s) {
                QCOMPARE(form.Table1->value(Schema::Field::Country).toString().size(), HugeCell);
                QCOMPARE(shownText, QString(GridModel::CellCapacity - 1, u'x') + u'…');
                QVERIFY(!(model->flags(country) & Qt::ItemIsEditable)); // an editor would cut it short
                took.restart();
                form.DBGrid1->viewport()->repaint();
                qInfo("grid painted in %lld ms", took.elapsed());
            } else {
                QCOMPARE(shownText, u"Special events"_s);
                QCOMPARE(bool(model->flags(country) & Qt::ItemIsEditable), !hostile.windowReadOnly);
            }
            form.Table1->last();
            form.Table1->first();
            form.Table1->refresh();
        }
        QTest::mouseClick(form.Button3, Qt::LeftButton);
    }
    QCOMPARE(fileHash(path), before);
}

void TestBadTables::hostileTableInTheCompanion_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");
    for (const Hostile &hostile : hostileTables()) {
        for (const QString &command : {u"info"_s, u"lookup"_s, u"resolve"_s, u"adif"_s, u"update"_s, u"import"_s})
            QTest::addRow("%s, %s", qPrintable(hostile.name), qPrintable(command)) << hostile.name << command;
    }
}

// Every command ends in bounded time with its answer or a message that says what is wrong, runs
// nothing of the file's own, and writes nothing into a file it refuses.
void TestBadTables::hostileTableInTheCompanion()
{
    QFETCH(QString, name);
    QFETCH(QString, command);
    const Hostile hostile = hostileTable(name);
    QTemporaryDir dir;
    const QString path = makeHostile(name, dir);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileHash(path);

    const bool writes = command == u"update"_s || command == u"import"_s;
    QStringList arguments{command};
    QByteArray input;
    if (command == u"info"_s) {
        arguments << path;
    } else if (command == u"lookup"_s) {
        arguments << u"--table"_s << path << u"GB1ABC"_s;
    } else if (command == u"resolve"_s) {
        arguments << u"--table"_s << path;
        input = "GB1ABC\n";
    } else if (command == u"adif"_s) {
        arguments << u"--table"_s << path;
        input = "<CALL:6>GB1ABC <EOR>\n";
    } else if (command == u"update"_s) {
        arguments << u"--table"_s << path << u"--url"_s
                  << u"http://127.0.0.1:%1/files/cty.csv"_s.arg(m_server.httpPort());
    } else {
        arguments << m_served.filePath(u"cty.csv"_s) << path;
    }
    QElapsedTimer took;
    took.start();
    const Finished run = runProgram(QStringLiteral(PREFIXBOOK_CLI), arguments, input);
    QVERIFY2(run.inTime, "ended by force after 30 s");
    const QString error = writes ? hostile.writerError : hostile.readerError;
    if (error.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(!run.err.contains(u"prefixbook-cli:"_s), qPrintable(run.err));
        // The answer, from the user's row where the command tells a call's country.
        const QString country = name == u"50 MB cell"_s ? QString(HugeCell, u'x') : u"Special events"_s;
        if (command == u"info"_s)
            QVERIFY2(run.out.contains(u"prefixes:    7, 1 of them yours"_s), qPrintable(run.out));
        else if (writes)
            QVERIFY2(run.out.contains(u": refreshed from "_s), qPrintable(run.out));
        else
            QVERIFY2(run.out.contains(country), qPrintable(run.out.left(200)));
    } else {
        // A table that cannot be read is an error, 2, in every command.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith(u"prefixbook-cli: %1: %2\n"_s.arg(path, error)), qPrintable(run.err));
    }
    if (!writes || !error.isEmpty()) {
        QCOMPARE(fileHash(path), before);
        return;
    }
    // Refreshed; the user's row, huge cell and all, is as it was.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(cellText(db, "SELECT Version FROM CountryFileSource"), u"VER20250930"_s);
    QCOMPARE(db.execAndGet("SELECT length(Country) FROM DXCC22 WHERE Prefix = 'GB'").getInt64(),
             name == u"50 MB cell"_s ? HugeCell : qsizetype(14));
    qInfo("%s in %lld ms", qPrintable(command), took.elapsed());
}

QTEST_MAIN(TestBadTables)
#include "tst_badtables.moc"
