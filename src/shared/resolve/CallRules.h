// SPDX-License-Identifier: MIT
#pragma once

#include "CallResolver.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// The country file's rules as a table file written by import or update holds them: the resolver
// over its prefixes and exact calls, and the row that stands for each entity.
class CallRules
{
public:
    // Reads the file's prefix, exact-call and entity tables; nullptr when the file holds no exact
    // calls (a table of the user's own, or one older than them), which the rules cannot answer.
    // Throws Error as PlaceRowReader does.
    static std::unique_ptr<CallRules> read(const QString &fileName);

    const CallResolver &resolver() const { return m_resolver; }
    // The key of the prefix row that the file names for the entity, if it names one.
    std::optional<QString> entityKey(const QString &country) const;

private:
    explicit CallRules(const PlaceRowReader &file);

    CallResolver m_resolver;
    QHash<QString, QString> m_entityKeys;
};
