// link_report.cpp: the link report: the links of each converted page, resolved as a browser
// resolves them while the walk goes on (text work only), then looked up in the web root after the
// walk, on several threads, and written as one CSV file.
#include "job/link_report.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/markup_anchors.h"
#include "engine/url/site_address.h"
#include "engine/text_helpers.h"
#include "job/file_filter.h"
#include "job/interned_texts.h"
#include "job/link_resolution.h"
#include "job/whole_file.h"
#include "platform/platform.h"

namespace {

const char* const kProblemNames[] = {"", "missing", "case", "anchor", "absolute"};

// One link of the report's pages, kept small: a big site has millions of links, most of them the
// same few texts and targets, which are therefore kept once each.
struct Row {
  uint32_t page;
  uint32_t line;
  uint32_t link;
  uint32_t target;  // kNoTarget when the problem is known
  LinkProblem known;
};
constexpr uint32_t kNoTarget = UINT32_MAX;

// What the links of the last pages' folder came to: pages of one folder share most of their
// links (menus, headers, footers), which are thus worked out once for all of them.
struct Resolved {
  bool row;
  LinkProblem known;
  uint32_t target;
  uint32_t link;
  bool of_page;
};

// The key of a target in target_keys.
void TargetKeyOf(const LinkTarget& target, std::string* key) {
  // A target's path holds no zero byte (such a path is missing before it gets here): it parts
  // the path from the rest.
  *key = target.path;
  *key += '\0';
  *key += target.folder ? 'd' : 'f';
  if (target.has_fragment) {
    *key += '#';
    *key += target.fragment;
  }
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

// The folders the look-ups have listed, by full path, each listed once by whichever thread needs
// it first. The look-ups of many threads meet here: the table is split by the paths' hashes, each
// part under a lock of its own.
class FolderCache {
 public:
  // The folder's place, made empty (to be listed) when it is new.
  struct Place {
    std::once_flag listed;
    Folder folder;
    bool no_memory = false;  // the listing ran out of memory: the folder is unknown
  };
  Place& PlaceOf(const std::string& full_path) {
    Part& part = parts_[std::hash<std::string>()(full_path) % kParts];
    const std::lock_guard<std::mutex> hold(part.lock);
    std::unique_ptr<Place>& place = part.places[full_path];
    if (!place) place.reset(new Place);
    return *place;
  }

 private:
  static constexpr size_t kParts = 64;
  struct Part {
    std::mutex lock;
    std::unordered_map<std::string, std::unique_ptr<Place>> places;
  };
  Part parts_[kParts];
};


std::string Lowered(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string Joined(const std::string& root, const std::vector<std::string>& names, size_t count) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) {
    if (!path.empty() && path.back() != kPlatSeparator) path += kPlatSeparator;
    path += names[i];
  }
  return path;
}

// The folder's listing into folder; a folder that cannot be listed holds nothing (one that memory
// ran out for ends the report with std::bad_alloc). It is listed as the thread's own directory:
// the look-ups run on several threads, which cannot share the process's.
void ListFolder(const std::string& full_path, Folder& folder) {
  if (PlatUseThreadDirectory(full_path.c_str()) != 0) return;
  PlatDirEntry entry;
  int error = 0;
  PlatListing* listing = PlatListFirst(&entry, &error);
  // A folder left unlisted for memory is no empty folder: the report cannot tell what it holds.
  if (!listing && error == ENOMEM) throw std::bad_alloc();
  if (!listing) return;
  // The listing is closed whatever becomes of the folder's entries.
  struct Closing {
    PlatListing* listing;
    ~Closing() { PlatListClose(listing); }
  } closing{listing};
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
}

// The folder's listing, read on first use.
const Folder& FolderAt(FolderCache& folders, const std::string& full_path) {
  FolderCache::Place& place = folders.PlaceOf(full_path);
  // Nothing is thrown through call_once: some threads libraries never free its flag again.
  std::call_once(place.listed, [&] {
    try {
      ListFolder(full_path, place.folder);
    } catch (const std::bad_alloc&) {
      place.no_memory = true;
    }
  });
  if (place.no_memory) throw std::bad_alloc();
  return place.folder;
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

// The ids and <a> and <map> names of the file at path, read in pieces; a file that cannot be
// read has none.
std::set<std::string> AnchorsIn(const std::string& path) {
  FILE* file = PlatOpenFile(path.c_str(), "rb");
  if (!file) return {};
  // The file is closed however the reading ends, a failed allocation included.
  struct Closing {
    FILE* file;
    ~Closing() { fclose(file); }
  } closing{file};
  MarkupAnchors anchors;
  char buffer[64 * 1024];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) anchors.Feed(buffer, got);
  anchors.End();
  return anchors.names();
}

// Runs work(i, state) for every i below count, on the calling thread and up to threads - 1 more,
// each with a State of its own, taking the next i as it becomes free; each thread's own directory
// (which work may set) is left at the end. A thread is started for every per_thread items.
template <typename State, typename Work>
void OnThreads(size_t count, int threads, size_t per_thread, Work work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> no_room{false};
  auto run_items = [&] {
    // An item that finds no memory ends the work on every thread; the caller is told below.
    try {
      State state;
      for (size_t i; !no_room && (i = next.fetch_add(1)) < count;) work(i, state);
    } catch (const std::bad_alloc&) {
      no_room = true;
    }
    PlatUseThreadDirectory(nullptr);
  };
  const size_t helpers = std::min(count / per_thread, static_cast<size_t>(threads > 1 ? threads - 1 : 0));
  std::vector<std::thread> started;
  for (size_t i = 0; i < helpers; ++i) started.emplace_back(run_items);
  run_items();
  for (std::thread& thread : started) thread.join();
  if (no_room) throw std::bad_alloc();
}

// text as a field of the report, appended to out (CsvField without a text of its own).
void AppendCsvField(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The report's parts to their destination, in order; 0, or the errno value of the failure.
int Deliver(const LinkReportDestination& to, const std::vector<std::string>& parts) {
  if (!to.path.empty()) {
    return WriteWholeFile(to.path, [&](FILE* file) {
      for (const std::string& part : parts)
        if (fwrite(part.data(), 1, part.size(), file) != part.size()) return false;
      return true;
    });
  }
  if (!to.sink) return 0;
  for (const std::string& part : parts)
    if (int error = to.sink(part.data(), part.size(), to.context)) return error;
  return 0;
}


// A page's folder below the web root, as the walk spells it, in names each followed by '/'.
std::string PageFolderOf(const char* below) {
  std::string page_folder;
  for (const char* at = below; *at;) {
    const char* end = at;
    while (*end && !IsSeparator(*end)) ++end;
    if (end > at) page_folder.append(at, end).push_back('/');
    at = *end ? end + 1 : end;
  }
  return page_folder;
}

// The length of the UTF-8 sequence at text[at] (at least one byte left), or 0 where none begins:
// shortest forms only, no surrogates, nothing past U+10FFFF.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

bool IsUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = Utf8SequenceAt(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// A name as the report writes it: UTF-8 as it is; a name that is not (Latin-1 bytes of a POSIX
// name, say) with each byte above 0x7F and each '%' escaped as %XX, so that the file stays UTF-8
// and the name's bytes can still be told.
std::string ReportedName(const std::string& name) {
  if (IsUtf8(name)) return name;
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && c != '%') {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace

// The report of one run: what the walk gathered of its pages, and the run's texts it is checked
// against.
struct LinkReport::State {
  bool active = false;
  // ENOMEM once memory ran out while links were gathered: the report then holds nothing more and
  // is not written, since it would pass the lost links by. Set on any thread; what was gathered is
  // given back on the walk's.
  std::atomic<int> gathering_error{0};
  bool gathered_dropped = false;
  LinkReportRun run;
  LinkSite site;
  std::vector<Row> rows_gathered;
  std::vector<std::string> pages;  // below the web root, '/' between names, UTF-8
  // The report's tables of link texts and targets. Pages on the pool's threads keep their links
  // there as they finish, and the walk's thread those of its own pages: each under tables_lock.
  std::mutex tables_lock;
  InternedTexts links;
  std::vector<LinkTarget> targets;
  InternedTexts target_keys;  // of each target, in the order of targets
  // What the links of the last pages' folder came to: pages of one folder share most of their
  // links (menus, headers, footers), which are thus worked out once for all of them.
  InternedTexts texts_here;
  std::vector<Resolved> resolved_here;  // of each text in texts_here
  std::string resolved_folder;
  bool resolved_elsewhere = false;
  std::map<std::string, std::set<std::string>> anchors_of;  // ids and <a> names of each file read

  uint32_t TargetId(const LinkTarget& target, const std::string& key, uint32_t hash);

  uint32_t TargetId(const LinkTarget& target);

  // The problem of a gathered link whose target is to be looked up in the web root, as far as the
  // listings tell. When only the target page's anchors are left to tell, that page's full path goes
  // to *anchor_page (and the problem is none so far): pages are read for their anchors afterwards,
  // all at once.
  LinkProblem LookUp(FolderCache& folders, const LinkTarget& link, std::string* anchor_page);

  // The anchors of each page in anchors_of, read on up to threads threads: the pages are many, and
  // each is read and looked through whole.
  void ReadAnchors(int threads);

  // Each target of wanted looked up as far as the listings tell (LookUp), on up to threads
  // threads: into problems (by target), and into anchor_pages (by place in wanted) the page whose
  // anchors are still to tell. The targets go out in runs of neighbours; every folder is listed
  // once, by the first thread that needs it.
  void LookUpTargets(const std::vector<uint32_t>& wanted, int threads, std::vector<signed char>& problems,
                     std::vector<std::string>& anchor_pages);

  // Rows [from, to) as the report's lines, appended to text.
  void FormatRows(const std::vector<const Row*>& rows, const std::vector<LinkProblem>& problems, size_t from,
                  size_t to, std::string& text);

  // The report's text in parts (the heading first), its rows formatted on up to threads threads
  // (each row reads its page's and its link's text, wherever those lie); false, with ENOMEM, when
  // there is no room for them.
  bool FormatReport(const std::vector<const Row*>& rows, const std::vector<LinkProblem>& problems, int threads,
                    std::vector<std::string>* parts);

  // Everything gathered, its room given back: a big site's links take a good deal of it. The run's
  // site stays (Clear takes it too), since the pool's threads may still be reading it.
  void ClearGathered();

  void Clear();

  // Memory ran out while a page's links were gathered: what was gathered goes, on the walk's
  // thread, and nothing more is.
  void DropGathered();

  // What one link text of a page tells by itself: text work only, which reads nothing but the
  // run's site and so may be done on any thread. A fragment of the page itself is a row until
  // the page's own anchors, known once its pass is done, are seen to hold it (kAnchor).
  bool WorkOut(const std::string& link_text, const PageBase& where, LinkTarget* link);

  // A link worked out, kept: its target and its text each once in the report's tables.
  Resolved Kept(bool row, const LinkTarget& link, const std::string& link_text);

  // What one link text of a page comes to, gathered as a target or link text where it is a row.
  Resolved ResolvedAnew(const std::string& link_text, const PageBase& where);

  // The page's name for the report, once it has a row.
  void KeepPageName(const std::string& page_folder, const char* name);

  // A page's links as its pass lists them: BeginPage readies page, TakeValues keeps the links of
  // each batch the listing holds (the listing's taker), FinishPage takes the last and checks the
  // page's own fragments against its anchors.
  void BeginPage(const char* below, const char* name, bool on_walk_thread, PreparedPage* page);
  void TakeValues(PreparedPage& page, const PageListing& listing);
  void FinishPage(PreparedPage& page, const PageListing& listing);
  // The batch's links, on the walk's thread: the links of the last pages' folder are worked out
  // once for all of them.
  void TakeWithFolderLinks(PreparedPage& page, const PageListing& listing);
  // The same on any thread: the text work first, then the tables, once for the batch.
  void TakeOnAnyThread(PreparedPage& page, const PageListing& listing);
  // The row just kept names a fragment of the page itself: it is checked at the page's end.
  static void CheckAnchor(PreparedPage& page, const std::string& link_text, const PageBase& against,
                          const LinkSite& site);

  // Write's work.
  int CheckAndDeliver(const LinkReportDestination& to, LinkReportFigures* figures);
};

uint32_t LinkReport::State::TargetId(const LinkTarget& target, const std::string& key, uint32_t hash) {
  bool added = false;
  const uint32_t id = target_keys.Intern(key, hash, &added);
  if (added) targets.push_back(target);
  return id;
}

uint32_t LinkReport::State::TargetId(const LinkTarget& target) {
  std::string key;
  TargetKeyOf(target, &key);
  return TargetId(target, key, InternedTexts::HashOf(key));
}

LinkProblem LinkReport::State::LookUp(FolderCache& folders, const LinkTarget& link, std::string* anchor_page) {
  const std::string& root = run.web_root_dir;
  bool cased = false;
  std::vector<std::string> segments;  // the target's names as the link spells them
  for (size_t start = 0, end; (end = link.path.find('/', start)) != std::string::npos; start = end + 1)
    segments.push_back(link.path.substr(start, end - start));
  std::vector<std::string> names;  // the target's names as the listings spell them
  bool folder = link.folder;
  for (size_t i = 0; i < segments.size(); ++i) {
    const bool last = i + 1 == segments.size();
    const Folder& listed = FolderAt(folders, Joined(root, names, names.size()));
    const Folder::Entry* entry = EntryOf(listed, segments[i], &cased);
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
    const Folder& listed = FolderAt(folders, Joined(root, names, names.size()));
    const Folder::Entry* entry = EntryOf(listed, run.link_forms.index_file, &cased);
    if (!entry || !entry->file) return kMissing;
    names.push_back(entry->name);
  }
  if (cased) return kCase;
  if (!link.has_fragment || link.fragment.empty() || names.empty()) return kNoProblem;
  // Only a page of the run is read for its anchors: another file's fragment means what that
  // file's kind makes it mean.
  if (!MatchesFilter(names.back().c_str(), run.filter.c_str())) return kNoProblem;
  *anchor_page = Joined(root, names, names.size());
  return kNoProblem;
}

void LinkReport::State::ReadAnchors(int threads) {
  std::vector<std::pair<const std::string*, std::set<std::string>*>> unread;
  for (auto& page : anchors_of) unread.emplace_back(&page.first, &page.second);
  struct NoState {};
  OnThreads<NoState>(unread.size(), threads, 32,
                     [&](size_t i, NoState&) { *unread[i].second = AnchorsIn(*unread[i].first); });
}

void LinkReport::State::LookUpTargets(const std::vector<uint32_t>& wanted, int threads, std::vector<signed char>& problems,
                   std::vector<std::string>& anchor_pages) {
  constexpr size_t kRun = 256;
  anchor_pages.assign(wanted.size(), std::string());
  FolderCache folders;
  struct NoState {};
  OnThreads<NoState>((wanted.size() + kRun - 1) / kRun, threads, 4, [&](size_t run_number, NoState&) {
    const size_t end = std::min(wanted.size(), (run_number + 1) * kRun);
    for (size_t i = run_number * kRun; i < end; ++i)
      problems[wanted[i]] = static_cast<signed char>(LookUp(folders, targets[wanted[i]], &anchor_pages[i]));
  });
}

void LinkReport::State::FormatRows(const std::vector<const Row*>& rows, const std::vector<LinkProblem>& problems, size_t from,
                size_t to, std::string& text) {
  char number[16];
  for (size_t i = from; i < to; ++i) {
    AppendCsvField(text, pages[rows[i]->page]);
    text += ',';
    text.append(number, static_cast<size_t>(snprintf(number, sizeof number, "%" PRIu32, rows[i]->line)));
    text += ',';
    AppendCsvField(text, links[rows[i]->link]);
    text += ',';
    text += kProblemNames[problems[i]];
    // RFC 4180's line end, CR LF, which every spreadsheet reads.
    text += "\r\n";
  }
}

bool LinkReport::State::FormatReport(const std::vector<const Row*>& rows, const std::vector<LinkProblem>& problems, int threads,
                  std::vector<std::string>* parts) {
  constexpr size_t kRowsAPart = 4096;
  std::atomic<bool> no_room{false};
  try {
    parts->assign(1 + (rows.size() + kRowsAPart - 1) / kRowsAPart, std::string());
    (*parts)[0] = "page,line,link,problem\r\n";
  } catch (const std::bad_alloc&) {
    no_room = true;
  }
  struct NoState {};
  if (!no_room) {
    OnThreads<NoState>(parts->size() - 1, threads, 2, [&](size_t part, NoState&) {
      try {
        FormatRows(rows, problems, part * kRowsAPart, std::min(rows.size(), (part + 1) * kRowsAPart),
                   (*parts)[part + 1]);
      } catch (const std::bad_alloc&) {
        no_room = true;
      }
    });
  }
  if (!no_room) return true;
  errno = ENOMEM;
  return false;
}

void LinkReport::State::ClearGathered() {
  std::vector<Row>().swap(rows_gathered);
  std::vector<std::string>().swap(pages);
  links.Clear();
  std::vector<LinkTarget>().swap(targets);
  target_keys.Clear();
  texts_here.Clear();
  std::vector<Resolved>().swap(resolved_here);
  resolved_folder.clear();
  resolved_elsewhere = false;
  anchors_of.clear();
}

void LinkReport::State::Clear() {
  ClearGathered();
  site = LinkSite();
}

void LinkReport::State::DropGathered() {
  gathering_error = ENOMEM;
  gathered_dropped = true;
  // The pool's threads may still be keeping a page's links in the tables.
  const std::lock_guard<std::mutex> hold(tables_lock);
  ClearGathered();
}

bool LinkReport::State::WorkOut(const std::string& link_text, const PageBase& where, LinkTarget* link) {
  const bool row = ResolveLink(site, link_text, where, link);
  if (row && link->of_page && where.self_is_page) link->known = kAnchor;
  return row;
}

Resolved LinkReport::State::Kept(bool row, const LinkTarget& link, const std::string& link_text) {
  Resolved resolved;
  resolved.row = row;
  resolved.known = link.known;
  const std::lock_guard<std::mutex> hold(tables_lock);
  resolved.target = row && link.known == kNoProblem ? TargetId(link) : kNoTarget;
  resolved.link = row ? links.Intern(link_text) : 0;
  resolved.of_page = link.of_page;
  return resolved;
}

Resolved LinkReport::State::ResolvedAnew(const std::string& link_text, const PageBase& where) {
  LinkTarget link;
  const bool row = WorkOut(link_text, where, &link);
  return Kept(row, link, link_text);
}

void LinkReport::State::KeepPageName(const std::string& page_folder, const char* name) {
  std::string page_utf8;
  PlatNameToUtf8((page_folder + name).c_str(), &page_utf8);
  pages.push_back(ReportedName(page_utf8));
}

void LinkReport::State::BeginPage(const char* below, const char* name, bool on_walk_thread, PreparedPage* page) {
  page->ready = false;
  page->begun = true;
  page->gathering = active && gathering_error == 0;
  page->on_walk_thread = on_walk_thread;
  page->based = false;
  page->page_folder = PageFolderOf(below);
  page->name = name;
  page->links.clear();
  page->anchor_checks.clear();
}

void LinkReport::State::TakeValues(PreparedPage& page, const PageListing& listing) {
  if (!page.gathering) return;
  if (!page.based) {
    page.where = PageBaseOf(site, page.page_folder, page.name, listing.has_base() ? &listing.base_href() : nullptr);
    // The base's own href resolves against the page, never against itself.
    page.unbased = PageWithoutBase(site, page.page_folder, page.name);
    page.based = true;
  }
  if (page.on_walk_thread) {
    TakeWithFolderLinks(page, listing);
  } else {
    TakeOnAnyThread(page, listing);
  }
}

void LinkReport::State::CheckAnchor(PreparedPage& page, const std::string& link_text, const PageBase& against,
                                    const LinkSite& site) {
  LinkTarget link;
  ResolveLink(site, link_text, against, &link);
  page.anchor_checks.emplace_back(static_cast<uint32_t>(page.links.size() - 1), link.fragment);
}

void LinkReport::State::TakeWithFolderLinks(PreparedPage& page, const PageListing& listing) {
  const PageBase& where = page.where;
  if (where.folder != resolved_folder || where.elsewhere != resolved_elsewhere) {
    texts_here.Reset();
    resolved_here.clear();
    resolved_folder = where.folder;
    resolved_elsewhere = where.elsewhere;
  }
  const std::vector<ListedValue>& values = listing.values();
  std::string link_text;  // its room kept from link to link
  for (size_t i = 0; i < values.size(); ++i) {
    link_text.assign(listing.TextOf(values[i]));
    const bool base = listing.first_number() + i == listing.base_value();
    const PageBase& against = base ? page.unbased : where;
    Resolved resolved;
    if (base) {
      // The base itself, against the page: its text may be a link of the base's folder too.
      resolved = ResolvedAnew(link_text, against);
    } else {
      bool new_here = false;
      const uint32_t here = texts_here.Intern(link_text, &new_here);
      if (new_here) resolved_here.push_back(ResolvedAnew(link_text, where));
      // A link without a path names what that page is: worked out for each page.
      resolved = resolved_here[here].of_page && !new_here ? ResolvedAnew(link_text, where) : resolved_here[here];
    }
    if (!resolved.row) continue;
    page.links.push_back(PreparedLink{values[i].line, resolved.link, resolved.target, resolved.known});
    if (resolved.known == kAnchor) CheckAnchor(page, link_text, against, site);
  }
}

void LinkReport::State::TakeOnAnyThread(PreparedPage& page, const PageListing& listing) {
  struct Worked {
    std::string text;
    LinkTarget target;
    std::string target_key;
    uint32_t text_hash;
    uint32_t target_hash;
  };
  std::vector<Worked> worked;
  const size_t first = page.links.size();
  const std::vector<ListedValue>& values = listing.values();
  for (size_t i = 0; i < values.size(); ++i) {
    Worked link;
    link.text.assign(listing.TextOf(values[i]));
    const PageBase& against = listing.first_number() + i == listing.base_value() ? page.unbased : page.where;
    if (!WorkOut(link.text, against, &link.target)) continue;
    link.text_hash = InternedTexts::HashOf(link.text);
    link.target_hash = 0;
    if (link.target.known == kNoProblem) {
      TargetKeyOf(link.target, &link.target_key);
      link.target_hash = InternedTexts::HashOf(link.target_key);
    }
    PreparedLink prepared;
    prepared.line = values[i].line;
    prepared.known = link.target.known;
    page.links.push_back(prepared);
    if (link.target.known == kAnchor)
      page.anchor_checks.emplace_back(static_cast<uint32_t>(page.links.size() - 1), link.target.fragment);
    worked.push_back(std::move(link));
  }
  const std::lock_guard<std::mutex> hold(tables_lock);
  for (size_t i = 0; i < worked.size(); ++i) {
    const Worked& link = worked[i];
    PreparedLink& prepared = page.links[first + i];
    prepared.target =
        link.target.known == kNoProblem ? TargetId(link.target, link.target_key, link.target_hash) : kNoTarget;
    prepared.link = links.Intern(link.text, link.text_hash);
  }
}

void LinkReport::State::FinishPage(PreparedPage& page, const PageListing& listing) {
  TakeValues(page, listing);
  page.begun = false;
  page.ready = page.gathering;
  page.gathering = false;
  if (!page.ready || page.anchor_checks.empty()) return;
  // A fragment that the page's own anchors hold leads somewhere: no row.
  const std::set<std::string>& anchors = listing.anchors();
  std::vector<bool> dropped(page.links.size(), false);
  for (const auto& check : page.anchor_checks)
    if (anchors.count(check.second)) dropped[check.first] = true;
  size_t kept = 0;
  for (size_t i = 0; i < page.links.size(); ++i)
    if (!dropped[i]) page.links[kept++] = page.links[i];
  page.links.resize(kept);
  page.anchor_checks.clear();
}

int LinkReport::State::CheckAndDeliver(const LinkReportDestination& to, LinkReportFigures* figures) {
  std::vector<const Row*> listed;
  std::vector<LinkProblem> problems;
  // Each target is looked up once, however many links lead to it; the pages whose anchors its
  // fragment names are read after the listings have told what they can.
  std::vector<signed char> target_problems(targets.size(), -1);
  std::vector<uint32_t> wanted;
  for (const Row& row : rows_gathered) {
    if (row.target == kNoTarget || target_problems[row.target] >= 0) continue;
    target_problems[row.target] = kNoProblem;
    wanted.push_back(row.target);
  }
  std::vector<std::string> anchor_pages;
  LookUpTargets(wanted, run.threads, target_problems, anchor_pages);
  std::vector<std::pair<uint32_t, std::set<std::string>*>> by_anchors;  // target, its page's anchors
  for (size_t i = 0; i < wanted.size(); ++i)
    if (!anchor_pages[i].empty()) by_anchors.emplace_back(wanted[i], &anchors_of[anchor_pages[i]]);
  std::vector<std::string>().swap(anchor_pages);
  ReadAnchors(run.threads);
  for (const auto& target : by_anchors)
    if (!target.second->count(targets[target.first].fragment)) target_problems[target.first] = kAnchor;
  for (const Row& row : rows_gathered) {
    const LinkProblem problem = row.target != kNoTarget ? static_cast<LinkProblem>(target_problems[row.target]) : row.known;
    if (problem == kNoProblem) continue;
    listed.push_back(&row);
    problems.push_back(problem);
  }
  // By page, in the order of their links: the walk's order is the file system's, and a report
  // that reads the same for the same tree can be compared with the last one.
  // The pages are put in order once, and the rows by their page's place in it.
  std::vector<uint32_t> by_name(pages.size());
  for (uint32_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
  std::sort(by_name.begin(), by_name.end(), [this](uint32_t a, uint32_t b) { return pages[a] < pages[b]; });
  std::vector<uint32_t> place(pages.size());
  for (uint32_t i = 0; i < by_name.size(); ++i) place[by_name[i]] = i;
  std::vector<size_t> order(listed.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return place[listed[a]->page] < place[listed[b]->page]; });
  std::vector<const Row*> sorted_rows;
  std::vector<LinkProblem> sorted_problems;
  for (size_t i : order) {
    sorted_rows.push_back(listed[i]);
    sorted_problems.push_back(problems[i]);
  }
  listed.swap(sorted_rows);
  problems.swap(sorted_problems);

  figures->rows = listed.size();
  figures->missing = static_cast<size_t>(std::count(problems.begin(), problems.end(), kMissing));
  if (to.path.empty() && !to.sink) return 0;
  std::vector<std::string> parts;
  if (!FormatReport(listed, problems, run.threads, &parts)) return ENOMEM;
  return Deliver(to, parts);
}

std::string CsvField(const std::string& text) {
  std::string out;
  AppendCsvField(out, text);
  return out;
}

LinkReport::LinkReport() : state_(new State) {}
LinkReport::~LinkReport() = default;

void LinkReport::Start(const LinkReportRun& run) {
  State& report = *state_;
  report.Clear();
  report.gathering_error = 0;
  report.gathered_dropped = false;
  report.run = run;
  report.active = true;
  report.site = LinkSiteOf(report.run.base_url, report.run.link_forms.aliases);
}

void LinkReport::Off() {
  State& report = *state_;
  report.Clear();
  report.gathering_error = 0;
  report.gathered_dropped = false;
  report.active = false;
}

bool LinkReport::Active() const { return state_->active; }

void LinkReport::Lost() {
  if (state_->active) state_->DropGathered();
}

void LinkReport::Begin(const char* below, const char* name, bool on_walk_thread, PreparedPage* page,
                       PageListing* listing) {
  State& report = *state_;
  page->report = this;
  try {
    report.BeginPage(below, name, on_walk_thread, page);
  } catch (const std::bad_alloc&) {
    // The tables are the walk's to give back (Record), beside the other threads' work.
    report.gathering_error = ENOMEM;
    page->gathering = false;
  }
  listing->SetTaker(&LinkReport::Take, page);
}

void LinkReport::Take(void* context, const PageListing& listing) {
  PreparedPage& page = *static_cast<PreparedPage*>(context);
  State& report = *page.report->state_;
  if (!page.gathering) return;
  try {
    report.TakeValues(page, listing);
  } catch (const std::bad_alloc&) {
    report.gathering_error = ENOMEM;
    page.gathering = false;
  }
}

void LinkReport::Page(const char* below, const char* name, const PageListing& listing, PreparedPage* begun) {
  State& report = *state_;
  if (!report.active) return;
  PreparedPage alone;
  PreparedPage* page = begun && begun->begun ? begun : &alone;
  try {
    if (page == &alone) report.BeginPage(below, name, true, &alone);
    report.FinishPage(*page, listing);
  } catch (const std::bad_alloc&) {
    report.DropGathered();
    return;
  }
  Record(name, *page);
}

void LinkReport::Prepare(const char* below, const char* name, const PageListing& listing, PreparedPage* out) {
  State& report = *state_;
  try {
    if (!out->begun) report.BeginPage(below, name, false, out);
    report.FinishPage(*out, listing);
  } catch (const std::bad_alloc&) {
    // The tables are the walk's to give back (Record), beside the other threads' work.
    report.gathering_error = ENOMEM;
    out->ready = false;
  }
}

void LinkReport::Record(const char* name, const PreparedPage& prepared) {
  State& report = *state_;
  if (!report.active) return;
  if (report.gathering_error != 0) {
    if (!report.gathered_dropped) report.DropGathered();
    return;
  }
  if (!prepared.ready) return;
  try {
    const uint32_t page = static_cast<uint32_t>(report.pages.size());
    for (const PreparedLink& link : prepared.links)
      report.rows_gathered.push_back(Row{page, link.line, link.link, link.target, link.known});
    if (!prepared.links.empty()) report.KeepPageName(prepared.page_folder, name);
  } catch (const std::bad_alloc&) {
    report.DropGathered();
  }
}

int LinkReport::Write(const LinkReportDestination& to, LinkReportFigures* figures) {
  *figures = LinkReportFigures();
  if (state_->gathering_error != 0) return state_->gathering_error;
  try {
    return state_->CheckAndDeliver(to, figures);
  } catch (const std::bad_alloc&) {
    *figures = LinkReportFigures();
    return ENOMEM;
  }
}

int LinkReport::Write(const std::string& path, size_t* rows) {
  LinkReportDestination to;
  to.path = path;
  LinkReportFigures figures;
  const int error = Write(to, &figures);
  *rows = error == 0 ? figures.rows : 0;
  return error;
}
