// link_fitting.h: a converted link of the site fitted to the file the copy holds for its URL.
// Mirroring tools save files under names that differ from the URL (a query in the name, an index
// file for a folder, ".html" added); a browser opening the copy from disk finds only the name.
#ifndef ZOLVANE_ENGINE_LINK_FITTING_H
#define ZOLVANE_ENGINE_LINK_FITTING_H

#include <cstdint>

#include "engine/page_context.h"

// With the extended forms and the copy's files at hand (context.site_files), the site path that
// begins at site_path (inside value, or a text of its own) is looked up among the names a
// mirroring tool gives its URL. When one is a file (and the path itself is none), value (an area
// of kValueSize bytes) becomes the link to it, relative to the page, its fragment kept, and
// url_count is raised: true. Otherwise value and url_count are as they were: false, and the link
// is converted as without fitting.
bool FitSiteLink(const PageContext& context, char* value, const char* site_path, int64_t& url_count);

// The same for a link relative to the page (value, in an area of kValueSize bytes; no scheme, not
// from the root, not a fragment or query alone), resolved against the folder of context (the
// page's, or its base's). A link whose path names a file, that climbs above the web root, or that
// nothing fits stays byte for byte as it was: false, url_count as it was.
bool FitRelativeLink(const PageContext& context, char* value, int64_t& url_count);

#endif
