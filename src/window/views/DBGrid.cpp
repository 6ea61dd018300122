// SPDX-License-Identifier: MIT
#include "DBGrid.h"
#include "DeleteConfirmation.h"
#include "GridAccessible.h"
#include "GridCellEditing.h"
#include "GridHeaders.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>

#include <cstdlib>
#include <utility>

using namespace Qt::Literals::StringLiterals;

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_link(new DataLink(this)), m_model(new GridModel(this)), m_editing(new GridCellEditing(this))
{
    setHorizontalHeader(new TitleHeader(this));
    setVerticalHeader(new IndicatorHeader(this));
    setModel(m_model);
    GridAccessible::install();
    const auto tellCurrentRow = [this] {
        const int row = m_model->currentRow();
        GridAccessible::currentRowMoved(this, std::exchange(m_accessibleRow, row), row);
    };
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, tellCurrentRow);
    connect(m_model, &QAbstractItemModel::modelReset, this, tellCurrentRow);
    setItemDelegate(m_editing);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Sizing a column or row to its contents would read every row of the table. Qt connects the
    // sizing by name in some versions and by pointer in others, and a disconnect that names the
    // slot misses the first kind: every slot of the grid's on these signals goes.
    disconnect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    disconnect(verticalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_resetting = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::afterReset);
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
    fitRows();
}

DBGrid::~DBGrid()
{
    // The application reports focus changes while the widget below is being torn down.
    disconnect(qApp, nullptr, this, nullptr);
}

void DBGrid::setDataSource(DataSource *source)
{
    m_link->setDataSource(source, [this, source] {
        connect(source, &DataSource::currentRowChanged, this, &DBGrid::followTable);
        // A found record stands in the middle whatever the distance, even one row away.
        connect(source, &DataSource::located, this, [this](int row) { showRow(row, true); });
        connect(source, &DataSource::aboutToSettle, m_editing, &GridCellEditing::writeBeforeSettle);
    });
    m_shownRow = -1;
    m_model->setDataSource(source); // resets the model, and so the columns and the current row
}

Table *DBGrid::table() const
{
    Table *t = m_link->dataSet();
    return t && t->isActive() ? t : nullptr;
}

QFont DBGrid::titleFont() const
{
    return horizontalHeader()->font();
}

void DBGrid::setTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
    fitRows();
    fitColumns();
}

int DBGrid::designedColumnWidth(int column) const
{
    const Table *t = table();
    if (!t || column < 0 || column >= t->fields().size())
        return 0;
    const Field &field = t->fields().at(column);
    const int characters = field.isMemo() ? 10 : field.displayWidth;
    const int cell = fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters + 4;
    const int title = horizontalHeader()->fontMetrics().horizontalAdvance(field.name) + 4;
    return std::max(cell, title);
}

QLineEdit *DBGrid::cellEditor() const
{
    return m_editing->editor();
}

void DBGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Coming back to the grid (Ctrl+Tab, after a search) a screen reader would hear the table
    // alone: the view speaks of its current cell only when that cell changes. Queued, so that it
    // follows the focus event of the grid itself, which is sent after this handler.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                GridAccessible::currentCellFocused(this);
        },
        Qt::QueuedConnection);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    m_editing->forgetRefusal();
    // The table view tells a screen reader that the new cell has the focus; when a search or
    // the navigator moves the record while another control has the focus, that would be false.
    if (hasFocus())
        QTableView::currentChanged(current, previous); // writes and closes the editor of the cell left
    else
        QAbstractItemView::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    Table *t = table();
    // While the rows are reset the view picks a cell of its own (on regaining the focus from a
    // closed editor, say): the table's current record is shown once the reset is done.
    if (m_following || m_resetting || !current.isValid() || !t)
        return;
    if (m_editing->refused() && previous.isValid()) {
        // The field refused the text of the cell left: stay in that cell, the text in its editor.
        const QScopedValueRollback following(m_following, true);
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        return;
    }
    if (current.row() != t->currentRow()) {
        const QScopedValueRollback moving(m_moving, true);
        m_link->run([&] { t->moveTo(current.row()); });
    }
    // Settling a pending record can renumber the rows or fail: show where the table really is.
    if (currentIndex().row() != t->currentRow())
        followTable(t->currentRow());
    else
        m_shownRow = t->currentRow();
}

void DBGrid::followTable(int row)
{
    // A step to a neighbour scrolls as little as possible; a jump (first, last) shows the record
    // near the middle of the rows.
    showRow(row, !(m_shownRow >= 0 && std::abs(row - m_shownRow) <= 1));
}

void DBGrid::showRow(int row, bool inTheMiddle)
{
    if (m_moving || row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, std::clamp(m_column, 0, m_model->columnCount() - 1));
    if (!index.isValid())
        return;
    if (currentIndex() != index || !selectionModel()->isSelected(index)) {
        const QScopedValueRollback following(m_following, true);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    // The table moved from rows to rows: the columns the user scrolled to stay in view.
    const int left = horizontalScrollBar()->value();
    scrollTo(index, inTheMiddle ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
    if (inTheMiddle && verticalScrollMode() == QAbstractItemView::ScrollPerItem && rowHeight(row) > 0) {
        // Qt centres by whole rows from the top and leaves a record second of five and a half
        // rows; count the rows that fit above the middle instead.
        const int above = (viewport()->height() / 2 - rowHeight(row) / 2) / rowHeight(row);
        verticalScrollBar()->setValue(std::max(0, row - std::max(0, above)));
    }
    horizontalScrollBar()->setValue(left);
    m_shownRow = row;
}

void DBGrid::afterReset()
{
    m_resetting = false;
    ++m_resets;
    m_editing->rowsReset();
    fitColumns();
    if (const Table *t = table())
        followTable(t->currentRow());
}

// Runs a key or mouse handler of the view; when the rows were reset under it (a record settled,
// inserted or dropped), the view's own bookkeeping may have marked another cell: show the table's.
void DBGrid::showCurrentRecordAfter(const std::function<void()> &handler)
{
    const int resets = m_resets;
    handler();
    if (m_resets != resets && table())
        followTable(table()->currentRow());
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    Table *t = table();
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier)) {
        // Tab stays in the cells; Ctrl+Tab and Ctrl+Shift+Tab go up to the window, which moves
        // the focus on as for any control that keeps Tab.
        event->ignore();
        return;
    }
    if (t) {
        switch (event->key()) {
        case Qt::Key_Insert:
            if (modifiers == Qt::NoModifier) {
                insertRecord();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Delete:
            if (modifiers == Qt::ControlModifier) {
                deleteCurrentRecord();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            if (t->isEditing()) {
                cancelRecord();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on a cell opens its editor; in the editor it writes the cell (the delegate).
            if (state() != EditingState && currentIndex().isValid()) {
                edit(currentIndex(), EditKeyPressed, event);
                event->accept();
                return;
            }
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            const bool forward = event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
            showCurrentRecordAfter([&] {
                const QModelIndex target = moveCursor(forward ? MoveNext : MovePrevious, modifiers);
                if (target.isValid() && target != currentIndex())
                    setCurrentIndex(target);
            });
            event->accept();
            return;
        }
        case Qt::Key_Down:
            if (t->isEmpty() && modifiers == Qt::NoModifier) {
                showCurrentRecordAfter([this] { nextRecord(); }); // appends the first record
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    showCurrentRecordAfter([&] { QTableView::keyPressEvent(event); });
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        event->accept(); // at the grid's edge too: the window around it must not scroll instead
        break;
    default:
        break;
    }
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    showCurrentRecordAfter([&] { QTableView::mousePressEvent(event); });
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const Table *t = table();
    const QModelIndex current = currentIndex();
    if (!t || !current.isValid() || t->currentRow() != current.row())
        return QTableView::moveCursor(action, modifiers);
    const int lastColumn = m_model->columnCount() - 1;
    switch (action) {
    case MoveNext:
        if (current.column() < lastColumn)
            return current.siblingAtColumn(current.column() + 1);
        if (!nextRecord())
            return current;
        return m_model->index(t->currentRow(), 0);
    case MovePrevious:
        if (current.column() > 0)
            return current.siblingAtColumn(current.column() - 1);
        if (!priorRecord())
            return current;
        return m_model->index(t->currentRow(), lastColumn);
    case MoveHome:
    case MoveEnd:
        // Ctrl+Home and Ctrl+End go to the first and the last record and keep the column.
        if (!(modifiers & Qt::ControlModifier))
            break;
        return m_model->index(action == MoveHome ? 0 : m_model->rowCount() - 1, current.column());
    case MoveDown:
        if (current.row() < m_model->rowCount() - 1)
            break;
        if (!nextRecord())
            return current;
        return m_model->index(t->currentRow(), current.column());
    default:
        break;
    }
    return QTableView::moveCursor(action, modifiers);
}

bool DBGrid::focusNextPrevChild(bool next)
{
    if (!isVisible() || !isEnabled())
        return QTableView::focusNextPrevChild(next);
    // Tab belongs to the cells: it moves through them and never leaves the grid.
    QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
    keyPressEvent(&tab);
    return true;
}

void DBGrid::keyboardSearch(const QString &)
{
    // A typed letter that opens no editor searches nothing: the search would read every row.
}

bool DBGrid::pendingRecordUnchanged() const
{
    const Table *t = table();
    return t && t->state() == DatasetState::Insert && !t->isModified() && !m_editing->textPending();
}

bool DBGrid::nextRecord()
{
    Table *t = table();
    if (!t)
        return false;
    const QScopedValueRollback moving(m_moving, true);
    return m_link->run([&] {
        if (t->currentRow() < t->rowCount() - 1) {
            t->moveTo(t->currentRow() + 1);
            return;
        }
        // Past the last record: a new one, unless the last is a new one nothing was typed into.
        if (!pendingRecordUnchanged() && t->canModify())
            t->append();
    });
}

bool DBGrid::priorRecord()
{
    Table *t = table();
    if (!t)
        return false;
    const QScopedValueRollback moving(m_moving, true);
    return m_link->run([&] {
        if (t->currentRow() > 0)
            t->moveTo(t->currentRow() - 1);
        else if (pendingRecordUnchanged())
            t->cancel();
    });
}

void DBGrid::insertRecord()
{
    Table *t = table();
    if (t && t->canModify())
        m_link->run([&] { t->insert(); });
}

void DBGrid::cancelRecord()
{
    if (Table *t = table())
        m_link->run([&] { t->cancel(); });
}

void DBGrid::deleteCurrentRecord()
{
    Table *t = table();
    if (!t || !t->canModify() || t->isEmpty())
        return;
    if (!confirmRecordDeletion(this))
        return;
    m_link->run([&] { t->deleteRecord(); });
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_editing->mayClose(editor, hint))
        QTableView::closeEditor(editor, hint);
}

void DBGrid::focusMoved(QWidget *from, QWidget *to)
{
    const auto inside = [this](const QWidget *widget) { return widget && (widget == this || isAncestorOf(widget)); };
    if (!inside(from) || !to || inside(to) || to->window() != window())
        return;
    // An empty new record is dropped when the grid loses the focus to another control.
    if (pendingRecordUnchanged())
        cancelRecord();
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitRows();
        fitColumns();
    }
}

void DBGrid::fitRows()
{
    // A record's row is the text height plus 3 and a grid line; the title row has 4 to spare.
    const int line = showGrid() ? 1 : 0;
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3 + line);
    // The style insets a title's text by its header margin on every side: never clip a title.
    const int titleText = horizontalHeader()->fontMetrics().height();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    horizontalHeader()->setFixedHeight(std::max(titleText + 4 + line, titleText + 2 * margin));
    verticalHeader()->setFixedWidth(11);
}

void DBGrid::fitColumns()
{
    const int line = showGrid() ? 1 : 0;
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnWidth(column, designedColumnWidth(column) + line);
}
