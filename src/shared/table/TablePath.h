// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// How a table's name, its file and the right to write it relate: the rules both programs apply
// to a table they open, whether through the window's Table or the companion's own reading.
namespace TablePath {

// The database file of a table given by its full path without extension, e.g.
// "/opt/prefixbook/DXCC22" -> "/opt/prefixbook/DXCC22.db"; a name ending in ".db" is the file.
QString fileNameFor(const QString &tableName);

// The table a file of this name holds: "DXCC22.db" holds "DXCC22", "my.prefixes.db" "my.prefixes".
QString tableNameIn(const QString &fileName);

// Whether a file or folder may be written to: its write bits count even for an administrator,
// who passes every permission check, so that a table made read-only stays so for everyone.
bool isWritable(const QString &path);

// The file that fileName is, behind any symbolic links, as an absolute path: the file that is
// written and whose folder holds the journal. fileName itself when it is no link.
QString realFile(const QString &fileName);

} // namespace TablePath
