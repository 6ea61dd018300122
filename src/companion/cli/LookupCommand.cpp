// SPDX-License-Identifier: MIT
#include "BatchIo.h"
#include "BatchLookup.h"
#include "CallRules.h"
#include "Commands.h"
#include "Error.h"
#include "Schema.h"
#include "Table.h"
#include "TableColumns.h"
#include "TableFile.h"
#include "VectorState.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

// Callsigns come as operands; with none, they are read from input instead, and both ways count the
// unanswered ones for the exit code.
int lookupCommand(const CommandContext &context)
{
    const QStringList &callsigns = context.arguments.operands;
    QTextStream &err = context.err;
    std::FILE *const input = context.input;
    std::FILE *const output = context.output;
    const QString fileName = tableFile(context.arguments.value(u"--table"_s), context.programDir);
    try {
        {
            // A wrong path told in one line that names it, not in the database engine's words.
            SQLite::Database checked = TableFile::open(fileName, SQLite::OPEN_READONLY);
            TableColumns::read(checked, TableFile::prefixTable(checked, fileName))
                .requireKey(fileName, Schema::Field::Prefix);
        }
        Table table;
        table.setTableName(fileName);
        table.open();
        // The country file's rules, when the file holds its exact calls.
        const std::unique_ptr<CallRules> rules = CallRules::read(fileName);
        BatchLookup batch(table, rules.get());
        long long missing = 0;
        clearUpperVectorState();
        if (callsigns.isEmpty()) {
            missing = batch.lookUpStream(input, output);
        } else {
            // Answers to the operands are gathered in lines and written out together by the flush
            // after the loop.
            OutputBuffer lines(output);
            for (const QString &callsign : std::as_const(callsigns))
                if (!callsign.isEmpty() && !batch.lookUp(callsign.toStdString(), lines.text()))
                    ++missing;
            lines.flush();
        }
        // Three callsigns with one unanswered leave missing at 1, so the command ends with
        // Unanswered, 1.
        return missing == 0 ? Done : Unanswered;
    } catch (const Error &e) {
        error(err, e.message());
    } catch (const SQLite::Exception &e) {
        error(err, TableFile::engineError(fileName, e).message());
    }
    return Failed; // not a callsign without a prefix
}
