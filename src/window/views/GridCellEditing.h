// SPDX-License-Identifier: MIT
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class DBGrid;
class QLineEdit;

// The editing of a DBGrid's cells, one cell at a time: the cell editor, a line edit that takes at
// most the field's declared length. The first change typed into it opens the record for editing;
// its text goes into the field only when the user typed something, and a text the field refuses
// keeps it open with that text until the user corrects or undoes it. Esc undoes the cell, and
// with nothing typed the record's changes; Ctrl+Delete deletes the record from inside the cell.
class GridCellEditing : public QStyledItemDelegate
{
public:
    explicit GridCellEditing(DBGrid *grid);

    QLineEdit *editor() const; // the open cell editor, if any
    bool textPending() const;  // something typed into the open editor is not in its field yet

    // The field refused the text of the cell last written: the grid stays in that cell.
    bool refused() const { return m_refusedEditor != nullptr; }
    void forgetRefusal() { m_refusedEditor = nullptr; }
    // The rows were reset, which closes every editor.
    void rowsReset();

    // Before the table settles the record: the open editor's typed text goes into its field, or
    // the field's refusal stops the settle.
    void writeBeforeSettle();

    // The grid is asked to close editor: false when it stays open with a refused text (and gets
    // the focus back), true when the grid may close it.
    bool mayClose(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void opened(QLineEdit *editor, const QModelIndex &index);
    void typed(QLineEdit *editor);
    void write(QLineEdit *editor, const QModelIndex &index);

    DBGrid *m_grid;
    QPointer<QLineEdit> m_editor;        // the open cell editor
    QPersistentModelIndex m_editorIndex; // its cell
    QPointer<QWidget> m_refusedEditor;   // an editor whose text its field just refused
    bool m_openingRecord = false;        // the first key typed is opening the record
};
