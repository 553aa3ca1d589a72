// site_rebase.cpp: rebases a site path onto the page's directory: up with "../" as far as needed,
// then down again.
//
// The rebase works in the value's own area, or from the value where it lies into an area of the
// caller's (the rewriter's output), and allocates nothing: the directory part of the site path and
// the leading parts of relative_dir are compared where they lie instead of being copied out, and
// the result is moved into place only once it is known to fit.
#include "engine/url/site_rebase.h"

#include <string.h>

#include <functional>

#include "engine/url/network_path.h"
#include "engine/text_helpers.h"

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

// "../" as often as a page can be deep.
struct UpSteps {
  char text[3 * 255];
};
constexpr UpSteps MakeUpSteps() {
  UpSteps steps{};
  for (size_t i = 0; i < sizeof steps.text; ++i) steps.text[i] = "../"[i % 3];
  return steps;
}
constexpr UpSteps kUpSteps = MakeUpSteps();

// Whether a result that begins with tail (tail_length > 0 characters) would be read by a browser as
// something else than a path from the page's folder: from the server's root (a separator), the page
// itself with a query or a fragment ('?', '#'), or a URL of a scheme (a ':' in its first segment,
// "Category:Maps"). Its characters are taken as a browser reads them (network_path.h): a value's
// own text may hold a "&#47;" that, first in the result, would lead from the root. "./" in front
// keeps its meaning.
bool NeedsLead(const char* tail, size_t tail_length) {
  bool first = true;
  for (size_t at = 0; at < tail_length;) {
    size_t taken;
    const unsigned long c = CharacterAt(tail, tail_length, at, &taken);
    at += taken;
    if (first) {
      if (c == '\t' || c == '\n' || c == '\r') continue;  // dropped by the browser
      if (c == '/' || c == '\\' || c == '?' || c == '#') return true;
      first = false;
    }
    if (c == '/' || c == '?' || c == '#') return false;
    if (c == ':') return true;
  }
  return false;
}

// Puts "./" and then tail (tail_length characters, which may lie inside area) into area, as
// PlaceResult does.
int PlaceLed(char* area, const char* tail, size_t tail_length) {
  if (2 + tail_length >= static_cast<size_t>(kValueSize)) return -1;
  const std::less<const char*> before;
  if (!before(tail, area) && before(tail, area + kValueSize)) memmove(area + 2, tail, tail_length);
  else CopyShortText(area + 2, tail, tail_length);
  area[0] = '.';
  area[1] = '/';
  return static_cast<int>(2 + tail_length);
}

// Puts up_steps times "../" and then tail (tail_length characters, which may lie inside area) into
// area and returns the length of the result, unterminated, or returns -1 and leaves area as it
// was when that would not fit the value area. Without steps, a result that a browser would read
// as another address gets "./" in front, and an empty one (the page itself) is ".".
int PlaceResult(char* area, int up_steps, const char* tail, size_t tail_length) {
  if (up_steps == 0) {
    if (tail_length == 0) {
      tail = ".";
      tail_length = 1;
    } else if (NeedsLead(tail, tail_length)) {
      return PlaceLed(area, tail, tail_length);
    }
  }
  const size_t prefix = 3 * static_cast<size_t>(up_steps);
  if (prefix + tail_length >= static_cast<size_t>(kValueSize)) return -1;
  // The tail moves within area when it lies there, and the steps are put in front of it then.
  const std::less<const char*> before;
  if (!before(tail, area) && before(tail, area + kValueSize)) {
    memmove(area + prefix, tail, tail_length);
    for (int step = 0; step < up_steps; ++step) memcpy(area + 3 * step, "../", 3);
    return static_cast<int>(prefix + tail_length);
  }
  // Otherwise the steps go first, a few at once whatever their number (the area has room for
  // them, and the tail overwrites what goes past them).
  if (up_steps <= 8) memcpy(area, kUpSteps.text, 24);
  else memcpy(area, kUpSteps.text, prefix);
  CopyShortText(area + prefix, tail, tail_length);
  return static_cast<int>(prefix + tail_length);
}

// How far the directory part of a site path (site_length > 0 characters at site) goes, as far as
// it matters: matched is how far site agrees with relative_dir (in either comparison), and is
// returned unless the directory part ends before it. The directory part runs through the last
// separator before the first '?' (the count-th one of DirectoryPart), or over the whole path when
// that ends with a separator or has no separator before a '?'. Every separator in the matched part
// ends a leading part of relative_dir there too, and the directory part reaches it unless a '?'
// comes first, which in the matched part lies only where relative_dir has one: without one there,
// the directory part covers all that the rebase compares.
size_t DirectoryPartWithin(const PageArithmetic& page, const char* site, size_t site_length, size_t matched) {
  if (page.first_query >= matched || IsSeparator(site[site_length - 1])) return matched;
  size_t end = page.first_query;
  while (end > 0 && !IsSeparator(site[end - 1])) --end;
  // With no separator before the '?' the directory part is the whole path.
  return end == 0 ? matched : end;
}

}  // namespace


void LookAtPageDirectory(const char* relative_dir, PageArithmetic& page, bool with_up_table) {
  // Counted in locals: the page's fields could be the bytes read, for all the compiler knows.
  size_t length = 0;
  size_t first_query = kPageDirSize;
  unsigned separators = 0;
  int depth = 0;
  for (; length < kPageDirSize - 1 && relative_dir[length]; ++length) {
    const char c = relative_dir[length];
    if (c == '?' && first_query == kPageDirSize) first_query = length;
    if (IsSeparator(c)) {
      page.leading_lengths[separators++] = static_cast<uint8_t>(length + 1);
      if (first_query == kPageDirSize && depth < 255) ++depth;
    }
  }
  page.relative_dir = relative_dir;
  page.relative_length = length;
  page.first_query = first_query;
  page.separators = separators;
  page.depth = depth;
  page.up_table = with_up_table;
  page.empty_result = ".";
  if (!with_up_table) return;
  // The way upward stops at the deepest leading part L(k), k below depth, that the target shares
  // whole. The depth counts separators, so each L(k) is there to look at.
  int shared = 0;
  for (size_t matched = 0; matched <= page.relative_length; ++matched) {
    while (shared + 1 < page.depth && page.leading_lengths[shared] <= matched) ++shared;
    page.up_steps[matched] = static_cast<uint8_t>(page.depth - shared);
    page.up_length[matched] = shared > 0 ? page.leading_lengths[shared - 1] : 0;
  }
}

int RebaseOnto(const PageArithmetic& page, const char* site_path, size_t site_length, char* area) {
  const char* const relative_dir = page.relative_dir;
  const size_t relative_length = page.relative_length;
  const int depth = page.depth;

  // A page in the web root: the leading separator goes, and that is all.
  if (depth == 1) {
    if (site_length <= 1) return PlaceResult(area, 0, page.empty_result, strlen(page.empty_result));
    return PlaceResult(area, 0, site_path + 1, site_length - 1);
  }

  // Elsewhere an empty site path stands for the root.
  const char* site = site_path;
  if (site_length == 0) {
    site = "/";
    site_length = 1;
  }
  // How far the site path agrees, without case and with its separators as '\', with relative_dir
  // as it is (for a target at or below the page's directory) and with relative_dir with its
  // separators as '\' (for its leading parts, the way upward); then only as far as its directory
  // part goes.
  const size_t compared = site_length < relative_length ? site_length : relative_length;
  size_t same_as_is = 0;
  while (same_as_is < compared && LowerAscii(InDirectoryPart(site[same_as_is])) == relative_dir[same_as_is])
    ++same_as_is;
  size_t same_leading = same_as_is;
  while (same_leading < compared &&
         LowerAscii(InDirectoryPart(site[same_leading])) == InDirectoryPart(relative_dir[same_leading]))
    ++same_leading;
  const size_t dir_length = DirectoryPartWithin(page, site, site_length, same_leading);
  if (same_as_is > dir_length) same_as_is = dir_length;
  if (same_leading > dir_length) same_leading = dir_length;

  // The target lies in the page's directory or below it.
  if (same_as_is == relative_length) {
    if (site_length == relative_length) return PlaceResult(area, 0, ".", 1);
    return PlaceResult(area, 0, site + relative_length, site_length - relative_length);
  }

  // Upward, to the deepest leading part of relative_dir that the target shares; with none, "../"
  // depth times in front of the whole site path.
  if (page.up_table) {
    const size_t leading_length = page.up_length[same_leading];
    return PlaceResult(area, page.up_steps[same_leading], site + leading_length, site_length - leading_length);
  }
  for (int k = depth - 1; k >= 1; --k) {
    const size_t leading_length = page.leading_lengths[k - 1];
    if (leading_length <= same_leading)
      return PlaceResult(area, depth - k, site + leading_length, site_length - leading_length);
  }
  return PlaceResult(area, depth, site, site_length);
}

bool RebaseTerminated(const char* relative_dir, const char* site_path, char* area, bool base_names_file) {
  PageArithmetic page;
  LookAtPageDirectory(relative_dir, page, false);
  if (base_names_file) page.empty_result = "./";
  const int length = RebaseOnto(page, site_path, strlen(site_path), area);
  if (length < 0) return false;
  area[length] = '\0';
  return true;
}


void RebaseSitePath(const char* relative_dir, char* site_path) { RebaseTerminated(relative_dir, site_path, site_path); }

uint8_t CountSeparators(const char* text) {
  unsigned count = 0;
  for (const char* c = text; *c && *c != '?'; ++c) count += IsSeparator(*c) ? 1u : 0u;
  return static_cast<uint8_t>(count > 255 ? 255 : count);
}

void DirectoryPart(const char* path, char* out, int count) { CopyUpTo(path, out, count, true); }

void LeadingDirectories(const char* path, char* out, int count) { CopyUpTo(path, out, count, false); }
