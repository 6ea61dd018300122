// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleInterface>
#include <QHash>
#include <QPointer>

class DBGrid;

// The grid as a screen reader sees it: Qt's own accessible table, except that the selected row is
// the current record's. The grid selects only its current cell, on screen and in its selection
// model; a screen reader asking for the selected rows hears the record the indicator marks.
// The row header of that row is selected too. Everything else is answered by Qt's table, which
// this wraps: Qt's table class is not exported from its library, so it cannot be derived from.
class GridAccessible : public QAccessibleInterface, public QAccessibleTableInterface
{
public:
    // Makes every DBGrid answer through a GridAccessible. Call once the application exists.
    static void install();

    // Tells a screen reader that the current record moved from row previous to row current
    // (either -1 for none).
    static void currentRowMoved(DBGrid *grid, int previous, int current);

    // Tells a screen reader that the grid's current cell has the focus, as the view itself
    // does only when the current cell changes.
    static void currentCellFocused(DBGrid *grid);

    GridAccessible(DBGrid *grid, QAccessibleInterface *qtTable);
    ~GridAccessible() override;

    // QAccessibleInterface, Qt's table's answers.
    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface: the rows selected are the current record's.
    int selectedRowCount() const override;
    QList<int> selectedRows() const override;
    bool isRowSelected(int row) const override;

    // The rest as Qt's table answers it.
    QAccessibleInterface *cellAt(int row, int column) const override;
    QAccessibleInterface *caption() const override;
    QAccessibleInterface *summary() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int columnCount() const override;
    int rowCount() const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QList<int> selectedColumns() const override;
    bool isColumnSelected(int column) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    // The current record's row, -1 for none.
    int currentRow() const;

private:
    // The grid's accessible table while a screen reader listens, else null.
    static GridAccessible *of(DBGrid *grid);
    int rowHeaderIndex(int row) const; // the child index of the row's header
    int rowOfHeader(int index) const;  // and back
    void forgetRowHeaders() const;
    QAccessibleTableInterface *qtTable() const { return m_qt->tableInterface(); }

    QPointer<DBGrid> m_grid;
    QAccessibleInterface *m_qt;                       // registered with QAccessible, which owns it
    mutable QHash<int, QAccessible::Id> m_rowHeaders; // child index -> its RowHeaderAccessible
};
