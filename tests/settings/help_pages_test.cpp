// help_pages_test.cpp: the help pages shipped beside the program: every context-help topic is on
// its page word for word, every link and anchor leads somewhere, and no page is out of reach.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "settings/help_topics.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kHelpDir = std::string(ZOLVANE_SOURCE_DIR) + "/help/";

std::string ReadPage(const std::string& name) {
  std::ifstream file(kHelpDir + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The page's text as a reader sees it: tags gone, entities decoded, white space collapsed.
std::string VisibleText(const std::string& page) {
  std::string text = std::regex_replace(page, std::regex("<[^>]*>"), " ");
  for (const auto& entity : {std::make_pair("&lt;", "<"), std::make_pair("&gt;", ">"), std::make_pair("&amp;", "&")})
    text = std::regex_replace(text, std::regex(entity.first), entity.second);
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::set<std::string> Pages() {
  std::set<std::string> pages;
  ScopedCurrentDir inside(kHelpDir);
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirst(&entry);
  if (!listing) return pages;
  do {
    std::string name = entry.name;
    if (!entry.is_directory && name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) pages.insert(name);
  } while (PlatListNext(listing, &entry));
  PlatListClose(listing);
  return pages;
}

}  // namespace

TEST(HelpPages, EveryTopicOfTheTableIsOnItsPageWordForWord) {
  // Each context id the dialogs hand over has a topic, unless the table says there is none.
  for (const uint32_t* pair = HELP_IDS; pair[0] != 0 || pair[1] != 0; pair += 2) {
    if (pair[1] == kNoHelpTopic) continue;
    EXPECT_NE(FindHelpTopic(pair[1]), nullptr) << "control " << pair[0];
  }
  for (size_t i = 0; i < kHelpTopicCount; ++i) {
    const HelpTopic& topic = kHelpTopics[i];
    std::string page = ReadPage(topic.page);
    ASSERT_FALSE(page.empty()) << topic.page;
    EXPECT_NE(VisibleText(page).find(topic.text), std::string::npos) << topic.page << ": " << topic.text;
  }
}

TEST(HelpPages, EveryLinkAndAnchorLeadsSomewhereAndEveryPageIsReachable) {
  std::set<std::string> pages = Pages();
  ASSERT_TRUE(pages.count("index.html"));
  std::set<std::string> reached = {"index.html"};
  const std::regex link("href=\"([^\"#:]*)(#[^\"]*)?\"");
  for (const std::string& name : pages) {
    std::string page = ReadPage(name);
    for (std::sregex_iterator at(page.begin(), page.end(), link), end; at != end; ++at) {
      std::string target = (*at)[1].str().empty() ? name : (*at)[1].str();
      std::string target_page = ReadPage(target);
      EXPECT_FALSE(target_page.empty()) << name << " links to " << target;
      if ((*at)[2].matched) {
        std::string anchor = (*at)[2].str().substr(1);
        EXPECT_NE(target_page.find("id=\"" + anchor + "\""), std::string::npos) << name << " -> " << target << "#" << anchor;
      }
      reached.insert(target);
    }
  }
  for (const std::string& name : pages) EXPECT_TRUE(reached.count(name)) << name << " is linked from no page";
}
