// SPDX-License-Identifier: MIT
#include "CallRules.h"

#include "Schema.h"

// Returns null when there is no exact-call table or it is empty. With null rules,
// CallAnswer::answer falls back to the plain prefix search.
std::unique_ptr<CallRules> CallRules::read(const QString &fileName)
{
    const PlaceRowReader file(fileName);
    if (!file.hasTable(Schema::ExactCallTable) || file.rowCount(Schema::ExactCallTable) == 0)
        return nullptr;
    return std::unique_ptr<CallRules>(new CallRules(file));
}

CallRules::CallRules(const PlaceRowReader &file) : m_resolver(file)
{
    // insert replaces the stored key when a country appears twice, so the last row read for that
    // country wins.
    for (const auto &[country, key] : file.entityRows())
        m_entityKeys.insert(QString::fromStdString(country), QString::fromStdString(key));
}

std::optional<QString> CallRules::entityKey(const QString &country) const
{
    const auto found = m_entityKeys.constFind(country);
    if (found == m_entityKeys.cend())
        return std::nullopt;
    return *found;
}
