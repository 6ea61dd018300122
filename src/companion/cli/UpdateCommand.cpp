// SPDX-License-Identifier: MIT
#include "Commands.h"
#include "CountryFile.h"
#include "CountryFileImport.h"
#include "Download.h"
#include "Error.h"
#include "ImportReport.h"
#include "Provenance.h"
#include "TableFile.h"
#include "TerminalProgress.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

// The country file established loggers fetch.
const QString DefaultCountryFileUrl = u"https://www.country-files.com/bigcty/cty.csv"_s;

struct Request
{
    QString table;
    QString url = DefaultCountryFileUrl;
    QString address() const { return withoutUserInfo(url); } // as messages show it
    CountryFileImport::Options options;
    Download::Limits limits;
};

struct Fetched
{
    std::optional<CountryFile> file; // none when the server answered that the file is unchanged
    HttpValidators validators;
};

// What the table's record lets the request ask with: the validators of the file last fetched from
// this same address, unless --force wants the file whatever it is.
HttpValidators conditionsFor(const Request &request, const std::optional<Provenance> &before)
{
    if (!before || request.options.force || before->source != request.address())
        return {};
    return before->validators;
}

// The whole download, checked before anything is written: a country file with a version marker.
Fetched download(const Request &request, const HttpValidators &conditions)
{
    QTemporaryFile file;
    if (!file.open())
        throw Error(
            u"cannot download %1: cannot create a temporary file: %2"_s.arg(request.address(), file.errorString()));
    Download::Answer answer;
    {
        // Written unbuffered: a buffered write that fills the disk loses the system's reason.
        QFile target;
        target.open(file.handle(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        TerminalProgress progress;
        answer = Download::fetch(request.url, target, request.limits, conditions, [&](qint64 done, qint64 total) {
            if (total > 0)
                progress.update(done, total);
        });
    }
    if (answer.notModified)
        return Fetched{std::nullopt, answer.validators};
    if (file.size() == 0)
        throw Error(u"cannot download %1: the server sent an empty file"_s.arg(request.address()));
    file.seek(0);
    CountryFile countryFile = CountryFile::read(file, request.address());
    if (countryFile.version().isEmpty())
        throw Error(u"%1: the file carries no version marker (=VERyyyymmdd)"_s.arg(request.address()));
    return Fetched{std::move(countryFile), answer.validators};
}

int update(const Request &request, TextOutput &out, QTextStream &err)
{
    QElapsedTimer started;
    started.start();
    const std::optional<Provenance> before = CountryFileImport::stateOf(request.table).record;
    try {
        if (!request.options.dryRun)
            TableFile::checkWritable(request.table);
        const Fetched fetched = download(request, conditionsFor(request, before));
        if (!fetched.file) {
            // The server's word that the file last fetched from this address is unchanged.
            out << u"%1: already current (%2)"_s.arg(request.table, versionText(before)) << '\n';
            return Done;
        }
        const CountryFile &file = *fetched.file;
        const int newer = compareVersions(file.version(), before);
        // A file of the table's version, even with validators other than the record's, leaves the
        // table as it is: "already current" writes nothing, and the next refresh records the
        // validators of its file.
        if (newer == 0 && !request.options.force) {
            out << u"%1: already current (%2)"_s.arg(request.table, file.version()) << '\n';
            return Done;
        }
        if (newer < 0 && !request.options.force) {
            error(err, u"%1: %2 is older than the table's %3; --force applies it anyway"_s.arg(
                           request.address(), file.version(), versionText(before)));
            error(err, u"%1 is unchanged (%2)"_s.arg(request.table, versionText(before)));
            return Refused;
        }
        ImportReport report(out);
        CountryFileImport::run(file, request.address(), request.table, request.options, started, report.say(),
                               report.progress(), fetched.validators);
        return Done;
    } catch (const Error &e) {
        error(err, e.message());
        error(err, u"%1 is unchanged (%2)"_s.arg(request.table, versionText(before)));
        return Failed;
    }
}

} // namespace

int updateCommand(const CommandContext &context)
{
    const Arguments &arguments = context.arguments;
    TextOutput &out = context.out;
    QTextStream &err = context.err;
    if (!arguments.operands.isEmpty())
        return usageError(err, u"update takes no operand '%1'"_s.arg(arguments.operands[0]));
    Request request;
    const QString table = arguments.value(u"--table"_s);
    if (arguments.has(u"--url"_s))
        request.url = arguments.value(u"--url"_s);
    if (arguments.has(u"--timeout"_s)) {
        bool ok = false;
        request.limits.stallSeconds = arguments.value(u"--timeout"_s).toInt(&ok);
        if (!ok || request.limits.stallSeconds < 1)
            return usageError(err, u"--timeout needs a number of seconds, 1 or more"_s);
    }
    request.options.dryRun = arguments.has(u"--dry-run"_s);
    request.options.force = arguments.has(u"--force"_s);
    request.options.prune = arguments.has(u"--prune"_s);
    const TableFile::LinksWhile links(arguments.has(u"--no-follow"_s) ? TableFile::Links::Refuse
                                                                      : TableFile::Links::Follow);
    request.table = tableFile(table, context.programDir);

    try {
        return update(request, out, err);
    } catch (const Error &e) {
        error(err, e.message()); // the table could not be read: nothing was written either
        return Failed;
    }
}
