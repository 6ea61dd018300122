// SPDX-License-Identifier: MIT
// The grid, the memo and the navigator each alone, on a bare table and data source: their own
// rules, whatever window holds them. tst_editing tests them as the window puts them together.
#include "DBGrid.h"
#include "DBMemo.h"
#include "DBNavigator.h"
#include "DataSource.h"
#include "Error.h"
#include "GridModel.h"
#include "MessageDialog.h"
#include "PrefixTableFixture.h"
#include "Schema.h"
#include "Table.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <atomic>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

// Lets QSignalSpy hold actionFailed's exception_ptr argument; initTestCase registers the type at
// run time as well.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// A table opened on a fixture, with a data source, as the window has them.
struct Bound
{
    // The table name is set before open, and only the opened table is handed to the source that
    // the views bind to. Members are destroyed in reverse order, so source goes before the table
    // it points to.
    explicit Bound(const PrefixTableFixture &fixture)
    {
        table.setTableName(fixture.tableName());
        table.open();
        source.setDataSet(&table);
    }
    Table table;
    DataSource source;
};

// The current record's Prefix as text; the tests use it to see where the table's cursor stands.
QString prefix(const Table &table)
{
    return table.value(Schema::Field::Prefix).toString();
}

// The marks drawn in one row's section of the indicator column, as an image.
QImage indicatorOf(DBGrid &grid, int row)
{
    // The section's rectangle is taken in the header's own coordinates, so a row scrolled out of
    // view gives an empty or partial grab.
    QHeaderView *header = grid.verticalHeader();
    const QRect section(0, header->sectionViewportPosition(row), header->width(), header->sectionSize(row));
    // Converting to RGB32 gives every grab the same format, so two grabs of identical marks
    // compare equal and qGray reads each pixel alike.
    return header->grab(section).toImage().convertToFormat(QImage::Format_RGB32);
}

int darkPixels(const QImage &image)
{
    // A pixel counts as dark when its gray level is below 60 on the 0 to 255 scale. A light
    // background gives 0, and any mark drawn in dark ink gives more.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 60;
    return count;
}

// The text an action's error carries to the user. Anything but the program's Error is a fault of
// its own, named so that no expected message can match it.
QString messageOf(std::exception_ptr error)
{
    // Rethrowing is the only way to look inside an exception_ptr.
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return u"(not an Error: %1)"_s.arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return u"(not an Error)"_s;
    }
}

// Counts the records the table reads one by one (its "WHERE rowid = ?" statement), on every
// connection the process opens while an instance lives.
class RecordReads
{
public:
    // sqlite3_auto_extension runs attach on each connection opened after this point, anywhere in
    // the process. Connections opened earlier are not traced, which is why the tests make an
    // instance before their fixture and table. The destructor cancels the hook, so later tests'
    // connections go untraced.
    RecordReads() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RecordReads::attach)); }
    ~RecordReads() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&RecordReads::attach)); }
    static int count() { return s_count; }
    static void reset() { s_count = 0; }

private:
    static int attach(sqlite3 *db, char **, const void *)
    {
        // With SQLITE_TRACE_STMT, traced is called as each statement starts running, and its last
        // argument is the statement's SQL text.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &RecordReads::traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned, void *, void *, void *sql)
    {
        // A substring match counts every statement that contains the single-record lookup,
        // whatever else the statement says.
        if (std::strstr(static_cast<const char *>(sql), "WHERE rowid = ?"))
            ++s_count;
        return 0;
    }
    // Static because attach and traced are plain callbacks that get no instance to write into.
    static inline std::atomic<int> s_count = 0;
};

} // namespace

class TestViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<std::exception_ptr>(); }
    void gridModelFollowsTheTable();
    void gridColumns();
    void gridFollowsTheTableBothWays();
    void indicatorMarksOnlyTheCurrentRecord();
    void gridEditsThroughTheModel();
    void gridReadsOnlyTheRowsItShows();
    void gridSectionEdgeDoubleClickSizesNothing_data();
    void gridSectionEdgeDoubleClickSizesNothing();
    void memoShowsTheFieldOfTheCurrentRecord();
    void memoWithoutItsFieldIsEmptyAndReadOnly();
    void memoTypingEditsTheRecord();
    void memoKeysOpenTheRecord_data();
    void memoKeysOpenTheRecord();
    void memoContextMenuOpensTheRecord();
    void memoCapacity_data();
    void memoCapacity();
    void navigatorButtons();
    void navigatorEnabledStates_data();
    void navigatorEnabledStates();
    void navigatorActions();
    void navigatorPriorAndNextRepeatWhileHeld();
    void navigatorDeleteAsksFirst_data();
    void navigatorDeleteAsksFirst();
    void navigatorErrorsGoToItsListener();

private:
    // Shared by the slots that don't build their own fixture. Most of them either only read it or
    // cancel their edits, but memoTypingEditsTheRecord posts a change to A000's memo.
    PrefixTableFixture m_fixture;
};

void TestViews::gridModelFollowsTheTable()
{
    PrefixTableFixture fixture(0);
    Table table;
    DataSource source;
    source.setDataSet(&table);
    GridModel model;
    model.setDataSource(&source);
    // The source has no open data set yet, so the model has no rows; it picks up the later open
    // through the source alone.
    QCOMPARE(model.rowCount(), 0);
    table.setTableName(fixture.tableName());
    table.open();
    QCOMPARE(model.rowCount(), fixture.records);
    // Ten columns, the tenth being the memo field. It shows "(MEMO)" and is not editable, while a
    // plain column such as Country is.
    QCOMPARE(model.columnCount(), 10);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), Schema::Field::Prefix);
    QCOMPARE(model.index(0, 9).data().toString(), u"(MEMO)"_s);
    QCOMPARE(model.indicator(0), GridModel::BrowseIndicator);
    QVERIFY(!(model.flags(model.index(0, 9)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    QVERIFY(table.locate(Schema::Field::Prefix, u"UA9"_s));
    const int row = table.currentRow();
    // The indicator follows the current row: locate moves it off row 0 onto UA9's row.
    QCOMPARE(model.indicator(0), GridModel::NoIndicator);
    QCOMPARE(model.indicator(row), GridModel::BrowseIndicator);
    // Column 4 is CQ. setData on a browsing record puts the table into Edit, which shows as
    // EditIndicator, and the new value reads back at once.
    QVERIFY(model.setData(model.index(row, 4), u"18"_s));
    QCOMPARE(model.indicator(row), GridModel::EditIndicator);
    QCOMPARE(model.index(row, 4).data().toString(), u"18"_s);
    // Inserting at UA9's row pushes UA9 down to row + 1 and gives the blank new record the insert
    // mark. Its empty memo reads "(Memo)" rather than "(MEMO)". The check against the file shows
    // that the pending CQ edit was saved on the way.
    table.insert();
    QCOMPARE(model.rowCount(), fixture.records + 1);
    QCOMPARE(model.indicator(row), GridModel::InsertIndicator);
    QCOMPARE(model.index(row, 9).data().toString(), u"(Memo)"_s);
    QCOMPARE(model.index(row + 1, 0).data().toString(), u"UA9"_s);
    QCOMPARE(fixture.stored(u"SELECT CQ FROM DXCC22 WHERE Prefix = 'UA9'"_s).toLongLong(), 18);
}

void TestViews::gridColumns()
{
    Bound bound(m_fixture);
    DBGrid grid;
    // Fonts are given by pixel size, so the expected widths follow from the font metrics alone.
    QFont cells(u"Liberation Sans"_s);
    cells.setPixelSize(13);
    cells.setBold(true);
    grid.setFont(cells);
    QFont titles(u"Liberation Sans"_s);
    titles.setPixelSize(11);
    titles.setBold(false);
    grid.setTitleFont(titles);
    grid.setDataSource(&bound.source);

    QCOMPARE(grid.model()->columnCount(), 10);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), Schema::Field::Prefix);
    const int zero = QFontMetrics(cells).horizontalAdvance(u'0');
    const int line = 1;                                  // the grid line belongs to the column
    // The width is the advance of '0' times the declared length, plus 4, plus the grid line. With
    // a 7 px '0', Prefix VARCHAR(9) gets 7 * 9 + 4 + 1 = 68.
    QCOMPARE(grid.columnWidth(0), zero * 9 + 4 + line);  // Prefix VARCHAR(9)
    QCOMPARE(grid.columnWidth(1), zero * 40 + 4 + line); // Country VARCHAR(40)
    // For Continent CHAR(2), two zeros in the cell font are narrower than the title in the title
    // font, so the title's width decides the column.
    QCOMPARE(grid.columnWidth(3), QFontMetrics(titles).horizontalAdvance(Schema::Field::Continent) + 4
                                      + line);           // CHAR(2): its title is wider
    // A memo column is sized as ten characters, whatever the clob's length.
    QCOMPARE(grid.columnWidth(9), zero * 10 + 4 + line); // F7 CLOB, a memo
    QCOMPARE(grid.model()->data(grid.model()->index(0, 9)).toString(), u"(MEMO)"_s);
    QCOMPARE(grid.verticalHeader()->width(), 11);
}

void TestViews::gridFollowsTheTableBothWays()
{
    Bound bound(m_fixture);
    DBGrid grid;
    grid.resize(400, 200);
    grid.setDataSource(&bound.source);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.currentIndex().row(), 0);

    // Moving the table moves the grid's current index and scrolls that row into the viewport.
    bound.table.last();
    QCOMPARE(grid.currentIndex().row(), bound.table.rowCount() - 1);
    QVERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));

    bound.table.first();
    QCOMPARE(grid.currentIndex().row(), 0);
    const QModelIndex third = grid.model()->index(2, 1);
    // A click and a key press in the grid move the table in turn, and the new current cell is also
    // selected.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(third).center());
    QCOMPARE(bound.table.currentRow(), 2);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(bound.table.currentRow(), 3);
    QCOMPARE(grid.currentIndex().row(), 3);
    QVERIFY(grid.selectionModel()->isSelected(grid.currentIndex()));
}

void TestViews::indicatorMarksOnlyTheCurrentRecord()
{
    Bound bound(m_fixture);
    DBGrid grid;
    grid.resize(400, 200);
    grid.setDataSource(&bound.source);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // moveTo takes a row index: this makes the third record current.
    bound.table.moveTo(2);

    const QImage browse = indicatorOf(grid, 2);
    // Only the current row's section carries a mark; rows 0, 1 and 3 stay without dark pixels.
    QVERIFY(darkPixels(browse) > 4);
    for (const int other : {0, 1, 3})
        QCOMPARE(darkPixels(indicatorOf(grid, other)), 0);

    bound.table.edit();
    const QImage editing = indicatorOf(grid, 2);
    QVERIFY(darkPixels(editing) > 4);
    // Edit draws a mark different from browse, and cancelling brings back the browse mark pixel
    // for pixel.
    QVERIFY(editing != browse);
    bound.table.cancel();
    QCOMPARE(indicatorOf(grid, 2), browse);

    // The inserted record takes row 2, and the record it pushes down to row 3 shows no mark.
    bound.table.insert();
    const QImage inserting = indicatorOf(grid, 2);
    QVERIFY(darkPixels(inserting) > 4);
    QVERIFY(inserting != browse && inserting != editing);
    QCOMPARE(darkPixels(indicatorOf(grid, 3)), 0);
    bound.table.cancel();
}

void TestViews::gridEditsThroughTheModel()
{
    Bound bound(m_fixture);
    DBGrid grid;
    // Spying on the grid's data link makes it a listener, so an edit's error arrives as
    // actionFailed instead of leaving the key event handler.
    QSignalSpy failed(grid.dataLink(), &DataLink::actionFailed);
    grid.resize(400, 200);
    grid.setDataSource(&bound.source);
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));

    // Typing into a cell opens the editor and the record; Enter writes the field without saving
    // the record.
    grid.setCurrentIndex(grid.model()->index(1, 1));
    // Typing opens both the cell editor and the record, but the field keeps its old value until
    // the editor commits.
    QTest::keyClicks(&grid, u"Z"_s);
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(bound.table.state(), DatasetState::Edit);
    QCOMPARE(bound.table.value(Schema::Field::Country).toString(), u"Filler"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(bound.table.value(Schema::Field::Country).toString(),
                 u"Z"_s); // the delegate commits from the event loop
    QCOMPARE(bound.table.state(), DatasetState::Edit);
    // The file still holds the old Country, because Enter writes the field without posting the
    // record.
    QCOMPARE(m_fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'A001'"_s).toString(), u"Filler"_s);
    bound.table.cancel();

    // A text the field refuses is reported to the grid's listener.
    grid.setCurrentIndex(grid.model()->index(1, 2)); // DXCC INTEGER
    QTest::keyClicks(&grid, u"x"_s);
    editor = grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(failed.size(), 1);
    // The refused text reaches the listener as an Error carrying the field's message, and the
    // stored DXCC stays 1.
    QCOMPARE(messageOf(failed[0][0].value<std::exception_ptr>()), u"'x' is not a valid integer value"_s);
    QCOMPARE(m_fixture.stored(u"SELECT DXCC FROM DXCC22 WHERE Prefix = 'A001'"_s).toString(), u"1"_s);
    bound.table.cancel();
}

void TestViews::gridReadsOnlyTheRowsItShows()
{
    // A million records, far more than any screen shows, so reading them all would stand out in
    // the count.
    constexpr int Records = 1'000'000;
    // Made before the fixture and the table so that their connections get traced.
    RecordReads reads;
    PrefixTableFixture fixture(0);
    {
        SQLite::Database db(fixture.path.toStdString(), SQLite::OPEN_READWRITE);
        // Journaling and syncing are turned off only to speed up the bulk insert on this scratch
        // file.
        db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
        // The recursive query counts k from 1 to Records - 7 and inserts one row per k, so k =
        // 654321 gives Prefix 'X00654321'. The count checked below shows the fixture's own rows
        // bring the total to exactly Records.
        db.exec(u"WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < %1)"
                " INSERT INTO DXCC22 (Prefix, Country, DXCC, F7) SELECT printf('X%08d', k), 'Row', k, 'Note'"
                " FROM i"_s.arg(Records - 7)
                    .toStdString());
    }
    Bound bound(fixture);
    QCOMPARE(bound.table.recordCount(), Records);
    DBGrid grid;
    grid.resize(537, 145);
    grid.setDataSource(&bound.source);
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    QCoreApplication::processEvents();
    // Reset after the first paint, so only the reads caused by the moves below are counted.
    RecordReads::reset();

    // Jump to the end and back, page, drag the scroll bar about, find a record far inside.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Ctrl+End reaches the last record, ZS, and the grid scrolls it into view.
    QCOMPARE(prefix(bound.table), u"ZS"_s);
    QVERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(&grid, Qt::Key_PageUp);
        QCoreApplication::processEvents();
    }
    QVERIFY(bound.table.currentRow() < Records - 20);
    // The scroll bar jumps to half, three quarters, a quarter and the end of its range. Each jump
    // should read only the rows that come into view.
    for (const int part : {2, 3, 1, 4}) {
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() * part / 4);
        QCoreApplication::processEvents();
    }
    // The lowercase 'x00654321' still finds 'X00654321', because locate matches without regard to
    // case, as the memo test's 'ua9' also shows.
    QVERIFY(bound.table.locate(Schema::Field::Prefix, u"x00654321"_s));
    QCoreApplication::processEvents();
    QCOMPARE(grid.currentIndex().row(), bound.table.currentRow());
    QVERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(bound.table.currentRow(), 0);
    // A few screens of rows, not the table: a reading of every row would show here.
    QVERIFY2(RecordReads::count() < 1000, qPrintable(QString::number(RecordReads::count())));
}

void TestViews::gridSectionEdgeDoubleClickSizesNothing_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("section");
    QTest::newRow("a column's edge") << Qt::Horizontal << 1;
    QTest::newRow("a row's edge") << Qt::Vertical << 2;
}

// Sizing a section to its contents would read every row of the table.
void TestViews::gridSectionEdgeDoubleClickSizesNothing()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, section);
    RecordReads reads;
    Bound bound(m_fixture);
    DBGrid grid;
    grid.resize(400, 200);
    grid.setDataSource(&bound.source);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = orientation == Qt::Horizontal ? grid.horizontalHeader() : grid.verticalHeader();
    // Wider or taller than its contents, for a sizing to them to show.
    header->resizeSection(section, header->sectionSize(section) + 20);
    // The widened size is what a sizing to contents would have to change.
    const int size = header->sectionSize(section);
    RecordReads::reset();
    // Emits the signal that a double-click on the section's handle sends, so whatever the grid
    // connects to it runs. The size must stay the same and no record may be read.
    emit header->sectionHandleDoubleClicked(section);
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(section), size);
    QCOMPARE(RecordReads::count(), 0);
}

void TestViews::memoShowsTheFieldOfTheCurrentRecord()
{
    Bound bound(m_fixture);
    DBMemo memo;
    memo.setDataField(Schema::Field::Memo);
    memo.setDataSource(&bound.source);
    // With its field and source set, the memo shows the current record's memo at once: the first
    // record, A000.
    QCOMPARE(memo.toPlainText(), PrefixTableFixture::memo(u"A000"_s));
    // The memo stays read-only while browsing. It wraps to its width and shows no scroll bars.
    QVERIFY(memo.isReadOnly());
    QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // The lowercase 'ua9' finds UA9, and the memo follows the new current record.
    QVERIFY(bound.table.locate(Schema::Field::Prefix, u"ua9"_s));
    QCOMPARE(memo.toPlainText(), PrefixTableFixture::memo(u"UA9"_s));
    // Closing the table empties the memo and leaves it read-only. Reopening shows the first record
    // again.
    bound.table.close();
    QVERIFY(memo.toPlainText().isEmpty());
    QVERIFY(memo.isReadOnly());
    bound.table.open();
    QCOMPARE(memo.toPlainText(), PrefixTableFixture::memo(u"A000"_s));
}

void TestViews::memoWithoutItsFieldIsEmptyAndReadOnly()
{
    // The table has no F7 column, so the memo's field does not exist.
    PrefixTableFixture noMemo(5, "CREATE TABLE DXCC22 (Prefix VARCHAR(9) NOT NULL PRIMARY KEY, Country VARCHAR(40),"
                                 " DXCC INTEGER, Continent CHAR(2), CQ INTEGER);");
    Bound bound(noMemo);
    DBMemo memo;
    memo.setDataField(Schema::Field::Memo);
    memo.setDataSource(&bound.source);
    memo.show();
    QVERIFY(QTest::qWaitForWindowActive(&memo));
    // Without its field the memo is unbound: typing changes neither the text nor the table's
    // state.
    QVERIFY(!memo.isBound());
    QTest::keyClicks(&memo, u"abc"_s);
    QVERIFY(memo.toPlainText().isEmpty());
    QVERIFY(memo.isReadOnly());
    QCOMPARE(bound.table.state(), DatasetState::Browse);
}

void TestViews::memoTypingEditsTheRecord()
{
    Bound bound(m_fixture);
    QWidget window;
    auto *memo = new DBMemo(&window);
    // A second widget to take the focus, so the memo can lose it.
    auto *other = new QLineEdit(&window);
    other->move(0, 200);
    memo->setDataField(Schema::Field::Memo);
    memo->setDataSource(&bound.source);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);

    QTest::keyClicks(memo, u"!"_s);
    // The first keystroke opens the record and lands in the memo.
    QCOMPARE(bound.table.state(), DatasetState::Edit);
    QCOMPARE(memo->toPlainText(), PrefixTableFixture::memo(u"A000"_s) + u"!"_s);

    // Esc brings back the field's text; typing again and leaving writes it into the field.
    QTest::keyClick(memo, Qt::Key_Escape);
    QCOMPARE(memo->toPlainText(), PrefixTableFixture::memo(u"A000"_s));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, u" more"_s);
    // Leaving the memo writes its text into the field but does not post the record.
    other->setFocus();
    QTRY_VERIFY(!memo->hasFocus());
    QCOMPARE(bound.table.value(Schema::Field::Memo).toString(), PrefixTableFixture::memo(u"A000"_s) + u" more"_s);
    QCOMPARE(bound.table.state(), DatasetState::Edit); // written, not saved
    bound.table.post();
    QCOMPARE(m_fixture.stored(u"SELECT F7 FROM DXCC22 WHERE Prefix = 'A000'"_s).toString(),
             PrefixTableFixture::memo(u"A000"_s) + u" more"_s);
    // After the post the memo is read-only again, until the next key that changes text.
    QVERIFY(memo->isReadOnly());
}

void TestViews::memoKeysOpenTheRecord_data()
{
    QTest::addColumn<bool>("emptyTable");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("text"); // the memo's text afterwards; the cursor starts after "Memo"
    // A000's memo reads "Memo of A000: a card", so each row's expected text is that string edited
    // at position 4. For example, Backspace removes the 'o' and gives "Mem of A000: a card".
    const QString card = PrefixTableFixture::memo(u"A000"_s);
    const auto row = [](const char *name, QKeyCombination key, bool opens, const QString &text) {
        QTest::newRow(name) << false << key << opens << text;
    };
    row("a letter", QKeyCombination(Qt::Key_X), true, u"Memox of A000: a card"_s);
    row("Delete", QKeyCombination(Qt::Key_Delete), true, u"Memoof A000: a card"_s);
    row("Backspace", QKeyCombination(Qt::Key_Backspace), true, u"Mem of A000: a card"_s);
    row("Enter", QKeyCombination(Qt::Key_Return), true, u"Memo\n of A000: a card"_s);
    row("Shift+Insert", QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert), true, u"Memo<clip> of A000: a card"_s);
    row("Ctrl+V", QKeyCombination(Qt::ControlModifier, Qt::Key_V), true, u"Memo<clip> of A000: a card"_s);
    // The test selects the space after "Memo" first, so the cut removes just that space.
    row("Shift+Delete cuts", QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete), true, u"Memoof A000: a card"_s);
    // Ctrl+Z opens the record even though there is nothing to undo, and the text stays the same.
    row("Ctrl+Z, nothing to undo", QKeyCombination(Qt::ControlModifier, Qt::Key_Z), true, card);
    // Keys that only move, copy, select or escape change no text, so they leave the record closed
    // and the memo read-only.
    row("Right", QKeyCombination(Qt::Key_Right), false, card);
    row("Ctrl+C", QKeyCombination(Qt::ControlModifier, Qt::Key_C), false, card);
    row("Ctrl+A", QKeyCombination(Qt::ControlModifier, Qt::Key_A), false, card);
    row("Esc", QKeyCombination(Qt::Key_Escape), false, card);
    // With no record to edit, a typed letter starts a new record whose memo holds just that
    // letter.
    QTest::newRow("a letter, empty table") << true << QKeyCombination(Qt::Key_X) << true << u"x"_s;
}

void TestViews::memoKeysOpenTheRecord()
{
    QFETCH(bool, emptyTable);
    QFETCH(QKeyCombination, key);
    QFETCH(bool, opens);
    QFETCH(QString, text);
    PrefixTableFixture fixture(emptyTable ? -1 : 3);
    Bound bound(fixture);
    DBMemo memo;
    memo.setDataField(Schema::Field::Memo);
    memo.setDataSource(&bound.source);
    memo.show();
    QVERIFY(QTest::qWaitForWindowActive(&memo));
    // A known clipboard text, so the paste keys insert "<clip>".
    QApplication::clipboard()->setText(u"<clip>"_s);
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(emptyTable ? 0 : 4);
    if (key.key() == Qt::Key_Delete && key.keyboardModifiers() == Qt::ShiftModifier)
        cursor.setPosition(5, QTextCursor::KeepAnchor); // something to cut
    memo.setTextCursor(cursor);
    QVERIFY(memo.isReadOnly());

    QTest::keyClick(&memo, key.key(), key.keyboardModifiers());
    // Browse if the key doesn't open the record, Insert on the empty table, and Edit otherwise.
    const DatasetState expected = !opens       ? DatasetState::Browse
                                  : emptyTable ? DatasetState::Insert
                                               : DatasetState::Edit;
    QCOMPARE(bound.table.state(), expected);
    QCOMPARE(memo.isReadOnly(), !opens);
    QCOMPARE(memo.toPlainText(), text);
    if (opens)
        bound.table.cancel();
}

void TestViews::memoContextMenuOpensTheRecord()
{
    PrefixTableFixture fixture(3);
    Bound bound(fixture);
    DBMemo memo;
    memo.setDataField(Schema::Field::Memo);
    memo.setDataSource(&bound.source);
    QApplication::clipboard()->setText(u"pasted"_s);
    QVERIFY(memo.isReadOnly());
    // Finds a menu entry by its object name.
    const auto action = [](QMenu *menu, const QString &name) { return menu->findChild<QAction *>(name); };

    // Undo and cut have nothing to work on; paste does, and opens the record first.
    std::unique_ptr<QMenu> menu(memo.createEditMenu());
    QVERIFY(!action(menu.get(), u"edit-undo"_s)->isEnabled());
    QVERIFY(!action(menu.get(), u"edit-cut"_s)->isEnabled());
    QVERIFY(action(menu.get(), u"edit-paste"_s)->isEnabled());
    QCOMPARE(bound.table.state(), DatasetState::Browse);
    memo.moveCursor(QTextCursor::End);
    // Paste opens the record and then inserts at the cursor, which has been moved to the end.
    action(menu.get(), u"edit-paste"_s)->trigger();
    QCOMPARE(bound.table.state(), DatasetState::Edit);
    QCOMPARE(memo.toPlainText(), PrefixTableFixture::memo(u"A000"_s) + u"pasted"_s);

    // Saved, the memo is read-only again: a cut from the menu opens the record anew.
    bound.table.post();
    QVERIFY(memo.isReadOnly());
    QCOMPARE(fixture.stored(u"SELECT F7 FROM DXCC22 WHERE Prefix = 'A000'"_s).toString(),
             PrefixTableFixture::memo(u"A000"_s) + u"pasted"_s);
    // Selecting all gives the cut the whole text to take.
    memo.selectAll();
    menu.reset(memo.createEditMenu());
    action(menu.get(), u"edit-cut"_s)->trigger();
    QCOMPARE(bound.table.state(), DatasetState::Edit);
    QVERIFY(memo.toPlainText().isEmpty());
    QCOMPARE(QApplication::clipboard()->text(), PrefixTableFixture::memo(u"A000"_s) + u"pasted"_s);
    // Undo is offered now, and puts the text back.
    menu.reset(memo.createEditMenu());
    QVERIFY(action(menu.get(), u"edit-undo"_s)->isEnabled());
    action(menu.get(), u"edit-undo"_s)->trigger();
    QCOMPARE(memo.toPlainText(), PrefixTableFixture::memo(u"A000"_s) + u"pasted"_s);
    bound.table.cancel();
    // Cancel falls back to the posted text, which already includes the paste.
    QCOMPARE(memo.toPlainText(), PrefixTableFixture::memo(u"A000"_s) + u"pasted"_s);

    // Without its field the memo offers no change at all.
    memo.setDataField(u"NoSuchField"_s);
    memo.selectAll();
    menu.reset(memo.createEditMenu());
    for (const QString &name : {u"edit-undo"_s, u"edit-redo"_s, u"edit-cut"_s, u"edit-paste"_s, u"edit-delete"_s})
        QVERIFY2(!action(menu.get(), name)->isEnabled(), qPrintable(name));
    // Triggering a disabled action does nothing: the memo stays empty and the record stays closed.
    action(menu.get(), u"edit-paste"_s)->trigger();
    QVERIFY(memo.toPlainText().isEmpty());
    QCOMPARE(bound.table.state(), DatasetState::Browse);
}

void TestViews::memoCapacity_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("shown");
    // One row exactly at the limit and one a single character over it.
    QTest::newRow("at the capacity") << DBMemo::Capacity << true;
    QTest::newRow("one character over") << DBMemo::Capacity + 1 << false;
}

void TestViews::memoCapacity()
{
    QFETCH(qsizetype, length);
    QFETCH(bool, shown);
    PrefixTableFixture fixture(3);
    // Each 'ы' takes two bytes in UTF-8, so the row at the capacity stores twice Capacity bytes.
    // It must still be shown, because the limit counts characters, not bytes.
    const QString text(length, u'ы');
    {
        SQLite::Database db(fixture.path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement update(db, "UPDATE DXCC22 SET F7 = ? WHERE Prefix = 'A000'");
        // The file is written directly before the table opens, so the memo reads the long text on
        // first display.
        update.bind(1, text.toStdString());
        update.exec();
    }
    Bound bound(fixture);
    DBMemo memo;
    memo.resize(209, 177);
    memo.setDataField(Schema::Field::Memo);
    memo.setDataSource(&bound.source);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    // Over the capacity the memo shows the fixed message instead of the text, and it stays
    // read-only even while the record is in Edit.
    QCOMPARE(memo.exceedsCapacity(), !shown);
    QCOMPARE(memo.toPlainText(), shown ? text : DBMemo::CapacityMessage);
    // A text without spaces is wrapped anywhere: word wrapping it would take minutes.
    QCOMPARE(memo.wordWrapMode(), shown ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(DBMemo::CapacityMessage, u"(Text exceeds memo capacity)"_s);
    bound.table.edit();
    QCOMPARE(memo.isReadOnly(), !shown);
    bound.table.cancel();
    // The next record's short text is shown again.
    bound.table.next();
    QVERIFY(!memo.exceedsCapacity());
    QCOMPARE(memo.toPlainText(), PrefixTableFixture::memo(u"A001"_s));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TestViews::navigatorButtons()
{
    DBNavigator navigator;
    QCOMPARE(navigator.size(), QSize(280, 41));
    QCOMPARE(navigator.focusPolicy(), Qt::NoFocus);
    const QStringList hints = {u"First record"_s,  u"Prior record"_s,  u"Next record"_s, u"Last record"_s,
                               u"Insert record"_s, u"Delete record"_s, u"Edit record"_s, u"Post edit"_s,
                               u"Cancel edit"_s,   u"Refresh data"_s};
    for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
        QToolButton *button = navigator.button(DBNavigator::Button(i));
        // Ten 28 by 41 buttons side by side: button i starts at x = 28 * i, so Refresh, the tenth,
        // starts at 252, and together they fill the 280 px width.
        QCOMPARE(button->geometry(), QRect(28 * i, 0, 28, 41));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(button->toolTip().isEmpty());
        QCOMPARE(button->accessibleName(), hints[i]);
        QVERIFY(!button->icon().isNull());
        QVERIFY(!button->isEnabled()); // no table
        // Only Prior and Next repeat while held, first after 400 ms and then every 100 ms.
        const bool repeats = i == DBNavigator::Prior || i == DBNavigator::Next;
        QCOMPARE(button->autoRepeat(), repeats);
        if (repeats) {
            QCOMPARE(button->autoRepeatDelay(), 400);
            QCOMPARE(button->autoRepeatInterval(), 100);
        }
    }
}

void TestViews::navigatorEnabledStates_data()
{
    QTest::addColumn<QString>("situation");
    // One character per button: first prior next last insert delete edit post cancel refresh.
    QTest::addColumn<QString>("enabled");
    QTest::newRow("closed") << u"closed"_s << u"0000000000"_s;
    // For example, at the first record First and Prior are off because there is nothing before it,
    // and Post and Cancel are off because nothing is being edited.
    QTest::newRow("at the first record") << u"first"_s << u"0011111001"_s;
    QTest::newRow("in the middle") << u"middle"_s << u"1111111001"_s;
    QTest::newRow("at the last record") << u"last"_s << u"1100111001"_s;
    QTest::newRow("editing") << u"editing"_s << u"1111110111"_s;
    QTest::newRow("inserting") << u"inserting"_s << u"1111110111"_s;
    QTest::newRow("empty table") << u"empty"_s << u"0000101001"_s;
    // The read-only file leaves only moving forward: Next and Last.
    QTest::newRow("read-only file") << u"read-only"_s << u"0011000000"_s;
}

void TestViews::navigatorEnabledStates()
{
    QFETCH(QString, situation);
    QFETCH(QString, enabled);

    // Permissions are set before Bound opens the table, so the table opens on a file it cannot
    // write.
    PrefixTableFixture fixture(situation == u"empty"_s ? -1 : 3);
    if (situation == u"read-only"_s)
        QFile::setPermissions(fixture.path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    Bound bound(fixture);
    DBNavigator navigator;
    navigator.setDataSource(&bound.source);
    navigator.hide(); // kept up to date while hidden
    if (situation == u"closed"_s)
        bound.table.close();
    else if (situation == u"middle"_s)
        bound.table.moveTo(4);
    else if (situation == u"last"_s)
        bound.table.last();
    else if (situation == u"editing"_s) {
        bound.table.moveTo(4);
        bound.table.edit();
    } else if (situation == u"inserting"_s) {
        bound.table.moveTo(4);
        bound.table.insert();
    }
    QString actual;
    for (int i = 0; i < DBNavigator::ButtonCount; ++i)
        actual += navigator.button(DBNavigator::Button(i))->isEnabled() ? u'1' : u'0';
    QCOMPARE(actual, enabled);
    // Drops the open record so the table closes in Browse.
    if (situation == u"editing"_s || situation == u"inserting"_s)
        bound.table.cancel();
}

void TestViews::navigatorActions()
{
    PrefixTableFixture fixture(3);
    Bound bound(fixture);
    DBNavigator navigator;
    navigator.setDataSource(&bound.source);
    navigator.show();
    const auto click = [&](DBNavigator::Button which) { QTest::mouseClick(navigator.button(which), Qt::LeftButton); };
    click(DBNavigator::Last);
    // The fixture's last records are VE and then ZS, so Last and then Prior land on VE.
    QCOMPARE(prefix(bound.table), u"ZS"_s);
    click(DBNavigator::Prior);
    QCOMPARE(prefix(bound.table), u"VE"_s);
    click(DBNavigator::First);
    QCOMPARE(prefix(bound.table), u"A000"_s);
    click(DBNavigator::Next);
    QCOMPARE(prefix(bound.table), u"A001"_s);

    click(DBNavigator::Edit);
    QCOMPARE(bound.table.state(), DatasetState::Edit);
    bound.table.setText(bound.table.fieldIndex(Schema::Field::Country), u"Posted"_s);
    click(DBNavigator::Post);
    QCOMPARE(bound.table.state(), DatasetState::Browse);
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'A001'"_s).toString(), u"Posted"_s);

    click(DBNavigator::Edit);
    bound.table.setText(bound.table.fieldIndex(Schema::Field::Country), u"Dropped"_s);
    click(DBNavigator::Cancel);
    QCOMPARE(bound.table.value(Schema::Field::Country).toString(), u"Posted"_s);

    click(DBNavigator::Insert);
    QCOMPARE(bound.table.state(), DatasetState::Insert);
    // A001 is row 1, and Insert puts the new record at the current position.
    QCOMPARE(bound.table.currentRow(), 1);
    click(DBNavigator::Cancel);

    {
        SQLite::Database db(fixture.path.toStdString(), SQLite::OPEN_READWRITE);
        // A row added through a separate connection, unseen by the table until Refresh reads the
        // file again.
        db.exec("INSERT INTO DXCC22 (Prefix) VALUES ('ZZ')");
    }
    const int before = bound.table.recordCount();
    click(DBNavigator::Refresh);
    QCOMPARE(bound.table.recordCount(), before + 1);
}

void TestViews::navigatorPriorAndNextRepeatWhileHeld()
{
    Bound bound(m_fixture);
    DBNavigator navigator;
    navigator.setDataSource(&bound.source);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    QToolButton *next = navigator.button(DBNavigator::Next);
    QToolButton *prior = navigator.button(DBNavigator::Prior);

    // Held for less than the first delay: one step, on release.
    QTest::mousePress(next, Qt::LeftButton);
    QTest::qWait(250);
    QCOMPARE(bound.table.currentRow(), 0);
    QTest::mouseRelease(next, Qt::LeftButton);
    QCOMPARE(bound.table.currentRow(), 1);

    // Held for a second: steps after 400 ms, then every 100 ms (timers only ever fire late).
    QTest::mousePress(next, Qt::LeftButton);
    QTest::qWait(1000);
    QTest::mouseRelease(next, Qt::LeftButton);
    // Steps are counted after the first one. A full second held gives steps at 400, 500, up to
    // 1000 ms plus one on release, at most 8. Late timers can give fewer, hence the lower bound of
    // 3.
    const int moved = bound.table.currentRow() - 1;
    QVERIFY2(moved >= 3 && moved <= 8, qPrintable(QString::number(moved)));

    const int before = bound.table.currentRow();
    QTest::mousePress(prior, Qt::LeftButton);
    QTest::qWait(700);
    QTest::mouseRelease(prior, Qt::LeftButton);
    // 700 ms held gives steps at 400, 500, 600 and 700 ms plus the release. Allowing for late
    // timers, at least two must happen.
    QVERIFY(bound.table.currentRow() <= before - 2);
}

void TestViews::navigatorDeleteAsksFirst_data()
{
    QTest::addColumn<MessageButton>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("OK deletes") << MessageButton::Ok << true;
    QTest::newRow("Cancel keeps") << MessageButton::Cancel << false;
}

void TestViews::navigatorDeleteAsksFirst()
{
    QFETCH(MessageButton, answer);
    QFETCH(bool, deleted);
    PrefixTableFixture fixture(3);
    Bound bound(fixture);
    DBNavigator navigator;
    navigator.setDataSource(&bound.source);
    bound.table.moveTo(1);
    QList<MessageRequest> asked;
    // The interceptor records the request and answers it without showing a dialog. The scope guard
    // clears it even when a failing QCOMPARE returns early.
    setMessageInterceptor([&](const MessageRequest &request) {
        asked << request;
        return answer;
    });
    const auto restore = qScopeGuard([] { setMessageInterceptor({}); });
    // doAction runs the button's action without a mouse click, including its confirmation.
    navigator.doAction(DBNavigator::Delete);

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].type, MessageType::Confirmation);
    QCOMPARE(asked[0].text, u"Delete record?"_s);
    QCOMPARE(asked[0].buttons, QList<MessageButton>({MessageButton::Ok, MessageButton::Cancel}));
    // Row 1 is A001, so its count shows whether the answer let the delete through.
    QCOMPARE(fixture.stored(u"SELECT COUNT(*) FROM DXCC22 WHERE Prefix = 'A001'"_s).toString(),
             deleted ? u"0"_s : u"1"_s);
}

void TestViews::navigatorErrorsGoToItsListener()
{
    Bound bound(m_fixture);
    DBNavigator navigator;
    navigator.setDataSource(&bound.source);
    QSignalSpy failed(navigator.dataLink(), &DataLink::actionFailed);
    bound.table.edit();
    bound.table.setText(bound.table.fieldIndex(Schema::Field::Prefix), u"ZS"_s); // a key that exists
    // The post fails on the duplicate key. The spy receives the error rather than doAction
    // throwing it, and the record stays in Edit with Post enabled, so the user can correct the key
    // and try again.
    navigator.doAction(DBNavigator::Post);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(messageOf(failed[0][0].value<std::exception_ptr>()), u"UNIQUE constraint failed: DXCC22.Prefix"_s);
    QCOMPARE(bound.table.state(), DatasetState::Edit);
    QVERIFY(navigator.button(DBNavigator::Post)->isEnabled());
    bound.table.cancel();
}

QTEST_MAIN(TestViews)
#include "tst_views.moc"
