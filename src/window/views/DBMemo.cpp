// SPDX-License-Identifier: MIT
#include "DBMemo.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>

using namespace Qt::Literals::StringLiterals;

// Shown in place of a text longer than Capacity characters; load compares it with the memo's text
// like any other, so showing it twice in a row does not reload it.
const QString DBMemo::CapacityMessage = u"(Text exceeds memo capacity)"_s;

namespace {

// Breaking a line inside a word rescans the whole word for each line: a long text without spaces
// would take many seconds to lay out. Such a text is wrapped anywhere instead (linear time).
constexpr qsizetype LongestWordWrapped = 1000;

// Counts the current run of non-space characters and stops at the first run over
// LongestWordWrapped: a run of 1001 letters gives true, a run of exactly 1000 gives false.
bool hasLongWord(const QString &text)
{
    qsizetype run = 0;
    for (const QChar ch : text) {
        run = ch.isSpace() ? 0 : run + 1;
        if (run > LongestWordWrapped)
            return true;
    }
    return false;
}

} // namespace

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(new DataLink(this))
{
    // Both scroll bars stay off, and Tab moves the focus on instead of typing a tab. With no table
    // bound yet, updateReadOnly makes the memo read-only from the start.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    updateReadOnly();
}

void DBMemo::setDataSource(DataSource *source)
{
    // The connections are made in the callback handed to the link. bind then runs at once, so the
    // field is looked up again in the new source.
    m_link->setDataSource(source, [this, source] {
        connect(source, &DataSource::dataSetChanged, this, &DBMemo::bind);
        connect(source, &DataSource::rowsReset, this, &DBMemo::bind);
        connect(source, &DataSource::stateChanged, this, &DBMemo::updateReadOnly);
        connect(source, &DataSource::currentRowChanged, this, &DBMemo::load);
        // A negative field is taken as a change of the whole record and reloads the memo; changes
        // of other fields are ignored.
        connect(source, &DataSource::recordChanged, this, [this](int field) {
            if (field < 0 || field == m_field)
                load();
        });
        // The text still pending in the memo reaches the field before the record is settled.
        connect(source, &DataSource::aboutToSettle, this, &DBMemo::storeBeforeSettle);
    });
    bind();
}

void DBMemo::setDataField(const QString &name)
{
    m_dataField = name;
    bind();
}

bool DBMemo::isBound() const
{
    const Table *t = table();
    return t && t->isActive() && m_field >= 0;
}

// The memo could take a change now (it may still have to open the record first).
bool DBMemo::canChange() const
{
    // Does not require the table to be editing: startEditing opens the record when a change comes.
    return isBound() && !m_overCapacity && table()->canModify();
}

void DBMemo::bind()
{
    const Table *t = table();
    // m_field is -1 when there is no table, the table is not open or no field name is set;
    // otherwise it is whatever fieldIndex returns.
    m_field = (t && t->isActive() && !m_dataField.isEmpty()) ? t->fieldIndex(m_dataField) : -1;
    load();
    updateReadOnly();
}

QString DBMemo::storedText() const
{
    const Table *t = table();
    // Needs isBound, since m_field is used as an index into the fields.
    return fieldText(t->fields().at(m_field), t->value(m_field));
}

void DBMemo::load()
{
    // While writeText sets the field, the resulting recordChanged must not reload the text and
    // move the cursor.
    if (m_storing)
        return;
    QString text;
    m_overCapacity = false;
    if (isBound()) {
        text = storedText();
        // With Capacity at 1 << 20, a text of 1,048,577 characters is replaced by CapacityMessage.
        // m_overCapacity then keeps canChange, textPending and updateReadOnly false, so the
        // message is never written back.
        if (text.size() > Capacity) {
            m_overCapacity = true;
            text = CapacityMessage;
        }
    }
    // Reloading the same text would move the cursor to the start under the user's typing.
    if (text != toPlainText()) {
        const auto wrap = hasLongWord(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
        if (wrap != wordWrapMode()) {
            clear(); // the old text is never laid out again in the other mode
            setWordWrapMode(wrap);
        }
        setPlainText(text);
    }
    // The text that was just loaded counts as stored, so textPending stays false until the user
    // changes it.
    document()->setModified(false);
    updateReadOnly();
}

bool DBMemo::textPending() const
{
    return isBound() && !m_overCapacity && document()->isModified() && table()->isEditing();
}

void DBMemo::writeText()
{
    {
        // The field's change must not reload the memo under the text being written.
        const QScopedValueRollback storing(m_storing, true);
        const QString text = toPlainText();
        // An empty memo stores a null value, not an empty string.
        table()->setValue(m_field, text.isEmpty() ? QVariant() : QVariant(text));
    }
    // This runs after the scope has restored m_storing, and the cleared flag keeps the same text
    // from being written twice.
    document()->setModified(false);
}

void DBMemo::store()
{
    // Goes through the link, so an error from setValue reaches its actionFailed signal.
    if (textPending())
        m_link->run([this] { writeText(); });
}

void DBMemo::storeBeforeSettle()
{
    if (!textPending())
        return;
    // This path is not run through the link: a refused text becomes refuseSettle, which stops the
    // save.
    try {
        writeText();
    } catch (const Error &error) {
        table()->refuseSettle(error.message()); // the text stays in the memo; the record is not saved
    }
}

void DBMemo::updateReadOnly()
{
    // The memo is writable only while the record is in editing. Otherwise it is read-only, but the
    // mouse and keyboard can still select text.
    const bool writable = isBound() && !m_overCapacity && table()->isEditing() && table()->canModify();
    setReadOnly(!writable);
    if (!writable) // still lets the user select and scroll with the keyboard
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool DBMemo::startEditing()
{
    if (!canChange())
        return false;
    bool editing = false;
    // The data source's edit decides whether the record opens. The result is true only if the memo
    // actually became writable, so the caller lets the key through only then.
    m_link->run([&] { editing = m_link->dataSource()->edit(); });
    updateReadOnly();
    return editing && !isReadOnly();
}

static bool changesText(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo))
        return true;
    // The keypad flag is dropped, so keypad Enter and keypad digits count like the main keys.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Insert: // Shift+Insert pastes, whatever the platform's key bindings say
        return modifiers == Qt::ShiftModifier;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const auto commands = Qt::ControlModifier | Qt::MetaModifier;
    // Printable text counts as a change unless Ctrl or Meta is held: 'a' counts, Ctrl+A does not,
    // and Alt alone does not block it.
    return !event->text().isEmpty() && event->text().at(0).isPrint() && !(modifiers & commands);
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Esc is handled here only while the record is editing; otherwise it goes to the base class.
    // The record stays in editing; only the memo's text is reset.
    if (isBound() && !m_overCapacity && event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier
        && table()->isEditing()) {
        // Drops what was typed since the text was last written into the field.
        setPlainText(storedText());
        document()->setModified(false);
        event->accept();
        return;
    }
    // A change typed into a read-only memo first opens the record. If that fails, the key is
    // swallowed.
    if (isReadOnly() && changesText(event)) {
        if (!startEditing()) {
            event->accept();
            return;
        }
        // Shift+Insert is pasted here directly, so it pastes whatever the platform's binding for
        // it is.
        if (event->key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier) {
            paste();
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    // The text is written before the base class handles the focus change.
    store();
    QPlainTextEdit::focusOutEvent(event);
}

QMenu *DBMemo::createEditMenu()
{
    // The menu of a writable memo, whatever the state: a change chosen here first opens the record.
    auto *menu = new QMenu(this);
    // These states are read once, when the menu is built; the entries' enabled flags do not follow
    // later changes while the menu is open.
    const bool changeable = canChange();
    const bool selection = textCursor().hasSelection();
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    // Wraps a change so that it first opens the record if the memo is still read-only, and does
    // nothing if that fails.
    const auto change = [this](void (QPlainTextEdit::*operation)()) {
        return [this, operation] {
            if (isReadOnly() && !startEditing())
                return;
            (this->*operation)();
        };
    };
    const auto add = [menu](const QString &text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction *action = menu->addAction(text);
        action->setShortcut(key);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu, slot);
        return action;
    };
    add(u"&Undo"_s, QKeySequence::Undo, changeable && document()->isUndoAvailable(), change(&QPlainTextEdit::undo))
        ->setObjectName(u"edit-undo"_s);
    add(u"&Redo"_s, QKeySequence::Redo, changeable && document()->isRedoAvailable(), change(&QPlainTextEdit::redo))
        ->setObjectName(u"edit-redo"_s);
    menu->addSeparator();
    add(u"Cu&t"_s, QKeySequence::Cut, changeable && selection, change(&QPlainTextEdit::cut))
        ->setObjectName(u"edit-cut"_s);
    // Copying needs no editing, so only a selection is required.
    add(u"&Copy"_s, QKeySequence::Copy, selection, [this] { copy(); })->setObjectName(u"edit-copy"_s);
    add(u"&Paste"_s, QKeySequence::Paste, changeable && clipboard && clipboard->hasText(),
        change(&QPlainTextEdit::paste))
        ->setObjectName(u"edit-paste"_s);
    add(u"Delete"_s, QKeySequence::Delete, changeable && selection, [this] {
        if (isReadOnly() && !startEditing())
            return;
        textCursor().removeSelectedText();
    })->setObjectName(u"edit-delete"_s);
    menu->addSeparator();
    // Select All works in a read-only memo too; it only needs some text.
    add(u"Select All"_s, QKeySequence::SelectAll, !document()->isEmpty(), [this] {
        selectAll();
    })->setObjectName(u"select-all"_s);
    return menu;
}

void DBMemo::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createEditMenu();
    // The menu frees itself once closed, since popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}
