// text_helpers_test.cpp: the shared byte tests on texts: only ASCII letters have a case, and a
// text's end or beginning is compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "engine/text_helpers.h"

namespace {

TEST(TextHelpers, OnlyAsciiCapitalsFold) {
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const char expected = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : byte;
    EXPECT_EQ(expected, LowerAscii(byte)) << "byte " << c;
  }
}

TEST(TextHelpers, SeparatorsOfUrlsAndOfThePlatform) {
  EXPECT_TRUE(IsSeparator('/'));
  EXPECT_TRUE(IsSeparator('\\'));
  EXPECT_FALSE(IsSeparator(':'));
  EXPECT_TRUE(IsPlatformSeparator('/'));
  EXPECT_FALSE(IsPlatformSeparator(':'));
#ifdef _WIN32
  EXPECT_TRUE(IsPlatformSeparator('\\'));
#else
  EXPECT_FALSE(IsPlatformSeparator('\\')) << "a backslash is a character of a POSIX name";
#endif
}

TEST(TextHelpers, EndsWithNoCase) {
  struct Case {
    const char* text;
    const char* suffix;
    bool expected;
  };
  const Case cases[] = {
      {"index.htm.BAK", ".bak", true},
      {"index.htm.bak", ".BaK", true},
      {"HREF=\"", "href=\"", true},
      {".bak", ".bak", true},
      {"bak", ".bak", false},  // shorter than the suffix
      {"", "", true},
      {"abc", "", true},
      {"index.bak.htm", ".bak", false},
      {"x@", "`", false},  // only A to Z fold
      {"x[", "{", false},
      {"caf\xC9", "caf\xE9", false},  // bytes above 127 are compared unchanged
      {"caf\xE9", "CAF\xE9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.suffix);
    EXPECT_EQ(c.expected, EndsWithNoCase(c.text, c.suffix));
  }
}

// The counted forms: case kept or folded, and a zero byte inside the text is a byte like any other.
TEST(TextHelpers, CountedEndsAndBeginnings) {
  struct Case {
    std::string text;
    const char* affix;
    bool ends_with;
    bool starts_with_no_case;
  };
  const Case cases[] = {
      {"filter*.*", "*.*", true, false},
      {"filter*.", "*.*", false, false},
      {"*.", "*.*", false, false},  // shorter than the suffix
      {"Name.HTM", ".htm", false, false},  // the end keeps its case
      {"HTTP://www.example.com", "http://", false, true},
      {"http:/www.example.com", "http://", false, false},
      {"http", "http://", false, false},
      {std::string("a\0*.*", 5), "*.*", true, false},
      {std::string("http://\0x", 9), "http://", false, true},
      {"", "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.affix);
    EXPECT_EQ(c.ends_with, EndsWithIn(c.text.data(), c.text.size(), c.affix));
    EXPECT_EQ(c.starts_with_no_case, StartsWithNoCaseIn(c.text.data(), c.text.size(), c.affix));
  }
}

}  // namespace
