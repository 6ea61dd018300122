// SPDX-License-Identifier: MIT
#include "Application.h"
#include "ErrorReport.h"
#include "TForm1.h"
#include "TablePreload.h"
#include "TableRules.h"

#include <memory>

int main(int argc, char *argv[])
{
    // The table beside the program, found once: read on a second core while the application and
    // its window are set up, then opened by the window, which takes up what was read; so are the
    // country file's rules it holds, for the search.
    const QString folder = Application::executableFolder();
    const TablePreload preload(TForm1::tableNameIn(folder));
    const RulesPreload rules(TForm1::tableNameIn(folder));
    Application application(argc, argv);
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(folder);
    } catch (...) { // the window itself cannot be built: nothing to run
        reportException(std::current_exception());
        return 1;
    }
    form->show();
    return Application::exec();
}
