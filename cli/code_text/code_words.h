// Control codes written inside running text (a disassembly, a trace, a log, a header): the
// words of a line that are codes, found a piece of the line at a time. All inline: a filter
// runs it over every byte it passes on.
#pragma once

#include "code_text/number_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The longest word that may be a code: 0n and 20 decimal digits.
constexpr std::size_t LongestCodeWord = 22;

// A word is a run of letters, digits, _ and bytes outside ASCII (which may be letters of an
// identifier); every other byte bounds one. One load a byte tells all three classes.
enum WordClass : unsigned char {
    WordByte = 1U << 0,
    HexByte = 1U << 1,
    DecimalByte = 1U << 2,
};

inline constexpr auto WordClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (std::size_t c = 0; c < classes.size(); ++c) {
        const bool decimal = c >= '0' && c <= '9';
        const bool hex = decimal || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        const bool word = hex || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
        classes[c] =
            static_cast<unsigned char>((word ? WordByte : 0) | (hex ? HexByte : 0) | (decimal ? DecimalByte : 0));
    }
    return classes;
}();

inline bool ReadCodeDigits(std::string_view digits, unsigned base, std::size_t mostDigits, std::uint32_t& code)
{
    std::uint64_t value = 0;
    if (digits.size() > mostDigits || !ReadDigits(digits, base, value) || value > 0xFFFFFFFFU) {
        return false;
    }
    code = static_cast<std::uint32_t>(value);
    return true;
}

// The value of a whole word when it is a code: 0x and 1 to 16 hexadecimal digits, 0n and 1
// to 20 decimal digits, 1 to 16 hexadecimal digits beginning with a decimal one and ending
// in h (MASM's form, 0C0002004h), or exactly 8 hexadecimal digits; any case, the value
// within 32 bits. (c | 0x20) folds the one upper-case letter onto its lower case.
inline bool ReadCodeWord(std::string_view word, std::uint32_t& code)
{
    const std::size_t size = word.size();
    const unsigned second = size > 1 ? static_cast<unsigned char>(word[1]) | 0x20U : 0;
    if (size > 2 && word[0] == '0' && second == 'x') {
        return ReadCodeDigits(word.substr(2), 16, 16, code);
    }
    if (size > 2 && word[0] == '0' && second == 'n') {
        return ReadCodeDigits(word.substr(2), 10, 20, code);
    }
    if (size > 1 && (static_cast<unsigned char>(word[size - 1]) | 0x20U) == 'h' && word[0] >= '0' && word[0] <= '9') {
        return ReadCodeDigits(word.substr(0, size - 1), 16, 16, code);
    }
    return size == 8 && ReadCodeDigits(word, 16, 8, code);
}

// Whether a word may be a code, from its ends alone: nearly every word of a listing is
// answered here. all is the AND of its bytes' classes.
inline bool MayBeCodeWord(const unsigned char* word, std::size_t size, unsigned all)
{
    if (size == 8 && (all & HexByte) != 0) {
        return true;
    }
    if (size < 2 || size > LongestCodeWord || (WordClasses[word[0]] & DecimalByte) == 0) {
        return false;
    }
    const unsigned second = word[1] | 0x20U;
    return (word[0] == '0' && (second == 'x' || second == 'n')) || (word[size - 1] | 0x20U) == 'h';
}

using OnCodeWord = void (*)(void* state, std::uint32_t code);

inline void TakeWord(const unsigned char* word, std::size_t size, unsigned all, OnCodeWord onCode, void* state)
{
    std::uint32_t code = 0;
    if (MayBeCodeWord(word, size, all) && ReadCodeWord({reinterpret_cast<const char*>(word), size}, code)) {
        onCode(state, code);
    }
}

// The word that a piece of a line ended in, kept until the next piece ends it.
struct WordCarry {
    std::size_t size;  // beyond LongestCodeWord once the word can no longer be a code
    char bytes[LongestCodeWord];
};

// Ends the carried word with the word bytes that piece begins with, which it takes off.
inline void TakeCarriedWord(WordCarry& carry, std::string_view& piece, bool lineEnds, OnCodeWord onCode, void* state)
{
    std::size_t more = 0;
    while (more < piece.size() && (WordClasses[static_cast<unsigned char>(piece[more])] & WordByte) != 0) {
        ++more;
    }
    if (carry.size + more <= LongestCodeWord) {
        std::memcpy(carry.bytes + carry.size, piece.data(), more);
        carry.size += more;
    } else {
        carry.size = LongestCodeWord + 1;
    }
    piece.remove_prefix(more);
    if (piece.empty() && !lineEnds) {
        return;
    }
    if (carry.size <= LongestCodeWord) {
        const auto* word = reinterpret_cast<const unsigned char*>(carry.bytes);
        unsigned all = 0xFF;
        for (std::size_t i = 0; i < carry.size; ++i) {
            all &= WordClasses[word[i]];
        }
        TakeWord(word, carry.size, all, onCode, state);
    }
    carry.size = 0;
}

// Calls onCode(state, code) for each code word of piece, in order. A piece that the same
// line goes on after (lineEnds false) keeps its last word in carry for the next piece; each
// line starts with an empty carry.
inline void ScanCodeWords(WordCarry& carry, std::string_view piece, bool lineEnds, OnCodeWord onCode, void* state)
{
    if (carry.size > 0) {
        TakeCarriedWord(carry, piece, lineEnds, onCode, state);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const unsigned char* const end = p + piece.size();
    for (;;) {
        while (p != end && (WordClasses[*p] & WordByte) == 0) {
            ++p;
        }
        if (p == end) {
            return;
        }
        const unsigned char* const start = p;
        unsigned all = 0xFF;
        for (unsigned c = 0; p != end && ((c = WordClasses[*p]) & WordByte) != 0; ++p) {
            all &= c;
        }
        const auto size = static_cast<std::size_t>(p - start);
        if (p == end && !lineEnds) {
            carry.size = size <= LongestCodeWord ? size : LongestCodeWord + 1;
            std::memcpy(carry.bytes, start, size <= LongestCodeWord ? size : 0);
            return;
        }
        TakeWord(start, size, all, onCode, state);
    }
}
