// link_type_checks_test.cpp: the site's other addresses and the index file name as the Link Types
// dialog checks them, the lines of the addresses box, and the link forms a run is handed.
#include "settings/link_type_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/store_link_forms.h"
#include "tests/support/temp_dir.h"

TEST(LinkTypeChecks, AnAddressIsRefusedExactlyWhereTheBaseUrlIs) {
  TempDir site;
  site.Write("root/a.htm", "x");
  const struct {
    std::string text;
    InputCheckId why;
  } kCases[] = {
      {"old.example.com", kInputsAccepted},
      {"example.com/docs", kInputsAccepted},
      {"Example.COM:8080/a%20b", kInputsAccepted},
      {"Example.COM:8080/a b", kCheckBaseUrlBlank},
      {std::string(kMaxBaseUrlLength, 'x'), kInputsAccepted},
      {std::string(kMaxBaseUrlLength + 1, 'x'), kCheckBaseUrlTooLong},
      {"old.example.com/", kCheckBaseUrlSlash},
      {"old.example.com\\", kCheckBaseUrlSlash},
      {"http://old.example.com", kCheckBaseUrlScheme},
      {"HTTPS://old.example.com", kCheckBaseUrlScheme},
      {"https://old.example.com/", kCheckBaseUrlSlash},  // the slash is looked at first, as for the Base URL
      {"ftp://old.example.com", kCheckBaseUrlOtherScheme},
      {"old.example.com//docs", kCheckBaseUrlEmptySegment},
      {"", kCheckEmptyBaseUrl},
      {" old.example.com", kCheckEmptyBaseUrl},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CheckSiteAlias(c.text), c.why);
    // The Start command's Base URL check, with inputs that pass everything else, says the same.
    JobInputs inputs{c.text, "*", site.Join("root"), site.Join("root")};
    CheckedDirectories dirs;
    EXPECT_EQ(CheckInputsBeforeHistories(inputs, &dirs).id, c.why);
  }
}

TEST(LinkTypeChecks, TheIndexFileNameIsABareFileName) {
  const struct {
    std::string name;
    IndexNameCheck result;
  } kCases[] = {
      {"index.html", kIndexNameAccepted},
      {"default.htm", kIndexNameAccepted},
      {"Start Page.html", kIndexNameAccepted},
      {"index", kIndexNameAccepted},
      {std::string(kMaxIndexFileNameLength, 'i'), kIndexNameAccepted},
      {std::string(kMaxIndexFileNameLength + 1, 'i'), kIndexNameTooLong},
      {"", kIndexNameEmpty},
      {"docs/index.html", kIndexNameNotBare},
      {"docs\\index.html", kIndexNameNotBare},
      {"C:index.html", kIndexNameNotBare},
      {".", kIndexNameNotBare},
      {"..", kIndexNameNotBare},
      // It is appended inside a link's value: a quote or an angle bracket would end it.
      {"index.html\" onload=\"x", kIndexNameNotBare},
      {"a<b>.html", kIndexNameNotBare},
      {"index?.html", kIndexNameNotBare},
      {"index*.html", kIndexNameNotBare},
      {"in|dex.html", kIndexNameNotBare},
      {"index\t.html", kIndexNameNotBare},
      {"index.html ", kIndexNameNotBare},
      {"index.", kIndexNameNotBare},
  };
  for (const auto& c : kCases) EXPECT_EQ(CheckIndexFileName(c.name), c.result) << c.name;
}

TEST(LinkTypeChecks, TheLinesOfTheBoxWithTheirNumbersAndPlaces) {
  const std::string text = "a.example\r\n\r\n  b.example/x \t\n\tc.example\r   \r\nlast";
  std::vector<AliasLine> lines = AliasLines(text);
  const struct {
    int number;
    const char* text;
    const char* as_typed;  // the part of the box the line takes, without its line end
  } kExpected[] = {
      {1, "a.example", "a.example"},
      {3, "b.example/x", "  b.example/x \t"},
      {4, "c.example", "\tc.example"},
      {6, "last", "last"},
  };
  ASSERT_EQ(lines.size(), sizeof kExpected / sizeof kExpected[0]);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].number, kExpected[i].number) << i;
    EXPECT_EQ(lines[i].text, kExpected[i].text) << i;
    EXPECT_EQ(text.substr(lines[i].offset, lines[i].length), kExpected[i].as_typed) << i;
  }
  EXPECT_TRUE(AliasLines("").empty());
  EXPECT_TRUE(AliasLines("\r\n \r\n\t\n").empty());
}

TEST(LinkTypeChecks, TheRefusalNamesTheLineAndItsAddress) {
  AliasLine line;
  line.number = 3;
  line.text = "http://old.example.com";
  std::string text = AliasRefusalText(line, kCheckBaseUrlScheme);
  EXPECT_EQ(text.find("Line 3 of the other addresses, \"http://old.example.com\""), 0u) << text;
  EXPECT_STREQ(AliasRefusalCaption(kCheckBaseUrlScheme), "Other address with http:// or https://");
  EXPECT_STREQ(AliasRefusalCaption(kCheckBaseUrlSlash), "Other address ends with a slash");
  line.text = std::string(kMaxBaseUrlLength + 1, 'x');
  EXPECT_NE(AliasRefusalText(line, kCheckBaseUrlTooLong).find("at most 126 characters"), std::string::npos);
  EXPECT_STREQ(AliasRefusalCaption(kCheckBaseUrlTooLong), "Other address too long");
}

TEST(LinkTypeChecks, TheRunsLinkFormsComeFromTheStore) {
  const struct {
    int32_t extended, append;
    std::vector<std::string> aliases;
    bool forms_extended;
    const char* index_file;
  } kCases[] = {
      {0, 0, {}, false, ""},
      {1, 0, {"a.example", "b.example/x"}, true, ""},
      {1, 1, {"a.example"}, true, "default.htm"},
      // Off, the addresses still go with the request, but no index file: the classic pass alone.
      {0, 1, {"a.example"}, false, ""},
      {7, 0, {}, true, ""},  // a hand-edited flag counts as on, as the dialog shows it
  };
  for (const auto& c : kCases) {
    SettingsStore store{};
    store.extended_links = c.extended;
    store.append_index_file = c.append;
    store.site_aliases = c.aliases;
    store.index_file_name = "default.htm";
    LinkForms forms = LinkFormsOf(store);
    EXPECT_EQ(forms.extended, c.forms_extended) << c.extended << c.append;
    EXPECT_EQ(forms.aliases, c.aliases) << c.extended << c.append;
    EXPECT_EQ(forms.index_file, c.index_file) << c.extended << c.append;
  }
}
