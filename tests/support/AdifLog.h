// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

// ADIF logs as a logging program writes them, with each field's length counted rather than typed
// by hand: a record is its fields in the order given, each "<NAME:length>data ", then "<EOR>" and a
// line end. Logs that try the reader's odd cases (lengths that lie, text between the fields, names
// in lower case) are better written out byte for byte.
namespace AdifLog {

// A record's fields: name and data, in order.
using Fields = QList<std::pair<QByteArray, QByteArray>>;

inline QByteArray field(const QByteArray &name, const QByteArray &data)
{
    return '<' + name + ':' + QByteArray::number(data.size()) + '>' + data;
}

inline QByteArray record(const Fields &fields, const QByteArray &lineEnd = "\n")
{
    QByteArray text;
    for (const auto &[name, data] : fields)
        text += field(name, data) + ' ';
    return text + "<EOR>" + lineEnd;
}

// The header: the text before it, then <EOH> on a line of its own.
inline QByteArray header(const QByteArray &preamble)
{
    return preamble + "<EOH>\n";
}

} // namespace AdifLog
