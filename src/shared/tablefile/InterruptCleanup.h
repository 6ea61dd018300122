// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <csignal>

#include <sys/types.h>

// What a signal that ends the program (SIGINT, SIGTERM, SIGHUP, SIGPIPE) undoes first, as a failure
// would: a temporary file not yet put in place is removed, a file written to from its end on is cut
// back to its length. Each undoing is armed while its object lives, and the handler is installed
// while any is armed; then the program dies of the signal. A signal the program ignores (nohup)
// still does not end it.
class InterruptCleanup
{
public:
    // Removes the file of this name.
    explicit InterruptCleanup(const QByteArray &fileName);
    // Cuts the open file back to length.
    InterruptCleanup(int descriptor, off_t length);
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup &) = delete;
    InterruptCleanup &operator=(const InterruptCleanup &) = delete;

    // Holds the ending signals back while it lives: a file made and armed under it is never left
    // behind by a signal that came between the two.
    class Held
    {
    public:
        Held();
        ~Held();
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        sigset_t m_previous;
    };

private:
    int m_slot = -1; // none when the name is too long to be a file's
};
