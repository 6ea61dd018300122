// SPDX-License-Identifier: MIT
// The rows of the entities listed by exact calls only (3Y/B, VK0H/H, ...) move no answer of
// resolve: the default table answers as a copy of it without them does, for the calls DXers look
// up and over the country file's own lists.
#include "CliRun.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestEntityRowsResolve : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAnswers_data();
    void sameAnswers();
    void sameAnswersOverTheFilesLists();

private:
    QString resolve(const QString &table, const QByteArray &calls) const;

    QTemporaryDir m_dir;
    QString m_with;    // the default table
    QString m_without; // the same without the entity-only rows and Entities, as made before them
};

void TestEntityRowsResolve::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_with = m_dir.filePath(u"with/DXCC22.db"_s);
    m_without = m_dir.filePath(u"without/DXCC22.db"_s);
    for (const QString &table : {m_with, m_without}) {
        QVERIFY(QDir().mkpath(QFileInfo(table).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(PREFIXBOOK_DEFAULT_TABLE), table));
        QVERIFY(QFile::setPermissions(table, QFile::ReadOwner | QFile::WriteOwner));
    }
    SQLite::Database db(QFile::encodeName(m_without).toStdString(), SQLite::OPEN_READWRITE);
    QCOMPARE(db.exec("DELETE FROM DXCC22 WHERE Prefix IN (SELECT Prefix FROM Entities WHERE EntityOnly)"), 23);
    db.exec("DROP TABLE Entities");
}

QString TestEntityRowsResolve::resolve(const QString &table, const QByteArray &calls) const
{
    const CliRun run({u"resolve"_s, u"--table"_s, table}, calls);
    return run.err.isEmpty() ? run.out : run.err;
}

void TestEntityRowsResolve::sameAnswers_data()
{
    QTest::addColumn<QString>("call");
    // The entities' exact calls, plain calls that begin with a primary prefix without '/', the keys
    // themselves, text that begins with a key, portable forms.
    for (const char *call :
         {"3Y0J",    "3Y0X",    "VK0EK",     "TX5S",    "4U1UN",     "4U1ITU", "SY2A",  "BS7H",  "KC4AAA",
          "VK0HX",   "VK0MX",   "VK9LX",     "BS7X",    "4U1IX",     "4U1UX",  "4U1VX", "3Y/B",  "FO/C",
          "VK0H/H",  "4U1I/I",  "4U1V/V",    "GM/S",    "VP8/O",     "BS7/S",  "3Y/BX", "FO/CX", "VK0H/HX",
          "VP8/ORK", "W1AW/3Y", "K1ABC/VP8", "DL/3Y/B", "W8TN/KH8S", "3Y/B/P"})
        QTest::newRow(call) << QString::fromLatin1(call);
}

void TestEntityRowsResolve::sameAnswers()
{
    QFETCH(QString, call);
    QCOMPARE(resolve(m_with, call.toUtf8()), resolve(m_without, call.toUtf8()));
}

void TestEntityRowsResolve::sameAnswersOverTheFilesLists()
{
    // Every exact call, also with /P; every prefix of the file (not the rows made for entities)
    // with a suffix, as a portable prefix before and after a call.
    SQLite::Database db(QFile::encodeName(m_with).toStdString());
    SQLite::Statement query(db, "SELECT Call FROM ExactCalls UNION ALL SELECT Call || '/P' FROM ExactCalls "
                                "UNION ALL SELECT Prefix || Suffix FROM DXCC22, (SELECT '1ABC' AS Suffix UNION ALL "
                                "SELECT 'X') WHERE Prefix NOT IN (SELECT Prefix FROM Entities WHERE EntityOnly) "
                                "UNION ALL SELECT 'W1AW/' || Prefix FROM DXCC22 "
                                "UNION ALL SELECT Prefix || '/W1AW' FROM DXCC22");
    QByteArray calls;
    while (query.executeStep())
        calls += QByteArray(query.getColumn(0).getText()) + '\n';
    QVERIFY(calls.count('\n') > 70000);

    const QStringList with = resolve(m_with, calls).split(u'\n');
    const QStringList without = resolve(m_without, calls).split(u'\n');
    QCOMPARE(with.size(), without.size());
    QStringList differ;
    for (qsizetype i = 0; i < with.size() && differ.size() < 10; ++i) {
        if (with[i] != without[i])
            differ << with[i] + u" | "_s + without[i];
    }
    QCOMPARE(differ, QStringList());
}

QTEST_APPLESS_MAIN(TestEntityRowsResolve)
#include "tst_entityrowsresolve.moc"
