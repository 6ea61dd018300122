// SPDX-License-Identifier: MIT
#include "UiLoader.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "DBNavigator.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace detail {

// The paths are saved before the body replaces them; as the first base, this runs before
// QUiLoader's constructor.
WithoutDesignerPlugins::WithoutDesignerPlugins() : m_libraryPaths(QCoreApplication::libraryPaths())
{
    // A resource folder that does not exist: nothing can ever be found, or put, there.
    QCoreApplication::setLibraryPaths({u":/prefixbook/no-plugins"_s});
}

void WithoutDesignerPlugins::restore()
{
    QCoreApplication::setLibraryPaths(m_libraryPaths);
}

} // namespace detail

UiLoader::UiLoader(QObject *parent) : QUiLoader(parent)
{
    // QUiLoader is built by now, so the program's plugin paths are put back.
    restore();
}

QWidget *UiLoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    QWidget *widget = nullptr;
    // Only these three class names are built here; every other goes to QUiLoader.
    if (className == u"DBGrid"_s)
        widget = new DBGrid(parent);
    else if (className == u"DBMemo"_s)
        widget = new DBMemo(parent);
    else if (className == u"DBNavigator"_s)
        widget = new DBNavigator(parent);
    else
        return QUiLoader::createWidget(className, parent, name);
    // Views built here get the layout's name, by which TForm1's control lookups find them.
    widget->setObjectName(name);
    return widget;
}
