// relative_url.cpp: decides whether an attribute value is a URL of the site and rebases it onto the
// page's directory: up with "../" as far as needed, then down again.
#include "engine/relative_url.h"

#include <string.h>

#include <string>

#include "job/job_state.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A matched Base URL or Base URL path counts only as a whole: the next character must end the
// value or be a separator. Otherwise http://example.com.other.org/ would pass for example.com,
// and a site path would not begin with a separator.
bool MatchesWhole(const char* text, const char* prefix, size_t length) {
  return strncmp(text, prefix, length) == 0 && (text[length] == '\0' || IsSeparator(text[length]));
}

bool BeginsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

void LowerAscii(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

void CopyUpTo(const char* path, char* out, int count, bool whole_when_ending_in_separator) {
  size_t length = strlen(path);
  if (length >= static_cast<size_t>(kValueSize)) length = kValueSize - 1;
  size_t stop = length;
  bool ends_in_separator = length > 0 && IsSeparator(path[length - 1]);
  if (count > 0 && !(whole_when_ending_in_separator && ends_in_separator)) {
    int seen = 0;
    for (size_t i = 0; i < length; ++i) {
      if (IsSeparator(path[i]) && ++seen == count) {
        stop = i + 1;
        break;
      }
    }
  }
  for (size_t i = 0; i < stop; ++i) out[i] = IsSeparator(path[i]) ? '\\' : path[i];
  out[stop] = '\0';
}

// The rebased form of site_path, or false when it would not fit the value area.
bool Rebase(const char* site_path, std::string& result) {
  const int depth = CountSeparators(relative_dir);

  // 1. A page in the web root: the leading separator goes, and that is all.
  if (depth == 1) {
    result = site_path[0] ? site_path + 1 : site_path;
    return result.size() < static_cast<size_t>(kValueSize);
  }

  // 2. Elsewhere an empty site path stands for the root.
  std::string site = site_path[0] ? site_path : "/";

  // 3. The directory part of the site path, compared without case.
  char directory[kValueSize];
  DirectoryPart(site.c_str(), directory, CountSeparators(site.c_str()));
  std::string dir_part = directory;
  LowerAscii(dir_part);

  // 4. The target lies in the page's directory or below it.
  if (BeginsWith(dir_part, relative_dir)) {
    result = site.substr(strlen(relative_dir));
    if (result.empty()) result = ".";
    return result.size() < static_cast<size_t>(kValueSize);
  }

  // 5. Upward: the deepest leading part of relative_dir that the target shares.
  for (int k = depth - 1; k >= 1; --k) {
    char leading[kValueSize];
    LeadingDirectories(relative_dir, leading, k);
    if (BeginsWith(dir_part, leading)) {
      result.clear();
      for (int step = 0; step < depth - k; ++step) result += "../";
      result += site.substr(strlen(leading));
      return result.size() < static_cast<size_t>(kValueSize);
    }
  }
  result.clear();
  for (int step = 0; step < depth; ++step) result += "../";
  result += site;
  return result.size() < static_cast<size_t>(kValueSize);
}

// Rebases the site path that begins at site_path (inside value) and puts the result in place of
// the whole value; a result too long for the value area leaves the value as it was, uncounted.
void ReplaceWithRebased(char* value, const char* site_path, int64_t& url_count) {
  std::string result;
  if (!Rebase(site_path, result)) return;
  memcpy(value, result.c_str(), result.size() + 1);
  ++url_count;
}

}  // namespace

void ConvertUrl(char* value, int64_t& url_count) {
  // 1. A root-relative URL: always converted, rebased from below the Base URL's path when it lies
  //    there, else as if the web root were the server's root.
  if (value[0] == '/') {
    const char* site_path = value;
    const char* base_path = job_settings.base_url_path;
    if (base_path && MatchesWhole(value, base_path, strlen(base_path))) site_path = value + strlen(base_path);
    ReplaceWithRebased(value, site_path, url_count);
    return;
  }

  // 2. An absolute URL in lower-case "http:".
  if (strncmp(value, "http:", 5) == 0) {
    if (value[5] == '/' && value[6] == '/') {
      const char* host = value + 7;
      size_t base_length = strlen(job_settings.base_url);
      if (MatchesWhole(host, job_settings.base_url, base_length))
        ReplaceWithRebased(value, host + base_length, url_count);
      return;
    }
    // "http:" with one '/': a root-relative URL with the scheme in front, whatever the Base URL.
    if (value[5] == '/') ReplaceWithRebased(value, value + 5, url_count);
    return;
  }

  // 3. Anything else stays as it is.
}

void RebaseSitePath(char* site_path) {
  std::string result;
  if (Rebase(site_path, result)) memcpy(site_path, result.c_str(), result.size() + 1);
}

uint8_t CountSeparators(const char* text) {
  unsigned count = 0;
  for (const char* c = text; *c && *c != '?'; ++c)
    if (IsSeparator(*c)) ++count;
  return static_cast<uint8_t>(count > 255 ? 255 : count);
}

void DirectoryPart(const char* path, char* out, int count) { CopyUpTo(path, out, count, true); }

void LeadingDirectories(const char* path, char* out, int count) { CopyUpTo(path, out, count, false); }
