// SPDX-License-Identifier: MIT
#include "CallIndex.h"
#include "AsciiText.h"

#include <algorithm>
#include <bit>

// Every character is checked and packed before the length is looked at, so a key with any
// character outside letters, digits and '/' is refused at any length and nothing is stored for it.
bool CallIndex::add(std::string_view key, uint32_t value)
{
    if (key.empty())
        return false;
    uint64_t packed = 0;
    for (const char ch : key) {
        const unsigned code = codeOf(ch);
        if (code == 0)
            return false;
        packed = (packed << 6) | code;
    }
    // Keys over ten characters would need more than 64 bits (11 × 6 = 66), so the packed word is
    // dropped and the upper-cased text goes to m_long; a duplicate there keeps the first value and
    // still returns true.
    if (key.size() > PackedLength) {
        std::string upper(key);
        std::transform(upper.begin(), upper.end(), upper.begin(), AsciiText::upper);
        if (m_long.try_emplace(std::move(upper), value).second)
            m_longestLong = std::max(m_longestLong, key.size());
        return true;
    }
    // At most half full, so that probes stay short.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    size_t i = slotOf(packed);
    // Linear probing: an equal packed key means the key is already present, and the first value
    // stays.
    for (; m_slots[i].key != 0; i = (i + 1) & (m_slots.size() - 1))
        if (m_slots[i].key == packed)
            return true;
    place(Slot{packed, value});
    ++m_count;
    m_longestPacked = std::max(m_longestPacked, key.size());
    // Only keys of two or more characters have a pair; uint8_t is enough because packed keys are
    // at most ten long.
    if (key.size() >= 2) {
        uint8_t &longest = m_longestByPair[pairOf(key)];
        longest = std::max(longest, uint8_t(key.size()));
    }
    return true;
}

void CallIndex::reserve(size_t keys)
{
    // bit_ceil keeps the slot count a power of two, for example 100 keys give 256 slots.
    if (keys * 2 > m_slots.size())
        rehash(std::bit_ceil(keys * 2));
}

void CallIndex::grow()
{
    rehash(std::max<size_t>(64, m_slots.size() * 2));
}

void CallIndex::rehash(size_t slots)
{
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    // slotOf takes the top bits of the mixed hash: 64 slots give a shift of 58, leaving six bits
    // for 0 to 63.
    m_shift = 64 - unsigned(__builtin_ctzll(m_slots.size()));
    // The filter is rebuilt from nothing, and place refills it for every key. One word per eight
    // slots means 64 bits per four keys at half full.
    m_filter.assign(std::max<size_t>(1, m_slots.size() / 8), 0); // 16 bits a key at half full
    for (const Slot &slot : old) {
        if (slot.key != 0)
            place(slot);
    }
}

void CallIndex::place(const Slot &slot)
{
    size_t i = slotOf(slot.key);
    while (m_slots[i].key != 0)
        i = (i + 1) & (m_slots.size() - 1);
    m_slots[i] = slot;
    const uint64_t hash = mixed(slot.key);
    m_filter[filterWordOf(hash)] |= filterMaskOf(hash);
}

const CallIndex::Slot *CallIndex::findPacked(uint64_t packed) const
{
    const uint64_t hash = mixed(packed);
    const uint64_t mask = filterMaskOf(hash);
    // If any of the three bits is clear, the key was never placed, and the slots are not touched.
    if ((m_filter[filterWordOf(hash)] & mask) != mask)
        return nullptr;
    for (size_t i = slotOf(packed); m_slots[i].key != 0; i = (i + 1) & (m_slots.size() - 1))
        if (m_slots[i].key == packed)
            return &m_slots[i];
    return nullptr;
}

std::optional<uint32_t> CallIndex::find(std::string_view key) const
{
    if (key.empty())
        return std::nullopt;
    if (key.size() > PackedLength) {
        if (key.size() > m_longestLong)
            return std::nullopt;
        const auto it = m_long.find(std::string(key));
        return it == m_long.end() ? std::nullopt : std::optional<uint32_t>(it->second);
    }
    if (key.size() > m_longestPacked)
        return std::nullopt;
    uint64_t packed = 0;
    for (const char ch : key)
        packed = (packed << 6) | codeOf(ch);
    const Slot *slot = findPacked(packed);
    return slot ? std::optional<uint32_t>(slot->value) : std::nullopt;
}

std::optional<CallIndex::Match> CallIndex::longestPrefix(std::string_view text) const
{
    // A long key is longer than any packed one, so a match here always wins.
    for (size_t length = std::min(text.size(), m_longestLong); length > PackedLength; --length) {
        const auto it = m_long.find(std::string(text.substr(0, length)));
        if (it != m_long.end())
            return Match{it->second, length};
    }
    if (m_count == 0)
        return std::nullopt;
    size_t longest = std::min(text.size(), m_longestPacked);
    // The pair bound never goes below 1, so one-character keys are still probed. For example,
    // "DL1ABC" with no key longer than "DL" under that pair probes only lengths 2 and 1.
    if (longest >= 2)
        longest = std::min<size_t>(longest, std::max<size_t>(1, m_longestByPair[pairOf(text)]));
    uint64_t packed[PackedLength + 1];
    packed[0] = 0;
    // packed[i] holds the first i characters, so each length to probe is packed in this one pass.
    for (size_t i = 0; i < longest; ++i)
        packed[i + 1] = (packed[i] << 6) | codeOf(text[i]);
    for (size_t length = longest; length > 0; --length)
        if (const Slot *slot = findPacked(packed[length]))
            return Match{slot->value, length};
    return std::nullopt;
}
