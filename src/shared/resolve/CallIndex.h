// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The character codes of CallIndex's keys.
struct CallCodeTable
{
    unsigned char table[256]{};
    constexpr CallCodeTable()
    {
        for (int c = 0; c < 10; ++c)
            table['0' + c] = static_cast<unsigned char>(1 + c);
        for (int c = 0; c < 26; ++c)
            table['A' + c] = table['a' + c] = static_cast<unsigned char>(11 + c);
        table[static_cast<unsigned char>('/')] = 37;
    }
};
inline constexpr CallCodeTable CallCodes{};

// Callsigns or prefixes, each mapped to a number, for millions of lookups in a row. A key is made
// of letters (either case, the same key), digits and '/'; keys of up to ten characters, nearly all
// of them, are packed six bits a character into one 64-bit word, so that a probe compares one word
// and the leading parts of a callsign are packed in one pass. Longer keys have no limit.
class CallIndex
{
public:
    static constexpr size_t PackedLength = 10;

    // Adds key unless an equal key is there already (the first one stays). A key with any other
    // character is left out, returning false: no callsign could ever find it.
    bool add(std::string_view key, uint32_t value);
    void reserve(size_t keys); // room for that many keys without growing on the way

    // Both take text of upper-case letters, digits and '/' only.
    std::optional<uint32_t> find(std::string_view key) const;
    struct Match
    {
        uint32_t value;
        size_t length; // of the leading part that is the key
    };
    // The longest leading part of text (text itself included) that is a key.
    std::optional<Match> longestPrefix(std::string_view text) const;

    // 1 to 37 for a digit, a letter of either case or '/'; 0 for any other byte.
    static unsigned codeOf(char ch) { return CallCodes.table[static_cast<unsigned char>(ch)]; }

private:
    struct Slot
    {
        uint64_t key = 0; // 0: empty; a packed key is never 0
        uint32_t value = 0;
    };
    size_t slotOf(uint64_t packed) const { return size_t(mixed(packed) >> m_shift); }
    const Slot *findPacked(uint64_t packed) const;
    void place(const Slot &slot);
    void grow();
    void rehash(size_t slots); // a power of two
    // A Bloom filter of the keys, sixteen bits a key, each key setting three bits of one 64-bit
    // word: most leading parts of a callsign are no key, and this turns away all but about one in
    // a hundred of them from the processor's nearest caches, before the larger slots are touched.
    static uint64_t mixed(uint64_t packed) { return packed * 0x9E3779B97F4A7C15ULL; }
    uint64_t filterMaskOf(uint64_t hash) const
    {
        return (uint64_t(1) << ((hash >> 20) & 63)) | (uint64_t(1) << ((hash >> 26) & 63))
               | (uint64_t(1) << ((hash >> 32) & 63));
    }
    size_t filterWordOf(uint64_t hash) const { return size_t(hash >> 38) & (m_filter.size() - 1); }
    std::vector<Slot> m_slots;
    std::vector<uint64_t> m_filter; // a power of two of words
    unsigned m_shift = 64;
    size_t m_count = 0;
    size_t m_longestPacked = 0;
    // The longest packed key of two characters or more that begins with each pair of characters:
    // most callsigns begin with a pair whose keys are short, and longer leading parts of them are
    // not probed at all.
    static constexpr size_t Codes = 38;
    static size_t pairOf(std::string_view text) { return codeOf(text[0]) * Codes + codeOf(text[1]); }
    std::array<uint8_t, Codes * Codes> m_longestByPair{};
    std::unordered_map<std::string, uint32_t> m_long; // keys longer than PackedLength, upper case
    size_t m_longestLong = 0;
};
