// SPDX-License-Identifier: MIT
#include "SqlValue.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestSqlValue : public QObject
{
    Q_OBJECT
private slots:
    void boundValueKeepsItsType_data();
    void boundValueKeepsItsType();
    void sameValue_data();
    void sameValue();
};

void TestSqlValue::boundValueKeepsItsType_data()
{
    // Each row binds a value, then expects the storage class typeof reports and the QVariant
    // columnValue reads back.
    QTest::addColumn<QVariant>("bound");
    QTest::addColumn<QString>("storageClass");
    QTest::addColumn<QVariant>("read");
    QTest::newRow("null") << QVariant() << u"null"_s << QVariant();
    // A 32-bit int reads back as qlonglong, since stored integers come back at 64 bits; bool
    // likewise reads back as the integer 1.
    QTest::newRow("int") << QVariant(16) << u"integer"_s << QVariant(qlonglong(16));
    QTest::newRow("beyond 32 bits") << QVariant(qlonglong(1) << 40) << u"integer"_s << QVariant(qlonglong(1) << 40);
    QTest::newRow("bool") << QVariant(true) << u"integer"_s << QVariant(qlonglong(1));
    QTest::newRow("double") << QVariant(-55.75) << u"real"_s << QVariant(-55.75);
    QTest::newRow("text") << QVariant(u"Европейская Россия"_s) << u"text"_s << QVariant(u"Европейская Россия"_s);
    // A null QString is bound as empty text, with typeof text, and not as NULL.
    QTest::newRow("empty text is no NULL") << QVariant(QString()) << u"text"_s << QVariant(QString());
    QTest::newRow("blob") << QVariant(QByteArray("\0\xff", 2)) << u"blob"_s << QVariant(QByteArray("\0\xff", 2));
}

// What is bound is stored with its own storage class and reads back as it was: no type is
// quietly written as NULL.
void TestSqlValue::boundValueKeepsItsType()
{
    QFETCH(QVariant, bound);
    QFETCH(QString, storageClass);
    QFETCH(QVariant, read);
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    // One parameter used twice, so a single bound value yields both its storage class and its
    // read-back value in one row.
    SQLite::Statement query(db, "SELECT typeof(?1), ?1");
    bindValue(query, 1, bound);
    QVERIFY(query.executeStep());
    QCOMPARE(QString::fromUtf8(query.getColumn(0).getText()), storageClass);
    const QVariant value = columnValue(query.getColumn(1));
    // Type ids are compared first, because QVariant equality alone could accept a right value of
    // the wrong type.
    QCOMPARE(value.typeId(), read.typeId());
    QCOMPARE(value, read);
}

void TestSqlValue::sameValue_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<bool>("same");
    // NULL equals only NULL; numbers compare by value across integer types and against their text;
    // text compares with case.
    QTest::newRow("NULL and NULL") << QVariant() << QVariant() << true;
    QTest::newRow("NULL and empty text") << QVariant() << QVariant(QString()) << false;
    QTest::newRow("NULL and zero") << QVariant(qlonglong(0)) << QVariant() << false;
    QTest::newRow("stored and typed number") << QVariant(qlonglong(16)) << QVariant(16) << true;
    QTest::newRow("number and its text") << QVariant(-3.5) << QVariant(u"-3.5"_s) << true;
    QTest::newRow("case counts") << QVariant(u"UA"_s) << QVariant(u"ua"_s) << false;
}

void TestSqlValue::sameValue()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(bool, same);
    // Checked in both orders, so sameValue must be symmetric.
    QCOMPARE(::sameValue(a, b), same);
    QCOMPARE(::sameValue(b, a), same);
}

QTEST_APPLESS_MAIN(TestSqlValue)
#include "tst_sqlvalue.moc"
