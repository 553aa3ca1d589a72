// copy_files.cpp: folder listings kept in a cache of fixed room, and the copy's canonical links.
#include "job/copy_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/saved_names.h"
#include "engine/site_address.h"
#include "engine/text_helpers.h"
#include "platform/platform.h"

namespace {

// What an entry costs beside its names: the map's node and the kept pair.
constexpr size_t kEntryOverhead = 64;
// Folders deeper than this are not searched for pages: no copy is that deep, a loop might be.
constexpr int kDeepestFolder = 64;
// A page's canonical link stands in its head, which this much of the page holds.
constexpr size_t kHeadBytes = 64 * 1024;

std::string Lowered(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

bool IsHtmlName(const std::string& name) {
  return EndsWithNoCase(name.c_str(), ".html") || EndsWithNoCase(name.c_str(), ".htm");
}

// A name a mirroring tool may have saved a page under: with the type's suffix, without any, or
// with a query in it.
bool MayBePage(const std::string& name) {
  return IsHtmlName(name) || name.find('.') == std::string::npos || name.find_first_of("?@") != std::string::npos;
}

SiteFiles::Kind KindOfEntry(const PlatDirEntry& entry) {
  if (entry.is_directory || entry.target == kPlatEntryDirectory) return SiteFiles::kFolder;
  if (entry.type == kPlatEntryFile || entry.target == kPlatEntryFile) return SiteFiles::kFile;
  return SiteFiles::kMissing;
}

std::string OnDisk(const std::string& web_root_dir, const std::string& path) {
  std::string full = web_root_dir;
  for (char c : path) full += c == '/' ? kPlatSeparator : c;
  return full;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The value of the attribute name (lower case) in the tag text [begin, end), or false.
bool AttributeOf(const std::string& text, size_t begin, size_t end, const char* name, std::string* value) {
  const size_t name_length = strlen(name);
  size_t at = begin;
  while (at < end) {
    while (at < end && (IsBlank(text[at]) || text[at] == '/')) ++at;
    const size_t name_begin = at;
    while (at < end && !IsBlank(text[at]) && text[at] != '=' && text[at] != '>') ++at;
    const size_t name_end = at;
    while (at < end && IsBlank(text[at])) ++at;
    std::string found;
    if (at < end && text[at] == '=') {
      ++at;
      while (at < end && IsBlank(text[at])) ++at;
      if (at < end && (text[at] == '"' || text[at] == '\'')) {
        const size_t closing = text.find(text[at], at + 1);
        const size_t value_end = closing == std::string::npos || closing > end ? end : closing;
        found = text.substr(at + 1, value_end - at - 1);
        at = value_end + 1;
      } else {
        const size_t value_begin = at;
        while (at < end && !IsBlank(text[at]) && text[at] != '>') ++at;
        found = text.substr(value_begin, at - value_begin);
      }
    }
    if (name_end - name_begin == name_length &&
        Lowered(text.substr(name_begin, name_length)) == name) {
      *value = found;
      return true;
    }
    if (name_end == name_begin) ++at;
  }
  return false;
}

// The href of the head's <link rel="canonical">, as written; false when it has none.
bool CanonicalHrefIn(const std::string& head, std::string* href) {
  const std::string lowered = Lowered(head);
  size_t at = 0;
  while ((at = lowered.find("<link", at)) != std::string::npos) {
    const size_t begin = at + 5;
    const size_t end = std::min(lowered.find('>', begin), lowered.size());
    at = begin;
    if (begin < lowered.size() && !IsBlank(lowered[begin])) continue;
    std::string rel;
    if (!AttributeOf(lowered, begin, end, "rel", &rel)) continue;
    bool canonical = false;
    for (size_t word = 0; word < rel.size();) {
      while (word < rel.size() && IsBlank(rel[word])) ++word;
      size_t word_end = word;
      while (word_end < rel.size() && !IsBlank(rel[word_end])) ++word_end;
      canonical |= rel.compare(word, word_end - word, "canonical") == 0;
      word = word_end;
    }
    if (canonical && AttributeOf(head, begin, end, "href", href)) return true;
  }
  return false;
}

}  // namespace

CopyFiles::CopyFiles(std::string web_root_dir, std::string base_url, std::vector<std::string> aliases, size_t budget)
    : web_root_dir_(std::move(web_root_dir)),
      base_url_(std::move(base_url)),
      aliases_(std::move(aliases)),
      budget_(budget) {}

const CopyFiles::Folder& CopyFiles::FolderAt(const std::string& path, const std::string& disk_path) {
  auto found = folders_.find(path);
  if (found != folders_.end()) {
    ages_.splice(ages_.begin(), ages_, found->second.age);
    return found->second;
  }
  Folder& folder = folders_[path];
  ages_.push_front(path);
  folder.age = ages_.begin();
  folder.bytes = path.size() + kEntryOverhead;
  ++folders_read_;
  // A folder that cannot be listed holds nothing; so it is kept, and asked about no more.
  const std::string full = OnDisk(web_root_dir_, disk_path);
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirstIn(full.c_str(), &entry);
  if (listing) {
    do {
      if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
      const Kind kind = KindOfEntry(entry);
      if (kind == kMissing) continue;
      const std::string own = entry.name;
      std::string utf8;
      PlatNameToUtf8(entry.name, &utf8);
      for (const std::string* spelling : {&own, static_cast<const std::string*>(&utf8)}) {
        if (folder.entries.emplace(*spelling, std::make_pair(own, kind)).second)
          folder.bytes += spelling->size() + own.size() + kEntryOverhead;
#ifdef _WIN32
        // Names differing only in letter case are one on Windows.
        if (folder.entries.emplace(Lowered(*spelling), std::make_pair(own, kind)).second)
          folder.bytes += spelling->size() + own.size() + kEntryOverhead;
#endif
      }
    } while (PlatListNext(listing, &entry));
    PlatListClose(listing);
  }
  bytes_ += folder.bytes;
  // The oldest folders go; the one just read stays, whatever it takes.
  while (bytes_ + canonical_bytes_ > budget_ && ages_.size() > 1) {
    auto oldest = folders_.find(ages_.back());
    bytes_ -= oldest->second.bytes;
    folders_.erase(oldest);
    ages_.pop_back();
  }
  return folder;
}

const std::pair<std::string, SiteFiles::Kind>* CopyFiles::EntryOf(const Folder& folder, const std::string& name) const {
  auto found = folder.entries.find(name);
#ifdef _WIN32
  if (found == folder.entries.end()) found = folder.entries.find(Lowered(name));
#endif
  return found == folder.entries.end() ? nullptr : &found->second;
}

SiteFiles::Kind CopyFiles::KindOf(const std::string& path) {
  if (path.empty()) return kFolder;
  const std::lock_guard<std::mutex> hold(lock_);
  std::string folder_path, disk_path;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const auto* entry = EntryOf(FolderAt(folder_path, disk_path), name);
    if (!entry) return kMissing;
    if (slash == std::string::npos) return entry->second;
    if (entry->second != kFolder) return kMissing;
    if (!folder_path.empty()) {
      folder_path += '/';
      disk_path += '/';
    }
    folder_path += name;
    disk_path += entry->first;
    start = slash + 1;
  }
}

void CopyFiles::NoteCanonicalLink(const std::string& link_path, const std::string& full_path) {
  FILE* file = PlatOpenFile(full_path.c_str(), "rb");
  if (!file) return;
  std::string head(kHeadBytes, '\0');
  head.resize(fread(&head[0], 1, head.size(), file));
  fclose(file);
  ++pages_read_;
  // Only the head is looked at: a canonical link in the body is no page's own.
  const std::string lowered = Lowered(head);
  const size_t body = std::min(lowered.find("</head"), lowered.find("<body"));
  if (body != std::string::npos) head.resize(body);
  std::string href;
  if (!CanonicalHrefIn(head, &href)) return;
  href = WithReferencesDecoded(href);
  size_t begin = 0, end = href.size();
  while (begin < end && static_cast<unsigned char>(href[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(href[end - 1]) <= ' ') --end;
  href = href.substr(begin, end - begin);
  const char* site_path = ExtendedSitePath(href.c_str(), base_url_.c_str(), aliases_);
  std::string root_relative;
  if (!site_path && href.size() > 1 && href[0] == '/' && href[1] != '/') {
    // Root-relative: below the Base URL's path when it lies there.
    const size_t base_slash = base_url_.find('/');
    const std::string base_path = base_slash == std::string::npos ? "" : base_url_.substr(base_slash);
    if (href.compare(0, base_path.size(), base_path) == 0 &&
        (href.size() == base_path.size() || IsSeparator(href[base_path.size()])))
      root_relative = href.substr(base_path.size());
    else if (base_path.empty())
      root_relative = href;
    else
      return;
    site_path = root_relative.c_str();
  }
  if (!site_path) return;
  const std::string key = CanonicalKeyOf(site_path);
  // Beyond half the room, further pages' canonical links are not kept: fitting then falls back
  // to the links as they are converted today.
  const size_t cost = key.size() * 2 + link_path.size() * 2 + 4 * kEntryOverhead;
  if (canonical_bytes_ + cost > budget_ / 2) return;
  canonical_bytes_ += cost;
  pages_naming_[key].push_back(link_path);
  key_of_page_[link_path] = key;
}

void CopyFiles::ReadCanonicalLinksBelow(const std::string& link_path, const std::string& disk_path, int depth) {
  if (depth > kDeepestFolder) return;
  const std::string full = OnDisk(web_root_dir_, disk_path);
  std::vector<std::pair<std::string, std::string>> folders;  // link spelling, disk spelling
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirstIn(full.c_str(), &entry);
  if (!listing) return;
  do {
    if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
    std::string utf8;
    PlatNameToUtf8(entry.name, &utf8);
    const std::string link_name = link_path.empty() ? utf8 : link_path + '/' + utf8;
    const std::string disk_name = disk_path.empty() ? std::string(entry.name) : disk_path + '/' + entry.name;
    // A link to a folder is not followed: it may lead back up.
    if (entry.type == kPlatEntryDirectory) folders.emplace_back(link_name, disk_name);
    else if (KindOfEntry(entry) == kFile && MayBePage(entry.name))
      NoteCanonicalLink(link_name, OnDisk(web_root_dir_, disk_name));
  } while (PlatListNext(listing, &entry));
  PlatListClose(listing);
  for (const auto& folder : folders) ReadCanonicalLinksBelow(folder.first, folder.second, depth + 1);
}

void CopyFiles::ReadCanonicalLinks() {
  std::call_once(canonical_once_, [this] {
    const std::lock_guard<std::mutex> hold(lock_);
    ReadCanonicalLinksBelow("", "", 0);
    // Listings yield names in any order: the pages of one URL are kept in one.
    for (auto& pages : pages_naming_) std::sort(pages.second.begin(), pages.second.end());
  });
}

std::vector<std::string> CopyFiles::PagesNaming(const std::string& key) {
  ReadCanonicalLinks();
  auto found = pages_naming_.find(key);
  return found == pages_naming_.end() ? std::vector<std::string>() : found->second;
}

std::string CopyFiles::CanonicalKeyOfPage(const std::string& path) {
  ReadCanonicalLinks();
  auto found = key_of_page_.find(path);
  return found == key_of_page_.end() ? std::string() : found->second;
}

size_t CopyFiles::FoldersRead() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return folders_read_;
}

size_t CopyFiles::BytesHeld() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return bytes_ + canonical_bytes_;
}

size_t CopyFiles::PagesReadForCanonicalLinks() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return pages_read_;
}
