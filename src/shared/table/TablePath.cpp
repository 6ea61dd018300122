// SPDX-License-Identifier: MIT
#include "TablePath.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

// A name ending in ".db" in any case, such as "DXCC22.DB", is taken as the file itself and gets no
// second extension.
QString TablePath::fileNameFor(const QString &tableName)
{
    if (tableName.endsWith(u".db"_s, Qt::CaseInsensitive))
        return tableName;
    return tableName + u".db"_s;
}

QString TablePath::tableNameIn(const QString &fileName)
{
    // completeBaseName drops the folder and only the last suffix, so "/opt/x/my.prefixes.db" gives
    // "my.prefixes".
    return QFileInfo(fileName).completeBaseName();
}

bool TablePath::isWritable(const QString &path)
{
    const QFileInfo info(path);
    // Both must hold: isWritable answers for this process, while the bits say whether anyone at
    // all may write.
    return info.isWritable() && (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

QString TablePath::realFile(const QString &fileName)
{
    QFileInfo file(fileName);
    if (!file.isSymLink())
        return fileName;
    // The loop gives up after 40 links, so a ring of links ends at whatever path it reached by
    // then.
    for (int links = 0; file.isSymLink() && links < 40; ++links) // 40: the kernel's own limit
        file.setFile(file.symLinkTarget());
    return file.absoluteFilePath();
}
