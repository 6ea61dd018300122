// SPDX-License-Identifier: MIT
#include "BatchIo.h"
#include "CallResolver.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Error.h"
#include "ResolutionWriter.h"
#include "VectorState.h"
#include "PlaceRowReader.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

int resolveCommand(const CommandContext &context)
{
    const Arguments &arguments = context.arguments;
    QTextStream &err = context.err;
    const QString table = arguments.value(u"--table"_s);
    const QStringList &callsigns = arguments.operands;
    auto format = ResolutionWriter::Format::Tsv;
    // Without --format the output is TSV. Any value other than tsv or json is a usage error,
    // caught before the table is opened.
    if (arguments.has(u"--format"_s)) {
        const QString value = arguments.value(u"--format"_s);
        if (value == u"json"_s)
            format = ResolutionWriter::Format::Json;
        else if (value != u"tsv"_s)
            return usageError(err, u"--format takes tsv or json, not '%1'"_s.arg(value));
    }
    std::FILE *const input = context.input;
    std::FILE *const output = context.output;

    try {
        const PlaceRowReader file(tableFile(table, context.programDir));
        const CallResolver resolver(file);
        ResolutionWriter writer(resolver, format);
        OutputBuffer out(output);
        long long unresolved = 0;
        clearUpperVectorState();
        const auto resolve = [&](std::string_view callsign) {
            // The callsign is trimmed first, and a line left empty is neither resolved nor
            // counted.
            callsign = trimmedLine(callsign);
            if (callsign.empty())
                return; // a blank line, as lookup skips it
            const CallResolver::Resolution resolution = resolver.resolve(callsign);
            // This count decides the exit status: Done only when every callsign resolved,
            // otherwise Unanswered.
            unresolved += !resolution.resolved();
            writer.append(out.text(), callsign, resolution);
            out.writeWhenFull();
        };
        // With no operands, callsigns come from the input one line at a time. Otherwise the
        // operands are used in the order given, and the input is not read.
        if (callsigns.isEmpty()) {
            forEachLine(input, resolve, [&] { out.flush(); });
        } else {
            for (const QString &callsign : std::as_const(callsigns))
                resolve(callsign.toStdString());
        }
        // This writes out whatever is still buffered before the status is returned.
        out.flush();
        return unresolved == 0 ? Done : Unanswered;
    } catch (const Error &e) {
        error(err, e.message());
    }
    // This is reached only after an Error, so Failed stays distinct from Unanswered.
    return Failed; // not a callsign without an entity
}
