// page_pool.h: the processing pass's pages converted on several threads, with everything the user
// sees kept in the walk's order.
//
// The walk, on the job's worker thread, hands each page in as it reaches it. The pool's threads
// convert them, each page taken with its folder as the thread's own directory, so that the walk may
// move on. Each thread keeps to a folder of its own: every page creates and renames its files in its
// folder, and the file system lets one thread change a folder at a time. A thread left without a
// folder of its own takes the later half of the pages another thread has still to begin.
// What a page does that the user sees happens on the walk's thread, in the walk's order:
// - a finished page is told (its counts, log line, progress step) once every page before it is;
// - a page's question is put once every page before it is told; pages after it wait at their
//   next start until it is answered;
// - a stop holds every thread before its next page from the moment it is asked for, and the
//   question is put once none is busy (a page that asks meanwhile has its question put after a
//   No, or answered by a Yes).
// No page is worked on beyond the pool's window (see PoolWindow), so that a stop leaves a short,
// known set of later pages converted, each whole and told.
#ifndef ZOLVANE_JOB_PAGE_POOL_H
#define ZOLVANE_JOB_PAGE_POOL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/convert_result.h"
#include "engine/page_context.h"
#include "engine/page_listing.h"
#include "engine/placement/placement_options.h"
#include "engine/placement/placement_questions.h"
#include "job/link_report.h"
#include "job/site_guides.h"

struct Walk;

// A page as the walk reached it: everything its conversion and its telling need, fixed then.
struct PageWork {
  // The walk it belongs to: its conversion reads the run's texts, link forms and the copy's files
  // there, and its telling adds to the walk's counts on the walk's thread.
  Walk* walk = nullptr;
  std::string directory;  // the page's folder, a full path ending in the separator
  std::string name;       // the page's name in it
  std::string full_path;  // as messages and the log name it
  std::string below;      // its folder below the web root, for the link report
  std::string relative_dir;
  std::string tree_dir;
  bool style_sheet = false;
  LinkReport* report = nullptr;  // the run's link report, which its links go to; none: no report
  bool prepare_links = false;  // and their text work is done where the page is converted
  PlacementOptions options;
};

// What a page's conversion came to.
struct PageDone {
  ConvertResult result = kConvertFailed;
  int64_t url_count = 0;
  int64_t byte_count = 0;
  PageListing listing;
  PreparedPage links;  // the listing's links, worked out (prepare_links)
  bool stopped_by_answer = false;  // one of its questions was answered with a stop
  bool previous_kept = false;      // redirected: its previous result in the tree became its .bak
  bool backup_replaced = false;    // its new backup took the place of one an earlier run left
  OutputCopy output_copy;          // its converted text, kept for the run's guides
  PageGuides guides;               // what that text holds for them
};

// Converts a page on a pool thread, with its folder as the thread's directory; its questions go
// through questions.
using PageConverter = std::function<void(const PageWork& work, const PlacementQuestions& questions, PageDone* done)>;
// Tells a finished page, on the walk's thread and in the walk's order; false when the run must
// end as failed.
using PageTeller = std::function<bool(const PageWork& work, PageDone& done)>;

// How far beyond the oldest page not yet finished (in the walk's order) the pool may work: a page
// is begun, and handed in by the walk, only while it lies fewer than pages pages beyond it and in a
// folder fewer than folders folders after it (the walk counts a folder again when it comes back to
// it after a subfolder). A stop therefore leaves at most pages - 1 later pages converted, in at most
// folders folders. With opening set, the pages bound opens as the run goes: opening pages at
// first, then four times the pages told so far, so that a stop soon after the start leaves no more
// converted than the pages told by then would lead one to expect.
struct PoolWindow {
  size_t pages = 256;
  size_t folders = 16;
  size_t opening = 0;  // 0: the whole window from the start
};
// The window of a pool of threads threads: 256 pages and 16 folders for each thread, opening from
// 16 pages for each thread. Each thread keeps to a folder of its own, and one that finishes its
// folder needs the next ones in reach while the others are still at theirs; with less, the threads
// finish their folders together and wait for the oldest one.
constexpr size_t kWindowPagesPerThread = 256;
constexpr size_t kWindowFoldersPerThread = 16;
constexpr size_t kWindowOpeningPerThread = 16;
PoolWindow PoolWindowFor(int threads);

// The threads a request's jobs value stands for: 0 is one for each processor core.
int PoolThreadsFor(int jobs);

// The working file's name of pool thread number thread (from 1): "~tempfil.N.$$$". Two pages
// converted at the same time in one folder never share a working file; the walk's own thread keeps
// the usual "~tempfil.$$$". The longest such name has kPoolWorkingNameMax characters.
std::string PoolWorkingName(int thread);
constexpr size_t kPoolWorkingNameMax = 16;

// The pool of one pass: made for it, ended (PagePool::End, or the destructor) before the pass's
// result is known. Every call but Wake is the walk's thread's.
class PagePool {
 public:
  // Starts threads (2 or more) converting with convert and telling with tell within window; the
  // questions the pages ask are put through asked, on the walk's thread.
  PagePool(int threads, const PoolWindow& window, PageConverter convert, PageTeller tell,
           const PlacementQuestions& asked);
  ~PagePool();
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;

  // Hands in the next page of the walk. While it lies beyond the window, serves the pages in flight
  // (tells, puts questions) until it does not, or until a stop is asked for (Wake wakes it then).
  void Add(PageWork work);
  // Says note's words after the pages handed in before it are told, as if it were a page: what the
  // walk tells of its own comes in the walk's order. At once when no page is in flight.
  void AddNote(std::function<void()> note);
  // Tells what is finished and puts a question whose turn has come, without waiting.
  void Serve();
  // Before the stop question: no page starts any more, and this returns once no page is being
  // converted, everything finished told. Resume lets them go on after a No.
  void Pause();
  void Resume();
  // Waits until every page handed in is finished and told.
  void Drain();
  // The same, unless a stop is asked for while pages are still in flight: true then, for the walk to
  // put the stop question as at any of its checkpoints before it waits again.
  bool DrainUnlessStopped();
  // The end of the walk: pages not yet begun are dropped when the run stops (decision set) or
  // failed, the others finished and told; the threads end.
  void End();
  // True once a page's telling said the run must end as failed.
  bool Failed();
  // Wakes the walk's thread if it waits on the pool; any thread may call it.
  void Wake();
  // Waits until threads of the pool's threads find no page they may begin (the others convert one
  // that has not ended) while the walk's thread waits on the pool: the pool has begun every page it
  // may. Tests see the window by it; any thread but the walk's may call it.
  void WaitUntilIdle(int threads);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

#endif
