// SPDX-License-Identifier: MIT
#include "CountryFile.h"

#include "Error.h"
#include "VersionMarker.h"

#include <QBuffer>
#include <QFile>
#include <QStringConverter>
#include <QStringList>
#include <QStringTokenizer>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Applies to prefixes only; exact callsigns have no length limit here.
constexpr int maxPrefixLength = 9; // the search tries nine characters at most

// Continent codes are matched exactly and with case: "eu" is refused.
const QStringList continents = {u"AF"_s, u"AN"_s, u"AS"_s, u"EU"_s, u"NA"_s, u"OC"_s, u"SA"_s};

// The country files write west as positive; a plain negation would turn 0 into -0.
double eastPositive(double westPositive)
{
    // 75.0 becomes -75.0 and -10 becomes 10; 0 and -0.0 both compare equal to 0 and come out as
    // +0.0.
    return westPositive == 0 ? 0.0 : -westPositive;
}

// Takes the file one line at a time through line(), in order. After the last line, finish() is
// called, and only after it succeeds are format() and version() valid, since format() dereferences
// a format that a file without entities never sets.
class Parser
{
public:
    Parser(const QString &sourceName) : m_source(sourceName) {}

    QString version() const { return m_version; }

    // Every parse error reads "source:line: message" and ends the parse.
    [[noreturn]] void fail(int line, const QString &what) const
    {
        throw Error(u"%1:%2: %3"_s.arg(m_source, QString::number(line), what));
    }

    // The text is trimmed, and both bounds are inclusive; text such as "5.0" is not an integer and
    // is refused.
    int integer(const QString &text, const QString &what, int min, int max, int line) const
    {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (!ok)
            fail(line, u"%1 '%2' is not a number"_s.arg(what, text.trimmed()));
        if (value < min || value > max)
            fail(line, u"%1 %2 is out of range (%3 to %4)"_s.arg(what).arg(value).arg(min).arg(max));
        return value;
    }

    // NaN compares false with both bounds, so without the finiteness test the range check would
    // let it through; an infinity is refused here too.
    double real(const QString &text, const QString &what, double min, double max, int line) const
    {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            fail(line, u"%1 '%2' is not a number"_s.arg(what, text.trimmed()));
        if (value < min || value > max)
            fail(line, u"%1 %2 is out of range (%3 to %4)"_s.arg(what, text.trimmed()).arg(min).arg(max));
        return value;
    }

    QString continent(const QString &text, int line) const
    {
        const QString value = text.trimmed();
        if (!continents.contains(value))
            fail(line, u"continent '%1' is not one of %2"_s.arg(value, continents.join(u", "_s)));
        return value;
    }

    // Each field of a place, in a header or an override, with its range.
    int cqZone(const QString &text, int line) const { return integer(text, u"CQ zone"_s, 1, 40, line); }
    int ituZone(const QString &text, int line) const { return integer(text, u"ITU zone"_s, 1, 90, line); }
    double latitude(const QString &text, int line) const { return real(text, u"latitude"_s, -90, 90, line); }
    double longitude(const QString &text, int line) const
    {
        return eastPositive(real(text, u"longitude"_s, -180, 180, line));
    }
    // The range is checked on the value as written, so after the sign is flipped it is still
    // between -15 and 15.
    double utcOffset(const QString &text, int line) const
    {
        return eastPositive(real(text, u"UTC offset"_s, -15, 15, line));
    }

    // The header fields shared by both formats, in the order of cty.dat.
    Location place(const QStringList &fields, int line) const
    {
        // Takes CQ, ITU, continent, latitude, longitude and UTC in that order; csvLine reorders
        // its columns to fit this order.
        Location p;
        p.cqZone = cqZone(fields[0], line);
        p.ituZone = ituZone(fields[1], line);
        p.continent = continent(fields[2], line);
        p.latitude = latitude(fields[3], line);
        p.longitude = longitude(fields[4], line);
        p.utcOffset = utcOffset(fields[5], line);
        return p;
    }

    // A leading '*' sets listOnly and is removed: "*TA1" gives the prefix "TA1". A '*' alone
    // leaves no prefix and fails.
    void setNameAndPrefix(Entity &entity, const QString &name, const QString &prefix, int line) const
    {
        entity.name = name.trimmed();
        if (entity.name.isEmpty())
            fail(line, u"the entity has no name"_s);
        QString primary = prefix.trimmed();
        entity.listOnly = primary.startsWith(u'*');
        if (entity.listOnly)
            primary.remove(0, 1);
        if (primary.isEmpty())
            fail(line, u"the entity '%1' has no prefix"_s.arg(entity.name));
        entity.primaryPrefix = primary;
    }

    // One list item: a prefix or "=CALL", then its overrides.
    void item(Entity &entity, const QString &token, int line)
    {
        // A leading '=' marks an exact callsign. The body is letters, digits and '/' up to the
        // first opener; for "=K1ABC(5)[8]" the body is K1ABC, with CQ zone 5 and ITU zone 8.
        const bool exactCall = token.startsWith(u'=');
        qsizetype pos = exactCall ? 1 : 0;
        const qsizetype bodyStart = pos;
        while (pos < token.size() && !u"([<{~"_s.contains(token[pos])) {
            const QChar c = token[pos];
            const bool valid =
                (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'/';
            if (!valid)
                fail(line, u"unexpected character '%1' in '%2'"_s.arg(QString(c), token));
            ++pos;
        }
        const QString body = token.mid(bodyStart, pos - bodyStart);
        if (body.isEmpty())
            fail(line, u"'%1' names no %2"_s.arg(token, exactCall ? u"callsign"_s : u"prefix"_s));
        if (!exactCall && body.size() > maxPrefixLength)
            fail(line, u"prefix '%1' is longer than %2 characters"_s.arg(body).arg(maxPrefixLength));

        // Each item starts from a copy of the entity's place, so an item's overrides never change
        // the entity or the items after it.
        Location p = entity.place;
        while (pos < token.size()) {
            const QChar open = token[pos];
            const QChar close = open == u'('   ? u')'
                                : open == u'[' ? u']'
                                : open == u'<' ? u'>'
                                : open == u'{' ? u'}'
                                : open == u'~' ? u'~'
                                               : QChar();
            if (close.isNull())
                fail(line, u"unexpected character '%1' in '%2'"_s.arg(QString(open), token));
            // The search for the closer starts after the opener, so for '~' it finds the second
            // '~': "~-5~" gives the value "-5", stored as 5.0.
            const qsizetype end = token.indexOf(close, pos + 1);
            if (end < 0)
                fail(line, u"'%1' lacks the closing '%2'"_s.arg(token, QString(close)));
            const QString value = token.mid(pos + 1, end - pos - 1);
            if (open == u'(') {
                p.cqZone = cqZone(value, line);
            } else if (open == u'[') {
                p.ituZone = ituZone(value, line);
            } else if (open == u'{') {
                p.continent = continent(value, line);
            } else if (open == u'~') {
                p.utcOffset = utcOffset(value, line);
            } else {
                // "<40.5/75.0>" gives latitude 40.5 and longitude -75.0; without a slash the
                // position fails.
                const qsizetype slash = value.indexOf(u'/');
                if (slash < 0)
                    fail(line, u"position '<%1>' is not written <latitude/longitude>"_s.arg(value));
                p.latitude = latitude(value.left(slash), line);
                p.longitude = longitude(value.mid(slash + 1), line);
            }
            pos = end + 1;
        }

        // An exact call that VersionMarker recognises is the file's version marker, not a
        // callsign; its overrides are parsed and then dropped.
        if (exactCall && VersionMarker::isWritten(body))
            setVersion(body, line);
        else if (exactCall)
            entity.exactCalls.append(CountryPrefix{body, p, line});
        else
            entity.prefixes.append(CountryPrefix{body, p, line});
    }

    void setVersion(const QString &marker, int line)
    {
        if (const QString problem = VersionMarker::problem(marker); !problem.isEmpty())
            fail(line, problem);
        // Repeating the same marker is accepted; only a different second marker fails.
        if (!m_version.isEmpty() && m_version != marker)
            fail(line, u"a second version marker %1 (the first is %2)"_s.arg(marker, m_version));
        m_version = marker;
    }

    void items(Entity &entity, const QString &list, QChar separator, int line)
    {
        // cty.dat separates items with ',' and cty.csv with ' '; empty tokens and tokens of spaces
        // only are skipped.
        for (const QString &token : list.split(separator, Qt::SkipEmptyParts)) {
            const QString trimmed = token.trimmed();
            if (!trimmed.isEmpty())
                item(entity, trimmed, line);
        }
    }

    // A CSV line, with double quotes around a field that holds commas.
    QStringList csvFields(const QString &line, int lineNumber) const
    {
        // A quote starts quoting anywhere in a field, and a doubled quote inside quotes gives one
        // quote: a,"b,""c""",d gives a | b,"c" | d. There is always at least one field, and a
        // trailing comma gives an empty last field.
        QStringList fields;
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted) {
                if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                    field += c;
                    ++i;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u',') {
                fields.append(field);
                field.clear();
            } else {
                field += c;
            }
        }
        if (quoted)
            fail(lineNumber, u"a quoted field does not end"_s);
        fields.append(field);
        return fields;
    }

    // Takes the next line of the file, numbered from 1; blank lines count.
    void line(const QString &text, int number)
    {
        // The format is set by the first line that is not blank; blank lines before it are skipped
        // but still counted.
        if (!m_format) {
            // The first entity tells the format: a cty.dat header ends with ':', a cty.csv line has ten fields.
            const QString head = text.trimmed();
            if (head.isEmpty())
                return;
            // The ':' test comes first, so a header that ends with ':' is cty.dat even if it holds
            // nine commas.
            if (head.endsWith(u':'))
                m_format = CountryFile::Format::Dat;
            else if (head.count(u',') >= 9)
                m_format = CountryFile::Format::Csv;
            else
                fail(number, u"not a country file: expected an entity of cty.csv (ten comma-separated fields) "
                             "or a header of cty.dat (fields ended by ':')"_s);
        }
        // The CSV parser gets the line untrimmed, so spaces inside quoted fields are kept; cty.dat
        // lines are trimmed.
        if (*m_format == CountryFile::Format::Csv)
            csvLine(text, number);
        else
            datLine(text.trimmed(), number);
    }

    // The format and the entities once every line was taken.
    CountryFile::Format format() const { return *m_format; }
    // The entities are moved out, so finish() gives them only once.
    QList<Entity> finish()
    {
        if (!m_format)
            throw Error(u"%1: the file holds no entities"_s.arg(m_source));
        if (m_open)
            fail(m_open->line, u"the prefix list of '%1' does not end with ';'"_s.arg(m_open->name));
        return std::move(m_entities);
    }

private:
    void csvLine(const QString &text, int line)
    {
        if (text.trimmed().isEmpty())
            return;
        const QStringList fields = csvFields(text, line);
        if (fields.size() != 10)
            fail(line, u"expected 10 comma-separated fields, found %1"_s.arg(fields.size()));
        Entity entity;
        entity.line = line;
        // The CSV columns are prefix, name, DXCC, continent, CQ, ITU, latitude, longitude, UTC and
        // list; the place fields are passed in the order place() expects.
        setNameAndPrefix(entity, fields[1], fields[0], line);
        entity.dxcc = integer(fields[2], u"DXCC entity number"_s, 1, 999, line);
        entity.place = place({fields[4], fields[5], fields[3], fields[6], fields[7], fields[8]}, line);
        const QString list = fields[9].trimmed();
        if (!list.endsWith(u';'))
            fail(line, u"the prefix list does not end with ';'"_s);
        items(entity, list.chopped(1), u' ', line);
        m_entities.append(std::move(entity));
    }

    void datLine(const QString &text, int line)
    {
        if (text.isEmpty())
            return;
        if (!m_open) {
            // A header "name:cq:itu:cont:lat:lon:utc:prefix:" splits into nine parts, the last one
            // empty because of the final ':'.
            QStringList fields = text.split(u':');
            if (fields.size() != 9 || !fields.last().trimmed().isEmpty())
                fail(line, u"expected an entity header of 8 fields, each ended by ':'"_s);
            Entity entity;
            entity.line = line;
            setNameAndPrefix(entity, fields[0], fields[7], line);
            entity.place = place(fields.mid(1, 6), line);
            m_open = std::move(entity);
            return;
        }
        // A ':' while a list is open means a new header came before the ';'.
        if (text.contains(u':'))
            fail(line, u"the prefix list of '%1' does not end with ';' before the next entity"_s.arg(m_open->name));
        // A list may run over several lines; its entity is finished only by a ';' that ends a
        // line.
        const qsizetype end = text.indexOf(u';');
        if (end >= 0 && end != text.size() - 1)
            fail(line, u"unexpected text after ';'"_s);
        items(*m_open, end >= 0 ? text.left(end) : text, u',', line);
        if (end >= 0) {
            m_entities.append(std::move(*m_open));
            m_open.reset();
        }
    }

    std::optional<CountryFile::Format> m_format;
    QList<Entity> m_entities;
    std::optional<Entity> m_open; // the cty.dat entity whose prefix list is being read
    QString m_source;
    QString m_version;
};

} // namespace

CountryFile CountryFile::parse(const QString &text, const QString &sourceName)
{
    Parser parser(sourceName);
    int number = 0;
    // Lines are numbered from 1, blank ones included, and a trailing '\r' is dropped so that CRLF
    // text parses like LF text.
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        parser.line(line.toString(), ++number);
    }
    QList<Entity> entities = parser.finish();
    return CountryFile(parser.format(), parser.version(), std::move(entities));
}

CountryFile CountryFile::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"%1: cannot open the file: %2"_s.arg(fileName, file.errorString()));
    return read(file, fileName);
}

// Goes through the device reader, so the line-length limit and the decoding are the same as for a
// file.
CountryFile CountryFile::parse(const QByteArray &bytes, const QString &sourceName)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, sourceName);
}

CountryFile CountryFile::read(QIODevice &device, const QString &sourceName)
{
    Parser parser(sourceName);
    int number = 0;
    // One line at a time into one buffer: memory follows the longest line, and the first bad line
    // ends the reading.
    QByteArray buffer(MaxLineBytes + 2, Qt::Uninitialized);
    for (;;) {
        const qint64 read = device.readLine(buffer.data(), buffer.size());
        // Zero at the end and -1 on an error both end the loop; a file's read error is checked
        // after it.
        if (read <= 0)
            break;
        QByteArrayView bytes(buffer.constData(), read);
        ++number;
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        else if (bytes.size() > MaxLineBytes)
            parser.fail(number, u"the line is longer than %1 MiB, too long for a country file"_s.arg(MaxLineBytes
                                                                                                     / (1024 * 1024)));
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // The files are ASCII; older copies may carry Latin-1 letters in names.
        QStringDecoder utf8(QStringConverter::Utf8);
        QString text = utf8(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes.data(), bytes.size());
        parser.line(text, number);
    }
    // Only file devices report read errors here; a QBuffer is not checked.
    if (const auto *file = qobject_cast<QFileDevice *>(&device); file && file->error() != QFileDevice::NoError)
        throw Error(u"%1: cannot read the file: %2"_s.arg(sourceName, file->errorString()));
    QList<Entity> entities = parser.finish();
    return CountryFile(parser.format(), parser.version(), std::move(entities));
}

CountryFile::CountryFile(Format format, const QString &version, QList<Entity> entities)
    : m_format(format), m_version(version), m_entities(std::move(entities))
{}
