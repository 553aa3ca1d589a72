// help_pages_test.cpp: the help pages shipped beside the program: every context-help topic is on
// its page word for word, every link and anchor leads somewhere, no page is out of reach, and what
// the pages say the window shows and does is what it shows and does.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "job/job_control.h"
#include "job/job_state.h"
#include "job/run_results.h"
#include "platform/platform.h"
#include "settings/help_topics.h"
#include "tests/support/scripted_host.h"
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

// The status line that the window's end-of-run handler sets after a worker that ended with exit_code.
int worker_exit_code = 0;
int StandInWorker() { return worker_exit_code; }
time_t FixedClock() {
  struct tm parts = {};
  parts.tm_year = 126;
  parts.tm_mon = 11;
  parts.tm_mday = 21;
  parts.tm_hour = 15;
  parts.tm_min = 4;
  parts.tm_isdst = -1;
  return mktime(&parts);
}
std::string EndOfRunStatus(int exit_code) {
  ResetScriptedHost();
  PlatSetClock(FixedClock);
  worker_exit_code = exit_code;
  worker_thread = PlatStartThread(StandInWorker);
  job_running = 1;
  OnJobFinished(kFinishAllProcessed, RunResults{});
  PlatCloseThread(worker_thread);
  worker_thread = nullptr;
  PlatSetClock(nullptr);
  auto statuses = HostCallsOf("status");
  return statuses.empty() ? "(no status)" : statuses.back().text;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rows of the table that follows the heading with the given id: first cell, then second cell.
std::map<std::string, std::string> TableAfter(const std::string& page, const std::string& heading_id) {
  std::map<std::string, std::string> rows;
  size_t start = page.find("id=\"" + heading_id + "\"");
  if (start == std::string::npos) return rows;
  size_t end = page.find("</table>", start);
  std::string table = page.substr(start, end - start);
  const std::regex row("<tr><td>(.*?)</td><td>(.*?)</td></tr>");
  for (std::sregex_iterator at(table.begin(), table.end(), row), stop; at != stop; ++at)
    rows[Trimmed(VisibleText((*at)[1].str()))] = Trimmed(VisibleText((*at)[2].str()));
  return rows;
}

}  // namespace

TEST(HelpPages, EveryTopicOfTheTableIsOnItsPageWordForWord) {
  // Each context id the dialogs hand over has a topic, unless the table says there is none.
  for (const uint32_t* table : {HELP_IDS, LINK_TYPES_HELP_IDS}) {
    for (const uint32_t* pair = table; pair[0] != 0 || pair[1] != 0; pair += 2) {
      if (pair[1] == kNoHelpTopic) continue;
      EXPECT_NE(FindHelpTopic(pair[1]), nullptr) << "control " << pair[0];
    }
  }
  for (size_t i = 0; i < kHelpTopicCount; ++i) {
    const HelpTopic& topic = kHelpTopics[i];
    std::string page = ReadPage(topic.page);
    ASSERT_FALSE(page.empty()) << topic.page;
    EXPECT_NE(VisibleText(page).find(topic.text), std::string::npos) << topic.page << ": " << topic.text;
  }
}

// The context ids are the help file's topic map and must not move when a control is renamed:
// control id times 65536 plus the dialog id, 400 for Advanced Preferences, 500 for Results
// Redirection and 700 for Link Types, as numbers.
TEST(HelpPages, ContextIdsKeepTheirNumbers) {
  const uint32_t kPairs[][2] = {
      {507, 507u * 65536 + 500}, {401, kNoHelpTopic},       {402, 402u * 65536 + 400},
      {403, 403u * 65536 + 400}, {404, 404u * 65536 + 400}, {406, 406u * 65536 + 400},
      {407, 407u * 65536 + 400}, {408, 408u * 65536 + 400}, {409, 409u * 65536 + 400},
      {501, kNoHelpTopic},       {502, kNoHelpTopic},       {503, 503u * 65536 + 500},
      {504, 504u * 65536 + 500}, {505, 505u * 65536 + 500}, {411, 411u * 65536 + 400},
      {412, 412u * 65536 + 400}, {413, 413u * 65536 + 400}, {508, 508u * 65536 + 500},
      {0, 0},
  };
  for (size_t i = 0; i < sizeof kPairs / sizeof kPairs[0]; ++i) {
    EXPECT_EQ(HELP_IDS[2 * i], kPairs[i][0]) << "pair " << i;
    EXPECT_EQ(HELP_IDS[2 * i + 1], kPairs[i][1]) << "pair " << i;
  }
  // Link Types, dialog 700: a label and a note show the topic of the control they describe.
  const uint32_t kLinkTypesPairs[][2] = {
      {701, kNoHelpTopic},       {702, 702u * 65536 + 700}, {703, kNoHelpTopic},
      {704, 705u * 65536 + 700}, {705, 705u * 65536 + 700}, {706, 706u * 65536 + 700},
      {707, 707u * 65536 + 700}, {708, 706u * 65536 + 700}, {0, 0},
  };
  for (size_t i = 0; i < sizeof kLinkTypesPairs / sizeof kLinkTypesPairs[0]; ++i) {
    EXPECT_EQ(LINK_TYPES_HELP_IDS[2 * i], kLinkTypesPairs[i][0]) << "pair " << i;
    EXPECT_EQ(LINK_TYPES_HELP_IDS[2 * i + 1], kLinkTypesPairs[i][1]) << "pair " << i;
  }
  // The main window's invalid-combination box asks for the topic of its Web Root Directory box.
  EXPECT_EQ(kDirectoriesHelpContext, 114u * 65536);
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

TEST(HelpPages, TheEndOfRunStatusLinesAreTheOnesTheWindowSets) {
  // The pages show each final text with its time as <i>time</i>; the window sets it at 03:04 PM here.
  struct Case {
    int exit_code;
    const char* page;
  } cases[] = {
      {kWorkerFinished, "main-window.html"},
      {kWorkerFinished, "index.html"},
      {kWorkerStopped, "main-window.html"},
      {kWorkerStoppedAutomatically, "main-window.html"},
  };
  for (const Case& c : cases) {
    std::string status = EndOfRunStatus(c.exit_code);
    SCOPED_TRACE(std::string(c.page) + ": " + status);
    size_t time = status.find("(03:04 PM)");
    ASSERT_NE(time, std::string::npos);
    std::string shown = status.substr(0, time) + "(<i>time</i>)" + status.substr(time + 10);
    EXPECT_NE(ReadPage(c.page).find(shown), std::string::npos);
  }
  // No page promises a count on the status line that it never shows.
  for (const std::string& name : Pages()) {
    std::string text = VisibleText(ReadPage(name));
    EXPECT_EQ(text.find("status line shows how many"), std::string::npos) << name;
    EXPECT_EQ(text.find("at the end it shows how many"), std::string::npos) << name;
  }
}

TEST(HelpPages, TheKeysTableSaysWhichKeyPressesAButton) {
  // Space presses a focused button; Enter moves on only in the four inputs and does nothing on a button.
  std::map<std::string, std::string> keys = TableAfter(ReadPage("main-window.html"), "keys");
  struct Case {
    const char* key;
    const char* says;
    const char* never_says;
  } cases[] = {
      {"Enter , Shift+Enter", "On a button or the check box: nothing.", "presses"},
      {"Space", "On a button: presses it.", nullptr},
      {"Tab , Shift+Tab", "The next or the previous control.", "presses"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(keys.count(c.key));
    EXPECT_NE(keys[c.key].find(c.says), std::string::npos) << keys[c.key];
    if (c.never_says) {
      EXPECT_EQ(keys[c.key].find(c.never_says), std::string::npos) << keys[c.key];
    }
  }
}
