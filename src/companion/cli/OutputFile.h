// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdio>
#include <memory>
#include <string_view>

#include <sys/types.h>

// Which file a name or an open stream is, to tell two names of one file (links, /dev/stdout,
// a redirection) from two files. A file yet to be made is known by its folder's real path and its
// name. Character devices (/dev/null, a terminal) take any number of writers: they are the same
// file as nothing.
class FileIdentity
{
public:
    static FileIdentity ofName(const QString &fileName);
    static FileIdentity ofStream(std::FILE *stream); // none for a stream on no file (memory)
    bool sameFileAs(const FileIdentity &other) const;

private:
    bool m_known = false;
    bool m_shared = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_newPath;
};

// An output of a command that leaves everything as it was when the command fails or a signal
// ends it (see InterruptCleanup): nothing becomes visible before commit(). Written where it can
// be undone:
//  - a regular file named, or a new one: a temporary file beside it, renamed onto it by commit()
//    with the mode (and, for root, the owner and group) of the file it replaces; a link is
//    followed to the file it names. Named and locked as ReplacementFile's are, so that the next
//    run removes those of a run that was killed;
//  - standard output that is a regular file: written at once and cut back to its length unless
//    committed. It must be appended to or positioned at the file's end: written over what the
//    file holds, nothing could be given back;
//  - anything else (a pipe, a terminal, a FIFO or a device named): kept in a temporary file,
//    copied there by commit().
class OutputFile
{
public:
    // "-" is standard output. What is "the log" or "the report", for the messages. Throws Error
    // when the output cannot be opened or would overwrite what standard output's file holds.
    static std::unique_ptr<OutputFile> open(const QString &fileName, std::FILE *standardOutput, const QString &what);
    virtual ~OutputFile() = default; // undoes what is not committed

    virtual void write(std::string_view bytes) = 0;
    // Everything written out as far as it goes before it is put in place; the failures of
    // writing come here rather than from commit() where they can.
    virtual void finish() = 0;
    virtual void commit() = 0;
    // Whether commit() is over at once (a rename, a mark) rather than a copy to a reader, who may
    // hold it up as long as they like.
    virtual bool commitsAtOnce() const = 0;
};
