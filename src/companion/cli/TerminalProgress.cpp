// SPDX-License-Identifier: MIT
#include "TerminalProgress.h"

#include <unistd.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr qint64 QuietMilliseconds = 300;
constexpr qint64 RedrawMilliseconds = 100;
} // namespace

// Whether the stream is a terminal is decided once, here. The timer also starts here, so the quiet
// period counts from construction.
TerminalProgress::TerminalProgress(std::FILE *stream) : m_stream(stream), m_terminal(::isatty(::fileno(stream)) != 0)
{
    m_started.start();
}

TerminalProgress::~TerminalProgress()
{
    if (m_drawn) {
        // "\r" returns to the start of the line and ESC[2K erases it whole. This happens only when
        // a bar was ever drawn.
        std::fputs("\r\x1b[2K", m_stream);
        std::fflush(m_stream);
    }
}

void TerminalProgress::update(qsizetype done, qsizetype total)
{
    if (!m_terminal)
        return;
    const qint64 now = m_started.elapsed();
    // Nothing is drawn before 300 ms, and after that at most once every 100 ms; an m_lastDrawn of
    // -1 means nothing has been drawn yet.
    if (now < QuietMilliseconds || (m_lastDrawn >= 0 && now - m_lastDrawn < RedrawMilliseconds))
        return;
    m_lastDrawn = now;
    m_drawn = true;
    std::fprintf(m_stream, "\r%s", bar(done, total).toUtf8().constData());
    std::fflush(m_stream);
}

QString TerminalProgress::bar(qsizetype done, qsizetype total, int width)
{
    // done is clamped to the range 0 to total, and a total of 0 or less shows as complete. For
    // example, 5000 of 10000 at width 30 gives 50% and 15 marks.
    done = std::clamp<qsizetype>(done, 0, std::max<qsizetype>(total, 0));
    const qsizetype percent = total > 0 ? done * 100 / total : 100;
    const int marks = int(total > 0 ? done * width / total : width);
    return u"[%1%2] %3% %4/%5"_s.arg(QString(marks, u'#'), QString(width - marks, u'.'))
        .arg(percent, 3)
        .arg(done)
        .arg(total);
}
