// SPDX-License-Identifier: MIT
#include "WindowAccessibility.h"
#include "Schema.h"
#include "Table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// The class names passed to reportAsFrame; a function-local static, so the set exists on first use
// and the factory reads the same set on each accessibility query.
QSet<QString> &frameClasses()
{
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface *frameFactory(const QString &className, QObject *object)
{
    // Returning nullptr leaves the object to Qt's other factories and its default interface; only
    // registered classes of widgets get the frame role here.
    if (!object || !object->isWidgetType() || !frameClasses().contains(className))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // QAccessibleWidget names a window by its caption.
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

// The first line of a field of the current record; empty where the table has no such field.
QString fieldText(const Table &table, const QString &name)
{
    const int field = table.fieldIndex(name);
    return field < 0 ? QString() : table.value(field).toString().section(u'\n', 0, 0).trimmed();
}

} // namespace

void WindowAccessibility::reportAsFrame(const QString &className)
{
    // The factory is installed once, with the first class registered; later calls only add names
    // to the set it already reads.
    if (frameClasses().isEmpty())
        QAccessible::installFactory(&frameFactory);
    frameClasses().insert(className);
}

QString WindowAccessibility::foundRecordText(const Table &table)
{
    QStringList parts;
    // The fields are tried in this fixed order, and a repeated text is dropped: prefix "UA",
    // country "Ukraine" and memo "Ukraine\nmore" give "UA, Ukraine".
    for (const QString &name : {Schema::Field::Prefix, Schema::Field::Country, Schema::Field::Memo}) {
        const QString text = fieldText(table, name);
        if (!text.isEmpty() && !parts.contains(text))
            parts << text;
    }
    return parts.join(u", "_s);
}
