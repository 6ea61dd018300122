// SPDX-License-Identifier: MIT
#include "AdifFiller.h"
#include "CallResolver.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Error.h"
#include "TableFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

const QString standardStream = u"-"_s;

// The whole log in memory: a file mapped as it lies (never written to), a pipe read.
class LogInput
{
public:
    LogInput(const QString &fileName, std::FILE *input)
    {
        const QString name = fileName == standardStream ? u"standard input"_s : fileName;
        bool opened;
        if (fileName == standardStream) {
            // Standard input redirected from a file is mapped like a file named.
            struct stat status;
            const int handle = ::fileno(input);
            if (handle < 0 || ::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
                readAll(input);
                return;
            }
            opened = m_file.open(handle, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        } else {
            m_file.setFileName(fileName);
            opened = m_file.open(QIODevice::ReadOnly);
        }
        if (!opened)
            throw Error(u"%1: %2"_s.arg(name, m_file.errorString()));
        const qint64 start = m_file.pos(); // standard input may have been read from before
        if (m_file.size() <= start)
            return;
        if (const uchar *mapped = m_file.map(start, m_file.size() - start)) {
            m_text = std::string_view(reinterpret_cast<const char *>(mapped), size_t(m_file.size() - start));
            return;
        }
        const QByteArray bytes = m_file.readAll(); // a device that cannot be mapped
        if (m_file.error() != QFileDevice::NoError)
            throw Error(u"%1: %2"_s.arg(name, m_file.errorString()));
        m_read = bytes.toStdString();
        m_text = m_read;
    }
    std::string_view text() const { return m_text; }

private:
    void readAll(std::FILE *input)
    {
        constexpr size_t Block = size_t(1) << 20;
        size_t read;
        do {
            m_read.resize(m_read.size() + Block);
            read = std::fread(m_read.data() + m_read.size() - Block, 1, Block, input);
            m_read.resize(m_read.size() - Block + read);
        } while (read == Block);
        if (std::ferror(input))
            throw Error(u"cannot read the standard input: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_text = m_read;
    }

    QFile m_file;
    std::string m_read;
    std::string_view m_text;
};

// A file written under a temporary name in its folder and put in place only by commit(), or
// standard output, written all at once by commit(): a log that fails half-way leaves nothing.
class LogOutput
{
public:
    LogOutput(const QString &fileName, std::FILE *output) : m_output(output)
    {
        if (fileName == standardStream)
            return;
        m_file.emplace(fileName);
        if (!m_file->open(QIODevice::WriteOnly))
            throw Error(u"%1: %2"_s.arg(fileName, m_file->errorString()));
    }
    void write(std::string_view piece)
    {
        if (!m_file) {
            m_gathered.append(piece);
        } else if (m_file->write(piece.data(), qint64(piece.size())) != qint64(piece.size())) {
            throw Error(u"%1: %2"_s.arg(m_file->fileName(), m_file->errorString()));
        }
    }
    void commit()
    {
        if (m_file) {
            if (!m_file->commit())
                throw Error(u"%1: %2"_s.arg(m_file->fileName(), m_file->errorString()));
        } else if (std::fwrite(m_gathered.data(), 1, m_gathered.size(), m_output) != m_gathered.size()
                   || std::fflush(m_output) != 0) {
            throw Error(u"cannot write the output: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
    }

private:
    std::FILE *m_output;
    std::optional<QSaveFile> m_file;
    std::string m_gathered;
};

} // namespace

int adifCommand(const QStringList &arguments, const QString &programDir, QTextStream &err, std::FILE *input,
                std::FILE *output)
{
    QString table = defaultTable(programDir);
    QString reportFile;
    bool overwrite = false;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString value;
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
    if (files.size() > 2)
        return usageError(err, u"adif takes IN and OUT, not '%1'"_s.arg(files[2]));
    const QString in = files.value(0, standardStream);
    const QString out = files.value(1, standardStream);
    const QString inName = in == standardStream ? u"standard input"_s : in;

    try {
        const TableFile file(table);
        const CallResolver resolver(file);
        const LogInput log(in, input);
        LogOutput filled(out, output);
        AdifFiller filler(resolver, overwrite);
        std::string report;
        const AdifFiller::Summary summary =
            filler.fill(log.text(), inName, [&](std::string_view piece) { filled.write(piece); }, report);
        filled.commit();
        if (reportFile.isEmpty()) {
            err << QString::fromUtf8(report.data(), qsizetype(report.size()));
        } else {
            LogOutput reportOutput(reportFile, output);
            reportOutput.write(report);
            reportOutput.commit();
        }
        err << summary.text() << '\n';
        err.flush();
        return summary.notResolved == 0 ? Done : Failed;
    } catch (const Error &error) {
        reportError(err, error.message());
    }
    return Usage;
}
