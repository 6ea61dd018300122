// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <stdexcept>

// A failure the program reports to the user, carrying exactly the text the user is shown: the
// table layer's errors, a window layout that cannot be built, a country file or table file that
// cannot be read or written.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
