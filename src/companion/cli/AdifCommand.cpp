// SPDX-License-Identifier: MIT
#include "AdifFiller.h"
#include "AdifReport.h"
#include "CallResolver.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Error.h"
#include "InterruptCleanup.h"
#include "OutputFile.h"
#include "PlaceRowReader.h"
#include "VectorState.h"

#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

const QString standardStream = u"-"_s;

// The log to read: the file named, opened for reading only, or standard input.
class LogInput
{
public:
    LogInput(const QString &fileName, std::FILE *input) : m_stream(input)
    {
        if (fileName == standardStream)
            return;
        m_stream = std::fopen(QFile::encodeName(fileName).constData(), "rb");
        if (!m_stream)
            throw Error(u"%1: %2"_s.arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
        m_owned.reset(m_stream);
    }
    std::FILE *stream() const { return m_stream; }

private:
    std::FILE *m_stream;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> m_owned{nullptr, std::fclose};
};

// Refuses outputs that would land on the table read, the log read or on each other, before
// anything is opened. The table is the same file through any link to it, the shared one of a
// package included: a log or report written over it would replace everyone's table.
void checkOutputs(const QString &out, const QString &reportFile, const QString &tableFile, std::FILE *input,
                  std::FILE *output)
{
    const FileIdentity read = FileIdentity::ofStream(input);
    const FileIdentity table = FileIdentity::ofName(tableFile);
    const auto identity = [&](const QString &fileName) {
        return fileName == standardStream ? FileIdentity::ofStream(output) : FileIdentity::ofName(fileName);
    };
    const auto shownName = [](const QString &fileName) {
        return fileName == standardStream ? u"standard output"_s : fileName;
    };
    const FileIdentity filled = identity(out);
    if (filled.sameFileAs(table))
        throw Error(u"%1: the filled log would replace the table file %2 that it is filled from; OUT names the "
                    "log to write, --table the table"_s.arg(shownName(out), tableFile));
    // A file named as the log read is replaced as a whole, once the log is read; standard output
    // would be written into it while it is read.
    if (out == standardStream && filled.sameFileAs(read))
        throw Error(u"standard output: the log would be written into the log read; redirect it to another file"_s);
    if (reportFile.isEmpty())
        return;
    if (reportFile == standardStream && out == standardStream)
        throw Error(u"--report -: the filled log goes to standard output; give the report a file"_s);
    const FileIdentity report = identity(reportFile);
    const QString shown = shownName(reportFile);
    if (report.sameFileAs(table))
        throw Error(
            u"%1: the report would replace the table file %2 that the log is filled from"_s.arg(shown, tableFile));
    if (report.sameFileAs(read))
        throw Error(u"%1: the report would replace the log read"_s.arg(shown));
    if (report.sameFileAs(filled))
        throw Error(u"%1: the report would replace the filled log"_s.arg(shown));
}

} // namespace

int adifCommand(const CommandContext &context)
{
    const Arguments &arguments = context.arguments;
    QTextStream &err = context.err;
    const QString table = arguments.value(u"--table"_s);
    const QString reportFile = arguments.value(u"--report"_s);
    const bool overwrite = arguments.has(u"--overwrite"_s);
    const QStringList &files = arguments.operands;
    if (files.size() > 2)
        return usageError(err, u"adif takes IN and OUT, not '%1'"_s.arg(files[2]));
    std::FILE *const input = context.input;
    std::FILE *const output = context.output;
    const QString in = files.value(0, standardStream);
    const QString out = files.value(1, standardStream);
    const QString inName = in == standardStream ? u"standard input"_s : in;

    try {
        const PlaceRowReader file(tableFile(table, context.programDir));
        const CallResolver resolver(file);
        for (const QString &name : {in, out, reportFile})
            fileArgument(name);
        const LogInput log(in, input);
        checkOutputs(out, reportFile, file.fileName(), log.stream(), output);
        // Every output is opened before anything is put in place: one that cannot be leaves all as
        // it was. The report goes in place before the log it tells of.
        const std::unique_ptr<OutputFile> filled = OutputFile::open(out, output, u"the log"_s);
        const std::unique_ptr<OutputFile> reportOutput =
            reportFile.isEmpty() ? nullptr : OutputFile::open(reportFile, output, u"the report"_s);
        AdifFiller filler(resolver, overwrite);
        std::string report;
        clearUpperVectorState();
        const AdifFiller::Summary summary = filler.fill(
            log.stream(), inName, [&](std::string_view piece) { filled->write(piece); },
            [&](const FillEvent &event) { AdifReport::appendLine(report, event); });
        filled->finish();
        if (reportOutput) {
            reportOutput->write(report);
            reportOutput->finish();
        }
        {
            // The report and the log go in place together: a signal that comes between the two
            // ends the program once both are. Not when the log is copied to a reader, who could
            // keep Ctrl+C waiting.
            std::optional<InterruptCleanup::Held> together;
            if (filled->commitsAtOnce())
                together.emplace();
            if (reportOutput)
                reportOutput->commit();
            filled->commit();
        }
        if (!reportOutput)
            err << QString::fromUtf8(report.data(), qsizetype(report.size()));
        err << AdifReport::summary(summary) << '\n';
        err.flush();
        return summary.complete() ? Done : Unanswered;
    } catch (const Error &e) {
        error(err, e.message());
    }
    return Failed;
}
