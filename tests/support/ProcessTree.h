// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

// A process ended with every process it started. A shell killed alone leaves the commands it runs
// (a program under test, a background job) running with no one to end them. They share the test's
// process group, so they are found by their parents rather than by a group.

// The processes whose parent is parent, as /proc lists them now.
inline QList<pid_t> childrenOf(pid_t parent)
{
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent)
            children << pid;
    }
    return children;
}

// Kills root and its descendants, each stopped first so that it starts nothing new while the tree
// is gathered.
inline void killProcessTree(pid_t root)
{
    QList<pid_t> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        ::kill(tree[i], SIGSTOP);
        tree << childrenOf(tree[i]);
    }
    for (const pid_t pid : tree)
        ::kill(pid, SIGKILL);
}

// A QProcess that, when the test ends while it runs (a failed check, a time limit), is killed with
// everything it started, where QProcess's own destructor would kill it alone.
class ProcessTreeGuard
{
public:
    explicit ProcessTreeGuard(QProcess &process) : m_process(process) {}
    ~ProcessTreeGuard() { stop(); }
    ProcessTreeGuard(const ProcessTreeGuard &) = delete;
    ProcessTreeGuard &operator=(const ProcessTreeGuard &) = delete;

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        killProcessTree(static_cast<pid_t>(m_process.processId()));
        m_process.waitForFinished(10000);
    }

private:
    QProcess &m_process;
};
