// SPDX-License-Identifier: MIT
#include "AdifFiller.h"
#include "CallResolver.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Error.h"
#include "PlaceRowReader.h"

#include <QFile>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

// A lone "-" names standard input for IN and standard output for OUT.
const QString standardStream = u"-"_s;

// The log to read: the file named, opened for reading only, or standard input.
class LogInput
{
public:
    // For "-" the stream passed in is used and never closed. A file opened here is closed by
    // m_owned when the LogInput is destroyed.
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
    // This holds only a stream opened by this class and is null otherwise, so fclose never touches
    // the caller's stream.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> m_owned{nullptr, std::fclose};
};

// Every caller invokes this right after the failing stdio call, so errno still describes that
// failure.
[[noreturn]] void cannotWrite()
{
    throw Error(u"cannot write the output: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno))));
}

// Where the filled log goes, so that a log that fails half-way leaves nothing behind:
//  - a file named: written under a temporary name in its folder, put in place by commit();
//  - standard output that is a file: written at once, cut back to where it began unless
//    commit() is called;
//  - any other standard output (a pipe): kept in a temporary file until commit() copies it.
class LogOutput
{
public:
    LogOutput(const QString &fileName, std::FILE *output) : m_output(output)
    {
        if (fileName != standardStream) {
            // QSaveFile writes to a temporary file next to the target and renames it on commit. If
            // it is destroyed without a commit, the target is left as it was.
            m_file = std::make_unique<QSaveFile>(fileName);
            m_name = fileName;
            if (!m_file->open(QIODevice::WriteOnly))
                throw Error(u"%1: %2"_s.arg(fileName, m_file->errorString()));
            return;
        }
        struct stat status;
        const int handle = ::fileno(output);
        // Standard output is written directly only when it is a regular file whose position can be
        // read. m_start keeps that position for the cut-back, and a failing ftello falls through
        // to a temporary file.
        if (handle >= 0 && ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode)
            && (m_start = ::ftello(output)) >= 0) {
            m_direct = true;
            return;
        }
        // QTemporaryFile replaces XXXXXX with a unique part and removes the file when the object
        // is destroyed.
        m_file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(u"prefixbook-XXXXXX"_s));
        if (!m_file->open(QIODevice::ReadWrite))
            throw Error(u"%1: %2"_s.arg(m_file->fileName(), m_file->errorString()));
    }
    ~LogOutput()
    {
        // Direct output is cut back to where it began whenever commit never finished, for example
        // when an Error unwinds. The flush comes first so that buffered bytes are not written
        // after the truncate.
        if (m_direct && !m_committed && std::fflush(m_output) == 0)
            (void)::ftruncate(::fileno(m_output), m_start); // the best that can be done
    }
    void write(std::string_view piece)
    {
        if (m_direct) {
            if (std::fwrite(piece.data(), 1, piece.size(), m_output) != piece.size())
                cannotWrite();
        } else if (m_file->write(piece.data(), qint64(piece.size())) != qint64(piece.size())) {
            throw Error(u"%1: %2"_s.arg(m_file->fileName(), m_file->errorString()));
        }
    }
    void commit()
    {
        if (!m_name.isEmpty()) {
            if (!static_cast<QSaveFile &>(*m_file).commit())
                throw Error(u"%1: %2"_s.arg(m_name, m_file->errorString()));
        } else if (m_file) {
            copyTemporaryFile();
        }
        // Both direct and copied standard output are flushed here, so a write error is raised now
        // and not lost at exit.
        if (m_name.isEmpty() && std::fflush(m_output) != 0)
            cannotWrite();
        // This is set last, so if anything above throws, the destructor still cuts back direct
        // output.
        m_committed = true;
    }

private:
    void copyTemporaryFile()
    {
        // The temporary file was opened read-write; flushing and rewinding let it be read back
        // from its start.
        if (!m_file->flush() || !m_file->seek(0))
            throw Error(u"%1: %2"_s.arg(m_file->fileName(), m_file->errorString()));
        std::vector<char> block(size_t(1) << 20);
        qint64 read;
        // read returns 0 at the end and -1 on an error; the error is checked after the loop.
        while ((read = m_file->read(block.data(), qint64(block.size()))) > 0)
            if (std::fwrite(block.data(), 1, size_t(read), m_output) != size_t(read))
                cannotWrite();
        if (read < 0)
            throw Error(u"%1: %2"_s.arg(m_file->fileName(), m_file->errorString()));
    }

    std::FILE *m_output;
    QString m_name; // of the file named; empty for standard output
    std::unique_ptr<QFileDevice> m_file;
    bool m_direct = false; // standard output that is a file
    off_t m_start = 0;     // where it began
    bool m_committed = false;
};

} // namespace

int adifCommand(const QStringList &arguments, const QString &programDir, QTextStream &err, std::FILE *input,
                std::FILE *output)
{
    QString table;
    QString reportFile;
    bool overwrite = false;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString value;
        // "-" starts with '-' but counts as a file argument.
        if (argument == standardStream || !argument.startsWith(u'-')) {
            files << argument;
        } else if (argument == u"--overwrite"_s) {
            overwrite = true;
        } else if (takeOption(arguments, i, u"--table"_s, value)) {
            if (value.isEmpty())
                return usageError(err, u"--table needs a TABLE"_s);
            table = value;
        } else if (takeOption(arguments, i, u"--report"_s, value)) {
            if (value.isEmpty())
                return usageError(err, u"--report needs a FILE"_s);
            reportFile = value;
        } else {
            return usageError(err, u"unknown option '%1'"_s.arg(argument));
        }
    }
    // At most IN and OUT are accepted; the message names the first extra argument.
    if (files.size() > 2)
        return usageError(err, u"adif takes IN and OUT, not '%1'"_s.arg(files[2]));
    // A missing IN or OUT defaults to "-".
    const QString in = files.value(0, standardStream);
    const QString out = files.value(1, standardStream);
    const QString inName = in == standardStream ? u"standard input"_s : in;

    try {
        const PlaceRowReader file(tableFile(table, programDir));
        const CallResolver resolver(file);
        const LogInput log(in, input);
        // The output is opened before the log is filled, so an output that cannot be created stops
        // the run before any reading.
        LogOutput filled(out, output);
        AdifFiller filler(resolver, overwrite);
        std::string report;
        const AdifFiller::Summary summary =
            filler.fill(log.stream(), inName, [&](std::string_view piece) { filled.write(piece); }, report);
        // The commit happens only after the whole log has been filled. If fill throws, filled is
        // destroyed uncommitted and leaves nothing behind.
        filled.commit();
        if (reportFile.isEmpty()) {
            err << QString::fromUtf8(report.data(), qsizetype(report.size()));
        } else {
            // The report file gets the same all-or-nothing handling, and a report named "-" goes
            // to standard output.
            LogOutput reportOutput(reportFile, output);
            reportOutput.write(report);
            reportOutput.commit();
        }
        err << summary.text() << '\n';
        err.flush();
        // The result is Done when summary.complete() holds and Failed otherwise. Any Error from
        // the table, the log or the output ends in Usage below.
        return summary.complete() ? Done : Failed;
    } catch (const Error &e) {
        error(err, e.message());
    }
    return Usage;
}
