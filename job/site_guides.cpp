// site_guides.cpp: the look at converted pages for links that other options would convert. A page
// is looked at only where it names the site's host at all (one search of its text); only then are
// its links read, by the extended pass for the count and by hand for the look-alike hosts.
#include "job/site_guides.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/extended_pass.h"
#include "engine/page_context.h"
#include "engine/text_helpers.h"
#include "platform/platform.h"

namespace {

// The run's addresses, set before the walk and only read while it goes.
struct GuideRun {
  bool active = false;
  bool classic = false;
  std::string base_url;        // as the run has it
  std::string base_url_path;   // from its first '/', or empty
  std::string base_name;       // its host without port, lower case
  std::string base_port;       // digits, or empty
  std::string core;            // base_name without a leading "www."
  // Finds the core in a page skipping ahead by its length: most pages' letters are the core's own,
  // which a search for its first letter would stop at every few bytes.
  std::unique_ptr<std::boyer_moore_horspool_searcher<std::string::const_iterator>> core_searcher;
  std::vector<std::string> aliases;  // lower case
  std::string web_root_dir;
  LinkForms extended_forms;
};
GuideRun run;

// The walk thread's totals.
int64_t extended_total = 0;
std::map<std::string, int64_t> lookalike_counts;
// Whether a site path names a file of the copy, as found before; bounded.
std::unordered_map<std::string, bool> named_files;
constexpr size_t kNamedFilesKept = 100000;

std::string Lower(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The end of a link's path: where a quote, a blank, markup, a query or a fragment begins.
bool EndsPath(char c) {
  return c == '"' || c == '\'' || c == '<' || c == '>' || c == '(' || c == ')' || c == '?' || c == '#' || c == ' ' ||
         c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ',' || c == '\\';
}

// A port names the scheme's default when it is empty, 80 or 443.
bool SamePort(const std::string& a, const std::string& b) {
  auto normal = [](const std::string& port) { return port == "80" || port == "443" ? std::string() : port; };
  return normal(a) == normal(b);
}

bool IsAlias(const std::string& name, const std::string& port) {
  const std::string host = port.empty() ? name : name + ":" + port;
  return std::find(run.aliases.begin(), run.aliases.end(), host) != run.aliases.end() ||
         std::find(run.aliases.begin(), run.aliases.end(), name) != run.aliases.end();
}

// One mention of the core at hit: a link "//NAME[:PORT]/path" whose NAME is the core or "www." and
// the core, another than the Base URL's host (letter case aside) and no alias.
void LookAtMention(const char* text, size_t length, size_t hit, PageGuides* found) {
  size_t start = hit;
  while (start > 0 && IsHostChar(text[start - 1])) --start;
  size_t end = hit + run.core.size();
  if (end < length && IsHostChar(text[end])) return;  // a longer name ("example.test.org")
  if (start < 2 || text[start - 1] != '/' || text[start - 2] != '/') return;
  const std::string name = Lower(std::string(text + start, end - start));
  if (name != run.core && name != "www." + run.core) return;
  std::string port;
  if (end < length && text[end] == ':') {
    size_t digits = end + 1;
    while (digits < length && text[digits] >= '0' && text[digits] <= '9') ++digits;
    port.assign(text + end + 1, digits - end - 1);
    end = digits;
  }
  if (name == run.base_name && SamePort(port, run.base_port)) return;  // the site itself
  if (IsAlias(name, port)) return;
  if (end < length && text[end] != '/' && !EndsPath(text[end])) return;
  size_t path_end = end;
  while (path_end < length && !EndsPath(text[path_end])) ++path_end;
  std::string path(text + end, path_end - end);
  if (path.empty()) path = "/";
  found->lookalike_links.emplace_back(port.empty() ? name : name + ":" + port, path);
}

// The links the extended pass would convert in a page the classic pass has converted.
int64_t ExtendedCount(const char* text, size_t length, const char* relative_dir) {
  thread_local std::string scratch;
  // The Base URL's path as the run's pages are handed it: from its first '/'.
  PageContext context{run.base_url.c_str(), strchr(run.base_url.c_str(), '/'), run.web_root_dir.c_str(), relative_dir,
                      relative_dir, &run.extended_forms, false};
  const int64_t count = RewriteTextExtended(context, text, length, &scratch);
  if (scratch.capacity() > (16u << 20)) std::string().swap(scratch);
  return count;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The file a site path names below the web root, percent-decoded, in the platform's spelling; empty
// when it leaves the web root.
std::string FileOfPath(std::string path) {
  if (!run.base_url_path.empty() && run.base_url_path != "/") {
    std::string prefix = run.base_url_path;
    if (prefix.back() != '/') prefix += '/';
    if (path.compare(0, prefix.size(), prefix) != 0) return std::string();
    path.erase(0, prefix.size() - 1);
  }
  std::string file = run.web_root_dir;
  for (size_t i = 1; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%' && i + 2 < path.size() + 0 && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
      c = static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
      i += 2;
    }
    if (c == '\0') return std::string();
    file += c == '/' ? kPlatSeparator : c;
  }
  if (file.find(std::string(1, kPlatSeparator) + ".." ) != std::string::npos) return std::string();
  return file;
}

bool NamesFileOfCopy(const std::string& path) {
  auto known = named_files.find(path);
  if (known != named_files.end()) return known->second;
  const std::string file = FileOfPath(path);
  bool names = false;
  if (!file.empty()) {
    const PlatNameKind kind = PlatKindOf(file.c_str());
    if (kind == kPlatNameFile || kind == kPlatNameLink) {
      names = true;
    } else if (kind == kPlatNameDirectory) {
      std::string index = file;
      if (index.back() != kPlatSeparator) index += kPlatSeparator;
      names = PlatKindOf((index + "index.html").c_str()) == kPlatNameFile;
    }
  }
  if (named_files.size() >= kNamedFilesKept) named_files.clear();
  named_files.emplace(path, names);
  return names;
}

}  // namespace

void GuidesStart(const std::string& base_url, const LinkForms& forms, const std::string& web_root_dir) {
  GuidesOff();
  run.active = true;
  run.classic = !forms.extended;
  run.base_url = base_url;
  std::string address = base_url;
  for (const char* scheme : {"http://", "https://", "//"}) {
    if (Lower(address.substr(0, strlen(scheme))) == scheme) {
      address.erase(0, strlen(scheme));
      break;
    }
  }
  const size_t slash = address.find('/');
  const size_t first_slash = base_url.find('/');
  // The Base URL with a scheme has its path after the host, not at the scheme's slashes.
  run.base_url_path = slash == std::string::npos ? std::string() : address.substr(slash);
  if (first_slash != std::string::npos && base_url.compare(first_slash, 2, "//") == 0) run.base_url_path.clear();
  std::string host = Lower(address.substr(0, slash));
  const size_t colon = host.find(':');
  if (colon != std::string::npos) {
    run.base_port = host.substr(colon + 1);
    host.erase(colon);
  }
  run.base_name = host;
  run.core = host.compare(0, 4, "www.") == 0 ? host.substr(4) : host;
  run.core_searcher.reset(new std::boyer_moore_horspool_searcher<std::string::const_iterator>(run.core.begin(), run.core.end()));
  for (const std::string& alias : forms.aliases) run.aliases.push_back(Lower(alias.substr(0, alias.find('/'))));
  run.web_root_dir = web_root_dir;
  run.extended_forms.extended = true;
  run.extended_forms.aliases.clear();
}

void GuidesOff() {
  run = GuideRun{};
  extended_total = 0;
  lookalike_counts.clear();
  named_files.clear();
}

bool GuidesActive() { return run.active && !run.core.empty(); }

void GuidesLookAtPage(const char* text, size_t length, const char* relative_dir, PageGuides* found) {
  *found = PageGuides{};
  if (!GuidesActive()) return;
  const std::string& core = run.core;
  bool mentioned = false;
  const char* const end = text + length;
  for (const char* at = text;;) {
    at = std::search(at, end, *run.core_searcher);
    if (at == end) break;
    mentioned = true;
    LookAtMention(text, length, static_cast<size_t>(at - text), found);
    at += core.size();
  }
  if (mentioned && run.classic) found->links_in_extended_forms = ExtendedCount(text, length, relative_dir);
}

bool GuidesLookAtFile(const char* full_path, const char* relative_dir, PageGuides* found) {
  *found = PageGuides{};
  if (!GuidesActive()) return true;
  FILE* file = PlatOpenFile(full_path, "rb");
  if (!file) return false;
  thread_local std::string text;
  text.clear();
  char chunk[64 * 1024];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  const bool read = !ferror(file);
  fclose(file);
  if (read) GuidesLookAtPage(text.data(), text.size(), relative_dir, found);
  if (text.capacity() > (16u << 20)) std::string().swap(text);
  return read;
}

void GuidesRecord(const PageGuides& found) {
  extended_total += found.links_in_extended_forms;
  for (const auto& link : found.lookalike_links)
    if (NamesFileOfCopy(link.second)) ++lookalike_counts[link.first];
}

int64_t GuidesLinksInExtendedForms() { return extended_total; }

std::vector<LookalikeHost> GuidesLookalikeHosts() {
  std::vector<LookalikeHost> hosts;
  for (const auto& counted : lookalike_counts) hosts.push_back(LookalikeHost{counted.first, counted.second});
  std::stable_sort(hosts.begin(), hosts.end(),
                   [](const LookalikeHost& a, const LookalikeHost& b) { return a.links > b.links; });
  return hosts;
}

namespace {
GuideWords box_words = kGuideWindow;
}  // namespace

void GuidesUseWords(GuideWords words) { box_words = words; }
GuideWords GuidesWords() { return box_words; }

namespace {
const char kWindowExtended[] = "\"Convert the extended link forms\" in Link Types";
}  // namespace

std::string ExtendedFormsGuide(int64_t links, GuideWords words) {
  if (links <= 0) return std::string();
  return std::to_string(links) + (links == 1 ? " link" : " links") +
         " of the site stand in forms the classic pass leaves (https://, single-quoted or unquoted values, "
         "srcset, url()); " + (words == kGuideWindow ? std::string(kWindowExtended) : std::string("--extended")) +
         " converts them.";
}

std::string LookalikeHostGuide(const LookalikeHost& host, GuideWords words) {
  const std::string options = words == kGuideWindow
                                  ? std::string(kWindowExtended) + ", with " + host.host + " among its other addresses,"
                                  : "--extended --alias " + host.host;
  return std::to_string(host.links) + (host.links == 1 ? " link" : " links") + " to " + host.host +
         ", which looks like the site's host, name files of the copy; " + options + " converts them.";
}
