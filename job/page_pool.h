// page_pool.h: the processing pass's pages converted on several threads, with everything the user
// sees kept in the walk's order.
//
// The walk, on the job's worker thread, hands each page in as it reaches it. The pool's threads
// convert them, each page taken with its folder as the thread's own directory, so that the walk may
// move on. What a page does that the user sees happens on the walk's thread, in the walk's order:
// - a finished page is told (its counts, log line, progress step) once every page before it is;
// - a page's question is put once every page before it is told; pages after it wait at their
//   next start until it is answered;
// - a stop pauses every thread before its next page, and the question is put once none is busy
//   (a page that asks meanwhile has its question put after a No, or answered by a Yes).
#ifndef ZOLVANE_JOB_PAGE_POOL_H
#define ZOLVANE_JOB_PAGE_POOL_H

#include <cstdint>
#include <functional>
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
using PageConverter = void (*)(const PageWork& work, const PlacementQuestions& questions, PageDone* done);
// Tells a finished page, on the walk's thread and in the walk's order; false when the run must
// end as failed.
using PageTeller = bool (*)(const PageWork& work, PageDone& done);

// The threads a request's jobs value stands for: 0 is one for each processor core.
int PoolThreadsFor(int jobs);

// The working file's name of pool thread number thread (from 1): "~tempfil.N.$$$". Two pages
// converted at the same time in one folder never share a working file; the walk's own thread keeps
// the usual "~tempfil.$$$". The longest such name has kPoolWorkingNameMax characters.
std::string PoolWorkingName(int thread);
constexpr size_t kPoolWorkingNameMax = 16;

// Starts threads (2 or more) converting with convert and telling with tell; the questions the
// pages ask are put through asked, on the walk's thread.
void PagePoolStart(int threads, PageConverter convert, PageTeller tell, const PlacementQuestions& asked);
bool PagePoolActive();

// Hands in the next page of the walk. While as many pages as the pool holds are in flight, serves
// them (tells, puts questions) until there is room, or until a stop is asked for.
void PagePoolAdd(PageWork work);
// Says note's words after the pages handed in before it are told, as if it were a page: what the
// walk tells of its own comes in the walk's order. At once when no page is in flight.
void PagePoolAddNote(std::function<void()> note);
// Tells what is finished and puts a question whose turn has come, without waiting.
void PagePoolServe();
// Before the stop question: no page starts any more, and this returns once no page is being
// converted, everything finished told. PagePoolResume lets them go on after a No.
void PagePoolPause();
void PagePoolResume();
// Waits until every page handed in is finished and told.
void PagePoolDrain();
// The same, unless a stop is asked for while pages are still in flight: true then, for the walk to
// put the stop question as at any of its checkpoints before it waits again.
bool PagePoolDrainUnlessStopped();
// The end of the walk: pages not yet begun are dropped when the run stops (decision set) or
// failed, the others finished and told; the threads end.
void PagePoolEnd();
// True once a page's telling said the run must end as failed.
bool PagePoolFailed();
// Wakes the walk's thread if it waits on the pool; the window's Stop calls it.
void PagePoolWake();

#endif
