// file_filter_test.cpp: which names pass the filter, and the matcher's three results.
#include <gtest/gtest.h>

#include <string>

#include "job/file_filter.h"

namespace {

struct FilterCase {
  const char* filter;
  const char* name;
  bool matches;
};

const FilterCase kFilterCases[] = {
    // "*.*": with or without an extension.
    {"*.*", "README", true},
    {"*.*", "index.htm", true},
    {"a*.*", "abc", true},
    {"a*.*", "abc.txt", true},
    {"a*.*", "xbc.txt", false},
    // "*.": only names without any dot.
    {"*.", "README", true},
    {"*.", "index.htm", false},
    {"*.", "archive.", false},
    // The usual filter, case ignored.
    {"*.htm*", "INDEX.HTML", true},
    {"*.htm*", "page.htm", true},
    {"*.htm*", "page.txt", false},
    {"*.htm*", "htm", false},
    {"INDEX.HTM", "index.htm", true},
    {"*", "anything.at.all", true},
    // A run of stars at the end accepts the empty remainder, as one star does.
    {"index.htm**", "index.htm", true},
    {"**.htm", "a.htm", true},
    // '?' is exactly one character.
    {"????.htm", "page.htm", true},
    {"???.htm", "page.htm", false},
    {"?????.htm", "page.htm", false},
    {"a?", "a", false},
    // Escapes: a backslash takes the next character literally; a lone one at the end matches nothing.
    {"\\*.htm", "*.htm", true},
    {"\\*.htm", "a.htm", false},
    {"a\\?", "a?", true},
    {"a\\?", "ab", false},
    {"\\\\x", "\\x", true},
    {"\\a.htm", "A.HTM", true},
    {"page.htm\\", "page.htm", false},
    {"page.htm\\", "page.htm\\", false},
    {"*\\", "x\\", false},
    // '[' has no special meaning.
    {"[ab].htm", "[ab].htm", true},
    {"[ab].htm", "a.htm", false},
    {"[ab].htm", "b.htm", false},
#ifdef _WIN32
    // '?' is one byte: a two-byte sequence is two characters.
    {"?.htm", "\xC3\xA9.htm", false},
#else
    // A lone Latin-1 byte is not a letter in UTF-8 and stands for itself.
    {"\xC9", "\xE9", false},
    // Only the second byte of the capital's sequence changes: other lead bytes are not folded.
    {"\xC4\x80", "\xC4\xA0", false},
    // '?' is one whole character, '*' steps over whole characters.
    {"??.htm", "\xC3\xA9.htm", false},
    {"?", "\xE2\x82\xAC", true},
    {"?", "\xF0\x9F\x98\x80", true},
    {"*\xA9", "\xC3\xA9", false},
    // A sequence cut short is single bytes: '?' never steps past the end of the name.
    {"??", "\xE2\x82", true},
    {"?", "\xE2\x82", false},
#endif
};

// The letter-case cases beyond ASCII, written in Latin-1. On Windows names are bytes of that code
// page: 0xC0-0xDE fold onto 0xE0-0xFE, but not 0xD7. On POSIX names are UTF-8 and each case is
// encoded so: U+00C0-U+00DE fold onto U+00E0-U+00FE as characters, but not U+00D7.
const FilterCase kLatin1Cases[] = {
    {"\xC9", "\xE9", true},
    {"\xE9", "\xC9", true},
    {"*.HTM", "s\xE9" "ance.htm", true},
    {"*.HTM", "S\xC9" "ANCE.HTM", true},
    {"s\xE9" "ance.htm", "S\xC9" "ANCE.HTM", true},
    {"\xC0\xDE", "\xE0\xFE", true},
    {"\xD7", "\xF7", false},
    {"\xF7", "\xD7", false},
    {"\xDF", "\xFF", false},
    {"\xDF", "\xDF", true},
    // '?' is one letter, whatever its encoding.
    {"?.htm", "\xE9.htm", true},
};

// A Latin-1 text in the encoding of the platform's names.
std::string InNameEncoding(const char* latin1) {
#ifdef _WIN32
  return latin1;
#else
  std::string utf8;
  for (const char* p = latin1; *p; ++p) {
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      utf8 += *p;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
#endif
}

TEST(FileFilter, MatchesFilterCases) {
  for (const FilterCase& c : kFilterCases) {
    EXPECT_EQ(c.matches, MatchesFilter(c.name, c.filter)) << "filter [" << c.filter << "] name [" << c.name << "]";
  }
  for (const FilterCase& c : kLatin1Cases) {
    const std::string filter = InNameEncoding(c.filter), name = InNameEncoding(c.name);
    EXPECT_EQ(c.matches, MatchesFilter(name.c_str(), filter.c_str())) << "filter [" << filter << "] name [" << name << "]";
  }
}

struct WildcardCase {
  const char* pattern;
  const char* text;
  int fold;
  int result;
};

const WildcardCase kWildcardCases[] = {
    {"", "", 1, 1},
    {"", "a", 1, 0},
    {"?", "", 1, 0},
    {"*", "", 1, 1},
    {"**", "", 1, 1},
    {"abc", "abc", 0, 1},
    {"ABC", "abc", 0, 0},
    {"ABC", "abc", 1, 1},
    {"*c", "abc", 1, 1},
    {"x*", "abc", 1, 0},
    // A star that runs out of text: 2, and an enclosing star gives up at once with the same answer.
    {"*x", "abc", 1, 2},
    {"a*x", "abc", 1, 2},
    {"*b*x", "abcb", 1, 2},
    {"*a*z", "abab", 1, 2},
    // The text after a star that fails without running out: 0 for that start, the next is tried.
    {"*bc", "abxbc", 1, 1},
    {"a*b?", "ab", 1, 2},
    // The empty remainder at the end is not tried: a star followed by a pattern needs a character.
    {"a*?", "a", 1, 2},
    // The escaped character is compared like any other (folded when asked).
    {"\\A", "a", 1, 1},
    {"\\A", "a", 0, 0},
    {"\\", "\\", 1, 0},
};

TEST(FileFilter, WildcardMatchResults) {
  for (const WildcardCase& c : kWildcardCases) {
    EXPECT_EQ(c.result, WildcardMatch(c.pattern, c.text, c.fold))
        << "pattern [" << c.pattern << "] text [" << c.text << "] fold " << c.fold;
  }
}

}  // namespace
