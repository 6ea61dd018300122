// SPDX-License-Identifier: MIT
#include "ReplacementFile.h"

#include "Error.h"
#include "InterruptCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString journalSuffix = u"-journal"_s; // SQLite's rollback journal beside a database file

QByteArray native(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

// Whether a running process holds the file: the writer keeps an exclusive lock on it.
bool isHeld(const QString &fileName)
{
    const int descriptor = ::open(native(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return true; // gone already, or not ours to judge
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return held;
}

} // namespace

ReplacementFile::ReplacementFile(const QString &target, const QString &shownName)
    : m_target(target), m_shownName(shownName)
{
    removeStale(target);
    const InterruptCleanup::Held held;
    const Created created = createBeside(target, shownName);
    m_descriptor = created.descriptor;
    m_fileName = QFile::decodeName(created.name);
    // The journal first: one left without its file is known for a removal cut short.
    m_cleanups[0] = std::make_unique<InterruptCleanup>(created.name + native(journalSuffix));
    m_cleanups[1] = std::make_unique<InterruptCleanup>(created.name);
}

ReplacementFile::Created ReplacementFile::createBeside(const QString &target, const QString &shownName)
{
    const QFileInfo info(target);
    for (;;) {
        QByteArray name = native(info.absoluteDir().filePath(u".%1.XXXXXX"_s.arg(info.fileName())));
        const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0)
            throw Error(
                u"%1: cannot create a file in %2: %3"_s.arg(shownName, info.absolutePath(), qt_error_string(errno)));
        struct stat status = {};
        // Another run may have taken it for stale between its creation and the lock.
        if (::flock(descriptor, LOCK_EX) == 0 && ::fstat(descriptor, &status) == 0 && status.st_nlink > 0)
            return Created{descriptor, name};
        ::close(descriptor);
    }
}

ReplacementFile::~ReplacementFile()
{
    if (!m_fileName.isEmpty()) {
        QFile::remove(m_fileName + journalSuffix);
        QFile::remove(m_fileName);
    }
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void ReplacementFile::commit()
{
    const auto fail = [&](const QString &what) {
        throw Error(u"%1: cannot replace the file: %2"_s.arg(m_shownName, what));
    };
    struct stat replaced = {};
    // Not followed: a link put in the target's place meanwhile lends the file neither its owner nor
    // its mode, and the rename would replace the link, not what it names.
    if (::lstat(native(m_target).constData(), &replaced) == 0) {
        if (!S_ISREG(replaced.st_mode))
            fail(u"%1 is no longer a regular file"_s.arg(m_target));
        // The owner first: changing it clears the set-user-ID and set-group-ID bits of the mode.
        if (::fchown(m_descriptor, replaced.st_uid, replaced.st_gid) != 0)
            fail(u"cannot keep its owner and group (%1:%2): %3"_s.arg(replaced.st_uid)
                     .arg(replaced.st_gid)
                     .arg(qt_error_string(errno)));
        if (::fchmod(m_descriptor, replaced.st_mode & 07777) != 0)
            fail(u"cannot keep its mode: %1"_s.arg(qt_error_string(errno)));
    } else if (errno != ENOENT || ::fchmod(m_descriptor, 0644) != 0) {
        // A new table gets the usual permissions, not the private ones of a temporary file.
        fail(qt_error_string(errno));
    }
    if (::rename(native(m_fileName).constData(), native(m_target).constData()) != 0)
        fail(qt_error_string(errno));
    m_fileName.clear();
    for (std::unique_ptr<InterruptCleanup> &cleanup : m_cleanups)
        cleanup.reset();
}

void ReplacementFile::removeStale(const QString &target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QRegularExpression partial(
        u"^\\.%1\\.[A-Za-z0-9]{6}(%2)?$"_s.arg(QRegularExpression::escape(info.fileName()), journalSuffix));
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = partial.match(name);
        if (!match.hasMatch())
            continue;
        if (match.hasCaptured(1)) {
            // A journal goes with its file; one without a file is left from a removal cut short.
            if (!names.contains(name.chopped(journalSuffix.size())))
                QFile::remove(folder.filePath(name));
            continue;
        }
        if (!isHeld(folder.filePath(name))) {
            QFile::remove(folder.filePath(name + journalSuffix));
            QFile::remove(folder.filePath(name));
        }
    }
}
