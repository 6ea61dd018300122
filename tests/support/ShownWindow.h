// SPDX-License-Identifier: MIT
#pragma once

#include "Schema.h"
#include "TForm1.h"
#include "Table.h"

#include <QString>
#include <QTest>
#include <QVariant>

// The program's window on the table in a folder, as a test meets it: built as at start, then put
// on the screen by showOnScreen(), which the test checks:
//
//     ShownWindow form(m_table.folder);
//     QVERIFY(form.showOnScreen());
//
// What a test looks at before the window is shown, it looks at between the two lines.
class ShownWindow : public TForm1
{
public:
    // How far showOnScreen() waits: until the window is on the screen, or until it has the keyboard too.
    enum class Until { Exposed, Active };

    explicit ShownWindow(const QString &folder) : TForm1(folder) {}

    // Shows the window; false when it did not come up within QTest's usual wait.
    [[nodiscard]] bool showOnScreen(Until until = Until::Exposed)
    {
        show();
        return until == Until::Active ? QTest::qWaitForWindowActive(this) : QTest::qWaitForWindowExposed(this);
    }

    // The prefix of the record the window's table stands on.
    QString currentPrefix() const { return Table1->value(Schema::Field::Prefix).toString(); }
};
