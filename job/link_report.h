// link_report.h: the link report: which links of the run's converted pages lead to no file of the
// copy, gathered page by page during the walk, checked and written as CSV after it.
#ifndef ZOLVANE_JOB_LINK_REPORT_H
#define ZOLVANE_JOB_LINK_REPORT_H

#include <cstddef>
#include <string>

#include "engine/link_forms.h"
#include "engine/page_listing.h"

// What the report needs of the run; the texts are copied.
struct LinkReportRun {
  std::string web_root_dir;  // full path ending in a separator
  std::string base_url;      // as typed
  std::string filter;
  LinkForms link_forms;
};

// Begins a report for the run (any earlier one is dropped); the walk then lists its pages.
void LinkReportStart(const LinkReportRun& run);
// No report for this run: the walk lists nothing.
void LinkReportOff();
bool LinkReportActive();

// The links of one converted page: below is its folder below the web root as the file system
// spells it (separators of either kind, "" or a separator at the root), name its file name.
void LinkReportPage(const char* below, const char* name, const PageListing& listing);

// Checks every gathered link against the web root and writes the report to path: a complete file
// or none (an earlier file stays when the new one cannot be written). The rows written go to
// *rows. 0, or the errno value of the failure. The current directory is as it was on return.
int LinkReportWrite(const std::string& path, size_t* rows);

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF, with its
// quotes doubled.
std::string CsvField(const std::string& text);

#endif
