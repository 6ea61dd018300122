// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cerrno>
#include <cstdio>

// What a command prints, as UTF-8 straight into the stream its batch output goes to: one channel,
// so that everything comes out in the order written. A write that fails is kept, with the
// system's reason (errno), for the program to check once at the end.
class TextOutput
{
public:
    explicit TextOutput(std::FILE *stream) : m_stream(stream) {}

    TextOutput &operator<<(QStringView text)
    {
        const QByteArray bytes = text.toUtf8();
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream) != size_t(bytes.size()))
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
