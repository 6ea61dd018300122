// SPDX-License-Identifier: MIT
#include "ReplacementFile.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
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

// What a signal that ends the program removes. The handler may only make async-signal-safe calls,
// so the names wait in plain arrays, filled before it is installed.
char armedFile[PATH_MAX];
char armedJournal[PATH_MAX];
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(endingSignals)];
bool installed[std::size(endingSignals)];

void removeAndEnd(int signal)
{
    ::unlink(armedJournal);
    ::unlink(armedFile);
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        if (installed[i])
            ::sigaction(endingSignals[i], &previousActions[i], nullptr);
    }
    ::raise(signal); // ends the program as the signal would have
}

// Holds the ending signals back while a file is made and the handler that removes it is armed:
// one that came between the two would leave the file behind.
class HeldSignals
{
public:
    HeldSignals()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : endingSignals)
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

void arm(const QByteArray &file)
{
    const QByteArray journal = file + native(journalSuffix);
    if (journal.size() >= PATH_MAX)
        return; // no name that long exists on Linux anyway
    std::memcpy(armedFile, file.constData(), size_t(file.size()) + 1);
    std::memcpy(armedJournal, journal.constData(), size_t(journal.size()) + 1);
    struct sigaction action = {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : endingSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        struct sigaction current = {};
        ::sigaction(endingSignals[i], nullptr, &current);
        // An ignored signal (nohup) does not end the program: the work goes on.
        installed[i] = current.sa_handler != SIG_IGN
            && ::sigaction(endingSignals[i], &action, &previousActions[i]) == 0;
    }
}

void disarm()
{
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        if (installed[i])
            ::sigaction(endingSignals[i], &previousActions[i], nullptr);
        installed[i] = false;
    }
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
    const QFileInfo info(target);
    for (;;) {
        const HeldSignals held;
        QByteArray name = native(info.absoluteDir().filePath(u".%1.XXXXXX"_s.arg(info.fileName())));
        const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0)
            throw Error(u"%1: cannot create a file in %2: %3"_s.arg(shownName, info.absolutePath(),
                                                                    qt_error_string(errno)));
        struct stat status = {};
        // Another run may have taken it for stale between its creation and the lock.
        if (::flock(descriptor, LOCK_EX) == 0 && ::fstat(descriptor, &status) == 0 && status.st_nlink > 0) {
            m_descriptor = descriptor;
            m_fileName = QFile::decodeName(name);
            arm(name);
            return;
        }
        ::close(descriptor);
    }
}

ReplacementFile::~ReplacementFile()
{
    if (!m_fileName.isEmpty()) {
        QFile::remove(m_fileName + journalSuffix);
        QFile::remove(m_fileName);
        disarm();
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
    if (::stat(native(m_target).constData(), &replaced) == 0) {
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
    disarm();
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
