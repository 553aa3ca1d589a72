// site_guides.cpp: the look at converted pages for links that other options would convert. A page
// is searched once for the site's host (without "www."); only where it is named is the link around
// it read: its host, its path, and whether it stands where the extended pass would convert it.
#include "job/site_guides.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/extended/extended_pass.h"
#include "engine/text_helpers.h"
#include "platform/platform.h"

namespace {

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

bool IsAlias(const GuideRun& run, const std::string& name, const std::string& port) {
  const std::string host = port.empty() ? name : name + ":" + port;
  return std::find(run.aliases.begin(), run.aliases.end(), host) != run.aliases.end() ||
         std::find(run.aliases.begin(), run.aliases.end(), name) != run.aliases.end();
}

bool InExtendedForm(const char* text, size_t url);
size_t LinkStart(const char* text, size_t host_start);

// One mention of the core at hit: a link "//NAME[:PORT]/path" whose NAME is the core or "www." and
// the core, another than the Base URL's host (letter case aside) and no alias.
void LookAtMention(const GuideRun& run, const char* text, size_t length, size_t hit, PageGuides* found) {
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
  if (name == run.base_name && SamePort(port, run.base_port)) {
    // The site itself: the classic pass left it, since it stands in the converted text absolute.
    if (run.classic && (end >= length || text[end] == '/' || EndsPath(text[end])) &&
        InExtendedForm(text, LinkStart(text, start)))
      ++found->links_in_extended_forms;
    return;
  }
  if (IsAlias(run, name, port)) return;
  if (end < length && text[end] != '/' && !EndsPath(text[end])) return;
  size_t path_end = end;
  while (path_end < length && !EndsPath(text[path_end])) ++path_end;
  std::string path(text + end, path_end - end);
  if (path.empty()) path = "/";
  found->lookalike_links.emplace_back(port.empty() ? name : name + ":" + port, path);
}

// --- whether a link of the site stands where the extended pass converts it ---------------------
// Read from the link back to the tag it stands in, as the extended pass reads that tag: the value
// of an attribute it takes links from, the link at the value's start (or a list's item, or inside
// url()); or, outside a tag, inside url() of a style block. Text, scripts and comments are left.

constexpr size_t kTagLookBack = 4096;  // further than any tag of a real page reaches

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The link at url begins a url() (spaces and a quote between them allowed), looking back no further
// than from.
bool AfterUrlOpening(const char* text, size_t from, size_t url) {
  size_t at = url;
  if (at > from && (text[at - 1] == '"' || text[at - 1] == '\'')) --at;
  while (at > from && IsSpace(text[at - 1])) --at;
  if (at < from + 4) return false;
  return LowerAscii(text[at - 4]) == 'u' && LowerAscii(text[at - 3]) == 'r' && LowerAscii(text[at - 2]) == 'l' &&
         text[at - 1] == '(';
}

// The link at url stands first in [value, url) but for spaces, or after a list's separator.
bool StartsItem(const char* text, size_t value, size_t url, bool list) {
  size_t at = url;
  while (at > value && IsSpace(text[at - 1])) --at;
  if (at == value) return true;
  return list && (text[at - 1] == ',' || IsSpace(text[url - 1]));
}

// Reads the tag from its '<' at open up to the link at url: the attribute whose value holds it.
bool InLinkAttribute(const char* text, size_t open, size_t url) {
  size_t at = open + 1;
  if (at < url && (text[at] == '!' || text[at] == '/' || text[at] == '?')) return false;  // comment, end tag
  while (at < url && !IsSpace(text[at]) && text[at] != '>') ++at;  // the tag's name
  while (at < url) {
    while (at < url && (IsSpace(text[at]) || text[at] == '/')) ++at;
    const size_t name = at;
    while (at < url && !IsSpace(text[at]) && text[at] != '=' && text[at] != '>') ++at;
    const size_t name_end = at;
    while (at < url && IsSpace(text[at])) ++at;
    if (at >= url) return false;  // the link stands in a name
    if (text[at] != '=') continue;
    ++at;
    while (at < url && IsSpace(text[at])) ++at;
    char quote = 0;
    if (at < url && (text[at] == '"' || text[at] == '\'')) quote = text[at++];
    const size_t value = at;
    // The value's end, or the link within it.
    if (quote) {
      const void* close = memchr(text + at, quote, url - at);
      if (close) {
        at = static_cast<size_t>(static_cast<const char*>(close) - text) + 1;
        continue;
      }
    } else {
      while (at < url && !IsSpace(text[at]) && text[at] != '>') ++at;
      if (at < url) continue;
    }
    switch (ExtendedAttributeRole(text + name, name_end - name)) {
      case kOneLink: return StartsItem(text, value, url, false);
      case kLinkList: return StartsItem(text, value, url, true);
      case kStyleLinks: return AfterUrlOpening(text, value, url);
      case kNotALinkAttribute: return false;
    }
    return false;
  }
  return false;
}

// The link of the site that begins at url (its scheme, or the "//" of a protocol-relative one)
// stands where the extended pass converts it.
bool InExtendedForm(const char* text, size_t url) {
  const size_t from = url > kTagLookBack ? url - kTagLookBack : 0;
  for (size_t at = url; at > from; --at) {
    const char c = text[at - 1];
    if (c == '>') return AfterUrlOpening(text, at, url);
    if (c == '<') return InLinkAttribute(text, at - 1, url);
  }
  return AfterUrlOpening(text, from, url);
}

// Where the link whose host begins at host_start begins: its scheme, if it has one, else "//".
size_t LinkStart(const char* text, size_t host_start) {
  const size_t slashes = host_start - 2;
  for (const char* scheme : {"https:", "http:"}) {
    const size_t length = strlen(scheme);
    if (slashes < length) continue;
    bool same = true;
    for (size_t i = 0; i < length && same; ++i) same = LowerAscii(text[slashes - length + i]) == scheme[i];
    if (same) return slashes - length;
  }
  return slashes;
}

// The place in text of its byte least often met in pages, by a rough order of how rare letters and
// digits are in markup and prose.
size_t RarestByte(const std::string& text) {
  static const char kRareFirst[] = "qjzx0123456789kvbwyfgpmucdlhrsnioate";
  size_t best = 0;
  size_t best_rank = sizeof kRareFirst;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* found = text[i] ? strchr(kRareFirst, LowerAscii(text[i])) : nullptr;
    const size_t rank = found ? static_cast<size_t>(found - kRareFirst) : sizeof kRareFirst - 1;
    if (rank < best_rank) {
      best_rank = rank;
      best = i;
    }
  }
  return best;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The file a site path names below the web root, percent-decoded, in the platform's spelling; empty
// when it leaves the web root.
std::string FileOfPath(const GuideRun& run, std::string path) {
  if (!run.base_url_path.empty() && run.base_url_path != "/") {
    std::string prefix = run.base_url_path;
    if (prefix.back() != '/') prefix += '/';
    if (path.compare(0, prefix.size(), prefix) != 0) return std::string();
    path.erase(0, prefix.size() - 1);
  }
  std::string file = run.web_root_dir;
  for (size_t i = 1; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
      c = static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
      i += 2;
    }
    if (c == '\0') return std::string();
    file += c == '/' ? kPlatSeparator : c;
  }
  // A path that climbs out of the web root names no file of the copy.
  if (file.find(std::string(1, kPlatSeparator) + "..") != std::string::npos) return std::string();
  return file;
}

bool NamesFileOfCopy(SiteGuides& guides, const std::string& path) {
  std::unordered_map<std::string, bool>& named_files = guides.named_files;
  auto known = named_files.find(path);
  if (known != named_files.end()) return known->second;
  const std::string file = FileOfPath(guides.run, path);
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

void GuidesStart(SiteGuides& guides, const std::string& base_url, const LinkForms& forms,
                 const std::string& web_root_dir) {
  GuidesOff(guides);
  GuideRun& run = guides.run;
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
  run.anchor = RarestByte(run.core);
  for (const std::string& alias : forms.aliases) run.aliases.push_back(Lower(alias.substr(0, alias.find('/'))));
  run.web_root_dir = web_root_dir;
}

void GuidesOff(SiteGuides& guides) {
  guides.run = GuideRun{};
  guides.extended_total = 0;
  guides.lookalike_counts.clear();
  guides.named_files.clear();
}

bool GuidesActive(const SiteGuides& guides) { return guides.run.active && !guides.run.core.empty(); }

namespace {

// Looks at the mentions of the core that begin in [from, to) of text; the bytes around them, up to
// the whole text's length, are read as the link's context.
void LookAtMentions(const GuideRun& run, const char* text, size_t length, size_t from, size_t to,
                    PageGuides* found) {
  const std::string& core = run.core;
  const size_t anchor = run.anchor;
  for (size_t at = from; at < to && at + core.size() <= length;) {
    const void* hit = memchr(text + at + anchor, core[anchor], length - core.size() + 1 - at);
    if (!hit) break;
    const size_t start = static_cast<size_t>(static_cast<const char*>(hit) - text) - anchor;
    if (memcmp(text + start, core.data(), core.size()) != 0) {
      at = start + 1;
      continue;
    }
    if (start >= to) break;
    LookAtMention(run, text, length, start, found);
    at = start + core.size();
  }
}

// A result read back is looked at in pieces: each keeps before it the bytes a mention looks back
// at (its tag, from kTagLookBack) and leaves the mentions of its last kPieceTail bytes to the next
// piece, where the link after them is whole.
constexpr size_t kPieceSize = 4u << 20;
constexpr size_t kPieceLookBack = kTagLookBack + 256;
constexpr size_t kPieceTail = 64u << 10;
// A piece always reaches past the look-back and the tail it keeps; tests make pieces small.
constexpr size_t kSmallestPiece = 2 * (kPieceLookBack + kPieceTail);

}  // namespace

void GuidesLookAtPage(const SiteGuides& guides, const char* text, size_t length, PageGuides* found) {
  *found = PageGuides{};
  if (!GuidesActive(guides)) return;
  LookAtMentions(guides.run, text, length, 0, length, found);
}

bool GuidesLookAtFile(const SiteGuides& guides, const char* full_path, PageGuides* found) {
  *found = PageGuides{};
  if (!GuidesActive(guides)) return true;
  const size_t piece_size = guides.piece_size == 0 ? kPieceSize : std::max(guides.piece_size, kSmallestPiece);
  FILE* file = PlatOpenFile(full_path, "rb");
  if (!file) return false;
  // Only pages whose copy was not kept are read back: their room is taken for each, never kept per
  // thread (a thread's own string would be freed as the thread ends, where not every system can).
  // held bytes of the buffer are from the piece before; mentions before from are looked at already.
  std::string buffer;
  size_t held = 0;
  size_t from = 0;
  bool read = true;
  try {
    buffer.resize(kPieceLookBack + kPieceTail + piece_size);
    for (;;) {
      const size_t got = fread(&buffer[held], 1, piece_size, file);
      if (ferror(file)) {
        read = false;
        break;
      }
      const size_t length = held + got;
      const bool last = got < piece_size;
      const size_t to = last ? length : length - kPieceTail;
      LookAtMentions(guides.run, buffer.data(), length, from, to, found);
      if (last) break;
      // Keep the unlooked tail and the look-back before it for the next piece.
      const size_t keep_from = to > kPieceLookBack ? to - kPieceLookBack : 0;
      held = length - keep_from;
      memmove(&buffer[0], buffer.data() + keep_from, held);
      from = to - keep_from;
    }
  } catch (const std::bad_alloc&) {
    read = false;  // the guides leave this page out; the page itself went through
  }
  fclose(file);
  return read;
}

void GuidesRecord(SiteGuides& guides, const PageGuides& found) {
  guides.extended_total += found.links_in_extended_forms;
  for (const auto& link : found.lookalike_links)
    if (NamesFileOfCopy(guides, link.second)) ++guides.lookalike_counts[link.first];
}

int64_t GuidesLinksInExtendedForms(const SiteGuides& guides) { return guides.extended_total; }

std::vector<LookalikeHost> GuidesLookalikeHosts(const SiteGuides& guides) {
  std::vector<LookalikeHost> hosts;
  for (const auto& counted : guides.lookalike_counts) hosts.push_back(LookalikeHost{counted.first, counted.second});
  std::stable_sort(hosts.begin(), hosts.end(),
                   [](const LookalikeHost& a, const LookalikeHost& b) { return a.links > b.links; });
  return hosts;
}

namespace {
const char kWindowExtended[] = "\"Convert the extended link forms\" in Link Types";
}  // namespace

std::string ExtendedFormsGuide(int64_t links, GuideWords words) {
  if (links <= 0) return std::string();
  const bool one = links == 1;
  return std::to_string(links) + (one ? " link of the site stands in a form" : " links of the site stand in forms") +
         " the classic pass leaves (https://, single-quoted or unquoted values, srcset, url()); " +
         (words == kGuideWindow ? std::string(kWindowExtended) : std::string("--extended")) +
         (one ? " converts it." : " converts them.");
}

std::string LookalikeHostGuide(const LookalikeHost& host, GuideWords words) {
  const std::string options = words == kGuideWindow
                                  ? std::string(kWindowExtended) + ", with " + host.host + " among its other addresses,"
                                  : "--extended --alias " + host.host;
  const bool one = host.links == 1;
  return std::to_string(host.links) + (one ? " link" : " links") + " to " + host.host +
         ", which looks like the site's host, " + (one ? "names a file" : "name files") + " of the copy; " + options +
         (one ? " converts it." : " converts them.");
}
