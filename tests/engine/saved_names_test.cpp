// saved_names_test.cpp: the spellings of a URL as a saved name and of a saved name as a link.
#include <gtest/gtest.h>

#include <string>

#include "engine/url/saved_names.h"

namespace {

TEST(SavedNames, EachSchemeEscapesWhatItsNamesCannotHold) {
  struct Case {
    const char* decoded;
    const char* unix_name;
    const char* windows_name;
  };
  const Case cases[] = {
      {"a=b|c", "a=b|c", "a=b%7Cc"},
      {"title=Manual/Setup", "title=Manual%2FSetup", "title=Manual%2FSetup"},
      {"Category:Birds", "Category:Birds", "Category%3ABirds"},
      {"x\\y?z\"*<>", "x\\y?z\"*<>", "x%5Cy%3Fz%22%2A%3C%3E"},
      {"tab\there\x7f", "tab%09here%7F", "tab%09here%7F"},
      // Blanks, '%', '&' and letters beyond ASCII are kept by both.
      {"a b&c%d\xc4\x81", "a b&c%d\xc4\x81", "a b&c%d\xc4\x81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SavedSpelling(c.decoded, kUnixNames), c.unix_name) << c.decoded;
    EXPECT_EQ(SavedSpelling(c.decoded, kWindowsNames), c.windows_name) << c.decoded;
  }
}

TEST(SavedNames, LinkSpellingOpensExactlyTheFile) {
  struct Case {
    const char* path;
    const char* link;
  };
  const Case cases[] = {
      {"style.css?ver=6.1.css", "style.css%3Fver=6.1.css"},
      {"wiki/Category%3ABirds.html", "wiki/Category%253ABirds.html"},
      {"a#b.html", "a%23b.html"},
      {"index.html@p=9.html", "index.html@p=9.html"},
      {"my page (1),x'y\".html", "my%20page%20%281%29%2Cx%27y%22.html"},
      {"caf\xc3\xa9/a|b&c.html", "caf%C3%A9/a%7Cb%26c.html"},
      {"Category:Birds.html", "Category:Birds.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkSpellingOf(c.path), c.link) << c.path;
}

TEST(SavedNames, References) {
  EXPECT_EQ(WithReferencesDecoded("a?x=1&amp;y=2&#038;z=3&#x26;w&lt;&gt;&quot;"), "a?x=1&y=2&z=3&w<>\"");
  // What is no reference stays as written.
  EXPECT_EQ(WithReferencesDecoded("a&b&amp&#;&#0;&#xZZ;&copy;"), "a&b&amp&#;&#0;&#xZZ;&copy;");
  EXPECT_EQ(WithReferencesDecoded("&#233;"), "\xc3\xa9");
  EXPECT_EQ(PercentDecodedText("a%7cb%20c%2"), "a|b c%2");
}

TEST(SavedNames, CanonicalKeysMatchWithOrWithoutTheFinalSlash) {
  EXPECT_EQ(CanonicalKeyOf("/a-post/"), CanonicalKeyOf("/a-post"));
  EXPECT_EQ(CanonicalKeyOf("/a-post/#comments"), "/a-post");
  EXPECT_EQ(CanonicalKeyOf("/"), CanonicalKeyOf(""));
  EXPECT_EQ(CanonicalKeyOf("/?p=30"), "?p=30");
  EXPECT_EQ(CanonicalKeyOf("/wiki/Main%5FPage"), "/wiki/Main_Page");
  EXPECT_NE(CanonicalKeyOf("/?p=30"), CanonicalKeyOf("/?p=3"));
}

}  // namespace
