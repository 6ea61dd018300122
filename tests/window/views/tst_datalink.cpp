// SPDX-License-Identifier: MIT
// A view's link to its data source: rebinding drops the old source's news, and an error of a
// user's action goes to the listener if there is one, else up to the caller.
#include "DataLink.h"
#include "DataSource.h"
#include "Error.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

// Lets QSignalSpy keep actionFailed's exception_ptr argument in a QVariant; initTestCase registers
// the same type at run time.
Q_DECLARE_METATYPE(std::exception_ptr)

class TestDataLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<std::exception_ptr>(); }
    void rebindingDropsTheOldSource();
    void run_data();
    void run();
};

void TestDataLink::rebindingDropsTheOldSource()
{
    DataSource first, second;
    QObject view;
    DataLink link(&view);
    QStringList heard;
    // Builds the callback that setDataSource calls to connect a source. The inner lambda copies
    // source and name because the outer call has returned by the time the callback runs, while
    // view and heard outlive the test's connections.
    const auto wireTo = [&](DataSource *source, const QString &name) {
        return [&, source, name] { connect(source, &DataSource::rowsReset, &view, [&heard, name] { heard << name; }); };
    };
    link.setDataSource(&first, wireTo(&first, u"first"_s));
    link.setDataSource(&second, wireTo(&second, u"second"_s));
    QCOMPARE(link.dataSource(), &second);
    // first was bound before second, so its reset must go unheard: rebinding has dropped its
    // connection to the view before wiring the new source.
    emit first.rowsReset();
    emit second.rowsReset();
    QCOMPARE(heard, QStringList{u"second"_s});

    bool wired = false;
    // A null source gets no wiring call, and the second source's connection is dropped as well, so
    // its next reset adds nothing.
    link.setDataSource(nullptr, [&] { wired = true; });
    QVERIFY(!wired);
    QCOMPARE(link.dataSource(), nullptr);
    emit second.rowsReset();
    QCOMPARE(heard, QStringList{u"second"_s});
}

void TestDataLink::run_data()
{
    // Four rows, one for each pairing of listener present or absent with action done or failed.
    QTest::addColumn<bool>("listened");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("returned");   // what run returns when nothing propagates
    QTest::addColumn<bool>("reported");   // actionFailed carried the error
    QTest::addColumn<bool>("propagated"); // the error reached the caller
    QTest::newRow("done, with a listener") << true << false << true << false << false;
    QTest::newRow("failed, with a listener") << true << true << false << true << false;
    QTest::newRow("done, without a listener") << false << false << true << false << false;
    QTest::newRow("failed, without a listener") << false << true << false << false << true;
}

void TestDataLink::run()
{
    QFETCH(bool, listened);
    QFETCH(bool, fails);
    QObject view;
    DataLink link(&view);
    // The spy is made only in the listened rows. Its connection to actionFailed is all that
    // separates those rows from the others, so it is what makes the error go to the signal instead
    // of the caller.
    std::optional<QSignalSpy> failed;
    if (listened)
        failed.emplace(&link, &DataLink::actionFailed);
    bool ran = false;
    bool returned = false;
    bool propagated = false;
    try {
        returned = link.run([&] {
            ran = true;
            if (fails)
                throw Error(u"Key violation."_s);
        });
    } catch (const Error &error) {
        propagated = true;
        QCOMPARE(error.message(), u"Key violation."_s);
    }
    // The action runs in every row, whether it fails or not.
    QVERIFY(ran);
    QTEST(propagated, "propagated");
    // returned keeps its initial false when run throws, so it is compared only when nothing
    // propagated.
    if (!propagated)
        QTEST(returned, "returned");
    QTEST(failed && !failed->isEmpty(), "reported");
    if (failed && !failed->isEmpty()) {
        QCOMPARE(failed->size(), 1);
        try {
            // The signal's first argument is the exception_ptr. Rethrowing it checks that the
            // original Error arrived with its message intact.
            std::rethrow_exception(failed->at(0).at(0).value<std::exception_ptr>());
        } catch (const Error &error) {
            QCOMPARE(error.message(), u"Key violation."_s);
        }
    }
}

QTEST_GUILESS_MAIN(TestDataLink)
#include "tst_datalink.moc"
