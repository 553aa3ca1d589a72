// base_href.cpp: the folder a page's <base href> names, in the form of PageContext::relative_dir,
// or why links cannot be made relative to it.
#include "engine/url/base_href.h"

#include <string.h>

#include <string>
#include <vector>

#include "engine/url/network_path.h"
#include "engine/url/relative_url.h"
#include "engine/url/site_address.h"
#include "engine/text_helpers.h"

namespace {

// Puts the folder of path (a path from the web root, its query or fragment ignored) into folder
// in the relative_dir form, its "." and ".." segments resolved; false when it would leave the web
// root, holds an empty segment or does not fit.
bool FolderOf(const char* path, char* folder) {
  std::string text(path, strcspn(path, "?#"));
  // A last segment of "." or ".." is a folder's, not a file's.
  const size_t last = text.find_last_of("/\\");
  const std::string tail = last == std::string::npos ? text : text.substr(last + 1);
  if (tail == "." || tail == "..") text += '/';
  size_t end = text.size();
  while (end > 0 && !IsSeparator(text[end - 1])) --end;  // the last segment names a file
  size_t length = 0;
  folder[length++] = '\\';
  size_t at = 0;
  while (at < end && IsSeparator(text[at])) ++at;  // the root
  if (at > 1) return false;
  while (at < end) {
    size_t segment_end = at;
    while (segment_end < end && !IsSeparator(text[segment_end])) ++segment_end;
    const size_t segment = segment_end - at;
    if (segment == 0) return false;
    if (segment == 2 && text[at] == '.' && text[at + 1] == '.') {
      if (length == 1) return false;
      do --length;
      while (folder[length - 1] != '\\');
    } else if (!(segment == 1 && text[at] == '.')) {
      if (length + segment + 1 >= static_cast<size_t>(kPageDirSize)) return false;
      for (size_t i = 0; i < segment; ++i) folder[length++] = LowerAscii(text[at + i]);
      folder[length++] = '\\';
    }
    at = segment_end + 1;
  }
  folder[length] = '\0';
  return true;
}

// Whether a path's last segment (its query or fragment ignored) names a file, not a folder.
bool NamesFile(const std::string& path) {
  const std::string text = path.substr(0, path.find_first_of("?#"));
  const size_t last = text.find_last_of("/\\");
  const std::string tail = last == std::string::npos ? text : text.substr(last + 1);
  return !tail.empty() && tail != "." && tail != "..";
}

// What the URL parser strips from both ends of a value: controls and spaces.
bool IsUrlBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

BaseEffect ResolveBase(const PageContext& context, const char* href, size_t length, char* folder, bool* names_file) {
  while (length > 0 && IsUrlBlank(href[0])) {
    ++href;
    --length;
  }
  while (length > 0 && IsUrlBlank(href[length - 1])) --length;
  // An empty base, or a fragment or query alone, is the page's own address.
  if (length == 0 || href[0] == '#' || href[0] == '?') return kBaseNone;
  if (length >= static_cast<size_t>(kValueSize) || memchr(href, '\0', length)) return kBaseElsewhere;
  char value[kValueSize];
  memcpy(value, href, length);
  value[length] = '\0';

  static const std::vector<std::string> kNoAliases;
  const std::vector<std::string>& aliases = context.link_forms ? context.link_forms->aliases : kNoAliases;
  std::string path;
  if (const char* site_path = ExtendedSitePath(value, context.base_url, aliases)) {
    path = site_path[0] ? site_path : "/";
  } else if (NetworkPathHost(value, length)) {
    // A link to a host in another spelling: the site's, or another host.
    const char* host_path = NetworkSitePath(value, context.base_url, aliases);
    if (!host_path) return kBaseElsewhere;
    path = host_path[0] ? host_path : "/";
  } else if (IsSeparator(value[0])) {
    const char* site_path = value;
    const char* base_path = context.base_url_path;
    if (base_path && MatchesWhole(value, base_path, strlen(base_path))) site_path = value + strlen(base_path);
    path = site_path[0] ? site_path : "/";
  } else if (BeginsWithScheme(value)) {
    return kBaseElsewhere;
  } else {
    // Relative to the page's own folder.
    path = context.relative_dir;
    path += value;
  }
  if (!FolderOf(path.c_str(), folder)) return kBaseElsewhere;
  if (names_file) *names_file = NamesFile(path);
  return strcmp(folder, context.relative_dir) == 0 ? kBaseNone : kBaseInSite;
}

