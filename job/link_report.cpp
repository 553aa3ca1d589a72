// link_report.cpp: the link report: the links of each converted page, resolved as a browser
// resolves them while the walk goes on (text work only), then looked up in the web root after the
// walk, when the current directory is free to move, and written as one CSV file.
#include "job/link_report.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/site_address.h"
#include "engine/text_helpers.h"
#include "job/file_filter.h"
#include "platform/platform.h"

namespace {

enum Problem { kNoProblem, kMissing, kCase, kAnchor, kAbsolute };
const char* const kProblemNames[] = {"", "missing", "case", "anchor", "absolute"};

// A link of a page, as far as the walk could tell: its problem when the text alone shows it, or
// the target to look up once the walk is over.
struct Gathered {
  Problem known;                      // kNoProblem: still to be looked up
  std::vector<std::string> segments;  // the target below the web root, decoded
  bool folder;                        // the target is a folder (and its index file, when one is set)
  bool has_fragment;
  std::string fragment;  // decoded
  bool of_page;          // a link without a path: what it names is the page's own
};

// One link of the report's pages, kept small: a big site has millions of links, most of them the
// same few texts and targets, which are therefore kept once each.
struct Row {
  uint32_t page;
  uint32_t line;
  uint32_t link;
  uint32_t target;  // kNoTarget when the problem is known
  Problem known;
};
constexpr uint32_t kNoTarget = UINT32_MAX;

bool active = false;
LinkReportRun run;
std::vector<std::string> base_segments;  // the Base URL's path, decoded
std::vector<Row> rows_gathered;
std::vector<std::string> pages;  // below the web root, '/' between names, UTF-8
std::vector<std::string> links;
std::unordered_map<std::string, uint32_t> link_ids;
std::vector<Gathered> targets;
std::unordered_map<std::string, uint32_t> target_ids;

// What the links of the last pages' folder came to: pages of one folder share most of their
// links (menus, headers, footers), which are thus worked out once for all of them.
struct Resolved {
  bool row;
  Problem known;
  uint32_t target;
  uint32_t link;
};
std::unordered_map<std::string, Resolved> resolved_here;
std::vector<std::string> resolved_folder;
bool resolved_elsewhere = false;

// The index of text in the list, added there when it is new.
uint32_t Interned(const std::string& text, std::vector<std::string>& list,
                  std::unordered_map<std::string, uint32_t>& ids) {
  auto found = ids.emplace(text, static_cast<uint32_t>(list.size()));
  if (found.second) list.push_back(text);
  return found.first->second;
}

uint32_t TargetId(const Gathered& target) {
  // Names hold no zero byte (such a name is missing before it gets here): it parts them.
  std::string key;
  for (const std::string& segment : target.segments) key += segment + '\0';
  key += target.folder ? 'd' : 'f';
  if (target.has_fragment) key += '#' + target.fragment;
  auto found = target_ids.emplace(key, static_cast<uint32_t>(targets.size()));
  if (found.second) targets.push_back(target);
  return found.first->second;
}

// A folder of the web root as its listing shows it, read once.
struct Folder {
  struct Entry {
    std::string name;
    bool directory;
    bool file;
  };
  std::vector<Entry> entries;
  std::unordered_map<std::string, size_t> exact;
  std::unordered_map<std::string, size_t> folded;  // first entry of each lower-case spelling
};
std::map<std::string, Folder> folders;
std::map<std::string, std::set<std::string>> anchors_of;  // ids and <a> names of each file read

bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string Lowered(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Dot segments as a browser reads them, escaped dots included.
bool IsDot(const std::string& segment) { return segment == "." || Lowered(segment) == "%2e"; }
bool IsDotDot(const std::string& segment) {
  const std::string lowered = Lowered(segment);
  return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// What a browser makes of a URL: leading and trailing blanks and control bytes dropped, tabs and
// line ends inside removed.
std::string Cleaned(const std::string& link) {
  size_t begin = 0, end = link.size();
  while (begin < end && static_cast<unsigned char>(link[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(link[end - 1]) <= ' ') --end;
  std::string out;
  for (size_t i = begin; i < end; ++i)
    if (link[i] != '\t' && link[i] != '\n' && link[i] != '\r') out += link[i];
  return out;
}

// True when link begins with a scheme ("mailto:", "http:"): a letter, then letters, digits, '+',
// '-' or '.', then ':' before any '/', '?' or '#'.
bool HasScheme(const std::string& link) {
  if (link.empty() || !((link[0] >= 'a' && link[0] <= 'z') || (link[0] >= 'A' && link[0] <= 'Z'))) return false;
  for (size_t i = 1; i < link.size(); ++i) {
    const char c = link[i];
    if (c == ':') return true;
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                         c == '-' || c == '.';
    if (!allowed) return false;
  }
  return false;
}

// Where a page's links resolve: the folder (decoded names from the host's root), or nowhere in
// the site when its base leads elsewhere; and what a link without a path names.
struct Resolution {
  std::vector<std::string> folder;
  bool elsewhere = false;
  std::vector<std::string> self;  // below the web root
  bool self_folder = false;
  bool self_is_page = true;  // no base stands for the page
};

// The names of path taken onto stack (decoded names from the host's root) as a browser takes
// them; *folder tells that the result names a folder. The target below the web root goes to
// below; false when it lies outside the Base URL's path.
bool ResolvePath(const std::string& path, std::vector<std::string> stack, std::vector<std::string>* below,
                 bool* folder) {
  *folder = false;
  const std::vector<std::string> parts = Split(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    if (IsDot(part) || part.empty()) {
      *folder = last || *folder;
    } else if (IsDotDot(part)) {
      if (!stack.empty()) stack.pop_back();
      *folder = last || *folder;
    } else {
      stack.push_back(PercentDecoded(part));
      *folder = false;
    }
  }
  if (stack.size() < base_segments.size() || !std::equal(base_segments.begin(), base_segments.end(), stack.begin()))
    return false;
  below->assign(stack.begin() + static_cast<std::ptrdiff_t>(base_segments.size()), stack.end());
  if (below->empty()) *folder = true;
  return true;
}

// The path part of a link (query and fragment split off), separators as a browser reads them.
std::string PathOf(const std::string& link) {
  const std::string before_fragment = link.substr(0, link.find('#'));
  std::string path = before_fragment.substr(0, before_fragment.find('?'));
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Resolves link's path against the resolution; false when it lies outside the copy.
bool ResolveLinkPath(const std::string& path, const Resolution& where, std::vector<std::string>* below,
                     bool* folder) {
  if (path[0] == '/') return ResolvePath(path.substr(1), {}, below, folder);
  return ResolvePath(path, where.folder, below, folder);
}

// Works out what the text of one link tells: no row, a problem, or a target to look up.
bool Resolve(const std::string& value, const Resolution& where, Gathered* out) {
  const std::string link = Cleaned(value);
  if (link.empty()) return false;
  if (ExtendedSitePath(link.c_str(), run.base_url.c_str(), run.link_forms.aliases)) {
    out->known = kAbsolute;
    return true;
  }
  // Other hosts (also "//host/..."), and every other scheme, lead outside the copy; so does every
  // relative link under a base that leads elsewhere.
  if (HasScheme(link) || (link.size() >= 2 && IsSeparator(link[0]) && IsSeparator(link[1])) || where.elsewhere)
    return false;

  const size_t hash = link.find('#');
  out->has_fragment = hash != std::string::npos;
  if (out->has_fragment) out->fragment = PercentDecoded(link.substr(hash + 1));
  const std::string path = PathOf(link);
  if (path.empty()) {
    // The page itself (or its base); without a fragment to find in it, it is there.
    if (!out->has_fragment || out->fragment.empty()) return false;
    out->segments = where.self;
    out->folder = where.self_folder;
    out->of_page = true;
    out->known = kNoProblem;
    return true;
  }
  if (!ResolveLinkPath(path, where, &out->segments, &out->folder)) {
    // Outside the Base URL's path lies no file of the copy.
    out->known = kMissing;
    return true;
  }
  for (const std::string& segment : out->segments) {
    // A name with an escaped separator or zero byte names nothing on disk.
    if (segment.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
      out->known = kMissing;
      return true;
    }
  }
  out->known = kNoProblem;
  return true;
}

// Whether text's [begin, end) is name (lower case), without case.
bool NameIs(const std::string& text, size_t begin, size_t end, const char* name) {
  const size_t length = strlen(name);
  if (end - begin != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (LowerAscii(text[begin + i]) != name[i]) return false;
  return true;
}

// The href of the page's first <base> element, as it stands in text; false when there is none.
bool BaseHrefIn(const std::string& text, std::string* href) {
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    ++at;
    if (at + 4 > text.size() || !NameIs(text, at, at + 4, "base") ||
        (at + 4 < text.size() && !IsAsciiBlank(text[at + 4]) && text[at + 4] != '/' && text[at + 4] != '>'))
      continue;
    const size_t tag_end = std::min(text.find('>', at), text.size());
    const std::string tag = text.substr(at + 4, tag_end - at - 4);
    const std::string lowered = Lowered(tag);
    size_t name = 0;
    while ((name = lowered.find("href", name)) != std::string::npos) {
      const bool starts = name == 0 || IsAsciiBlank(lowered[name - 1]);
      size_t equals = name + 4;
      name = equals;
      while (equals < tag.size() && IsAsciiBlank(tag[equals])) ++equals;
      if (!starts || equals >= tag.size() || tag[equals] != '=') continue;
      size_t value = equals + 1;
      while (value < tag.size() && IsAsciiBlank(tag[value])) ++value;
      size_t value_end;
      if (value < tag.size() && (tag[value] == '"' || tag[value] == '\'')) {
        value_end = tag.find(tag[value], value + 1);
        ++value;
        if (value_end == std::string::npos) value_end = tag.size();
      } else {
        value_end = value;
        while (value_end < tag.size() && !IsAsciiBlank(tag[value_end])) ++value_end;
      }
      *href = tag.substr(value, value_end - value);
      return true;
    }
    return false;  // a browser takes the first <base> only, and this one has no href
  }
  return false;
}

// Where the links of a page in page_folder (below the web root) resolve, its base considered.
Resolution ResolutionOf(const std::vector<std::string>& page_folder, const std::string& page_name,
                        const std::string& text) {
  Resolution where;
  where.folder = base_segments;
  where.folder.insert(where.folder.end(), page_folder.begin(), page_folder.end());
  where.self = page_folder;
  where.self.push_back(page_name);
  std::string href;
  if (!BaseHrefIn(text, &href)) return where;
  href = Cleaned(href);
  if (href.empty()) return where;
  std::vector<std::string> below;
  bool folder = false;
  bool inside;
  if (const char* site_path = ExtendedSitePath(href.c_str(), run.base_url.c_str(), run.link_forms.aliases)) {
    std::string path = PathOf(site_path);
    inside = ResolvePath(path.empty() ? path : path.substr(1), base_segments, &below, &folder);
  } else if (HasScheme(href) || (href.size() >= 2 && IsSeparator(href[0]) && IsSeparator(href[1]))) {
    where.elsewhere = true;
    return where;
  } else {
    const std::string path = PathOf(href);
    if (path.empty()) return where;
    inside = ResolveLinkPath(path, where, &below, &folder);
  }
  if (!inside) {
    where.elsewhere = true;  // a folder of the host outside the copy: nothing to look up there
    return where;
  }
  where.self = below;
  where.self_folder = folder;
  where.self_is_page = false;
  if (!folder && !below.empty()) below.pop_back();  // the base's file name is not its folder
  where.folder = base_segments;
  where.folder.insert(where.folder.end(), below.begin(), below.end());
  return where;
}

std::string Joined(const std::string& root, const std::vector<std::string>& names, size_t count) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) {
    if (!path.empty() && path.back() != kPlatSeparator) path += kPlatSeparator;
    path += names[i];
  }
  return path;
}

// The folder's listing, read on first use; a folder that cannot be listed holds nothing.
const Folder& FolderAt(const std::string& full_path) {
  auto found = folders.find(full_path);
  if (found != folders.end()) return found->second;
  Folder& folder = folders[full_path];
  if (PlatChangeDirectory(full_path.c_str()) != 0) return folder;
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirst(&entry);
  if (!listing) return folder;
  do {
    if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
    Folder::Entry kept{entry.name, entry.is_directory || entry.target == kPlatEntryDirectory,
                       entry.type == kPlatEntryFile || entry.target == kPlatEntryFile};
    // A browser asks for a name in UTF-8, whatever the page's own encoding; on Windows the
    // listing spells it in the ANSI code page, so either spelling finds it.
    std::string utf8;
    PlatNameToUtf8(entry.name, &utf8);
    for (const std::string* spelling : {&kept.name, &utf8}) {
      folder.exact.emplace(*spelling, folder.entries.size());
      folder.folded.emplace(Lowered(*spelling), folder.entries.size());
    }
    folder.entries.push_back(kept);
  } while (PlatListNext(listing, &entry));
  PlatListClose(listing);
  return folder;
}

// The entry of name in the folder: its own spelling, else one differing in letter case only
// (*cased then set); nullptr when there is neither.
const Folder::Entry* EntryOf(const Folder& folder, const std::string& name, bool* cased) {
  auto exact = folder.exact.find(name);
  if (exact != folder.exact.end()) return &folder.entries[exact->second];
  auto folded = folder.folded.find(Lowered(name));
  if (folded == folder.folded.end()) return nullptr;
  *cased = true;
  return &folder.entries[folded->second];
}

// The ids, and the names of <a> and <map> elements, in a page's text.
std::set<std::string> AnchorsInText(const std::string& text) {
  std::set<std::string> anchors;
  const size_t length = text.size();
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    if (text.compare(at, 4, "<!--") == 0) {
      const size_t end = text.find("-->", at + 4);
      if (end == std::string::npos) break;
      at = end + 3;
      continue;
    }
    ++at;
    const size_t name_begin = at;
    while (at < length && (isalnum(static_cast<unsigned char>(text[at])) || text[at] == '-' || text[at] == ':')) ++at;
    if (at == name_begin) continue;
    // An <a> name is a fragment's target too, and a <map> name the target of a usemap's.
    const bool named = NameIs(text, name_begin, at, "a") || NameIs(text, name_begin, at, "map");
    // The attributes, up to the tag's '>'.
    while (at < length && text[at] != '>') {
      if (IsAsciiBlank(text[at]) || text[at] == '/') {
        ++at;
        continue;
      }
      const size_t attribute = at;
      while (at < length && !IsAsciiBlank(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') ++at;
      const bool is_id = NameIs(text, attribute, at, "id");
      const bool is_name = named && NameIs(text, attribute, at, "name");
      while (at < length && IsAsciiBlank(text[at])) ++at;
      if (at >= length || text[at] != '=') continue;
      ++at;
      while (at < length && IsAsciiBlank(text[at])) ++at;
      size_t value = at, value_end;
      if (at < length && (text[at] == '"' || text[at] == '\'')) {
        value = at + 1;
        value_end = text.find(text[at], value);
        if (value_end == std::string::npos) value_end = length;
        at = value_end < length ? value_end + 1 : length;
      } else {
        while (at < length && !IsAsciiBlank(text[at]) && text[at] != '>') ++at;
        value_end = at;
      }
      if (is_id || is_name)
        anchors.insert(text.substr(value, value_end - value));
    }
  }
  return anchors;
}

// The same of the file at path; a file that cannot be read has none.
std::set<std::string> AnchorsIn(const std::string& path) {
  FILE* file = PlatOpenFile(path.c_str(), "rb");
  if (!file) return {};
  std::string text;
  char buffer[64 * 1024];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  fclose(file);
  return AnchorsInText(text);
}

// The problem of a gathered link whose target is to be looked up in the web root.
Problem LookUp(const Gathered& link) {
  const std::string& root = run.web_root_dir;
  bool cased = false;
  std::vector<std::string> names;  // the target's names as the listings spell them
  bool folder = link.folder;
  for (size_t i = 0; i < link.segments.size(); ++i) {
    const bool last = i + 1 == link.segments.size();
    const Folder& listed = FolderAt(Joined(root, names, names.size()));
    const Folder::Entry* entry = EntryOf(listed, link.segments[i], &cased);
    if (!entry) return kMissing;
    if (!last || folder) {
      if (!entry->directory) return kMissing;
    } else if (!entry->file) {
      // A name that is a folder serves its folder, as a server redirects to it.
      if (!entry->directory) return kMissing;
      folder = true;
    }
    names.push_back(entry->name);
  }
  if (folder) {
    if (run.link_forms.index_file.empty()) return cased ? kCase : kNoProblem;
    const Folder& listed = FolderAt(Joined(root, names, names.size()));
    const Folder::Entry* entry = EntryOf(listed, run.link_forms.index_file, &cased);
    if (!entry || !entry->file) return kMissing;
    names.push_back(entry->name);
  }
  if (cased) return kCase;
  if (!link.has_fragment || link.fragment.empty() || names.empty()) return kNoProblem;
  // Only a page of the run is read for its anchors: another file's fragment means what that
  // file's kind makes it mean.
  if (!MatchesFilter(names.back().c_str(), run.filter.c_str())) return kNoProblem;
  const std::string path = Joined(root, names, names.size());
  auto found = anchors_of.find(path);
  if (found == anchors_of.end()) found = anchors_of.emplace(path, AnchorsIn(path)).first;
  return found->second.count(link.fragment) ? kNoProblem : kAnchor;
}

// The report's text into file; false on a write error.
bool WriteRows(FILE* file, const std::vector<const Row*>& rows, const std::vector<Problem>& problems) {
  // RFC 4180's line end, CR LF, which every spreadsheet reads.
  std::string text = "page,line,link,problem\r\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    text += CsvField(pages[rows[i]->page]);
    text += ',';
    text += std::to_string(rows[i]->line);
    text += ',';
    text += CsvField(links[rows[i]->link]);
    text += ',';
    text += kProblemNames[problems[i]];
    text += "\r\n";
  }
  return fwrite(text.data(), 1, text.size(), file) == text.size() && fflush(file) == 0 && !ferror(file);
}

// Everything gathered, its room given back: a big site's links take a good deal of it.
void Clear() {
  std::vector<Row>().swap(rows_gathered);
  std::vector<std::string>().swap(pages);
  std::vector<std::string>().swap(links);
  std::unordered_map<std::string, uint32_t>().swap(link_ids);
  std::vector<Gathered>().swap(targets);
  std::unordered_map<std::string, uint32_t>().swap(target_ids);
  std::unordered_map<std::string, Resolved>().swap(resolved_here);
  resolved_folder.clear();
  resolved_elsewhere = false;
  folders.clear();
  anchors_of.clear();
  base_segments.clear();
}

}  // namespace

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void LinkReportStart(const LinkReportRun& report_run) {
  Clear();
  run = report_run;
  active = true;
  const char* slash = strchr(run.base_url.c_str(), '/');
  if (slash) {
    for (const std::string& segment : Split(slash + 1))
      if (!segment.empty()) base_segments.push_back(PercentDecoded(segment));
  }
}

void LinkReportOff() {
  Clear();
  active = false;
}

bool LinkReportActive() { return active; }

void LinkReportPage(const char* below, const char* name, const PageListing& listing) {
  if (!active) return;
  std::vector<std::string> page_folder;
  for (const std::string& segment : Split(below))
    if (!segment.empty()) page_folder.push_back(segment);
  std::string page_path;
  for (const std::string& segment : page_folder) page_path += segment + '/';
  page_path += name;
  std::string page_utf8;
  PlatNameToUtf8(page_path.c_str(), &page_utf8);
  const uint32_t page = static_cast<uint32_t>(pages.size());
  bool any = false;

  const Resolution where = ResolutionOf(page_folder, name, listing.text);
  if (where.folder != resolved_folder || where.elsewhere != resolved_elsewhere) {
    resolved_here.clear();
    resolved_folder = where.folder;
    resolved_elsewhere = where.elsewhere;
  }
  std::vector<ListedValue> values = listing.values;
  std::stable_sort(values.begin(), values.end(),
                   [](const ListedValue& a, const ListedValue& b) { return a.begin < b.begin; });
  const std::string& text = listing.text;
  size_t line = 1;
  size_t counted = 0;  // line feeds are counted in text before this
  std::set<std::string> page_anchors;
  bool page_anchors_read = false;
  for (const ListedValue& value : values) {
    if (value.end > text.size() || value.begin > value.end) continue;
    // CR LF, CR alone and LF each end a line: every LF counts, and every CR that no LF follows.
    const char* from = text.data() + counted;
    const char* to = text.data() + value.begin;
    for (const char* lf = from; (lf = static_cast<const char*>(memchr(lf, '\n', static_cast<size_t>(to - lf)))); ++lf)
      ++line;
    for (const char* cr = from; (cr = static_cast<const char*>(memchr(cr, '\r', static_cast<size_t>(to - cr)))); ++cr)
      if (cr + 1 >= text.data() + text.size() || cr[1] != '\n') ++line;
    counted = value.begin;
    const std::string link_text = text.substr(value.begin, value.end - value.begin);
    auto known = resolved_here.find(link_text);
    Resolved resolved;
    if (known != resolved_here.end()) {
      resolved = known->second;
    } else {
      Gathered link;
      link.known = kNoProblem;
      link.folder = false;
      link.has_fragment = false;
      link.of_page = false;
      resolved.row = Resolve(link_text, where, &link);
      if (resolved.row && link.of_page && where.self_is_page) {
        // The page's own anchors are in its text at hand: read once, and only for such a link.
        if (!page_anchors_read) page_anchors = AnchorsInText(text);
        page_anchors_read = true;
        if (page_anchors.count(link.fragment)) resolved.row = false;
        link.known = kAnchor;
      }
      resolved.known = link.known;
      resolved.target = resolved.row && link.known == kNoProblem ? TargetId(link) : kNoTarget;
      resolved.link = resolved.row ? Interned(link_text, links, link_ids) : 0;
      if (!link.of_page) resolved_here.emplace(link_text, resolved);
    }
    if (!resolved.row) continue;
    rows_gathered.push_back(Row{page, static_cast<uint32_t>(line), resolved.link, resolved.target, resolved.known});
    any = true;
  }
  if (any) pages.push_back(page_utf8);
}

int LinkReportWrite(const std::string& path, size_t* rows) {
  *rows = 0;
  char saved_dir[1024];
  const bool saved = PlatCurrentDirectory(saved_dir, sizeof saved_dir) == 0;
  std::vector<const Row*> listed;
  std::vector<Problem> problems;
  // Each target is looked up once, however many links lead to it.
  std::vector<signed char> target_problems(targets.size(), -1);
  for (const Row& row : rows_gathered) {
    Problem problem = row.known;
    if (row.target != kNoTarget) {
      signed char& known = target_problems[row.target];
      if (known < 0) known = static_cast<signed char>(LookUp(targets[row.target]));
      problem = static_cast<Problem>(known);
    }
    if (problem == kNoProblem) continue;
    listed.push_back(&row);
    problems.push_back(problem);
  }
  if (saved) PlatChangeDirectory(saved_dir);
  // By page, in the order of their links: the walk's order is the file system's, and a report
  // that reads the same for the same tree can be compared with the last one.
  std::vector<size_t> order(listed.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pages[listed[a]->page] < pages[listed[b]->page]; });
  std::vector<const Row*> sorted_rows;
  std::vector<Problem> sorted_problems;
  for (size_t i : order) {
    sorted_rows.push_back(listed[i]);
    sorted_problems.push_back(problems[i]);
  }
  listed.swap(sorted_rows);
  problems.swap(sorted_problems);

  // Written beside its place under a name of its own, and given the report's name only whole.
  FILE* file = nullptr;
  std::string working;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    working = path + ".~" + std::to_string(attempt);
    file = PlatCreateNewFile(working.c_str());
    if (!file && errno != EEXIST) return errno;
  }
  if (!file) return EEXIST;
  errno = 0;
  const bool written = WriteRows(file, listed, problems);
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error == 0) error = PlatReplaceFile(working.c_str(), path.c_str());
  if (error != 0) {
    PlatRemoveFile(working.c_str());
    return error;
  }
  *rows = listed.size();
  return 0;
}
