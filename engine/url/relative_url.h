// relative_url.h: turns absolute and root-relative URLs of the site into URLs relative to the page,
// and the small path operations the placement builds directory paths with.
#ifndef ZOLVANE_ENGINE_RELATIVE_URL_H
#define ZOLVANE_ENGINE_RELATIVE_URL_H

#include <cstddef>
#include <cstdint>

#include "engine/page_context.h"

// Work areas: a value or any intermediate text holds 1023 characters and a terminator; the part
// of a value compared with the Base URL or its path holds 126.
constexpr int kValueSize = 1024;
constexpr int kComparedPrefixMax = 126;

// Rewrites value (a zero-terminated text in an area of kValueSize bytes) in place when it is a
// URL of the site, raising url_count by one for each conversion. Uses the Base URL, its path and
// the relative_dir of context.
void ConvertUrl(const PageContext& context, char* value, int64_t& url_count);
// Rebases the site path that begins at site_path (inside value, or a text of its own) onto the
// page and puts the result in place of the whole value, raising url_count; a result too long for
// the value area leaves the value as it was, uncounted. With an index file chosen in
// context.link_forms, a link to a folder that holds it ends in its name (folder_index.h).
void ReplaceWithSiteLink(const PageContext& context, char* value, const char* site_path, int64_t& url_count);
// Rewrites a site path (in an area of kValueSize bytes) into a path relative to relative_dir (the
// form of PageContext::relative_dir). A result that a browser would read as another address (one
// beginning with a separator, '?' or '#', or with a ':' in its first segment) gets "./" in front;
// an empty one is ".".
void RebaseSitePath(const char* relative_dir, char* site_path);
// Separators ('/' or '\') before the first '?'.
uint8_t CountSeparators(const char* text);
// Copies path with every separator made '\' into out (kValueSize bytes), stopping after the
// count-th separator unless path ends with a separator.
void DirectoryPart(const char* path, char* out, int count);
// Like DirectoryPart, but stops after the count-th separator also when path ends with one.
void LeadingDirectories(const char* path, char* out, int count);

// What the conversion of every value of one page needs of the page and of the run, worked out
// once for the page by LookAtPage: the lengths of the Base URL and of its path, and the shape of
// relative_dir (its length, depth, and where the way upward ends for each length of agreement).
// It belongs to the pass that made it: pages on other threads have their own.
struct PageArithmetic {
  const char* base_url;       // nullptr matches no absolute URL
  size_t base_url_length;
  const char* base_url_path;  // nullptr when the Base URL has no path
  size_t base_url_path_length;
  const char* relative_dir;
  size_t relative_length;
  size_t first_query;  // where relative_dir has its first '?', or kPageDirSize
  int depth;
  // The length of relative_dir's leading part up to each of its separators.
  unsigned separators;
  uint8_t leading_lengths[kPageDirSize];
  // With up_table (made for a whole page, not for one value): for a target that agrees with the
  // leading parts of relative_dir over its first m characters (m up to relative_length), the
  // deepest leading part that short, as the "../" steps up to it and its length (depth steps and
  // 0 when there is none).
  bool up_table;
  uint8_t up_steps[kPageDirSize];
  uint8_t up_length[kPageDirSize];
  // What an empty result is written as: "." (the folder), or "./" where the links resolve against
  // a base that names a file.
  const char* empty_result;
  // Set when a converted value is the rebased site path alone (no index file to append), which
  // ConvertValueInto gives.
  bool plain_links;
};
void LookAtPage(const PageContext& context, PageArithmetic& page);

// ConvertUrl for a page whose PageArithmetic has plain_links, on a value that need not be
// terminated: length bytes at value (at most kValueSize - 1, no zero byte among them). The
// result goes to out (kValueSize bytes, which may be value's own area) and its length is
// returned, with url_count raised; -1, out untouched and url_count as it was, when the value
// stays as it is.
int ConvertValueInto(const PageArithmetic& page, const char* value, size_t length, char* out, int64_t& url_count);

#endif
