// copy_files.cpp: folder listings kept in a cache of fixed room, and the copy's canonical links.
#include "job/copy_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "engine/url/saved_names.h"
#include "engine/url/site_address.h"
#include "engine/text_helpers.h"
#include "platform/platform.h"

namespace {

// What an entry costs beside its names: the map's node and the kept pair.
constexpr size_t kEntryOverhead = 64;
// Folders deeper than this are not searched for pages: no copy is that deep, a loop might be.
constexpr int kDeepestFolder = 64;
// A page's canonical link stands in its head, which this much of the page holds.
constexpr size_t kHeadBytes = 64 * 1024;
// The pages whose heads are read at once: their names are held meanwhile, in bounded room.
constexpr size_t kPagesAtOnce = 1024;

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

// A listing closed however its reading ends, a failed allocation included.
struct ListingCloser {
  PlatListing* listing;
  ~ListingCloser() { PlatListClose(listing); }
};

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

CopyFiles::Folder CopyFiles::ReadFolder(const std::string& full_path) {
  Folder folder;
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirstIn(full_path.c_str(), &entry);
  if (!listing) return folder;
  const ListingCloser closer{listing};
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
  return folder;
}

const CopyFiles::Folder& CopyFiles::FolderAt(const std::string& path, const std::string& disk_path) {
  auto found = folders_.find(path);
  if (found != folders_.end()) {
    ages_.splice(ages_.begin(), ages_, found->second.age);
    return found->second;
  }
  // Read whole before the cache takes it: an allocation that fails on the way leaves the cache as
  // it was. A folder that cannot be listed holds nothing; so it is kept, and asked about no more.
  Folder listed = ReadFolder(OnDisk(web_root_dir_, disk_path));
  listed.bytes += path.size() + kEntryOverhead;
  ages_.push_front(path);
  decltype(folders_)::iterator placed;
  try {
    placed = folders_.emplace(path, std::move(listed)).first;
  } catch (...) {
    ages_.pop_front();
    throw;
  }
  Folder& folder = placed->second;
  folder.age = ages_.begin();
  ++folders_read_;
  bytes_ += folder.bytes;
  // The oldest folders go; the one just read stays, whatever it takes. The answers already
  // given keep a quarter of the room.
  while (bytes_ + canonical_bytes_ > budget_ - budget_ / 4 && ages_.size() > 1) {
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
  KnownPart& part = known_[std::hash<std::string>()(path) % kKnownParts];
  {
    const std::shared_lock<std::shared_mutex> reading(part.lock);
    auto found = part.kinds.find(path);
    if (found != part.kinds.end()) return found->second;
  }
  const Kind kind = KindFromListings(path);
  const std::unique_lock<std::shared_mutex> writing(part.lock);
  // A quarter of the room in all; beyond it a part's answers are asked of the listings again.
  const size_t cost = path.size() + kEntryOverhead;
  const size_t share = budget_ / 4 / kKnownParts;
  if (part.bytes + cost > share) {
    part.kinds.clear();
    part.bytes = 0;
  }
  // A path too long for a part's share is asked of the listings each time.
  if (cost <= share && part.kinds.emplace(path, kind).second) part.bytes += cost;
  return kind;
}

SiteFiles::Kind CopyFiles::KindFromListings(const std::string& path) {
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

std::string CopyFiles::CanonicalKeyInPage(const std::string& full_path) {
  FILE* file = PlatOpenFile(full_path.c_str(), "rb");
  if (!file) return "";
  // Closed however the reading ends, a failed allocation included.
  struct FileCloser {
    FILE* file;
    ~FileCloser() { fclose(file); }
  } closer{file};
  // Only the head is looked at (a canonical link in the body is no page's own), read in small
  // steps up to its end: most heads are short, and every page of the copy may be read.
  std::string head;
  std::string lowered;
  size_t body = std::string::npos;
  char chunk[4096];
  while (head.size() < kHeadBytes) {
    const size_t got = fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    head.append(chunk, got);
    // A tag cut at the chunk's end is found in the next look, which begins a little before it.
    const size_t from = lowered.size() >= 8 ? lowered.size() - 8 : 0;
    lowered.resize(from);
    for (size_t i = from; i < head.size(); ++i) lowered += LowerAscii(head[i]);
    body = std::min(lowered.find("</head", from), lowered.find("<body", from));
    if (body != std::string::npos) break;
  }
  ++pages_read_;
  if (body != std::string::npos) head.resize(body);
  std::string href;
  if (!CanonicalHrefIn(head, &href)) return "";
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
      return "";
    site_path = root_relative.c_str();
  }
  if (!site_path) return "";
  const std::string key = CanonicalKeyOf(site_path);
  // The home page's key is empty: it is kept as "/" here, as no other key is.
  return key.empty() ? "/" : key;
}

void CopyFiles::KeepCanonicalLink(const std::string& link_path, std::string key) {
  if (key == "/") key.clear();
  // Beyond half the room, further pages' canonical links are not kept: fitting then falls back
  // to the links as they are converted today.
  const size_t cost = key.size() * 2 + link_path.size() * 2 + 4 * kEntryOverhead;
  if (canonical_bytes_ + cost > budget_ / 2) return;
  canonical_bytes_ += cost;
  pages_naming_[key].push_back(link_path);
  key_of_page_[link_path] = key;
}

void CopyFiles::PagesBelow(const std::string& link_path, const std::string& disk_path, int depth,
                           std::vector<std::pair<std::string, std::string>>* pages) {
  if (depth > kDeepestFolder) return;
  const std::string full = OnDisk(web_root_dir_, disk_path);
  std::vector<std::pair<std::string, std::string>> folders;  // link spelling, disk spelling
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirstIn(full.c_str(), &entry);
  if (!listing) return;
  {
    const ListingCloser closer{listing};
    do {
      if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
      std::string utf8;
      PlatNameToUtf8(entry.name, &utf8);
      const std::string link_name = link_path.empty() ? utf8 : link_path + '/' + utf8;
      const std::string disk_name = disk_path.empty() ? std::string(entry.name) : disk_path + '/' + entry.name;
      // A link to a folder is not followed: it may lead back up.
      if (entry.type == kPlatEntryDirectory) {
        folders.emplace_back(link_name, disk_name);
      } else if (KindOfEntry(entry) == kFile && MayBePage(entry.name)) {
        pages->emplace_back(link_name, OnDisk(web_root_dir_, disk_name));
        if (pages->size() >= kPagesAtOnce) ReadHeadsOf(pages);
      }
    } while (PlatListNext(listing, &entry));
  }
  for (const auto& folder : folders) PagesBelow(folder.first, folder.second, depth + 1, pages);
}

void CopyFiles::ReadHeadsOf(std::vector<std::pair<std::string, std::string>>* pages) {
  // The heads are read on several threads: every page of the copy may be read, while the run's
  // threads that need the canonical links wait.
  std::vector<std::string> keys(pages->size());
  std::atomic<size_t> next{0};
  // A helper that runs out of memory stops, and the failure is the caller's once all are back.
  std::atomic<bool> failed{false};
  auto read_heads = [&] {
    try {
      for (size_t i; !failed && (i = next.fetch_add(1)) < pages->size();)
        keys[i] = CanonicalKeyInPage((*pages)[i].second);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  };
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads && t * 64 < pages->size(); ++t) helpers.emplace_back(read_heads);
  } catch (const std::exception&) {
    // Fewer helpers, or none: the calling thread reads the rest.
  }
  read_heads();
  for (std::thread& helper : helpers) helper.join();
  if (failed) throw std::bad_alloc();
  for (size_t i = 0; i < pages->size(); ++i)
    if (!keys[i].empty()) KeepCanonicalLink((*pages)[i].first, std::move(keys[i]));
  pages->clear();
}

void CopyFiles::ReadCanonicalLinks() {
  // The listings' lock is not held meanwhile: the walk reads folders of its own, and the other
  // threads go on fitting with the listings (those that need the canonical links wait here).
  if (canonical_read_) return;
  const std::lock_guard<std::mutex> hold(canonical_lock_);
  if (canonical_read_) return;
  // A reading that failed for want of memory is made again from the start at the next ask.
  pages_naming_.clear();
  key_of_page_.clear();
  canonical_bytes_ = 0;
  std::vector<std::pair<std::string, std::string>> pages;  // link spelling, full path
  PagesBelow("", "", 0, &pages);
  ReadHeadsOf(&pages);
  // Listings yield names in any order: the pages of one URL are kept in one.
  for (auto& named : pages_naming_) std::sort(named.second.begin(), named.second.end());
  canonical_read_ = true;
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
  size_t known_bytes = 0;
  for (const KnownPart& part : known_) {
    const std::shared_lock<std::shared_mutex> reading(part.lock);
    known_bytes += part.bytes;
  }
  return bytes_ + canonical_bytes_ + known_bytes;
}

size_t CopyFiles::PagesReadForCanonicalLinks() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return pages_read_;
}
