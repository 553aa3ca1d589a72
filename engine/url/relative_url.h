// relative_url.h: turns absolute and root-relative URLs of the site into URLs relative to the page;
// the rebase itself is site_rebase.h's.
#ifndef ZOLVANE_ENGINE_RELATIVE_URL_H
#define ZOLVANE_ENGINE_RELATIVE_URL_H

#include <cstddef>
#include <cstdint>

#include "engine/page_context.h"
#include "engine/rewrite_types.h"

// Rewrites value (a zero-terminated text in an area of kValueSize bytes) in place when it is a
// URL of the site, raising url_count by one for each conversion. Uses the Base URL, its path and
// the relative_dir of context.
void ConvertUrl(const PageContext& context, char* value, int64_t& url_count);
// Rebases the site path that begins at site_path (inside value, or a text of its own) onto the
// page and puts the result in place of the whole value, raising url_count; a result too long for
// the value area leaves the value as it was, uncounted. With an index file chosen in
// context.link_forms, a link to a folder that holds it ends in its name (folder_index.h); with the
// copy's files at hand, the link is fitted to them first (link_fitting.h).
void ReplaceWithSiteLink(const PageContext& context, char* value, const char* site_path, int64_t& url_count);

// Works out once for a page what converting each of its values needs (PageArithmetic, rewrite_types.h).
void LookAtPage(const PageContext& context, PageArithmetic& page);

// ReplaceWithSiteLink and ConvertUrl with what depends on the page alone worked out once, by
// LookAtPage on the same context, and the lengths up to the zero byte (site_length: site_path's,
// length: value's) known: the same results, without working out the page's directory again for
// each value.
void ReplaceWithSiteLink(const PageContext& context, const PageArithmetic& page, char* value, const char* site_path,
                         size_t site_length, int64_t& url_count);
void ConvertUrl(const PageContext& context, const PageArithmetic& page, char* value, size_t length,
                int64_t& url_count);

// ConvertUrl for a page whose PageArithmetic has plain_links, on a value that need not be
// terminated: length bytes at value (at most kValueSize - 1, no zero byte among them). The
// result goes to out (kValueSize bytes, which may be value's own area) and its length is
// returned, with url_count raised; -1, out untouched and url_count as it was, when the value
// stays as it is.
int ConvertValueInto(const PageArithmetic& page, const char* value, size_t length, char* out, int64_t& url_count);

#endif
