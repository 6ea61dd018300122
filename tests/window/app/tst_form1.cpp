// SPDX-License-Identifier: MIT
#include "ApplicationTitle.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "DBNavigator.h"
#include "DataSource.h"
#include "ErrorReport.h"
#include "Fonts.h"
#include "MessageDialog.h"
#include "PrefixTableFixture.h"
#include "Schema.h"
#include "ShownMessages.h"
#include "ShownWindow.h"
#include "Table.h"
#include "TablePreload.h"

#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace {

// The places the layout the window is built from (resources/form1.ui) gives its widgets at 96 dpi,
// by name, the client area's own among them.
QHash<QString, QRect> designedPlaces()
{
    // Reads the form's layout from the resources. An unreadable file gives an empty hash, which
    // the caller's check for the ClientArea entry turns into a failure.
    QFile file(u":/prefixbook/form1.ui"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QRect> places;
    // Works as a stack: each widget's end tag pops it, so a geometry is filed under the innermost
    // widget open at that point.
    QStringList widgets; // the widget being read and those around it
    QString property;
    QRect place;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            if (name == u"widget"_s) {
                widgets << xml.attributes().value(u"name"_s).toString();
            } else if (name == u"property"_s) {
                // Kept until the property closes, so the x, y, width and height elements of a
                // geometry rect are told apart from the same names under any other property.
                property = xml.attributes().value(u"name"_s).toString();
            } else if (property == u"geometry"_s && !widgets.isEmpty()) {
                // readElementText consumes each of these elements through its end tag, so their
                // end tags never reach the end-element branch below.
                if (name == u"x"_s)
                    place.moveLeft(xml.readElementText().toInt());
                else if (name == u"y"_s)
                    place.moveTop(xml.readElementText().toInt());
                else if (name == u"width"_s)
                    place.setWidth(xml.readElementText().toInt());
                else if (name == u"height"_s)
                    place.setHeight(xml.readElementText().toInt());
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"widget"_s) {
                widgets.removeLast();
            } else if (xml.name() == u"property"_s) {
                // The rect is filed when its geometry property ends. A later widget with the same
                // name replaces the earlier entry.
                if (property == u"geometry"_s && !widgets.isEmpty())
                    places.insert(widgets.last(), place);
                property.clear();
            }
        }
    }
    return places;
}

// What of a control the user sees: a label's text where it has one (its box is transparent and may
// be wider), else the whole control.
QRect seenPart(const QWidget *widget)
{
    // Only the text's advance counts across, with the label's full height. For example, a
    // 300-pixel-wide label whose text advances 120 pixels takes up 120 pixels from its left edge.
    if (auto *label = qobject_cast<const QLabel *>(widget); label && !label->text().isEmpty()) {
        const QFontMetrics metrics = label->fontMetrics();
        return QRect(label->pos(), QSize(metrics.horizontalAdvance(label->text()), label->height()));
    }
    return widget->geometry();
}

// What a user needs of the layout at any text size, for the controls shown: each whole in the
// client area, none over another (the logo is a picture: the memo's edge may graze it), and each
// text whole in its control.
void checkLayoutIsUsable(const TForm1 &form)
{
    // Only direct children are checked, so the navigator's own buttons are not compared one by
    // one. Hidden children, such as the navigator before editing, are left out.
    QList<QWidget *> controls;
    for (QWidget *widget : form.client()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!widget->isHidden())
            controls << widget;
    }
    // Guards against a client area with too few controls, where the loops below would pass with
    // little or nothing to check.
    QVERIFY(controls.size() >= 10);
    const QRect client = form.client()->rect();
    for (QWidget *widget : controls) {
        const QString name = widget->objectName();
        QVERIFY2(client.contains(widget->geometry()), qPrintable(name));
        for (QWidget *other : controls) {
            if (other == widget)
                continue;
            // Each pair of controls is met twice, once in each order. So checking the logo only
            // when it is the outer widget still covers the logo against every other control.
            const QRect both = seenPart(widget) & seenPart(other);
            if (widget == form.Image1) {
                const QRect logo = form.Image1->geometry();
                // A control may share less than one twentieth of the logo's box with it. For a 170
                // × 90 box (15,300 pixels), the shared part must stay under 765 pixels.
                QVERIFY2(both.width() * both.height() * 20 < logo.width() * logo.height(),
                         qPrintable(other->objectName() + u" covers the logo"_s));
            } else if (other != form.Image1) {
                QVERIFY2(both.isEmpty(), qPrintable(name + u" overlaps "_s + other->objectName()));
            }
        }
        const QFontMetrics metrics = widget->fontMetrics();
        // Only controls that draw a line of text must be at least one font line high.
        if (widget->inherits("QLabel") || widget->inherits("QAbstractButton") || widget->inherits("QLineEdit"))
            QVERIFY2(widget->height() >= metrics.height(), qPrintable(name + u": the text is cut in height"_s));
        // A button's text must be strictly narrower than the button, which leaves room for its
        // frame. A label's text may fill its width exactly.
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QVERIFY2(metrics.horizontalAdvance(button->text()) < button->width(), qPrintable(name));
        if (auto *label = qobject_cast<QLabel *>(widget))
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), qPrintable(name));
    }
    // Label1 is one line.
    QVERIFY(form.Label1->height() < 2 * form.Label1->fontMetrics().height());
    // The grid and the memo show a few lines each, not a sliver.
    QVERIFY(form.DBGrid1->model()->rowCount() > 3);
    // The header must hold one line of the title font, which differs from the cells' font.
    QVERIFY(form.DBGrid1->horizontalHeader()->height() >= QFontMetrics(form.DBGrid1->titleFont()).height());
    // Row 0's height stands for the height of every row here.
    QVERIFY(form.DBGrid1->viewport()->height() >= 3 * form.DBGrid1->rowHeight(0));
    QVERIFY(form.DBMemo1->viewport()->height() >= 3 * form.DBMemo1->fontMetrics().lineSpacing());
}

} // namespace

// Each test builds its own window over the fixture's folder. The Shown object, made first,
// collects the reports and message requests the window raises, and the tests read them back from
// it.
class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void windowSettings();
    void tabOrderAndFocus();
    void layoutFollowsTheTextHeight();
    void startUpOpensTableBesideProgram_data();
    void startUpOpensTableBesideProgram();
    void startUpTakesUpThePreloadOfItsFolder_data();
    void startUpTakesUpThePreloadOfItsFolder();
    void missingTableIsReportedAndWindowStillComesUp();
    void search_data();
    void search();
    void foundRecordIsShownNearTheMiddle_data();
    void foundRecordIsShownNearTheMiddle();
    void searchAndJumpsMoveRowsOnly_data();
    void searchAndJumpsMoveRowsOnly();
    void editsHaveNoLengthLimit_data();
    void editsHaveNoLengthLimit();
    void searchUsesTheTableOpenedAtStart();

private:
    // The table folder that most tests open. Tests that need a differently filled or placed table
    // build their own fixture.
    PrefixTableFixture m_table;
};

void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");

    // The class name is compared exactly, so a subclass would fail its row. Point size and
    // boldness are what the form asks for; what the font system delivers is checked separately.
    QTest::newRow("DBGrid1") << u"DBGrid1"_s << u"DBGrid"_s << QString() << 10 << true;
    QTest::newRow("Edit1") << u"Edit1"_s << u"QLineEdit"_s << QString() << 18 << true;
    QTest::newRow("Edit2") << u"Edit2"_s << u"QLineEdit"_s << QString() << 8 << false;
    QTest::newRow("Button1") << u"Button1"_s << u"QPushButton"_s << u"Найти префикс"_s << 10 << true;
    QTest::newRow("DBNavigator1") << u"DBNavigator1"_s << u"DBNavigator"_s << QString() << 8 << false;
    QTest::newRow("Button2") << u"Button2"_s << u"QPushButton"_s << u"Редактировать"_s << 10 << true;
    QTest::newRow("Image1") << u"Image1"_s << u"QLabel"_s << QString() << 8 << false;
    QTest::newRow("Button3") << u"Button3"_s << u"QPushButton"_s << u"Exit"_s << 10 << true;
    QTest::newRow("DBMemo1") << u"DBMemo1"_s << u"DBMemo"_s << QString() << 10 << false;
    QTest::newRow("Button4") << u"Button4"_s << u"QPushButton"_s << u"Завершить редактирование"_s << 8 << false;
    // The text is compared character for character, its doubled spaces included.
    QTest::newRow("Label1") << u"Label1"_s << u"QLabel"_s
                            << u"Ввести позывной, или префикс,  нажать  Enter, или кнопку \"Найти префикс\""_s << 8
                            << false;
    // Why the country file's rules chose the record found: empty until a search says so.
    QTest::newRow("Label2") << u"Label2"_s << u"QLabel"_s << QString() << 8 << false;
}

void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);

    Shown shown;
    ShownWindow form(m_table.folder);
    auto *widget = form.client()->findChild<QWidget *>(name);
    QVERIFY(widget);
    // metaObject gives the most derived class, which is why a subclass does not pass.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), text);
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        QVERIFY(button->shortcut().isEmpty()); // no accelerator
    }
    if (auto *label = qobject_cast<QLabel *>(widget); label && !text.isEmpty()) {
        QCOMPARE(label->text(), text);
        // Plain format keeps the quotes in the text from being read as rich-text markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(widget->font().pointSize(), pointSize);
    QCOMPARE(widget->font().bold(), bold);
    // "MS Sans Serif" itself where its clone draws the size as designed, else its stand-in.
    const QString family = QFontInfo(widget->font()).family();
    QVERIFY2(QStringList({u"MS Sans Serif"_s, u"Tahoma"_s, u"Liberation Sans"_s}).contains(family), qPrintable(family));
    if (family == u"MS Sans Serif"_s) {
        QCOMPARE(pointSize, 8);
        QVERIFY(!QFontInfo(widget->font()).bold());
    } else if (!bold) {
        QVERIFY(!QFontInfo(widget->font()).bold());
    } else {
        QVERIFY(QFontInfo(widget->font()).bold());
    }
}

void TestForm1::windowSettings()
{
    Shown shown;
    ShownWindow form(m_table.folder);
    QCOMPARE(form.objectName(), u"Form1"_s);
    QCOMPARE(form.windowTitle(), u"Справочник по префиксам."_s);
    QVERIFY(!form.windowIcon().isNull());
    // The icon must yield a full 32 × 32 image, not a smaller one.
    QCOMPARE(form.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);

    const QColor moneyGreen(192, 220, 192);
    QCOMPARE(form.Edit1->palette().color(QPalette::Base), moneyGreen);
    QCOMPARE(form.DBMemo1->palette().color(QPalette::Base), moneyGreen);
    QCOMPARE(form.client()->backgroundRole(), QPalette::Button);

    // The logo is drawn unscaled at the box's top-left corner; the box cuts its bottom rows.
    QCOMPARE(form.Image1->pixmap().size(), QSize(172, 99));
    QVERIFY(!form.Image1->hasScaledContents());
    QCOMPARE(form.Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);

    QCOMPARE(form.DBGrid1->titleFont().pointSize(), 8);
    QVERIFY(!form.DBGrid1->titleFont().bold());
    // The titles are in the window's own 8-point font, as the instruction line is, not in the
    // family the grid's bold cells had to take.
    QCOMPARE(QFontInfo(form.DBGrid1->titleFont()).family(), QFontInfo(form.Label1->font()).family());
    // Grid, memo and navigator all read through DataSource1, which reads Table1, so a move in the
    // table shows in all three.
    QCOMPARE(form.DBMemo1->dataField(), Schema::Field::Memo);
    QCOMPARE(form.DBGrid1->dataSource(), form.DataSource1);
    QCOMPARE(form.DBMemo1->dataSource(), form.DataSource1);
    QCOMPARE(form.DBNavigator1->dataSource(), form.DataSource1);
    QCOMPARE(form.DataSource1->dataSet(), form.Table1);

    // The window opens showing every control whole, nothing to scroll, and no more than a thin band
    // left empty beyond them.
    QVERIFY(form.showOnScreen());
    // A default QRect is null, so the first union yields the first geometry and extent ends as the
    // controls' bounding box. Its matching the client rect means the controls reach from the
    // client's origin to its far edges.
    QRect extent;
    QHash<QWidget *, QRect> places;
    for (QWidget *widget : form.client()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        extent |= widget->geometry();
        places.insert(widget, widget->geometry());
    }
    QCOMPARE(form.client()->rect(), extent);
    // The viewport may exceed the client by at most 4 pixels each way. For example, a 600 × 400
    // viewport around a 597 × 400 client leaves a band of 3 × 0.
    const QSize band = form.clientArea()->viewport()->size() - form.client()->size();
    QVERIFY2(band.width() >= 0 && band.width() <= 4 && band.height() >= 0 && band.height() <= 4,
             qPrintable(u"%1 × %2"_s.arg(band.width()).arg(band.height())));
    QVERIFY(!form.clientArea()->horizontalScrollBar()->isVisible());
    QVERIFY(!form.clientArea()->verticalScrollBar()->isVisible());

    // Resizing moves nothing; a client area smaller than the controls' extent scrolls.
    const auto placesNow = [&form] {
        QHash<QWidget *, QRect> now;
        for (QWidget *widget : form.client()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            now.insert(widget, widget->geometry());
        return now;
    };
    form.resize(400, 200);
    // QTRY_VERIFY processes events until the scroll area has laid itself out again after the
    // resize. Only then do the scroll bars show.
    QTRY_VERIFY(form.clientArea()->horizontalScrollBar()->isVisible());
    QVERIFY(form.clientArea()->verticalScrollBar()->isVisible());
    QCOMPARE(placesNow(), places);
    // Growing the window back hides the bars again, still without moving any control.
    form.resize(1000, 600);
    QTRY_VERIFY(!form.clientArea()->horizontalScrollBar()->isVisible());
    QCOMPARE(placesNow(), places);
}

void TestForm1::tabOrderAndFocus()
{
    Shown shown;
    ShownWindow form(m_table.folder);
    const QList<QWidget *> expected = {form.DBGrid1, form.Edit1,   form.Edit2,   form.Button1, form.DBNavigator1,
                                       form.Button2, form.Button3, form.DBMemo1, form.Button4};
    QList<QWidget *> chain;
    // Qt's focus chain is a ring, so the walk ends back at the grid. Widgets not in the list are
    // skipped rather than failing the order.
    QWidget *widget = form.DBGrid1;
    do {
        if (expected.contains(widget))
            chain << widget;
        widget = widget->nextInFocusChain();
    } while (widget != form.DBGrid1);
    QCOMPARE(chain, expected);
    QCOMPARE(form.DBNavigator1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form.Image1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form.Label1->focusPolicy(), Qt::NoFocus);

    QVERIFY(form.showOnScreen(ShownWindow::Until::Active));
    // A focus widget exists only once the window is active, and the grid must be the one that
    // takes the first focus.
    QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
}

// Also run at 144 dpi (see CMakeLists.txt), where the 13-pixel design text is 19.5 pixels high.
void TestForm1::layoutFollowsTheTextHeight()
{
    // With a scale of 1.5, as in the 144 dpi run, a designed x of 10 and width of 173 become 15
    // and qRound(259.5) = 260.
    const qreal scale = designScale();
    const auto scaled = [scale](const QRect &r) {
        return QRect(qRound(r.x() * scale), qRound(r.y() * scale), qRound(r.width() * scale),
                     qRound(r.height() * scale));
    };
    const QHash<QString, QRect> designed = designedPlaces();
    // The ClientArea entry supplies the window's designed size; its absence means the layout file
    // was not read.
    QVERIFY(designed.contains(u"ClientArea"_s));
    Shown shown;
    ShownWindow form(m_table.folder);
    // The designed layout grows with the text: the window, and each control with a place of its
    // own (Label1 takes the size of its text).
    QCOMPARE(form.size(), scaled(designed[u"ClientArea"_s]).size());
    for (QWidget *widget : form.client()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(designed.contains(widget->objectName()), qPrintable(widget->objectName()));
        const QRect place = scaled(designed[widget->objectName()]);
        // Label1 is checked by position only, since its size follows its text.
        if (widget == form.Label1)
            QCOMPARE(widget->pos(), place.topLeft());
        else
            QCOMPARE(widget->geometry(), place);
    }
    // Fonts are sized in points and so grow with the dpi by themselves.
    QCOMPARE(form.Edit1->font().pointSize(), 18);
    // 18 points are 24 pixels at 96 dpi (18 × 96 / 72), so 36 pixels at a scale of 1.5.
    QCOMPARE(QFontInfo(form.Edit1->font()).pixelSize(), qRound(24 * scale));

    QVERIFY(form.showOnScreen());
    checkLayoutIsUsable(form);
    // Stops after a layout failure, so that the editing-mode check below does not pile further
    // failures on the same cause.
    if (QTest::currentTestFailed())
        return;
    // The same with the navigator that editing shows, whose ten buttons share its width.
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QVERIFY(form.DBNavigator1->isVisible());
    checkLayoutIsUsable(form);
    // QRect::right() is left + width − 1, so Refresh ending at width − 1 means the buttons fill
    // the navigator to its last pixel column.
    QCOMPARE(form.DBNavigator1->button(DBNavigator::Refresh)->geometry().right(), form.DBNavigator1->width() - 1);
}

void TestForm1::startUpOpensTableBesideProgram_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::newRow("plain") << QString();
    // This row puts spaces and Cyrillic into the folder path the window builds and opens.
    QTest::newRow("spaces and Cyrillic") << u"Мои таблицы/prefix book"_s;
}

void TestForm1::startUpOpensTableBesideProgram()
{
    QFETCH(QString, folderName);
    PrefixTableFixture table(3, {}, folderName);
    Shown shown;
    ShownWindow form(table.folder);
    QVERIFY(shown.reports.isEmpty());
    // The path is the folder, a slash and the table name. Edit2 shows it exactly as Table1 is
    // given it.
    QCOMPARE(form.Edit2->text(), table.folder + u'/' + Schema::TableName);
    QCOMPARE(form.Table1->tableName(), table.folder + u'/' + Schema::TableName);
    QVERIFY(form.Table1->isActive());
    QCOMPARE(form.Table1->currentRow(), 0);
    // The navigator starts hidden and stays hidden once the window is shown; it appears only with
    // editing.
    QVERIFY(form.DBNavigator1->isHidden());
    QVERIFY(form.showOnScreen());
    QVERIFY(!form.DBNavigator1->isVisible());
    QCOMPARE(form.DBGrid1->currentIndex().row(), 0);
    QCOMPARE(form.DBGrid1->model()->rowCount(), 3 + 7);
    // After opening, the first record, A000, is current and its memo is shown.
    QCOMPARE(form.DBMemo1->toPlainText(), PrefixTableFixture::memo(u"A000"_s));
}

void TestForm1::startUpTakesUpThePreloadOfItsFolder_data()
{
    // Reuses the folder rows, so the preload is tried on the same paths.
    startUpOpensTableBesideProgram_data();
}

// The program hands one folder to the preload and to the window: the window's open takes up what
// the preload read, so a record deleted after the reading is still counted.
void TestForm1::startUpTakesUpThePreloadOfItsFolder()
{
    QFETCH(QString, folderName);
    PrefixTableFixture table(3, {}, folderName);
    // The preload gets the same table name the window derives from the folder. It is waited for,
    // so its reading is complete before the deletion below.
    const TablePreload preload(TForm1::tableNameIn(table.folder));
    preload.wait();
    // One record is deleted after the preload has read the table. The window still counting the
    // undeleted 3 + 7 shows it took up the preload's reading instead of reading again.
    SQLite::Database(table.path.toStdString(), SQLite::OPEN_READWRITE).exec("DELETE FROM DXCC22 WHERE Prefix = 'ZS'");
    Shown shown;
    ShownWindow form(table.folder);
    QVERIFY(shown.reports.isEmpty());
    QCOMPARE(form.Table1->recordCount(), 3 + 7);
}

void TestForm1::missingTableIsReportedAndWindowStillComesUp()
{
    // An empty temporary folder holds no table file, so the open fails.
    QTemporaryDir empty;
    Shown shown;
    ShownWindow form(empty.path());
    // The failed open gives exactly one report.
    QCOMPARE(shown.reports.size(), 1);
    QCOMPARE(shown.reports[0].caption, applicationTitle());
    // The caption is the title derived from the test executable's name. That name starts
    // lower-case, so it stays as it is.
    QCOMPARE(shown.reports[0].caption, u"tst_form1"_s);
    QVERIFY2(shown.reports[0].text.contains(Schema::FileName), qPrintable(shown.reports[0].text));
    // The report text follows the full-stop rule.
    QVERIFY(shown.reports[0].text.endsWith(u'.'));

    QVERIFY(form.showOnScreen());
    // Edit2 still shows the path that was tried.
    QCOMPARE(form.Edit2->text(), empty.path() + u'/' + Schema::TableName);
    QVERIFY(!form.Table1->isActive());
    QCOMPARE(form.DBGrid1->model()->rowCount(), 0);
    QVERIFY(form.DBMemo1->toPlainText().isEmpty());
    QVERIFY(form.DBNavigator1->isHidden());

    // Every search then fails on the closed table, and the window goes on.
    form.Edit1->setText(u"ua3"_s);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // The first report is the failed open. Each click adds one identical report and no message
    // request.
    QCOMPARE(shown.reportTexts().mid(1),
             QStringList({u"Table1: Cannot perform this operation on a closed dataset."_s,
                          u"Table1: Cannot perform this operation on a closed dataset."_s}));
    QVERIFY(shown.messages.isEmpty());
    QVERIFY(form.isVisible());
}

void TestForm1::search_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("messages");

    // Each row gives the typed text, Edit1's upper-cased text afterwards, the prefix current after
    // the search, and the messages shown. A search that finds nothing leaves the first record,
    // A000, current.
    const QStringList none;
    const QStringList notFound = {u"Поиск закончен, префикс не обнаружен"_s};
    QTest::newRow("callsign finds its longest prefix") << u"ua3abc"_s << u"UA3ABC"_s << u"UA3"_s << none;
    QTest::newRow("a prefix finds itself") << u"UA9"_s << u"UA9"_s << u"UA9"_s << none;
    QTest::newRow("a shorter prefix") << u"ua1xyz"_s << u"UA1XYZ"_s << u"UA"_s << none;
    // Only the first nine characters are searched, so the long run of letters after them does not
    // stop UA3 from being found.
    QTest::newRow("long text: its first nine")
        << u"ua3aaaaaaaaaaaaaaaaaaaa"_s << u"UA3AAAAAAAAAAAAAAAAAAAA"_s << u"UA3"_s << none;
    QTest::newRow("nothing matches") << u"qq1qq"_s << u"QQ1QQ"_s << u"A000"_s << notFound;
    // An empty entry gives a single request to enter a callsign, not the not-found message.
    QTest::newRow("empty: one message") << QString() << QString() << u"A000"_s
                                        << QStringList({u"Нужно ввести позывной!"_s});
    // Cyrillic letters are upper-cased like Latin ones but match no prefix.
    QTest::newRow("pasted Cyrillic is upper-cased") << u"уа3абв"_s << u"УА3АБВ"_s << u"A000"_s << notFound;
}

void TestForm1::search()
{
    QFETCH(QString, entered);
    QFETCH(QString, shownAfter);
    QFETCH(QString, current);
    QFETCH(QStringList, messages);

    Shown shown;
    ShownWindow form(m_table.folder);
    QVERIFY(form.showOnScreen());
    form.Edit1->setText(entered);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(form.Edit1->text(), shownAfter);
    QCOMPARE(form.currentPrefix(), current);
    // The grid's current row follows the table's.
    QCOMPARE(form.DBGrid1->currentIndex().row(), form.Table1->currentRow());
    QCOMPARE(form.DBMemo1->toPlainText(), PrefixTableFixture::memo(current));
    QCOMPARE(shown.messageTexts(), messages);
    // Every message is an error with a single OK button.
    for (const MessageRequest &message : shown.messages) {
        QCOMPARE(message.type, MessageType::Error);
        QCOMPARE(message.buttons, QList<MessageButton>{MessageButton::Ok});
    }
    QVERIFY(shown.reports.isEmpty());
}

void TestForm1::foundRecordIsShownNearTheMiddle_data()
{
    QTest::addColumn<QString>("before"); // searched first, so that the grid shows that record
    QTest::newRow("far from the first record") << QString();
    QTest::newRow("on the neighbouring row") << u"UA"_s;
}

void TestForm1::foundRecordIsShownNearTheMiddle()
{
    QFETCH(QString, before);
    Shown shown;
    ShownWindow form(m_table.folder);
    QVERIFY(form.showOnScreen());
    // In the second row, a search for UA first sets the grid on the record next to UA3's, so the
    // later search moves by one row.
    if (!before.isEmpty()) {
        form.Edit1->setText(before);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.currentPrefix(), before);
    }
    form.Edit1->setText(u"UA3ABC"_s);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(form.currentPrefix(), u"UA3"_s);
    const int row = form.Table1->currentRow();
    // The found row lies far past the first record, so the grid must scroll to show it.
    QVERIFY(row > 100);
    const int y = form.DBGrid1->rowViewportPosition(row) + form.DBGrid1->rowHeight(row) / 2;
    const int middle = form.DBGrid1->viewport()->height() / 2;
    // No other row stands closer to the middle.
    const int height = form.DBGrid1->rowHeight(row);
    // The row's centre must be no farther from the middle than a row one height up or down would
    // be. With rows 20 pixels high and the middle at 100, a centre at 105 passes (5 against 15 and
    // 25), while one at 112 fails (12 against 8).
    QVERIFY2(std::abs(y - middle) <= std::min(std::abs(y - height - middle), std::abs(y + height - middle)),
             qPrintable(u"%1 vs %2"_s.arg(y).arg(middle)));

    // A step to the next record scrolls no further than needed.
    const int top = form.DBGrid1->verticalScrollBar()->value();
    form.Table1->next();
    QCOMPARE(form.DBGrid1->currentIndex().row(), row + 1);
    // The next row is already in view, so the scroll value stays where the centring left it.
    QCOMPARE(form.DBGrid1->verticalScrollBar()->value(), top);
}

void TestForm1::searchAndJumpsMoveRowsOnly_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("search") << u"search"_s;
    QTest::newRow("last record") << u"last"_s;
    QTest::newRow("first record") << u"first"_s;
}

void TestForm1::searchAndJumpsMoveRowsOnly()
{
    // The user works in the Country column: a move to another record keeps the columns in view,
    // the prefixes among them.
    QFETCH(QString, move);
    Shown shown;
    ShownWindow form(m_table.folder);
    QVERIFY(form.showOnScreen());
    DBGrid *grid = form.DBGrid1;
    // The grid must be wider than its view, or horizontal scrolling could not happen at all.
    QVERIFY(grid->horizontalScrollBar()->maximum() > 0);
    // Row 60 is centred first so that the click below lands on a visible cell.
    grid->scrollTo(grid->model()->index(60, 0), QAbstractItemView::PositionAtCenter);
    const QModelIndex country = grid->model()->index(60, form.Table1->fieldIndex(Schema::Field::Country));
    const QRect cell = grid->visualRect(country);
    // Clicking 5 pixels inside the Country cell's left edge makes row 60 current with the Country
    // column selected.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
    QCOMPARE(form.Table1->currentRow(), 60);
    QCOMPARE(grid->currentIndex().column(), country.column());
    const int left = grid->horizontalScrollBar()->value();
    QVERIFY(grid->columnViewportPosition(0) >= 0); // the prefixes are in view

    if (move == u"search"_s) {
        form.Edit1->setText(u"UA3ABC"_s);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.currentPrefix(), u"UA3"_s);
    } else if (move == u"last"_s) {
        form.Table1->last();
    } else {
        form.Table1->first();
    }
    QCOMPARE(grid->currentIndex().row(), form.Table1->currentRow());
    QCOMPARE(grid->currentIndex().column(), country.column());
    // After the move, the horizontal scroll stays where the click left it and the prefix column is
    // still in view.
    QCOMPARE(grid->horizontalScrollBar()->value(), left);
    QVERIFY(grid->columnViewportPosition(0) >= 0);
}

void TestForm1::editsHaveNoLengthLimit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("Edit1") << u"Edit1"_s;
    QTest::newRow("Edit2") << u"Edit2"_s;
}

void TestForm1::editsHaveNoLengthLimit()
{
    QFETCH(QString, edit);
    Shown shown;
    ShownWindow form(m_table.folder);
    QVERIFY(form.showOnScreen());
    auto *field = form.findChild<QLineEdit *>(edit);
    QVERIFY(field);
    // A pasted text arrives whole.
    const QString pasted = u"ua3"_s + QString(40000 - 3, u'x');
    QGuiApplication::clipboard()->setText(pasted);
    field->setFocus();
    field->clear();
    // Ctrl+V pastes through the line edit's own shortcut, as a user would.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), pasted);
    // Only Edit1 starts a search, so Edit2's check ends here.
    if (field != form.Edit1)
        return;
    // The search keeps the first nine characters and cuts from the tenth on, 15 at a time: no
    // key of a text this long is a prefix.
    const int row = form.Table1->currentRow();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(form.Edit1->text(), pasted.toUpper());
    QCOMPARE(shown.messageTexts(), QStringList{u"Поиск закончен, префикс не обнаружен"_s});
    // A failed search leaves the current record where it was.
    QCOMPARE(form.Table1->currentRow(), row);
}

void TestForm1::searchUsesTheTableOpenedAtStart()
{
    Shown shown;
    ShownWindow form(m_table.folder);
    QTemporaryDir elsewhere;
    // Edit2 points at a folder with no table, yet the search still runs on the table opened at
    // start and finds VE.
    form.Edit2->setText(elsewhere.path() + u'/' + Schema::TableName);
    form.Edit1->setText(u"VE3ABC"_s);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(form.currentPrefix(), u"VE"_s);
    QCOMPARE(form.Table1->tableName(), m_table.tableName());
    QVERIFY(shown.reports.isEmpty());
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
