// SPDX-License-Identifier: MIT
#include "BatchIo.h"
#include "CallResolver.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Error.h"
#include "ResolutionWriter.h"
#include "PlaceRowReader.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

int resolveCommand(const QStringList &arguments, const QString &programDir, QTextStream &err, std::FILE *input,
                   std::FILE *output)
{
    QString table;
    auto format = ResolutionWriter::Format::Tsv;
    QStringList callsigns;
    bool options = true;
    // takeOption moves i past a separate value, so the loop's ++i then steps over that value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString value;
        // After "--", and for "-" or any word not starting with '-', the argument is a callsign;
        // for example, "-- -X" resolves "-X".
        if (!options || argument == u"-"_s || !argument.startsWith(u'-')) {
            callsigns << argument;
        } else if (argument == u"--"_s) {
            options = false;
        } else if (takeOption(arguments, i, u"--table"_s, value)) {
            if (value.isEmpty())
                return usageError(err, u"--table needs a TABLE"_s);
            table = value;
        } else if (takeOption(arguments, i, u"--format"_s, value)) {
            if (value == u"tsv"_s)
                format = ResolutionWriter::Format::Tsv;
            else if (value == u"json"_s)
                format = ResolutionWriter::Format::Json;
            else
                return usageError(err, u"--format takes tsv or json, not '%1'"_s.arg(value));
        } else {
            return usageError(err, u"unknown option '%1'"_s.arg(argument));
        }
    }

    try {
        // The table is opened only after every argument has been checked, so a usage error never
        // opens a file.
        const PlaceRowReader file(tableFile(table, programDir));
        const CallResolver resolver(file);
        ResolutionWriter writer(resolver, format);
        OutputBuffer out(output);
        long long unresolved = 0;
        // Each callsign is trimmed, resolved and appended to the buffer, and the buffer is written
        // once it is full; unresolved counts the callsigns that got no entity.
        const auto resolve = [&](std::string_view callsign) {
            callsign = trimmedLine(callsign);
            const CallResolver::Resolution resolution = resolver.resolve(callsign);
            unresolved += !resolution.resolved();
            writer.append(out.text(), callsign, resolution);
            out.writeWhenFull();
        };
        // With no callsigns on the command line, they are read from input line by line, and
        // forEachLine's second callback flushes whatever is buffered.
        if (callsigns.isEmpty()) {
            forEachLine(input, resolve, [&] { out.flush(); });
        } else {
            for (const QString &callsign : std::as_const(callsigns))
                resolve(callsign.toStdString());
        }
        // Writes what stayed in the buffer after the last writeWhenFull.
        out.flush();
        // For example, three callsigns with one unresolved give Failed (1), and all three resolved
        // give Done (0).
        return unresolved == 0 ? Done : Failed;
    } catch (const Error &e) {
        error(err, e.message());
    }
    return Usage; // an error, not a callsign without an entity
}
