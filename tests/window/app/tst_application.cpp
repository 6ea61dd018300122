// SPDX-License-Identifier: MIT
#include "Application.h"
#include "Error.h"
#include "ErrorReport.h"
#include "UiLoader.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An object whose event handler fails the way a handler of the program can.
class FailingHandler : public QObject
{
public:
    // QEvent::User throws the program's Error and QEvent::User + 1 throws std::runtime_error.
    // Every other event goes to QObject as usual.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw Error(u"Table1: Cannot perform this operation on a closed dataset"_s);
        if (event->type() == QEvent::User + 1)
            throw std::runtime_error("engine failure");
        return QObject::event(event);
    }
};

} // namespace

// main builds the Application before the tests run, so the tests see the name, icon and style it
// sets.
class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void titleAndLook();
    void exceptionLeavingAHandlerIsReportedAndTheLoopGoesOn();
    void loaderSkipsDesignerPlugins();
    void reportIsAStopBoxWithOneOkOwnedByTheActiveWindow();
};

// The name is the test executable's own. The check also needs a window icon and the Windows style.
void TestApplication::titleAndLook()
{
    QCOMPARE(QCoreApplication::applicationName(), u"tst_application"_s);
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::style()->name().toLower(), u"windows"_s);
}

// The interceptor gathers the reports instead of showing boxes. The scope guard removes it even if
// a QCOMPARE returns early.
void TestApplication::exceptionLeavingAHandlerIsReportedAndTheLoopGoesOn()
{
    QList<ErrorReportRequest> reports;
    setErrorReportInterceptor([&](const ErrorReportRequest &r) { reports << r; });
    const auto restore = qScopeGuard([] { setErrorReportInterceptor({}); });

    FailingHandler handler;
    QEvent failing(QEvent::User);
    // sendEvent returns false for the handler that threw, after reporting it.
    QVERIFY(!QCoreApplication::sendEvent(&handler, &failing));
    // Posted events fail inside the event loop, which goes on to the next one.
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    // There are three reports: the sent event first, then the two posted events in posting order.
    // The second failure did not stop the loop from delivering the third event.
    QCOMPARE(reports.size(), 3);
    for (const auto &report : reports)
        QCOMPARE(report.caption, u"tst_application"_s);
    // The report adds a final period to the exception's text: "...closed dataset" becomes
    // "...closed dataset.".
    QCOMPARE(reports[0].text, u"Table1: Cannot perform this operation on a closed dataset."_s);
    QCOMPARE(reports[1].text, u"engine failure."_s);
    QCOMPARE(reports[2].text, reports[0].text);
}

// Building a UiLoader must leave the application's library paths as they were. Every plugin path
// it keeps is a Qt resource path, starting with ':', so no plugin folder on disk is searched.
void TestApplication::loaderSkipsDesignerPlugins()
{
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    UiLoader loader;
    QCOMPARE(QCoreApplication::libraryPaths(), libraryPaths);
    for (const QString &path : loader.pluginPaths())
        QVERIFY2(path.startsWith(u':'), qPrintable(path));
    QVERIFY(!loader.availableWidgets().isEmpty()); // the loader's own widgets remain
}

// showErrorReport returns only once its box is closed. A timer firing every 10 ms finds the
// visible box, records what it shows and clicks its OK button, so the call returns.
void TestApplication::reportIsAStopBoxWithOneOkOwnedByTheActiveWindow()
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QMessageBox *seen = nullptr;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton *> buttons;
    QWidget *owner = nullptr;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            seen = box;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
            owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(10);
    // The text has no final period. The box shows it with one, as the check on text below expects.
    showErrorReport(u"Table1: Field 'Prefix' not found"_s);
    poll.stop();

    QVERIFY(seen);
    QCOMPARE(caption, u"tst_application"_s);
    QCOMPARE(text, u"Table1: Field 'Prefix' not found."_s);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons.size(), 1);
    // The box's parent is the window made active above.
    QCOMPARE(owner, &window);
}

// Application is constructed before qExec because titleAndLook checks what it set up.
int main(int argc, char *argv[])
{
    Application application(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
