// relative_url.cpp: decides whether an attribute value is a URL of the site and rebases it onto the
// page's directory: up with "../" as far as needed, then down again.
//
// The rebase works in the value's own area and allocates nothing: the directory part of the site
// path and the leading parts of relative_dir are compared where they lie instead of being copied
// out, and the result is moved into place only once it is known to fit.
#include "engine/relative_url.h"
#include "engine/folder_index.h"
#include "engine/site_address.h"
#include "engine/text_helpers.h"

#include <string.h>

#include <string>
#include <vector>


namespace {

// The form a character takes in a directory part: separators become '\'.
char InDirectoryPart(char c) { return IsSeparator(c) ? '\\' : c; }

// How many characters of path the directory part of CopyUpTo keeps: up to and including the
// count-th separator, or (with fewer separators, count 0, or a path ending in a separator when
// whole_when_ending_in_separator) all of it, at most kValueSize - 1.
size_t CopiedLength(const char* path, size_t length, int count, bool whole_when_ending_in_separator) {
  if (length >= static_cast<size_t>(kValueSize)) length = kValueSize - 1;
  const bool ends_in_separator = length > 0 && IsSeparator(path[length - 1]);
  if (count <= 0 || (whole_when_ending_in_separator && ends_in_separator)) return length;
  int seen = 0;
  for (size_t i = 0; i < length; ++i)
    if (IsSeparator(path[i]) && ++seen == count) return i + 1;
  return length;
}

void CopyUpTo(const char* path, char* out, int count, bool whole_when_ending_in_separator) {
  const size_t stop = CopiedLength(path, strlen(path), count, whole_when_ending_in_separator);
  for (size_t i = 0; i < stop; ++i) out[i] = InDirectoryPart(path[i]);
  out[stop] = '\0';
}

// Puts up_steps times "../" and then tail (tail_length characters, which may lie inside area) into
// area, or returns false and leaves area as it was when that would not fit the value area.
bool PlaceResult(char* area, int up_steps, const char* tail, size_t tail_length) {
  const size_t prefix = 3 * static_cast<size_t>(up_steps);
  if (prefix + tail_length >= static_cast<size_t>(kValueSize)) return false;
  memmove(area + prefix, tail, tail_length);
  area[prefix + tail_length] = '\0';
  for (int step = 0; step < up_steps; ++step) memcpy(area + 3 * step, "../", 3);
  return true;
}

// What Rebase needs of a site path: its length, where the last separator before the first '?'
// ends (0 when there is none), and whether there are more than the 255 that CountSeparators counts.
struct PathShape {
  size_t length;
  size_t after_last_separator;
  bool over_255_separators;
};

PathShape ShapeOf(const char* path) {
  PathShape shape{strlen(path), 0, false};
  const char* query = static_cast<const char*>(memchr(path, '?', shape.length));
  const size_t end = query ? static_cast<size_t>(query - path) : shape.length;
  size_t after = end;
  while (after > 0 && !IsSeparator(path[after - 1])) --after;
  shape.after_last_separator = after;
  if (after > 255) {
    unsigned separators = 0;
    for (size_t i = 0; i < after; ++i) separators += IsSeparator(path[i]) ? 1u : 0u;
    shape.over_255_separators = separators > 255;
  }
  return shape;
}

// What Rebase needs of the page's relative_dir: its length, depth (CountSeparators) and the length
// of its leading part up to each of its separators. It is worked out afresh for every value: a
// directory kept from the page before would be shared by the pages of every thread, and finding
// it again costs about what comparing it with the kept one did.
struct PageDirectory {
  size_t length;
  unsigned separators;
  int depth;
  size_t leading_lengths[kPageDirSize];
};

// relative_dir holds fewer than kPageDirSize characters, as the walk makes it; a longer one is
// looked at only as far as the work area goes, never past it.
void LookAtPageDirectory(const char* relative_dir, PageDirectory& dir) {
  dir.length = 0;
  dir.separators = 0;
  dir.depth = 0;
  bool before_query = true;
  for (; dir.length < kPageDirSize - 1 && relative_dir[dir.length]; ++dir.length) {
    const char c = relative_dir[dir.length];
    before_query = before_query && c != '?';
    if (IsSeparator(c)) {
      dir.leading_lengths[dir.separators++] = dir.length + 1;
      if (before_query && dir.depth < 255) ++dir.depth;
    }
  }
}

// Rebases site_path (inside area, or area itself) onto relative_dir and puts the result in area,
// or returns false and leaves area as it was when the result would not fit the value area.
bool Rebase(const char* relative_dir, const char* site_path, char* area) {
  PageDirectory dir;
  LookAtPageDirectory(relative_dir, dir);
  const size_t relative_length = dir.length;
  const int depth = dir.depth;

  // A page in the web root: the leading separator goes, and that is all.
  if (depth == 1) {
    const char* rest = site_path[0] ? site_path + 1 : site_path;
    return PlaceResult(area, 0, rest, strlen(rest));
  }

  // Elsewhere an empty site path stands for the root.
  const char* site = site_path[0] ? site_path : "/";
  const PathShape shape = ShapeOf(site);
  const size_t site_length = shape.length;

  // The directory part of the site path, compared without case: its first dir_length characters,
  // each as InDirectoryPart and LowerAscii make it. It ends after the last separator before any
  // '?' (the count-th one of DirectoryPart).
  size_t dir_length = shape.after_last_separator;
  if (site_length > 0 && IsSeparator(site[site_length - 1])) dir_length = site_length;
  else if (shape.after_last_separator == 0) dir_length = site_length;
  else if (shape.over_255_separators) dir_length = CopiedLength(site, site_length, 255, true);
  // How far the directory part agrees with relative_dir as it is (for a target at or below the
  // page's directory) and with relative_dir with its separators as '\' (for its leading parts,
  // the way upward).
  size_t same_as_is = 0;
  while (same_as_is < dir_length && same_as_is < relative_length &&
         LowerAscii(InDirectoryPart(site[same_as_is])) == relative_dir[same_as_is])
    ++same_as_is;
  size_t same_leading = same_as_is;
  while (same_leading < dir_length && same_leading < relative_length &&
         LowerAscii(InDirectoryPart(site[same_leading])) == InDirectoryPart(relative_dir[same_leading]))
    ++same_leading;

  // The target lies in the page's directory or below it.
  if (same_as_is == relative_length) {
    if (site_length == relative_length) return PlaceResult(area, 0, ".", 1);
    return PlaceResult(area, 0, site + relative_length, site_length - relative_length);
  }

  // Upward: the deepest leading part of relative_dir that the target shares (relative_dir up to
  // its k-th separator, or all of it when it has fewer).
  for (int k = depth - 1; k >= 1; --k) {
    const size_t leading_length =
        static_cast<unsigned>(k) <= dir.separators ? dir.leading_lengths[k - 1] : relative_length;
    if (leading_length <= same_leading)
      return PlaceResult(area, depth - k, site + leading_length, site_length - leading_length);
  }
  return PlaceResult(area, depth, site, site_length);
}

}  // namespace

void ReplaceWithSiteLink(const PageContext& context, char* value, const char* site_path, int64_t& url_count) {
  const LinkForms* forms = context.link_forms;
  if (!forms || forms->index_file.empty()) {
    if (Rebase(context.relative_dir, site_path, value)) ++url_count;
    return;
  }
  // The rebase overwrites the site path, which tells the folder that the index file is looked for in.
  const std::string target(site_path);
  if (!Rebase(context.relative_dir, target.c_str(), value)) return;
  ++url_count;
  AppendIndexFile(context, target.c_str(), value);
}

void ConvertUrl(const PageContext& context, char* value, int64_t& url_count) {
  // A root-relative URL: always converted, rebased from below the Base URL's path when it lies
  // there, else as if the web root were the server's root.
  if (value[0] == '/') {
    const char* site_path = value;
    const char* base_path = context.base_url_path;
    if (base_path) {
      const size_t base_path_length = strlen(base_path);
      if (MatchesWhole(value, base_path, base_path_length)) site_path = value + base_path_length;
    }
    ReplaceWithSiteLink(context, value, site_path, url_count);
    return;
  }

  // An absolute URL in lower-case "http:".
  if (strncmp(value, "http:", 5) == 0) {
    if (value[5] == '/' && value[6] == '/') {
      const char* host = value + 7;
      const size_t base_length = strlen(context.base_url);
      if (MatchesWhole(host, context.base_url, base_length))
        ReplaceWithSiteLink(context, value, host + base_length, url_count);
      return;
    }
    // "http:" with one '/': a root-relative URL with the scheme in front, whatever the Base URL.
    if (value[5] == '/') ReplaceWithSiteLink(context, value, value + 5, url_count);
    return;
  }

  // Anything else stays as it is.
}

void RebaseSitePath(const char* relative_dir, char* site_path) { Rebase(relative_dir, site_path, site_path); }

uint8_t CountSeparators(const char* text) {
  unsigned count = 0;
  for (const char* c = text; *c && *c != '?'; ++c) count += IsSeparator(*c) ? 1u : 0u;
  return static_cast<uint8_t>(count > 255 ? 255 : count);
}

void DirectoryPart(const char* path, char* out, int count) { CopyUpTo(path, out, count, true); }

void LeadingDirectories(const char* path, char* out, int count) { CopyUpTo(path, out, count, false); }
