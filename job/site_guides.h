// site_guides.h: what a run finds in its converted pages that other options would convert: links
// of the site in the forms only the extended pass reads (counted after a classic run), and links to
// hosts that look like the site's (its host with "www." added or dropped, or on another port) whose
// paths name files of the copy. The front ends say so after the run, with the options to use.
#ifndef ZOLVANE_JOB_SITE_GUIDES_H
#define ZOLVANE_JOB_SITE_GUIDES_H

#include <cstddef>
#include <cstdint>
#include <string>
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

// The run's guides: set before the walk (the Base URL, its aliases and the web root as the run has
// them; classic: the run converts the double-quoted forms only) and read after its end.
void GuidesStart(const std::string& base_url, const LinkForms& forms, const std::string& web_root_dir);
void GuidesOff();
bool GuidesActive();

// Looks at the converted text of a page (length bytes at text); any thread. Cheap when the page
// names neither the site's host nor a look-alike: one search of its text.
void GuidesLookAtPage(const char* text, size_t length, PageGuides* found);
// Reads back a page's result file (its full path) and looks at it, in pieces of a few MiB so that
// a long page costs no more memory than a piece; false when it could not be read.
bool GuidesLookAtFile(const char* full_path, PageGuides* found);
// The pieces' size for tests (0: the run's own); small pieces put many links at their edges.
void GuidesSetPieceSize(size_t bytes);
// Adds a page's findings to the run's, on the walk's thread: a look-alike link counts when its path
// names a file of the copy (a folder path, its index.html).
void GuidesRecord(const PageGuides& found);

// The run's results: the links left in the extended forms go to JobStatistics; the look-alike
// hosts, most links first.
int64_t GuidesLinksInExtendedForms();
std::vector<LookalikeHost> GuidesLookalikeHosts();

// The sentences the front ends show, naming the options as the command line or the window has them;
// empty when there is nothing to say.
enum GuideWords { kGuideCommandLine, kGuideWindow };
std::string ExtendedFormsGuide(int64_t links, GuideWords words);
std::string LookalikeHostGuide(const LookalikeHost& host, GuideWords words);

#endif
