// SPDX-License-Identifier: MIT
#pragma once

#include "InterruptCleanup.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The new file that replaces an existing one: written beside it as ".NAME.XXXXXX" (so that the
// final rename stays on one file system) and renamed onto it when complete, with the owner, group
// and mode of the file it replaces. It goes away with the journal SQLite keeps beside it when the
// work fails, when a signal ends the program (see InterruptCleanup), and, left by a process that died
// otherwise, at the next replacement of the same file: a file of a running process is locked.
class ReplacementFile
{
public:
    // Creates the file beside target, a real file rather than a symbolic link (it may not exist
    // yet), after removing the stale ones. Throws Error naming shownName.
    ReplacementFile(const QString &target, const QString &shownName);
    ~ReplacementFile(); // removes the file unless it was committed
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    QString fileName() const { return m_fileName; }

    // Gives the file the owner, group and mode of target (or the usual mode for a new file), and
    // renames it onto target. Throws Error; target is then as it was.
    void commit();

    // Removes the stale files beside target that no running process holds.
    static void removeStale(const QString &target);

    // A new file ".NAME.XXXXXX" beside target, open for writing and locked, as every replacement
    // is while written; the caller holds signals back (InterruptCleanup::Held) until it has armed
    // the file's cleanup. Throws Error naming shownName.
    struct Created
    {
        int descriptor;
        QByteArray name;
    };
    static Created createBeside(const QString &target, const QString &shownName);

private:
    QString m_target;
    QString m_shownName;
    QString m_fileName;
    int m_descriptor = -1;                           // open and locked while the file is written
    std::unique_ptr<InterruptCleanup> m_cleanups[2]; // its journal and the file, while not committed
};
