// SPDX-License-Identifier: MIT
#include "InterruptCleanup.h"

#include "Error.h"

#include <QString>

#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>

#include <pthread.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The handler may only make async-signal-safe calls: what it undoes waits in plain arrays, each
// entry written before it is marked armed.
enum Kind : int { Free, Removal, Truncation };
struct Slot
{
    std::atomic<int> kind{Free};
    char fileName[PATH_MAX];
    int descriptor;
    off_t length;
};
Slot armedSlots[8];
int armedCount = 0;
struct sigaction previousActions[std::size(endingSignals)];
bool installed[std::size(endingSignals)];

void restorePreviousActions()
{
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        if (installed[i])
            ::sigaction(endingSignals[i], &previousActions[i], nullptr);
        installed[i] = false;
    }
}

void undoAndEnd(int signal)
{
    for (Slot &slot : armedSlots) {
        const int kind = slot.kind.load(std::memory_order_acquire);
        if (kind == Removal)
            ::unlink(slot.fileName);
        else if (kind == Truncation) {
            [[maybe_unused]] const int failed = ::ftruncate(slot.descriptor, slot.length); // nothing else to try here
        }
    }
    // The actions the program had: in prefixbook-cli the default one, which ends it. The signal,
    // held back while this runs, comes again when the handler returns.
    restorePreviousActions();
    ::raise(signal);
}

void install()
{
    struct sigaction action = {};
    action.sa_handler = undoAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : endingSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        struct sigaction current = {};
        ::sigaction(endingSignals[i], nullptr, &current);
        installed[i] =
            current.sa_handler != SIG_IGN && ::sigaction(endingSignals[i], &action, &previousActions[i]) == 0;
    }
}

// Takes a free slot and fills it in with signals held; the handler is installed with the first.
template<typename Fill>
int arm(Fill fill)
{
    const InterruptCleanup::Held held;
    for (int i = 0; i < int(std::size(armedSlots)); ++i) {
        if (armedSlots[i].kind.load(std::memory_order_relaxed) != Free)
            continue;
        armedSlots[i].kind.store(fill(armedSlots[i]), std::memory_order_release);
        if (armedCount++ == 0)
            install();
        return i;
    }
    throw Error(u"too many files to clean up after an interruption"_s);
}

} // namespace

InterruptCleanup::InterruptCleanup(const QByteArray &fileName)
{
    if (fileName.size() >= PATH_MAX)
        return; // no file has a name that long
    m_slot = arm([&](Slot &slot) {
        std::memcpy(slot.fileName, fileName.constData(), size_t(fileName.size()) + 1);
        return Removal;
    });
}

InterruptCleanup::InterruptCleanup(int descriptor, off_t length)
{
    m_slot = arm([&](Slot &slot) {
        slot.descriptor = descriptor;
        slot.length = length;
        return Truncation;
    });
}

InterruptCleanup::~InterruptCleanup()
{
    if (m_slot < 0)
        return;
    const Held held;
    armedSlots[m_slot].kind.store(Free, std::memory_order_release);
    if (--armedCount == 0)
        restorePreviousActions();
}

InterruptCleanup::Held::Held()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : endingSignals)
        sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

InterruptCleanup::Held::~Held()
{
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
