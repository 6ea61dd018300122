// SPDX-License-Identifier: MIT
#include "GridCellEditing.h"

#include "DBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

GridCellEditing::GridCellEditing(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget *GridCellEditing::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (const int length = m_grid->gridModel()->maxLength(index.column()); length > 0)
        editor->setMaxLength(length);
    // Creating an editor starts the session; Qt's interface has it const.
    const_cast<GridCellEditing *>(this)->opened(editor, index);
    return editor;
}

void GridCellEditing::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || m_openingRecord)
        return; // the record was just opened under the user's first key: keep what was typed
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() != text)
        line->setText(text);
    line->setModified(false);
}

void GridCellEditing::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        const_cast<GridCellEditing *>(this)->write(line, index); // writing may refuse: session state
}

bool GridCellEditing::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            // Esc undoes what was typed into the cell; with nothing typed, the record's changes.
            const bool typed = editor->isModified();
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            if (!typed)
                m_grid->cancelRecord();
            return true;
        }
        if (key->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
            m_grid->deleteCurrentRecord();
            return true;
        }
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier))
            return false; // not the next cell: the key goes up to the window, which moves the focus on

    } else if (event->type() == QEvent::FocusOut) {
        // A message or a menu coming up does not end the cell's editing, nor does a click
        // into the grid itself: moving to another cell writes the editor there.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (QWidget *focus = QApplication::focusWidget(); focus && (focus == m_grid || m_grid->isAncestorOf(focus)))
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridCellEditing::opened(QLineEdit *editor, const QModelIndex &index)
{
    m_editor = editor;
    m_editorIndex = index;
    connect(editor, &QLineEdit::textEdited, this, [this, editor] { typed(editor); });
}

void GridCellEditing::typed(QLineEdit *editor)
{
    Table *t = m_grid->table();
    if (!t || editor != m_editor || t->isEditing())
        return;
    // The first change typed into a cell opens the record for editing.
    bool opened = false;
    {
        const QScopedValueRollback opening(m_openingRecord, true);
        DataLink *link = m_grid->dataLink();
        link->run([&] { opened = link->dataSource()->edit(); });
    }
    if (!opened && m_editor && m_editorIndex.isValid()) {
        m_editor->setText(m_editorIndex.data(Qt::EditRole).toString());
        m_editor->setModified(false);
    }
}

void GridCellEditing::write(QLineEdit *editor, const QModelIndex &index)
{
    m_refusedEditor = nullptr;
    if (!editor->isModified())
        return; // nothing typed: the field keeps its value exactly
    const bool written =
        m_grid->dataLink()->run([&] { m_grid->gridModel()->setData(index, editor->text(), Qt::EditRole); });
    if (written)
        editor->setModified(false);
    else
        m_refusedEditor = editor;
}

void GridCellEditing::writeBeforeSettle()
{
    Table *t = m_grid->table();
    if (!t || !textPending() || !m_editorIndex.isValid() || m_editorIndex.row() != t->currentRow())
        return;
    try {
        t->setText(m_editorIndex.column(), m_editor->text());
    } catch (const Error &error) {
        // The record is not saved, and the text stays in its editor for the user to correct.
        t->refuseSettle(error.message());
        m_refusedEditor = m_editor;
        return;
    }
    m_editor->setModified(false);
    m_grid->closeEditor(m_editor, QAbstractItemDelegate::NoHint);
}

QLineEdit *GridCellEditing::editor() const
{
    return m_editor;
}

bool GridCellEditing::textPending() const
{
    return m_editor && m_editor->isModified();
}

void GridCellEditing::rowsReset()
{
    m_editor = nullptr;
    m_refusedEditor = nullptr;
}

bool GridCellEditing::mayClose(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor && editor == m_refusedEditor && hint != QAbstractItemDelegate::RevertModelCache) {
        // The field refused the text: the editor stays open with it and gets the focus back.
        if (!editor->hasFocus())
            QMetaObject::invokeMethod(
                editor, [editor] { editor->setFocus(); }, Qt::QueuedConnection);
        return false;
    }
    if (editor == m_refusedEditor)
        m_refusedEditor = nullptr;
    if (editor == m_editor)
        m_editor = nullptr;
    return true;
}
