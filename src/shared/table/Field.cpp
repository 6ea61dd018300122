// SPDX-License-Identifier: MIT
#include "Field.h"

#include "Error.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

int declaredLength(const QString &type)
{
    // The first number after an opening parenthesis, wherever it stands: "DECIMAL(10,2)" gives 10,
    // a type without one gives 0.
    static const QRegularExpression length(u"\\(\\s*(\\d+)"_s);
    const auto match = length.match(type);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

int declaredCharacters(const QString &type)
{
    // Only CHAR followed by a single number counts: "NVARCHAR (12)" gives 12, while "TEXT(30)"
    // gives 0, so such a column has width 30 but no maxLength.
    static const QRegularExpression sized(u"CHAR\\s*\\(\\s*(\\d+)\\s*\\)"_s);
    const auto match = sized.match(type);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

Field Field::fromDeclaration(const QString &name, const QString &declaredType)
{
    Field field;
    field.name = name;
    field.declaredType = declaredType;
    // Both helpers and every test below see this upper-cased text.
    const QString type = declaredType.toUpper();
    const int length = declaredLength(type);
    const auto has = [&type](QStringView word) { return type.contains(word); };

    // The order follows SQLite's affinity rules, so that a field is edited as what it stores.
    if (has(u"INT")) {
        // A type holding BOOL as well as INT gets the narrower width.
        field.kind = FieldKind::Integer;
        field.displayWidth = has(u"BOOL") ? 5 : 11;
    } else if (has(u"CLOB") || has(u"MEMO") || has(u"LONGTEXT") || has(u"MEDIUMTEXT") || has(u"NTEXT")) {
        // These are tested before CHAR and TEXT: LONGTEXT, MEDIUMTEXT and NTEXT contain TEXT and
        // would otherwise become String.
        field.kind = FieldKind::Memo;
        field.displayWidth = 10;
    } else if (has(u"CHAR") || has(u"TEXT")) {
        field.kind = FieldKind::String;
        // "VARCHAR(40)" gives width 40 and maxLength 40; a plain "TEXT" gives width 20 and
        // maxLength 0.
        field.displayWidth = length > 0 ? length : 20;
        field.maxLength = declaredCharacters(type);
    } else if (has(u"BLOB")) {
        field.kind = FieldKind::Blob;
        field.displayWidth = 10;
    } else if (type.trimmed().isEmpty()) {
        field.kind = FieldKind::String;
        field.displayWidth = 20;
    } else if (has(u"BOOL")) {
        field.kind = FieldKind::Integer;
        field.displayWidth = 5;
    } else if (has(u"DATE") || has(u"TIME")) {
        field.kind = FieldKind::String; // SQLite keeps dates as ISO text
        field.displayWidth = 20;
    } else {
        // Any unknown word lands here, as a Float.
        field.kind = FieldKind::Float; // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL
        field.displayWidth = 10;
    }
    return field;
}

QVariant fieldValueFromText(const Field &field, const QString &text)
{
    // An emptied field stores NULL, as a desktop table does.
    if (text.isEmpty())
        return {};
    switch (field.kind) {
    case FieldKind::Integer: {
        bool ok = false;
        // Surrounding spaces are accepted, but "4.0" or a value beyond 64 bits fails and throws.
        const qlonglong value = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw Error(u"'%1' is not a valid integer value"_s.arg(text));
        return value;
    }
    case FieldKind::Float: {
        QString normalized = text.trimmed();
        // A comma is read as the decimal point, so "3,5" becomes 3.5. "1,234.5" becomes "1.234.5"
        // and fails.
        normalized.replace(u',', u'.');
        bool ok = false;
        const double value = QLocale::c().toDouble(normalized, &ok);
        if (!ok)
            throw Error(u"'%1' is not a valid floating point value"_s.arg(text));
        return value;
    }
    // Because an emptied text returned NULL above, a Blob field can still be cleared.
    case FieldKind::Blob:
        throw Error(u"Field '%1' holds binary data and cannot be edited as text"_s.arg(field.name));
    case FieldKind::String:
    case FieldKind::Memo:
        break;
    }
    // String and Memo text is stored untrimmed, and its length is not checked here.
    return text;
}

QString fieldText(const Field &field, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
        // With 15 significant digits, 0.1+0.2 shows as 0.3, and 1e20 shows as "1e+20".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return field.kind == FieldKind::Blob ? u"(BLOB)"_s : QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}
