// SPDX-License-Identifier: MIT
#include "WindowAccessibility.h"
#include "Table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// The class names whose top-level widgets are reported as windows, shared by reportAsFrame and
// frameFactory and built empty on first use.
QSet<QString> &frameClasses()
{
    static QSet<QString> classes;
    return classes;
}

// Returning nullptr for any other object leaves it to the next factory or to Qt's default
// interface, so only a listed class's widget that is itself a window gets the Window role.
QAccessibleInterface *frameFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || !frameClasses().contains(className))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // QAccessibleWidget names a window by its caption.
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

// Matches the field name without regard to case and gives only the first line of the value,
// trimmed; e.g. a memo "Antarctica\nCQ 13" gives "Antarctica", and no such field gives an empty
// string.
QString fieldText(const Table &table, const QString &name)
{
    const auto &fields = table.fields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return table.value(int(i)).toString().section(u'\n', 0, 0).trimmed();
    }
    return {};
}

} // namespace

void WindowAccessibility::reportAsFrame(const QString &className)
{
    // The factory is installed only when the first class name comes in, so repeated calls never
    // install it twice.
    if (frameClasses().isEmpty())
        QAccessible::installFactory(&frameFactory);
    frameClasses().insert(className);
}

// Joins the first lines of Prefix, Country and F7, skipping empty ones and any that repeat an
// earlier part, e.g. "CE9, Antarctica".
QString WindowAccessibility::foundRecordText(const Table &table)
{
    QStringList parts;
    for (const QString &name : {u"Prefix"_s, u"Country"_s, u"F7"_s}) {
        const QString text = fieldText(table, name);
        if (!text.isEmpty() && !parts.contains(text))
            parts << text;
    }
    return parts.join(u", "_s);
}
