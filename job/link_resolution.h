// link_resolution.h: what the link report makes of a link's text alone, as a browser resolves it
// against its page: no file of the copy, a problem the text shows, or the file below the web root
// to look up. Text work only, so that it can run while the walk holds the current directory.
//
// Paths here are decoded names, each followed by '/' ("docs/img/logo.gif/"): a path and the
// folder it lies in compare as text, and a pushed or dropped name is one append or one cut.
#ifndef ZOLVANE_JOB_LINK_RESOLUTION_H
#define ZOLVANE_JOB_LINK_RESOLUTION_H

#include <string>
#include <string_view>
#include <vector>

enum LinkProblem { kNoProblem, kMissing, kCase, kAnchor, kAbsolute };

// What resolution needs of the run.
struct LinkSite {
  std::string base_url;              // as typed
  std::vector<std::string> aliases;  // other names of the host
  std::string base_path;             // the Base URL's path, decoded, each name followed by '/'
};

// The site of a run whose Base URL and host aliases are these.
LinkSite LinkSiteOf(const std::string& base_url, const std::vector<std::string>& aliases);

// Where a page's links resolve: the folder (from the host's root), or nowhere in the site when
// its base leads elsewhere; and what a link without a path names.
struct PageBase {
  std::string folder;
  bool elsewhere = false;
  std::string self;  // below the web root
  bool self_folder = false;
  bool self_is_page = true;  // no base stands for the page
};

// The base of a page in page_folder (below the web root, names each followed by '/', as the file
// system spells them) named page_name, whose first <base> has the href base_href as the page has
// it (nullptr: the page has none).
PageBase PageBaseOf(const LinkSite& site, const std::string& page_folder, const std::string& page_name,
                    const std::string* base_href);
// The same page as though it had no <base>: what its base's own href resolves against.
PageBase PageWithoutBase(const LinkSite& site, const std::string& page_folder, const std::string& page_name);

// What one link's text tells, when it is a row of the report at all.
struct LinkTarget {
  LinkProblem known = kNoProblem;  // kNoProblem: still to be looked up
  std::string path;                // below the web root
  bool folder = false;             // a folder (and its index file, when one is set)
  bool has_fragment = false;
  std::string fragment;  // decoded
  bool of_page = false;  // a link without a path: what it names is the page's own
};

// False when the link leads outside the copy (another host, another scheme, nothing at all);
// otherwise *out says its problem or its target.
bool ResolveLink(const LinkSite& site, std::string_view value, const PageBase& where, LinkTarget* out);

std::string PercentDecoded(std::string_view text);

#endif
