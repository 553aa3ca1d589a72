// page_pool_test.cpp: the pool's threads take pages of folders the others do not work in, and
// whatever they take, the pages are told and their questions put in the walk's order; a stop leaves
// no page converted beyond the pool's window.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "job/job_handover.h"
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
  PagePool pool(2, PoolWindow{}, Convert, Tell, asked);
  // Handed in while no page may start, so that the threads choose among all of them.
  pool.Pause();
  for (const char* name : {"a1", "a2", "a3", "a4"}) pool.Add(Page(temp, "a", name));
  for (const char* name : {"b1", "b2", "b3"}) pool.Add(Page(temp, "b", name));
  pool.Resume();
  // The second thread takes the other folder's first page, which asks while a2 to a4, before it
  // in the walk, have not begun: they must still be converted, told, and come first.
  pool.End();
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
  {
    PagePool pool(2, PoolWindow{}, Convert, Tell, asked);
    // a1 is converted only once b1 has asked, so it is still in flight as the note is handed in.
    pool.Add(Page(temp, "a", "a1"));
    pool.AddNote([] {
      std::lock_guard<std::mutex> hold(events_lock);
      events.push_back("note");
    });
    pool.Add(Page(temp, "b", "b1"));
  }
  const std::vector<std::string> expected = {"a1", "note", "?b1", "b1"};
  EXPECT_EQ(expected, events);

  // With no page in flight, the words are said at once.
  events.clear();
  PagePool pool(2, PoolWindow{}, Convert, Tell, asked);
  pool.AddNote([] { events.push_back("at once"); });
  EXPECT_EQ(std::vector<std::string>{"at once"}, events);
  pool.End();
}

// A stop while the oldest page in the walk is still being converted: the pages converted by then
// all lie within the window from it (its pages and its folders, each bound in its turn), and once
// the stop is answered Yes no page beyond them is begun; the pages converted are told, in the walk's
// order.
TEST(PagePool, AStopLeavesNoPageConvertedBeyondTheWindow) {
  constexpr int kFolders = 6, kPagesEach = 3;
  struct Case {
    const char* what;
    PoolWindow window;
    size_t within;  // the pages beyond the oldest one that the window holds
  } cases[] = {
      {"the pages bound", {5, 100}, 4},
      {"the folders bound: the rest of the oldest page's folder and the next one", {100, 2}, 2 * kPagesEach - 1},
  };
  struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    bool first_may_end = false;
    std::vector<int> converted;  // walk indexes, as their conversions ended
    std::vector<int> told;
  };
  static Shared shared;
  const auto index_of = [](const PageWork& work) { return std::stoi(work.name); };
  const auto convert = [index_of](const PageWork& work, const PlacementQuestions&, PageDone* done) {
    const int index = index_of(work);
    std::unique_lock<std::mutex> hold(shared.lock);
    if (index == 0) shared.changed.wait(hold, [] { return shared.first_may_end; });
    shared.converted.push_back(index);
    done->result = kConvertDone;
  };
  const auto tell = [index_of](const PageWork& work, PageDone&) {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.told.push_back(index_of(work));
    return true;
  };
  const PlacementQuestions asked = {AskFileError, AskStep, Nothing, Nothing};
  TempDir temp;
  for (int f = 0; f < kFolders; ++f) temp.Write("f" + std::to_string(f) + "/page", "");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetJobSignals();
    shared.first_may_end = false;
    shared.converted.clear();
    shared.told.clear();
    PagePool pool(4, c.window, convert, tell, asked);
    // The walk hands its pages in on a thread of its own, as the worker does, waiting for room
    // while a page lies beyond the window.
    std::thread walk([&pool, &temp] {
      for (int f = 0; f < kFolders; ++f)
        for (int p = 0; p < kPagesEach; ++p)
          pool.Add(Page(temp, ("f" + std::to_string(f)).c_str(), std::to_string(f * kPagesEach + p)));
      pool.DrainUnlessStopped();
    });
    // Every thread but the oldest page's has begun all it may, and the walk waits.
    pool.WaitUntilIdle(3);
    std::vector<int> converted_beyond;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      converted_beyond = shared.converted;
    }
    // The user's Stop, as the window's Stop command asks for it: no page begins any more, and the
    // walk hands in what it reached without waiting for room and comes to its checkpoint.
    stop_state.store(kStopStop);
    WakeForStop();
    walk.join();
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.first_may_end = true;
      shared.changed.notify_all();
    }
    for (int index : converted_beyond) {
      const size_t pages_beyond = static_cast<size_t>(index);
      const size_t folders_beyond = static_cast<size_t>(index / kPagesEach);
      EXPECT_TRUE(pages_beyond < c.window.pages && folders_beyond < c.window.folders)
          << "page " << index << " was converted beyond the window";
    }
    EXPECT_EQ(c.within, converted_beyond.size()) << "the threads begin every page within the window";

    // The checkpoint: every thread pauses, the stop is answered Yes, the pages not begun are dropped.
    pool.Pause();
    decision = kStopStop;
    pool.Resume();
    pool.End();
    std::vector<int> expected_told;
    for (size_t i = 0; i <= c.within; ++i) expected_told.push_back(static_cast<int>(i));
    EXPECT_EQ(expected_told, shared.told) << "the pages converted are those told, in the walk's order, and no others";
    EXPECT_EQ(c.within + 1, shared.converted.size()) << "no page was begun after the stop was answered";
  }
  ResetJobSignals();
}

}  // namespace
