// SPDX-License-Identifier: MIT
#pragma once

#include "Entity.h"
#include "PrefixRecords.h"

#include <QList>
#include <QString>

class QByteArray;
class QIODevice;

// The Big CTY country file in either of its formats:
//  cty.csv  one entity a line: prefix,name,DXCC,continent,CQ,ITU,lat,lon,UTC,prefix list;
//  cty.dat  a header "name: CQ: ITU: continent: lat: lon: UTC: prefix:" and the prefix list
//           on the following lines, comma-separated;
// both lists end with ';'. A list item is a prefix or "=CALL", followed by any of the overrides
// (CQ) [ITU] <lat/lon> {continent} ~UTC~. Longitudes and time offsets are written west-positive.
class CountryFile
{
public:
    enum class Format { Csv, Dat };

    // Recognises the format from the text itself; sourceName prefixes every error message.
    // Throws Error "SOURCE:LINE: what is wrong" for a malformed text.
    static CountryFile parse(const QString &text, const QString &sourceName);
    static CountryFile parse(const QByteArray &bytes, const QString &sourceName); // UTF-8 or Latin-1
    static CountryFile read(const QString &fileName);
    // Reads the device from where it stands a line at a time, each line UTF-8 or else Latin-1: a text
    // that is no country file is refused at its first line without reading on, and no line may be
    // longer than MaxLineBytes (the longest real one is about 70 KB).
    static CountryFile read(QIODevice &device, const QString &sourceName);
    static constexpr qsizetype MaxLineBytes = 1024 * 1024;

    Format format() const { return m_format; }
    // The version marker "VERyyyymmdd" the file carries as "=VERyyyymmdd", or empty.
    QString version() const { return m_version; }
    // Whether the file numbers its entities (cty.csv does, cty.dat does not).
    bool carriesDxccNumbers() const { return m_format == Format::Csv; }
    const QList<Entity> &entities() const { return m_entities; }

    // The rows of the entities (PrefixRecords::of).
    PrefixRecords records() const { return PrefixRecords::of(m_entities); }

private:
    CountryFile(Format format, const QString &version, QList<Entity> entities);

    Format m_format = Format::Csv;
    QString m_version;
    QList<Entity> m_entities;
};
