// link_report.h: the link report: which links of the run's converted pages lead to no file of the
// copy, gathered page by page during the walk, checked and written as CSV after it.
#ifndef ZOLVANE_JOB_LINK_REPORT_H
#define ZOLVANE_JOB_LINK_REPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/link_forms.h"
#include "engine/page_listing.h"
#include "job/link_resolution.h"
#include "job/run_request.h"

class LinkReport;

// What the report needs of the run; the texts are copied.
struct LinkReportRun {
  std::string web_root_dir;  // full path ending in a separator
  std::string base_url;      // as typed
  std::string filter;
  LinkForms link_forms;
  int threads = 1;  // at most this many read pages for their anchors after the walk
};

// The links of one converted page as the report keeps them, gathered while its pass lists them
// (LinkReport::Begin) and finished on any thread (Prepare) or the walk's (Page); Record then keeps
// them on the walk's thread.
struct PreparedLink {
  uint32_t line = 0;
  // Its text and its target (when that is to be looked up) as numbers of the report's tables:
  // kept there beside the page, so that the walk's thread only gathers the rows.
  uint32_t link = 0;
  uint32_t target = 0;
  LinkProblem known = kNoProblem;
};
struct PreparedPage {
  bool ready = false;  // finished while a report was being gathered
  std::string page_folder;
  std::vector<PreparedLink> links;  // the links that are rows or are to be looked up
  // The report's own while the page's pass goes on: where its links resolve, and which of them
  // name a fragment of the page itself (a number in links, the fragment), to be checked against
  // the page's anchors at its end.
  LinkReport* report = nullptr;
  bool begun = false;
  bool gathering = false;
  bool on_walk_thread = false;
  bool based = false;
  std::string name;
  PageBase where;
  PageBase unbased;
  std::vector<std::pair<uint32_t, std::string>> anchor_checks;
};

// Where a checked report goes: to the file at path, else to the sink, else nowhere (the run
// wants only its figures).
struct LinkReportDestination {
  std::string path;
  ReportSink sink = nullptr;
  void* context = nullptr;
};

// What the check found: the rows of the report, and those of them whose link leads to nothing.
struct LinkReportFigures {
  size_t rows = 0;
  size_t missing = 0;
};

// The link report of a run: owned by the run, handed to the walk and to each page's work. Pages
// are gathered on the walk's thread (Page, Record, Lost) or worked out beside it (Prepare); the
// report is checked and written after the walk (Write).
class LinkReport {
 public:
  LinkReport();
  ~LinkReport();
  LinkReport(const LinkReport&) = delete;
  LinkReport& operator=(const LinkReport&) = delete;

  // Begins a report for the run (any earlier one is dropped); the walk then lists its pages.
  void Start(const LinkReportRun& run);
  // No report for this run: the walk lists nothing.
  void Off();
  bool Active() const;

  // A page about to be passed: the listing hands its values to page in batches as the pass
  // lists them (on the pass's thread; on_walk_thread: the walk's), so that neither holds the
  // page's links beyond what the report keeps of them. below is the page's folder below the web
  // root as the file system spells it (separators of either kind, "" or a separator at the root),
  // name its file name.
  void Begin(const char* below, const char* name, bool on_walk_thread, PreparedPage* page, PageListing* listing);

  // The links of one converted page, on the walk's thread: the rest of them (begun: as Begin
  // started them; nullptr, or a page not begun: all of them, from the listing) kept at once.
  void Page(const char* below, const char* name, const PageListing& listing, PreparedPage* begun = nullptr);

  // The same in two halves, for a page converted on another thread: Prepare does the text work
  // of the rest (each link's line and what its text alone tells), reading nothing the walk
  // changes, on any thread; Record then keeps what it found, on the walk's thread and in the
  // walk's order, as Page would have.
  void Prepare(const char* below, const char* name, const PageListing& listing, PreparedPage* out);
  void Record(const char* name, const PreparedPage& prepared);

  // Memory ran out in the walk where it tells its pages: pages may have been converted whose
  // links the report never got, so it is not written (Write gives ENOMEM). On the walk's thread.
  void Lost();

  // Checks every gathered link against the web root and writes the report to its destination: a
  // file is put in place whole (job/whole_file.h), or an earlier file stays. 0, or the errno value
  // of the failure (the figures are the check's all the same). The current directory is as it
  // was on return.
  int Write(const LinkReportDestination& to, LinkReportFigures* figures);
  // The same to the file at path, the rows written to *rows (none when it was not written).
  int Write(const std::string& path, size_t* rows);

 private:
  struct State;
  // The listing's taker (PageListing::Taker): a batch of a page's values, context its PreparedPage.
  static void Take(void* context, const PageListing& listing);
  std::unique_ptr<State> state_;
};

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF, with its
// quotes doubled.
std::string CsvField(const std::string& text);

#endif
