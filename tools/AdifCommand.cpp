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

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

const QString standardStream = u"-"_s;

// The whole log in memory: a file mapped as it lies (never written to), standard input read.
class LogInput
{
public:
    LogInput(const QString &fileName, std::FILE *input)
    {
        if (fileName == standardStream) {
            char block[1 << 16];
            size_t read;
            while ((read = std::fread(block, 1, sizeof block, input)) > 0)
                m_read.append(block, read);
            if (std::ferror(input))
                throw Error(u"cannot read the standard input: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno))));
            m_text = m_read;
            return;
        }
        m_file.setFileName(fileName);
        if (!m_file.open(QIODevice::ReadOnly))
            throw Error(u"%1: %2"_s.arg(fileName, m_file.errorString()));
        if (m_file.size() == 0)
            return;
        if (const uchar *mapped = m_file.map(0, m_file.size())) {
            m_text = std::string_view(reinterpret_cast<const char *>(mapped), size_t(m_file.size()));
            return;
        }
        const QByteArray bytes = m_file.readAll(); // a pipe or a device that cannot be mapped
        if (m_file.error() != QFileDevice::NoError)
            throw Error(u"%1: %2"_s.arg(fileName, m_file.errorString()));
        m_read = bytes.toStdString();
        m_text = m_read;
    }
    std::string_view text() const { return m_text; }

private:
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
