// SPDX-License-Identifier: MIT
#pragma once

#include "TextEscape.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cerrno>
#include <cstdio>

// What a command prints, as UTF-8 straight into the stream its batch output goes to: one channel,
// so that everything comes out in the order written. Its lines carry values of the table, which
// anyone who may write the table chose: control characters but the line breaks are written as
// \xHH (appendControlsEscaped), so that no escape sequence reaches a terminal. A write that fails is kept, with the
// system's reason (errno), for the program to check once at the end.
class TextOutput
{
public:
    explicit TextOutput(std::FILE *stream) : m_stream(stream) {}

    TextOutput &operator<<(QStringView text)
    {
        const std::string bytes = controlsEscaped(text.toUtf8().toStdString(), "\n");
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) != bytes.size())
            failed();
        return *this;
    }
    TextOutput &operator<<(const QString &text) { return *this << QStringView(text); }
    TextOutput &operator<<(char ch)
    {
        if (std::fputc(ch, m_stream) == EOF)
            failed();
        return *this;
    }
    // A value within a line: its line breaks, too, written as \xHH, so that it cannot make a line
    // that looks like one of the program's.
    static QString inLine(const QString &value) { return QString::fromStdString(controlsEscaped(value.toStdString())); }
    // errno of the first write that failed; 0 when none did.
    int error() const { return m_error; }

private:
    void failed()
    {
        if (m_error == 0)
            m_error = errno != 0 ? errno : EIO;
    }

    std::FILE *m_stream;
    int m_error = 0;
};
