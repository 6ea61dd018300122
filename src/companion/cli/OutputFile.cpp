// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include "Error.h"
#include "InterruptCleanup.h"
#include "ReplacementFile.h"
#include "TablePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray native(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

// Why a write, flush or read of file failed. A QFile opened on a descriptor says only "Unknown
// error"; the system call that failed left its reason in errno (cleared before each call).
QString fileError(const QFile &file)
{
    return errno != 0 ? qt_error_string(errno) : file.errorString();
}

[[noreturn]] void cannotWriteStandardOutput()
{
    throw Error(u"cannot write the output: %1"_s.arg(qt_error_string(errno)));
}

// A file named, replaced by a new one written beside it: a rename puts all of it in place at once,
// and the file of the same name stays as it was until then.
class ReplacingOutput final : public OutputFile
{
public:
    // replaced: the file there, or null for a new one.
    ReplacingOutput(const QString &fileName, const QString &target, const struct stat *replaced)
        : m_shownName(fileName), m_target(native(target))
    {
        if (replaced) {
            m_mode = replaced->st_mode & 07777;
            m_owner = replaced->st_uid;
            m_group = replaced->st_gid;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            m_mode = 0666 & ~mask;
        }
        // Named as the table replacements are, and locked the same way while written: the files
        // of a run that died (SIGKILL, a power cut) are removed by the next one.
        ReplacementFile::removeStale(target);
        const InterruptCleanup::Held held;
        const auto [descriptor, name] = ReplacementFile::createBeside(target, fileName);
        m_file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        try {
            m_cleanup = std::make_unique<InterruptCleanup>(name);
        } catch (const Error &) {
            ::unlink(name.constData());
            throw;
        }
        m_temporaryName = name;
    }
    ~ReplacingOutput() override
    {
        if (m_committed)
            return;
        m_file.close();
        ::unlink(m_temporaryName.constData());
    }
    void write(std::string_view bytes) override
    {
        errno = 0;
        if (m_file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            fail(fileError(m_file));
    }
    void finish() override
    {
        errno = 0;
        if (!m_file.flush())
            fail(fileError(m_file));
        // On the disk before the rename: a crash after it must not leave an empty file in its place.
        if (::fdatasync(m_file.handle()) != 0)
            fail(qt_error_string(errno));
    }
    void commit() override
    {
        // The owner first: changing it clears the set-user-ID and set-group-ID bits. Only root
        // can give a file away; anyone else's new file is theirs, as an editor's would be.
        if (m_owner != uid_t(-1) && ::fchown(m_file.handle(), m_owner, m_group) != 0) {
            [[maybe_unused]] const int failed =
                ::fchown(m_file.handle(), uid_t(-1), m_group); // a group of the user's own
        }
        if (::fchmod(m_file.handle(), m_mode) != 0)
            fail(qt_error_string(errno));
        m_file.close();
        if (::rename(m_temporaryName.constData(), m_target.constData()) != 0)
            fail(qt_error_string(errno));
        m_committed = true;
    }
    bool commitsAtOnce() const override { return true; }

private:
    [[noreturn]] void fail(const QString &reason) const { throw Error(u"%1: %2"_s.arg(m_shownName, reason)); }

    QString m_shownName;
    QByteArray m_target;
    mode_t m_mode;
    uid_t m_owner = uid_t(-1);
    gid_t m_group = gid_t(-1);
    QByteArray m_temporaryName;
    std::unique_ptr<InterruptCleanup> m_cleanup;
    QFile m_file;
    bool m_committed = false;
};

// Standard output that is a regular file, written at once: the bytes stay where the redirection
// puts them, after what the file held.
class AppendedOutput final : public OutputFile
{
public:
    AppendedOutput(std::FILE *stream, off_t length, const QString &what) : m_stream(stream), m_length(length)
    {
        const int descriptor = ::fileno(stream);
        m_position = ::ftello(stream);
        // Appended to (>>), the position means nothing until the first write.
        if (!(::fcntl(descriptor, F_GETFL) & O_APPEND) && m_position < length)
            throw Error(
                u"standard output: %1 would be written over what the file holds; redirect with > or >>"_s.arg(what));
        m_cleanup = std::make_unique<InterruptCleanup>(descriptor, length);
    }
    ~AppendedOutput() override
    {
        if (m_committed)
            return;
        __fpurge(m_stream); // what did not reach the file never will
        [[maybe_unused]] const int failed = ::ftruncate(::fileno(m_stream), m_length);
        (void)::fseeko(m_stream, m_position, SEEK_SET);
    }
    void write(std::string_view bytes) override
    {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) != bytes.size())
            cannotWriteStandardOutput();
    }
    void finish() override
    {
        if (std::fflush(m_stream) != 0)
            cannotWriteStandardOutput();
    }
    void commit() override
    {
        m_committed = true;
        m_cleanup.reset();
    }
    bool commitsAtOnce() const override { return true; }

private:
    std::FILE *m_stream;
    off_t m_length;   // of the file before it was written to
    off_t m_position; // where writing began, when not appended
    std::unique_ptr<InterruptCleanup> m_cleanup;
    bool m_committed = false;
};

// Kept whole in a temporary file that has no name (nothing to remove after any end of the
// program), then copied to where it goes, which cannot take it back: a pipe, a terminal, a FIFO,
// a device.
class HeldOutput final : public OutputFile
{
public:
    // shownName is empty for standard output; a named destination is closed with this.
    HeldOutput(std::FILE *destination, const QString &shownName) : m_destination(destination), m_shownName(shownName)
    {
        if (!shownName.isEmpty())
            m_owned.reset(destination);
        QByteArray name = native(QDir(QDir::tempPath()).filePath(u"prefixbook-XXXXXX"_s));
        const InterruptCleanup::Held held;
        const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0)
            throw Error(u"%1: %2"_s.arg(QFile::decodeName(name), qt_error_string(errno)));
        ::unlink(name.constData());
        m_file.open(descriptor, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle);
    }
    void write(std::string_view bytes) override
    {
        errno = 0;
        if (m_file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw Error(u"%1: %2"_s.arg(QDir::tempPath(), fileError(m_file)));
    }
    void finish() override
    {
        errno = 0;
        if (!m_file.flush() || !m_file.seek(0))
            throw Error(u"%1: %2"_s.arg(QDir::tempPath(), fileError(m_file)));
    }
    void commit() override
    {
        std::vector<char> block(size_t(1) << 20);
        qint64 read;
        while ((read = m_file.read(block.data(), qint64(block.size()))) > 0) {
            if (std::fwrite(block.data(), 1, size_t(read), m_destination) != size_t(read))
                cannotWrite();
        }
        if (read < 0)
            throw Error(u"%1: %2"_s.arg(QDir::tempPath(), m_file.errorString()));
        if (std::fflush(m_destination) != 0)
            cannotWrite();
    }
    bool commitsAtOnce() const override { return false; }

private:
    [[noreturn]] void cannotWrite() const
    {
        if (m_shownName.isEmpty())
            cannotWriteStandardOutput();
        throw Error(u"%1: %2"_s.arg(m_shownName, qt_error_string(errno)));
    }

    std::FILE *m_destination;
    QString m_shownName;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> m_owned{nullptr, std::fclose};
    QFile m_file;
};

} // namespace

FileIdentity FileIdentity::ofName(const QString &fileName)
{
    FileIdentity identity;
    struct stat status = {};
    if (::stat(native(fileName).constData(), &status) == 0) {
        identity.m_known = true;
        identity.m_shared = S_ISCHR(status.st_mode);
        identity.m_device = status.st_dev;
        identity.m_inode = status.st_ino;
    } else if (errno == ENOENT) {
        const QFileInfo target(TablePath::realFile(fileName));
        const QString folder = target.absoluteDir().canonicalPath();
        identity.m_known = !folder.isEmpty();
        identity.m_newPath = folder + u'/' + target.fileName();
    }
    return identity;
}

FileIdentity FileIdentity::ofStream(std::FILE *stream)
{
    FileIdentity identity;
    struct stat status = {};
    const int descriptor = ::fileno(stream);
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0) {
        identity.m_known = true;
        identity.m_shared = S_ISCHR(status.st_mode);
        identity.m_device = status.st_dev;
        identity.m_inode = status.st_ino;
    }
    return identity;
}

bool FileIdentity::sameFileAs(const FileIdentity &other) const
{
    if (!m_known || !other.m_known || m_shared || other.m_shared)
        return false;
    if (!m_newPath.isEmpty() || !other.m_newPath.isEmpty())
        return m_newPath == other.m_newPath;
    return m_device == other.m_device && m_inode == other.m_inode;
}

std::unique_ptr<OutputFile> OutputFile::open(const QString &fileName, std::FILE *standardOutput, const QString &what)
{
    struct stat status = {};
    if (fileName == u"-"_s) {
        const int descriptor = ::fileno(standardOutput);
        if (descriptor >= 0 && std::fflush(standardOutput) == 0 && ::fstat(descriptor, &status) == 0
            && S_ISREG(status.st_mode))
            return std::make_unique<AppendedOutput>(standardOutput, status.st_size, what);
        return std::make_unique<HeldOutput>(standardOutput, QString());
    }
    const QString target = TablePath::realFile(fileName);
    if (::stat(native(target).constData(), &status) != 0) {
        if (errno != ENOENT)
            throw Error(u"%1: %2"_s.arg(fileName, qt_error_string(errno)));
        return std::make_unique<ReplacingOutput>(fileName, target, nullptr);
    }
    if (S_ISREG(status.st_mode)) {
        // A file that may not be written stays as it is, as a read-only table does, even though
        // a rename in its folder could put another in its place.
        if (!TablePath::isWritable(target))
            throw Error(u"%1: the file is read-only"_s.arg(fileName));
        return std::make_unique<ReplacingOutput>(fileName, target, &status);
    }
    if (S_ISDIR(status.st_mode))
        throw Error(u"%1: %2"_s.arg(fileName, qt_error_string(EISDIR)));
    // Written to as it is: replaced by a regular file, a device or a FIFO would be lost to whoever
    // uses it (/dev/null for everyone, as root).
    const int descriptor = ::open(native(target).constData(), O_WRONLY | O_CLOEXEC);
    std::FILE *stream = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
    if (!stream) {
        const int error = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        throw Error(u"%1: %2"_s.arg(fileName, qt_error_string(error)));
    }
    return std::make_unique<HeldOutput>(stream, fileName);
}
