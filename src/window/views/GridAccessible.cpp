// SPDX-License-Identifier: MIT
#include "GridAccessible.h"
#include "DBGrid.h"

#include <QAccessible>
#include <QScopedValueRollback>

#include <utility>

namespace {

// Set while gridFactory asks Qt for the grid's own table, so the nested query skips this factory
// and goes to Qt's instead of recursing.
bool creatingQtTable = false;

// A row header as Qt's table reports it, selected while its row is the current record's.
class RowHeaderAccessible : public QAccessibleInterface
{
public:
    RowHeaderAccessible(GridAccessible *table, QAccessibleInterface *qtHeader, int row)
        : m_table(table), m_qt(qtHeader), m_row(row)
    {}

    // Qt's header state, made selectable, with selected following the current record rather than
    // Qt's selection model.
    QAccessible::State state() const override
    {
        QAccessible::State state = m_qt->state();
        state.selectable = true;
        state.selected = m_row == m_table->currentRow();
        return state;
    }

    bool isValid() const override { return m_qt->isValid(); }
    // It has no QObject of its own; events about it name the grid with a child index.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The wrapping table rather than Qt's, so a screen reader walking up reaches GridAccessible.
    QAccessibleInterface *parent() const override { return m_table; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override { return m_qt->text(t); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return m_qt->rect(); }
    QAccessible::Role role() const override { return m_qt->role(); }

private:
    GridAccessible *m_table;
    QAccessibleInterface *m_qt; // owned by Qt's table
    int m_row;
};

// Answers for a DBGrid only when asked under DBGrid's own class name; a null return lets Qt's
// other factories try.
QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    auto *grid = qobject_cast<DBGrid *>(object);
    if (creatingQtTable || !grid || className != QLatin1StringView(DBGrid::staticMetaObject.className()))
        return nullptr;
    // Qt's table for the grid, made by Qt's own factories (this one stands aside meanwhile).
    QAccessibleInterface *qtTable = nullptr;
    {
        // The rollback clears the flag on leaving the block, also if the query throws.
        const QScopedValueRollback creating(creatingQtTable, true);
        // The interface made here is registered with QAccessible; the destructor deletes it along
        // with its wrapper.
        qtTable = QAccessible::queryAccessibleInterface(grid);
    }
    // Without a table interface there is nothing to wrap, so the grid is left to Qt's own
    // factories.
    if (!qtTable || !qtTable->tableInterface())
        return nullptr;
    return new GridAccessible(grid, qtTable);
}

} // namespace

void GridAccessible::install()
{
    // A function-local static: installFactory runs on the first call only, however often install
    // is called.
    static const bool installed = [] {
        QAccessible::installFactory(&gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

GridAccessible *GridAccessible::of(DBGrid *grid)
{
    // Nothing is made while no screen reader listens.
    if (!QAccessible::isActive())
        return nullptr;
    // Null when the grid's interface is not a GridAccessible, as when install was never called.
    return dynamic_cast<GridAccessible *>(QAccessible::queryAccessibleInterface(grid));
}

void GridAccessible::currentRowMoved(DBGrid *grid, int previous, int current)
{
    GridAccessible *table = previous != current ? of(grid) : nullptr;
    if (!table)
        return;
    // The row headers' selected state changes, and with it the table's selection.
    for (const auto &[row, type] :
         {std::pair{previous, QAccessible::SelectionRemove}, {current, QAccessible::SelectionAdd}}) {
        // Row -1 (no record) or a row past Qt's table sends nothing; previous -1, current 2 sends
        // only SelectionAdd for row 2's header.
        if (row < 0 || row >= table->rowCount())
            continue;
        QAccessibleEvent event(grid, type);
        // With 3 columns, row 2's header is child (2 + 1) * (3 + 1) = 12.
        event.setChild(table->rowHeaderIndex(row));
        QAccessible::updateAccessibility(&event);
    }
}

void GridAccessible::currentCellFocused(DBGrid *grid)
{
    const QModelIndex current = grid->currentIndex();
    GridAccessible *table = current.isValid() ? of(grid) : nullptr;
    if (!table)
        return;
    // The Focus event names the cell by its child index in the table; an index below 0 sends
    // nothing.
    const int index = table->indexOfChild(table->cellAt(current.row(), current.column()));
    if (index < 0)
        return;
    QAccessibleEvent event(grid, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

GridAccessible::GridAccessible(DBGrid *grid, QAccessibleInterface *qtTable) : m_grid(grid), m_qt(qtTable) {}

GridAccessible::~GridAccessible()
{
    // The row header wrappers go first: each points back at this table and at a child of Qt's
    // table.
    forgetRowHeaders();
    // Qt's table was registered for the grid when it was made; it goes with this one.
    const QAccessible::Id id = QAccessible::uniqueId(m_qt);
    // Deleted only while the id still resolves to Qt's table, so one that QAccessible has already
    // dropped is left alone.
    if (id && QAccessible::accessibleInterface(id) == m_qt)
        QAccessible::deleteAccessibleInterface(id);
}

int GridAccessible::currentRow() const
{
    return m_grid ? m_grid->gridModel()->currentRow() : -1;
}

// Qt's table numbers its children row by row, the column titles' row first, each row starting
// with its header.
int GridAccessible::rowHeaderIndex(int row) const
{
    return (row + 1) * (columnCount() + 1);
}

int GridAccessible::rowOfHeader(int index) const
{
    // The inverse, with 3 columns: index 12 gives 12 / 4 - 1 = 2; an index in the titles' row, 0
    // to 3, gives -1.
    return index / (columnCount() + 1) - 1;
}

void GridAccessible::forgetRowHeaders() const
{
    // Deleting through QAccessible also drops each id from its cache; with the hash empty, child()
    // wraps the headers afresh.
    for (const QAccessible::Id id : std::as_const(m_rowHeaders))
        QAccessible::deleteAccessibleInterface(id);
    m_rowHeaders.clear();
}

int GridAccessible::selectedRowCount() const
{
    // At most one row is selected: the current record's, and none while that is -1.
    return currentRow() >= 0 ? 1 : 0;
}

QList<int> GridAccessible::selectedRows() const
{
    const int row = currentRow();
    return row >= 0 ? QList<int>{row} : QList<int>{};
}

bool GridAccessible::isRowSelected(int row) const
{
    return row >= 0 && row == currentRow();
}

bool GridAccessible::isValid() const
{
    return m_grid && m_qt->isValid();
}
QObject *GridAccessible::object() const
{
    return m_grid;
}
QWindow *GridAccessible::window() const
{
    return m_qt->window();
}
QList<QPair<QAccessibleInterface *, QAccessible::Relation>> GridAccessible::relations(QAccessible::Relation match) const
{
    return m_qt->relations(match);
}
QAccessibleInterface *GridAccessible::focusChild() const
{
    return m_qt->focusChild();
}
QAccessibleInterface *GridAccessible::childAt(int x, int y) const
{
    return m_qt->childAt(x, y);
}
QAccessibleInterface *GridAccessible::parent() const
{
    return m_qt->parent();
}
QAccessibleInterface *GridAccessible::child(int index) const
{
    // A header already wrapped comes from the hash; value() gives 0 for an index not in it, which
    // falls through.
    if (const QAccessible::Id id = m_rowHeaders.value(index))
        return QAccessible::accessibleInterface(id);
    QAccessibleInterface *qtChild = m_qt->child(index);
    // Only row headers are wrapped; cells and column titles are Qt's children as they are.
    if (!qtChild || qtChild->role() != QAccessible::RowHeader)
        return qtChild;
    // The const_cast is needed only because child() is const; the wrapper's row is fixed here from
    // the child index.
    auto *header = new RowHeaderAccessible(const_cast<GridAccessible *>(this), qtChild, rowOfHeader(index));
    // Registering gives QAccessible ownership; the id is kept so that forgetRowHeaders can delete
    // it and indexOfChild can find it.
    m_rowHeaders.insert(index, QAccessible::registerAccessibleInterface(header));
    return header;
}
int GridAccessible::childCount() const
{
    return m_qt->childCount();
}
int GridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (child && child->role() == QAccessible::RowHeader) {
        // Only this table's own row headers are known by their index; Qt's table would take
        // one of them for its own kind of header.
        for (auto it = m_rowHeaders.cbegin(); it != m_rowHeaders.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
    }
    return m_qt->indexOfChild(child);
}
QString GridAccessible::text(QAccessible::Text t) const
{
    return m_qt->text(t);
}
void GridAccessible::setText(QAccessible::Text t, const QString &text)
{
    m_qt->setText(t, text);
}
QRect GridAccessible::rect() const
{
    return m_qt->rect();
}
QAccessible::Role GridAccessible::role() const
{
    return m_qt->role();
}
QAccessible::State GridAccessible::state() const
{
    return m_qt->state();
}

void *GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Table queries reach this object's overrides, so the selected-row answers are the current
    // record's; every other interface type is Qt's table's.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return m_qt->interface_cast(type);
}

QAccessibleInterface *GridAccessible::cellAt(int row, int column) const
{
    // qtTable() asks Qt's table for its table interface on each call; gridFactory wrapped only a
    // table that had one.
    return qtTable()->cellAt(row, column);
}
QAccessibleInterface *GridAccessible::caption() const
{
    return qtTable()->caption();
}
QAccessibleInterface *GridAccessible::summary() const
{
    return qtTable()->summary();
}
QString GridAccessible::columnDescription(int column) const
{
    return qtTable()->columnDescription(column);
}
QString GridAccessible::rowDescription(int row) const
{
    return qtTable()->rowDescription(row);
}
int GridAccessible::columnCount() const
{
    return qtTable()->columnCount();
}
int GridAccessible::rowCount() const
{
    return qtTable()->rowCount();
}
int GridAccessible::selectedCellCount() const
{
    return qtTable()->selectedCellCount();
}
int GridAccessible::selectedColumnCount() const
{
    return qtTable()->selectedColumnCount();
}
QList<QAccessibleInterface *> GridAccessible::selectedCells() const
{
    return qtTable()->selectedCells();
}
QList<int> GridAccessible::selectedColumns() const
{
    return qtTable()->selectedColumns();
}
bool GridAccessible::isColumnSelected(int column) const
{
    return qtTable()->isColumnSelected(column);
}
bool GridAccessible::selectRow(int row)
{
    return qtTable()->selectRow(row);
}
bool GridAccessible::selectColumn(int column)
{
    return qtTable()->selectColumn(column);
}
bool GridAccessible::unselectRow(int row)
{
    return qtTable()->unselectRow(row);
}
bool GridAccessible::unselectColumn(int column)
{
    return qtTable()->unselectColumn(column);
}
void GridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // Rows or columns come or go: Qt's table renumbers or drops its children, and the row headers
    // are made again when asked for. Changed data leaves them as they are.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        forgetRowHeaders();
    // Passed on in every case, so Qt's table keeps its own children in step with the model.
    qtTable()->modelChange(event);
}
