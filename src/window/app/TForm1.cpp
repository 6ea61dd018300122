// SPDX-License-Identifier: MIT
#include "TForm1.h"
#include "Announcement.h"
#include "CallAnswer.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "DBNavigator.h"
#include "DataLink.h"
#include "DataSource.h"
#include "EntryFilter.h"
#include "Error.h"
#include "ErrorReport.h"
#include "Fonts.h"
#include "KeyboardLayout.h"
#include "LatinKeyMap.h"
#include "MessageDialog.h"
#include "PrefixSearch.h"
#include "Resources.h"
#include "Schema.h"
#include "Table.h"
#include "TableRows.h"
#include "TableRules.h"
#include "UiLoader.h"
#include "WindowAccessibility.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString LayoutResource = u":/prefixbook/form1.ui"_s;

template<class T>
T *control(QWidget *root, const QString &name)
{
    T *widget = root->findChild<T *>(name, Qt::FindDirectChildrenOnly);
    if (!widget) {
        throw Error(u"Form1: the layout %1 has no %2 named %3"_s.arg(
            LayoutResource, QString::fromLatin1(T::staticMetaObject.className()), name));
    }
    return widget;
}

// Whether a line edit inserts the text of this key press, by the rule of Qt's own line edit:
// printable text (or a format or private-use character) unless only Ctrl or Ctrl+Shift is held.
bool typesIntoField(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse
           || (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

} // namespace

TForm1::TForm1(const QString &folder, QWidget *parent) : QWidget(parent), m_folder(folder)
{
    // Before anything asks for the window's accessible interface.
    WindowAccessibility::reportAsFrame(QString::fromLatin1(staticMetaObject.className()));
    initResources();
    installDesignFonts();
    setObjectName(u"Form1"_s);

    DataSource1 = new DataSource(this);
    DataSource1->setObjectName(u"DataSource1"_s);
    Table1 = new Table(this);
    Table1->setObjectName(u"Table1"_s);
    DataSource1->setDataSet(Table1);
    m_tableRules = new TableRules(Table1);

    // Controls keep their place when the window is resized; scroll bars show what does not fit.
    m_clientArea = new QScrollArea(this);
    m_clientArea->setObjectName(u"ClientScrollArea"_s);
    m_clientArea->setFrameShape(QFrame::NoFrame);
    m_clientArea->setFocusPolicy(Qt::NoFocus);
    m_clientArea->setWidgetResizable(false);
    m_clientArea->viewport()->setBackgroundRole(QPalette::Button);
    m_clientArea->viewport()->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_clientArea);

    loadLayout();
    fitFonts();
    applyScale(designScale());
    bindDataAwareControls();
    connectEvents();
    describeForScreenReaders();

    handle([this] { FormCreate(this); });
    focusFirstControl();
}

TForm1::~TForm1() = default;

QString TForm1::tableNameIn(const QString &folder)
{
    return QDir(folder).filePath(Schema::TableName);
}

void TForm1::loadLayout()
{
    QFile file(LayoutResource);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Form1: cannot read the layout %1"_s.arg(LayoutResource));
    UiLoader loader;
    QWidget *root = loader.load(&file, m_clientArea);
    if (!root)
        throw Error(u"Form1: cannot build the layout %1: %2"_s.arg(LayoutResource, loader.errorString()));
    m_client = root;
    m_client->setBackgroundRole(QPalette::Button);
    m_client->setAutoFillBackground(true);

    DBGrid1 = control<DBGrid>(root, u"DBGrid1"_s);
    Edit1 = control<QLineEdit>(root, u"Edit1"_s);
    Edit2 = control<QLineEdit>(root, u"Edit2"_s);
    Button1 = control<QPushButton>(root, u"Button1"_s);
    DBNavigator1 = control<DBNavigator>(root, u"DBNavigator1"_s);
    Button2 = control<QPushButton>(root, u"Button2"_s);
    Image1 = control<QLabel>(root, u"Image1"_s);
    Button3 = control<QPushButton>(root, u"Button3"_s);
    DBMemo1 = control<DBMemo>(root, u"DBMemo1"_s);
    Button4 = control<QPushButton>(root, u"Button4"_s);
    Label1 = control<QLabel>(root, u"Label1"_s);
    Label2 = control<QLabel>(root, u"Label2"_s);

    // The layout's root carries the window's own settings; its stored position is not used.
    setWindowTitle(root->windowTitle());
    setWindowIcon(root->windowIcon());
    resize(root->size());
    m_clientArea->setWidget(root);
}

void TForm1::fitFonts()
{
    // Taken first: the titles inherit their family from the grid, whose bold cells are about to
    // take another one.
    const QFont titleFont = DBGrid1->titleFont();
    m_client->setFont(fittedFont(m_client->font()));
    const auto controls = m_client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *widget : controls)
        widget->setFont(fittedFont(widget->font()));
    DBGrid1->setTitleFont(fittedFont(titleFont));
    // A label marked autoSize in the layout takes the size of its text in its font.
    for (QLabel *label : m_client->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->property("autoSize").toBool())
            label->resize(label->sizeHint());
    }
}

void TForm1::applyScale(qreal scale)
{
    const auto controls = m_client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    const auto scaled = [scale](int value) { return qRound(value * scale); };
    if (!qFuzzyCompare(scale, 1.0)) {
        for (QWidget *widget : controls) {
            const QRect r = widget->geometry();
            widget->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
        }
        resize(scaled(width()), scaled(height()));
    }
    // The scrolling range is the controls' extent, hidden ones included.
    QRect extent;
    for (QWidget *widget : controls)
        extent |= widget->geometry();
    m_client->resize(extent.right() + 1, extent.bottom() + 1);
}

void TForm1::bindDataAwareControls()
{
    // The layout names the data source of each data-aware control.
    const QList<QObject *> components = {DataSource1};
    for (QWidget *widget : m_client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QVariant name = widget->property("dataSourceName");
        if (!name.isValid())
            continue;
        QObject *source = nullptr;
        for (QObject *component : components) {
            if (component->objectName() == name.toString())
                source = component;
        }
        if (!source || !widget->setProperty("dataSource", QVariant::fromValue(qobject_cast<DataSource *>(source)))) {
            throw Error(
                u"Form1: %1 cannot be bound to the data source \"%2\""_s.arg(widget->objectName(), name.toString()));
        }
    }
    for (QWidget *view :
         {static_cast<QWidget *>(DBGrid1), static_cast<QWidget *>(DBMemo1), static_cast<QWidget *>(DBNavigator1)}) {
        if (!view->property("dataSource").value<DataSource *>())
            throw Error(u"Form1: the layout binds %1 to no data source"_s.arg(view->objectName()));
    }
}

void TForm1::connectEvents()
{
    connect(Button1, &QPushButton::clicked, this, [this] { handle([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { handle([this] { Button2Click(Button2); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { handle([this] { Button3Click(Button3); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { handle([this] { Button4Click(Button4); }); });
    Edit1->installEventFilter(this);
    // Typed characters then all arrive as key presses, none as an input method's commit that
    // would pass by the entry filter.
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    // What the user does in the data-aware views fails into the same report.
    for (const DataLink *link : {DBGrid1->dataLink(), DBMemo1->dataLink(), DBNavigator1->dataLink()})
        connect(link, &DataLink::actionFailed, this, &reportException);
}

void TForm1::describeForScreenReaders()
{
    // The layout names the controls; the callsign field is described by the instruction above it.
    Edit1->setAccessibleDescription(Label1->text());
    m_announcement = new Announcement(this);
}

void TForm1::focusFirstControl()
{
    for (QWidget *widget = m_client->nextInFocusChain(); widget && widget != m_client;
         widget = widget->nextInFocusChain()) {
        if (!m_client->isAncestorOf(widget))
            break;
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->isHidden()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TForm1::handle(const std::function<void()> &method)
{
    try {
        method();
    } catch (...) {
        reportException(std::current_exception());
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        bool swallowed = false;
        handle([&] { swallowed = Edit1KeyPress(Edit1, static_cast<QKeyEvent *>(event)); });
        return swallowed;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab that no control took move through the tab order, so a
    // keyboard reaches every control from the grid, which keeps Tab for itself.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::FormCreate(QObject *)
{
    DBNavigator1->setVisible(false);
    if (Table1->isActive())
        Table1->close();
    const QString path = tableNameIn(m_folder);
    Edit2->setText(path);
    Edit2->setCursorPosition(0); // a long path shows its beginning
    Table1->setTableName(path);
    Table1->open();
    m_tableRules->load();
}

void TForm1::Button1Click(QObject *)
{
    const QString entered = Edit1->text();
    Edit1->setText(upperCased(entered));
    Label2->clear();
    Label2->setToolTip(QString());
    // One message for an empty field: searching for nothing could only add "not found".
    if (entered.isEmpty()) {
        showMessage(MessageType::Error, u"Нужно ввести позывной!"_s, {MessageButton::Ok}, this);
        return;
    }
    TableRows rows(*Table1);
    const CallAnswer answer = CallAnswer::answer(entered, rows, m_tableRules->rules());
    switch (answer.kind) {
    case CallAnswer::Kind::Found:
        Table1->locate(Schema::Field::Prefix, answer.key, true);
        Label2->setText(answer.text);
        Label2->setToolTip(answer.text); // a long reason is cut at the window's edge
        m_announcement->say(WindowAccessibility::foundRecordText(*Table1)
                            + (answer.text.isEmpty() ? QString() : u". "_s + answer.text));
        break;
    case CallAnswer::Kind::NotFound:
        showMessage(MessageType::Error, u"Поиск закончен, префикс не обнаружен"_s, {MessageButton::Ok}, this);
        break;
    case CallAnswer::Kind::Maritime:
    case CallAnswer::Kind::Aeronautical:
    case CallAnswer::Kind::NoRow:
        showMessage(MessageType::Warning, answer.text, {MessageButton::Ok}, this);
        break;
    }
}

bool TForm1::Edit1KeyPress(QObject *sender, QKeyEvent *event)
{
    // With Ctrl, Alt or Meta held a key is mostly a command (copy, paste, undo, ...) that types
    // nothing, but the field still inserts printable text with Alt, Meta or Ctrl+Alt (AltGr).
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) && !typesIntoField(*event))
        return false;
    QString text = event->text();
    bool translated = false;
    // Where the keyboard could not be switched, the field types each key's US character itself.
    if (m_keyboardSwitch == KeyboardSwitch::LatinInField) {
        const QString latin = usLayoutText(text, event->nativeScanCode(), event->modifiers() & Qt::ShiftModifier);
        translated = latin != text;
        text = latin;
    }
    switch (classifyTypedText(text)) {
    case KeyAction::Pass:
        if (!translated)
            return false;
        Edit1->insert(text);
        return true;
    case KeyAction::Discard:
        return true;
    case KeyAction::SearchThenPass:
        // The field then gets Enter too; it types nothing and nothing else acts on it.
        Button1Click(Button1);
        return false;
    case KeyAction::Refuse:
        if (m_keyboardSwitch == KeyboardSwitch::SystemLayout) {
            // The keyboard was reported switched, yet types a refused character: the switch did
            // not take, or the desktop has put its own layout back. The user has been warned;
            // from now on the field types US characters itself, starting with this key.
            m_keyboardSwitch = KeyboardSwitch::LatinInField;
            return Edit1KeyPress(sender, event);
        }
        showMessage(MessageType::Warning, refusedKeyWarning(), {MessageButton::Ok}, this);
        if (m_keyboardSwitch == KeyboardSwitch::NotSwitched)
            switchToUsKeyboard();
        return true;
    }
    return false;
}

void TForm1::switchToUsKeyboard()
{
    // Nothing is told to the user either way: the warning has already said it. The switch is
    // judged by its effect on the keys that follow (see Edit1KeyPress).
    m_keyboardSwitch = activateUsLayout() ? KeyboardSwitch::SystemLayout : KeyboardSwitch::LatinInField;
}

void TForm1::Button2Click(QObject *)
{
    DBNavigator1->setVisible(true);
}

void TForm1::Button3Click(QObject *)
{
    close();
}

void TForm1::Button4Click(QObject *)
{
    DBNavigator1->setVisible(false);
}
