// manual_page_test.cpp: the manual page lists the options of the option table, in its order, each
// headed by its names and value and opening with the words of its help.
#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
const std::string kPage = std::string("Z:") + ZOLVANE_SOURCE_DIR + "/cli/zolvane-cli.1";
#else
const std::string kPage = std::string(ZOLVANE_SOURCE_DIR) + "/cli/zolvane-cli.1";
#endif

// The arguments of a request line, split as roff splits them: at blanks outside double quotes.
std::vector<std::string> Arguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) arguments.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) arguments.push_back(current);
  return arguments;
}

// The text roff prints for a line of the page: the fonts dropped, the escapes the page uses read.
std::string Printed(std::string text) {
  const std::pair<const char*, const char*> escapes[] = {{"\\-", "-"}, {"\\e", "\\"}, {"\\(dq", "\""},
                                                         {"\\(ga", "`"}, {"\\(aq", "'"}};
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 2, "\\f") == 0 && at + 2 < text.size()) {
      at += 3;
      continue;
    }
    bool replaced = false;
    for (const auto& escape : escapes) {
      const std::string from = escape.first;
      if (text.compare(at, from.size(), from) == 0) {
        out += escape.second;
        at += from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

// A line as printed: a request's arguments are run together by the macros that alternate fonts
// and joined by blanks by the others; a request without arguments prints nothing.
std::string LineText(const std::string& line) {
  if (line.empty() || line[0] != '.') return Printed(line);
  const size_t space = line.find(' ');
  if (space == std::string::npos) return "";
  const std::string macro = line.substr(1, space - 1);
  const bool alternating = macro.size() == 2 && macro != "TP" && macro != "IP" && macro != "SH";
  std::string text;
  for (const std::string& argument : Arguments(line.substr(space + 1)))
    text += (text.empty() || alternating ? "" : " ") + Printed(argument);
  return text;
}

// The words of a text: its runs of letters and digits, in lower case.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

struct PageOption {
  std::string heading;
  std::vector<std::string> words;
};

// The OPTIONS section's entries: each .TP's heading line, and the words of the text below it.
std::vector<PageOption> PageOptions() {
  std::ifstream page(kPage);
  EXPECT_TRUE(page) << kPage;
  std::vector<PageOption> options;
  bool in_options = false, heading_next = false;
  for (std::string line; std::getline(page, line);) {
    if (line.compare(0, 4, ".SH ") == 0) {
      in_options = line == ".SH OPTIONS";
      continue;
    }
    if (!in_options) continue;
    if (line == ".TP") {
      heading_next = true;
      continue;
    }
    if (line == ".PP") in_options = false;  // the text after the list
    if (heading_next) {
      options.push_back({LineText(line), {}});
      heading_next = false;
    } else if (in_options && !options.empty()) {
      for (const std::string& word : Words(LineText(line))) options.back().words.push_back(word);
    }
  }
  return options;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST(ManualPage, ListsTheTableOptionsWithTheirHelp) {
  const std::vector<PageOption> page = PageOptions();
  const std::vector<OptionRow>& table = OptionTable();
  ASSERT_EQ(page.size(), table.size());
  for (size_t at = 0; at < table.size(); ++at) {
    EXPECT_EQ(page[at].heading, OptionHeading(table[at]));
    const std::vector<std::string> help = Words(table[at].help);
    const std::vector<std::string>& words = page[at].words;
    const std::vector<std::string> opening(words.begin(), words.begin() + std::min(words.size(), help.size()));
    EXPECT_EQ(Joined(opening), Joined(help)) << OptionHeading(table[at]) << " opens with other words than its help";
  }
}

// The reading of the page itself: a heading as roff prints it, and words across the fonts.
TEST(ManualPage, ReadsHeadingsAndWordsAsPrinted) {
  EXPECT_EQ(LineText(".BI \\-\\-base\\-url \" HOST\\fR[\\fP/PATH\\fR]\\fP\""), "--base-url HOST[/PATH]");
  EXPECT_EQ(LineText(".BR \\-j \", \" \\-\\-jobs \" \\fIN\\fP\""), "-j, --jobs N");
  EXPECT_EQ(LineText(".B \\-\\-no\\-subdirs"), "--no-subdirs");
  EXPECT_EQ(LineText(".IP"), "");
  EXPECT_EQ(Joined(Words(LineText(".IR srcset \" and \" imagesrcset"))), "srcset and imagesrcset");
  EXPECT_EQ(Joined(Words("The site's \"*.htm*\" (default)")), "the site s htm default");
}

}  // namespace
