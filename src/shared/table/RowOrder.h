// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The rowids of a table in table order, and where each of them stands. Kept in 32 bits while
// every rowid fits, as in nearly every table: a million records then take 4 MB instead of 8.
class RowOrder
{
public:
    using RowId = std::int64_t;

    // sortedByRowid: the table is ordered by its rowids, so a rowid's position is a binary search.
    explicit RowOrder(bool sortedByRowid = true) : m_sortedByRowid(sortedByRowid) {}

    std::size_t size() const { return m_wide ? m_wideIds.size() : m_ids.size(); }
    bool empty() const { return size() == 0; }
    RowId operator[](std::size_t index) const { return m_wide ? m_wideIds[index] : RowId(m_ids[index]); }

    void reserve(std::size_t count)
    {
        if (m_wide)
            m_wideIds.reserve(count);
        else
            m_ids.reserve(count);
    }

    void push_back(RowId id)
    {
        m_byRowid.clear();
        if (!m_wide && (id < 0 || id > RowId(UINT32_MAX)))
            widen();
        if (m_wide)
            m_wideIds.push_back(id);
        else
            m_ids.push_back(std::uint32_t(id));
    }

    void insert(std::size_t index, RowId id)
    {
        m_byRowid.clear();
        if (!m_wide && (id < 0 || id > RowId(UINT32_MAX)))
            widen();
        if (m_wide)
            m_wideIds.insert(m_wideIds.begin() + std::ptrdiff_t(index), id);
        else
            m_ids.insert(m_ids.begin() + std::ptrdiff_t(index), std::uint32_t(id));
    }

    // Where id would stand in an order sorted by rowid.
    std::size_t lowerBound(RowId id) const
    {
        if (m_wide)
            return std::size_t(std::lower_bound(m_wideIds.begin(), m_wideIds.end(), id) - m_wideIds.begin());
        if (id < 0)
            return 0;
        if (id > RowId(UINT32_MAX))
            return m_ids.size();
        return std::size_t(std::lower_bound(m_ids.begin(), m_ids.end(), std::uint32_t(id)) - m_ids.begin());
    }

    void erase(std::size_t index)
    {
        m_byRowid.clear();
        if (m_wide)
            m_wideIds.erase(m_wideIds.begin() + std::ptrdiff_t(index));
        else
            m_ids.erase(m_ids.begin() + std::ptrdiff_t(index));
    }

    void clear() { *this = RowOrder(m_sortedByRowid); }

    // Where id stands in the order, or -1.
    std::ptrdiff_t positionOf(RowId id) const;

private:
    static constexpr std::uint32_t NoPosition = UINT32_MAX;

    void indexPositions() const;

    RowId largest() const
    {
        if (m_wide)
            return m_wideIds.empty() ? -1 : *std::max_element(m_wideIds.begin(), m_wideIds.end());
        return m_ids.empty() ? -1 : RowId(*std::max_element(m_ids.begin(), m_ids.end()));
    }

    // The position of id in an order sorted by rowid, or -1.
    std::ptrdiff_t findSorted(RowId id) const
    {
        if (m_wide) {
            const auto it = std::lower_bound(m_wideIds.begin(), m_wideIds.end(), id);
            return it != m_wideIds.end() && *it == id ? it - m_wideIds.begin() : -1;
        }
        if (id < 0 || id > RowId(UINT32_MAX))
            return -1;
        const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), std::uint32_t(id));
        return it != m_ids.end() && *it == std::uint32_t(id) ? it - m_ids.begin() : -1;
    }

    void widen()
    {
        m_wideIds.assign(m_ids.begin(), m_ids.end());
        m_wideIds.reserve(m_ids.capacity());
        m_ids = {};
        m_wide = true;
    }

    bool m_sortedByRowid;
    bool m_wide = false;
    std::vector<std::uint32_t> m_ids;
    std::vector<RowId> m_wideIds;
    // Where each rowid stands, built on demand for an order not sorted by rowid and emptied
    // whenever the order changes: indexed by rowid when rowids are dense, else the positions
    // sorted by rowid.
    mutable std::vector<std::uint32_t> m_byRowid;
    mutable bool m_denseByRowid = false;
};
