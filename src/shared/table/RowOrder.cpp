// SPDX-License-Identifier: MIT
#include "RowOrder.h"

#include <numeric>

std::ptrdiff_t RowOrder::positionOf(RowId id) const
{
    if (m_sortedByRowid)
        return findSorted(id);
    // The index is emptied by push_back, insert and erase, so it is rebuilt on the first lookup
    // after a change.
    if (m_byRowid.empty() && !empty())
        indexPositions();
    if (m_denseByRowid) {
        if (id < 0 || std::size_t(id) >= m_byRowid.size())
            return -1;
        const std::uint32_t position = m_byRowid[std::size_t(id)];
        return position == NoPosition ? -1 : std::ptrdiff_t(position);
    }
    // This is a binary search over positions ordered by the rowid that each holds.
    const auto it = std::lower_bound(m_byRowid.begin(), m_byRowid.end(), id,
                                     [this](std::uint32_t position, RowId rowid) { return (*this)[position] < rowid; });
    return (it != m_byRowid.end() && (*this)[*it] == id) ? std::ptrdiff_t(*it) : -1;
}

void RowOrder::indexPositions() const
{
    // Rowids are nearly always dense: then a direct table, else positions sorted by rowid.
    const RowId most = largest();
    // The order counts as dense when the largest rowid is at most twice the size plus 1024. 1000
    // rows up to rowid 3024 use a direct table of 3025 entries; up to 10000, sorted positions.
    m_denseByRowid = most >= 0 && most <= RowId(size()) * 2 + 1024;
    if (m_denseByRowid) {
        // A rowid that no row holds keeps NoPosition, which positionOf reports as -1.
        m_byRowid.assign(std::size_t(most) + 1, NoPosition);
        for (std::size_t i = 0; i < size(); ++i)
            if ((*this)[i] >= 0)
                m_byRowid[std::size_t((*this)[i])] = std::uint32_t(i);
    } else {
        m_byRowid.resize(size());
        std::iota(m_byRowid.begin(), m_byRowid.end(), 0u);
        std::sort(m_byRowid.begin(), m_byRowid.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return (*this)[a] < (*this)[b]; });
    }
}
