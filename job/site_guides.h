// site_guides.h: what a run finds in its converted pages that other options would convert: links
// of the site in the forms only the extended pass reads (counted after a classic run), and links to
// hosts that look like the site's (its host with "www." added or dropped, or on another port) whose
// paths name files of the copy. The front ends say so after the run, with the options to use.
#ifndef ZOLVANE_JOB_SITE_GUIDES_H
#define ZOLVANE_JOB_SITE_GUIDES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/link_forms.h"

// What one converted page holds, found on whichever thread converted it.
struct PageGuides {
  int64_t links_in_extended_forms = 0;
  // Links to a look-alike host, lower-cased host (with its port) and the link's site path.
  std::vector<std::pair<std::string, std::string>> lookalike_links;
};

// A look-alike host and its links whose paths name files of the copy.
struct LookalikeHost {
  std::string host;
  int64_t links = 0;
};

// The run's addresses, set before the walk and only read while it goes.
struct GuideRun {
  bool active = false;
  bool classic = false;
  std::string base_url;        // as the run has it
  std::string base_url_path;   // from its first '/', or empty
  std::string base_name;       // its host without port, lower case
  std::string base_port;       // digits, or empty
  std::string core;            // base_name without a leading "www."
  // The core is looked for by its rarest letter (memchr runs far ahead over the bytes between):
  // most of a page's letters are the core's own, which a search by its first one stops at often.
  size_t anchor = 0;
  std::vector<std::string> aliases;  // lower case
  std::string web_root_dir;
};

// The guides of one run, which owns them: its addresses, and the walk thread's totals.
struct SiteGuides {
  GuideRun run;
  int64_t extended_total = 0;
  std::map<std::string, int64_t> lookalike_counts;
  // Whether a site path names a file of the copy, as found before; bounded.
  std::unordered_map<std::string, bool> named_files;
  // The size of the pieces a result read back is looked at in (0: a few MiB); small pieces put
  // many links at their edges, for the tests.
  size_t piece_size = 0;
};

// The run's guides: set before the walk (the Base URL, its aliases and the web root as the run has
// them; classic: the run converts the double-quoted forms only) and read after its end.
void GuidesStart(SiteGuides& guides, const std::string& base_url, const LinkForms& forms,
                 const std::string& web_root_dir);
// Off, and their room given back; piece_size stays.
void GuidesOff(SiteGuides& guides);
bool GuidesActive(const SiteGuides& guides);

// Looks at the converted text of a page (length bytes at text); any thread. Cheap when the page
// names neither the site's host nor a look-alike: one search of its text.
void GuidesLookAtPage(const SiteGuides& guides, const char* text, size_t length, PageGuides* found);
// Reads back a page's result file (its full path) and looks at it, in pieces of a few MiB so that
// a long page costs no more memory than a piece; false when it could not be read.
bool GuidesLookAtFile(const SiteGuides& guides, const char* full_path, PageGuides* found);
// Adds a page's findings to the run's, on the walk's thread: a look-alike link counts when its path
// names a file of the copy (a folder path, its index.html).
void GuidesRecord(SiteGuides& guides, const PageGuides& found);

// The run's results: the links left in the extended forms go to JobStatistics; the look-alike
// hosts, most links first.
int64_t GuidesLinksInExtendedForms(const SiteGuides& guides);
std::vector<LookalikeHost> GuidesLookalikeHosts(const SiteGuides& guides);

// The sentences the front ends show, naming the options as the command line or the window has them;
// empty when there is nothing to say.
enum GuideWords { kGuideCommandLine, kGuideWindow };
std::string ExtendedFormsGuide(int64_t links, GuideWords words);
std::string LookalikeHostGuide(const LookalikeHost& host, GuideWords words);

#endif
