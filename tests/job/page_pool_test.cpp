// page_pool_test.cpp: the pool's threads take pages of folders the others do not work in, and
// whatever they take, the pages are told and their questions put in the walk's order.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "job/page_pool.h"
#include "platform/platform.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/temp_dir.h"

namespace {

std::mutex events_lock;
std::vector<std::string> events;          // pages told and questions put, on the walk's thread
std::set<std::string> converting;         // folder/name of the pages being converted now
std::vector<std::set<std::string>> seen;  // the folders converted at once, as each page started
std::condition_variable b1_asks;
bool b1_asked = false;

std::string Folder(const PageWork& work) { return work.directory; }

// "b1" asks a question as it starts, and the first page is converted only once it does.
void Convert(const PageWork& work, const PlacementQuestions& questions, PageDone* done) {
  {
    std::unique_lock<std::mutex> hold(events_lock);
    converting.insert(Folder(work) + work.name);
    std::set<std::string> folders;
    for (const std::string& page : converting) folders.insert(page.substr(0, page.size() - 2));
    seen.push_back(folders);
    if (work.name == "a1") b1_asks.wait(hold, [] { return b1_asked; });
    if (work.name == "b1") {
      b1_asked = true;
      b1_asks.notify_all();
    }
  }
  if (work.name == "b1") questions.file_error(work.full_path.c_str(), 13);
  {
    std::lock_guard<std::mutex> hold(events_lock);
    converting.erase(Folder(work) + work.name);
  }
  done->result = kConvertDone;
}

bool Tell(const PageWork& work, PageDone&) {
  std::lock_guard<std::mutex> hold(events_lock);
  events.push_back(work.name);
  return true;
}

int AskFileError(const char* full_path, int) {
  std::lock_guard<std::mutex> hold(events_lock);
  events.push_back(std::string("?") + full_path);
  return kPlacementRunOn;
}
int AskStep(const char*, const char*, int) { return kPlacementRunOn; }
void Nothing() {}

PageWork Page(const TempDir& temp, const char* folder, const std::string& name) {
  PageWork work;
  work.directory = temp.Join(folder) + kPlatSeparator;
  work.name = name;
  work.full_path = name;
  return work;
}

TEST(PagePool, QuestionOfALaterFolderWaitsForTheEarlierPagesNotBegun) {
  ResetJobSignals();
  TempDir temp;
  temp.Write("a/page", "");
  temp.Write("b/page", "");
  events.clear();
  seen.clear();
  b1_asked = false;
  const PlacementQuestions asked = {AskFileError, AskStep, Nothing, Nothing};
  PagePoolStart(2, Convert, Tell, asked);
  // Handed in while no page may start, so that the threads choose among all of them.
  PagePoolPause();
  for (const char* name : {"a1", "a2", "a3", "a4"}) PagePoolAdd(Page(temp, "a", name));
  for (const char* name : {"b1", "b2", "b3"}) PagePoolAdd(Page(temp, "b", name));
  PagePoolResume();
  // The second thread takes the other folder's first page, which asks while a2 to a4, before it
  // in the walk, have not begun: they must still be converted, told, and come first.
  PagePoolEnd();
  const std::vector<std::string> expected = {"a1", "a2", "a3", "a4", "?b1", "b1", "b2", "b3"};
  EXPECT_EQ(expected, events);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(2u, seen[1].size()) << "the second thread took a page of the folder nobody worked in";
}

// The walk's own words (an entry left out, a folder not read) handed in while pages before them are
// still converted come after those pages are told, before the pages after them.
TEST(PagePool, TheWalksOwnWordsComeInTheWalksOrder) {
  ResetJobSignals();
  TempDir temp;
  temp.Write("a/page", "");
  temp.Write("b/page", "");
  events.clear();
  seen.clear();
  b1_asked = false;
  const PlacementQuestions asked = {AskFileError, AskStep, Nothing, Nothing};
  PagePoolStart(2, Convert, Tell, asked);
  // a1 is converted only once b1 has asked, so it is still in flight as the note is handed in.
  PagePoolAdd(Page(temp, "a", "a1"));
  PagePoolAddNote([] {
    std::lock_guard<std::mutex> hold(events_lock);
    events.push_back("note");
  });
  PagePoolAdd(Page(temp, "b", "b1"));
  PagePoolEnd();
  const std::vector<std::string> expected = {"a1", "note", "?b1", "b1"};
  EXPECT_EQ(expected, events);

  // With no page in flight, the words are said at once.
  events.clear();
  PagePoolStart(2, Convert, Tell, asked);
  PagePoolAddNote([] { events.push_back("at once"); });
  EXPECT_EQ(std::vector<std::string>{"at once"}, events);
  PagePoolEnd();
}

}  // namespace
