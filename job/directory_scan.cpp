// directory_scan.cpp: the recursive walk that counts the matching files, then hands each to the conversion.
#include "job/directory_scan.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "engine/placement/full_path.h"
#include "engine/output_placement.h"
#include "engine/placement/page_restore.h"
#include "engine/page_listing.h"
#include "engine/pass_helpers.h"
#include "engine/placement/placement_steps.h"
#include "engine/text_helpers.h"
#include "engine/placement/tree_folder.h"
#include "job/activity_log.h"
#include "job/copy_files.h"
#include "job/failed_entries.h"
#include "job/file_filter.h"
#include "job/folder_names.h"
#include "job/host.h"
#include "job/job_state.h"
#include "job/leftover_files.h"
#include "job/link_report.h"
#include "job/live_settings.h"
#include "job/other_files.h"
#include "job/site_guides.h"
#include "job/page_pool.h"
#include "job/placement_answers.h"
#include "job/run_preview.h"
#include "job/status_text.h"
#include "job/tree_folder_facts.h"
#include "job/working_names.h"
#include "platform/platform.h"

void* (*scan_realloc)(void* block, size_t size) = realloc;
int (*scan_directory_id)(PlatFileId* id) = PlatCurrentDirectoryId;

static_assert(kDirSize == kPageDirSize, "the walk's directory texts are the ones a page is handed");

Walk::Walk(const RunValues& values, JobStatistics& counts)
    : run(values), statistics(counts), texts(values.texts), working_file_error(kErrorLeftoverTemporary) {
  if (run.link_forms.extended)
    copy_files.reset(new CopyFiles(run.texts.web_root_dir, run.texts.base_url, run.link_forms.aliases));
}

namespace {
constexpr int kFullPathSize = 1024;

// The entry list of one directory level: only what the walk uses of each entry.
struct EntryList {
  PlatDirEntry* entries = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};

bool GrowList(EntryList& list, size_t capacity) {
  void* grown = scan_realloc(list.entries, capacity * sizeof(PlatDirEntry));
  if (!grown) return false;
  list.entries = static_cast<PlatDirEntry*>(grown);
  list.capacity = capacity;
  return true;
}

void ReleaseList(EntryList& list) {
  free(list.entries);
  list.entries = nullptr;
  list.count = list.capacity = 0;
}

void OutOfMemoryBox(const char* text) { HostMessageBox(text, "Out of memory", kBoxOk | kBoxIconError); }

const char kFirstListText[] =
    "Out of memory while attempting to allocate some memory for the directory scan. Please close one or more "
    "application and try again.";
const char kGrowthText[] =
    "Out of memory while attempting to allocate more memory for the directory scan. Please close one or more "
    "application and try again.";

// The stop and question hand-over between entries: true when the walk must stop here. With the
// pool, its finished pages are told here, and a stop pauses every thread before it is asked about.
bool Checkpoint(const Walk& walk) {
  PagePool* pool = walk.pool;
  if (pool) pool->Serve();
  if (stop_state.load() != kStopRun && decision == 0) {
    if (pool) pool->Pause();
    // A page's question put during the pause may have settled the stop already.
    if (stop_state.load() != kStopRun && decision == 0) decision = AskAndWait();
    if (pool) pool->Resume();
  }
  return decision != 0 || (pool && pool->Failed());
}

// What the walk says of its own is said after the pages it reached before are told, which pages
// converted on other threads may not be yet: the front end's lines and the log keep the walk's order.
template <typename Words>
void InWalkOrder(const Walk& walk, Words words) {
  PagePool* pool = walk.pool;
  if (pool) {
    pool->AddNote(std::move(words));
  } else {
    words();
  }
}

// The full path a message names: a directory's without the separator that ends it (a root
// such as "/" or "C:\" keeps it), so that a message never shows a separator before its colon.
void ReportedPathOf(const char* name, char* out) {
  FormFullPath(name, out, kFullPathSize);
  size_t length = strlen(out);
  if (length > 1 && out[length - 1] == kPlatSeparator && out[length - 2] != ':') out[length - 1] = '\0';
}

// A directory the walk fails on is logged and named to the front end, in the processing pass
// only, so that each run reports it once.
void ReportFailedDirectory(const Walk& walk, const int32_t* counter, const char* name, int error_number) {
  if (counter) return;
  char full_path[kFullPathSize];
  ReportedPathOf(name, full_path);
  InWalkOrder(walk, [failed = walk.failed, path = std::string(full_path), error_number] {
    if (LiveLogging()) LogFileError(path.c_str(), error_number);
    if (failed) failed->Record(path.c_str());
    HostNoteFailed(path.c_str(), error_number);
  });
}

// An entry left out that is not an error is only named to the front end, once per run as well.
void ReportSkipped(const Walk& walk, const int32_t* counter, const char* name, const char* reason) {
  if (counter) return;
  char full_path[kFullPathSize];
  ReportedPathOf(name, full_path);
  InWalkOrder(walk, [path = std::string(full_path), reason] { HostNoteSkipped(path.c_str(), reason); });
}

// The counting pass's share of a matching file.
void CountFile(int32_t* counter) {
  ++*counter;
  if (*counter % 15 == 0) PostStatusText("Scanning directories (%d files found so far)...", *counter);
}

// A directory whose path outgrows the walk's limit is left out whole, cutting its name would walk
// another one; but as a file error the user sees: one entry of the count and of the progress ("file
// N of M"), asked about or passed over by the error-handling mode as a page that cannot be opened is,
// logged by the window side, and named at the end. name is relative to the current directory or full.
void LeaveOutTooLong(Walk& walk, int32_t* counter, const char* name) {
  if (counter) {
    CountFile(counter);
    return;
  }
  // The pages handed to the pool before it ask their questions first, in the walk's order.
  if (walk.pool) walk.pool->Drain();
  char full_path[kFullPathSize];  // read by the window while the walk waits for the answer
  ReportedPathOf(name, full_path);
  ++walk.statistics.files_processed;
  JobPlacementQuestions().file_error(full_path, ENAMETOOLONG);
  HostStepProgress();
  PostStatusText("Processing files... (file %d of %d)...", walk.statistics.files_processed,
                 walk.statistics.files_found);
}

// The settings of a page's placement, read afresh for every page: the window may change them
// during the run, and the change holds from the next page placed.
PlacementOptions PlacementOptionsNow(const Walk& walk) {
  PlacementOptions options;
  options.redirecting = LiveResultsRedirection() != 0;
  options.make_baks = LiveMakeBaks() != 0;
  if (options.redirecting) options.redirection_directory = LiveRedirectionDirectory();
  options.user_answers = LiveCorruptFilesAction() == kErrorsAsk;
  options.working_file_left = walk.working_file_here && !options.redirecting;
  options.working_file_error = walk.working_file_error;
  options.leftovers_removable = walk.leftovers_removable;
  options.preview_tree = walk.preview_tree;
  return options;
}

// With the extended forms on, a style sheet is taken whatever the filter and converted as CSS.
// Letter case is ignored, as Windows ignores it in a name.
bool IsStyleSheet(const Walk& walk, const char* name) {
  return walk.run.link_forms.extended && EndsWithNoCase(name, ".css");
}

// The current directory's full path, ending in the separator ("" when it cannot be had); asked of
// the system once for each directory the walk enters, not for each page.
const std::string& WalkDirectoryNow(Walk& walk) {
  std::string& directory = walk.directory;
  if (walk.directory_known_for == walk.current_dir && !directory.empty()) return directory;
  char full[kFullPathSize];
  directory.clear();
  if (PlatCurrentDirectory(full, sizeof full) == 0) {
    directory = full;
    if (directory.empty() || directory.back() != kPlatSeparator) directory += kPlatSeparator;
  }
  walk.directory_known_for = walk.current_dir;
  return directory;
}

// What the walk knows of the page name of the current directory as it reaches it: everything its
// conversion and its telling need, the settings of its placement read now.
PageWork WorkHere(Walk& walk, const char* name) {
  PageWork work;
  work.walk = &walk;
  work.directory = WalkDirectoryNow(walk);
  work.name = name;
  if (!work.directory.empty() && work.directory.size() + work.name.size() < kFullPathSize) {
    work.full_path = work.directory + work.name;
  } else {
    char full_path[kFullPathSize];
    FormFullPath(name, full_path, sizeof full_path);
    work.full_path = full_path;
  }
  char below[kDirSize];
  StripWebRoot(walk, walk.current_dir, below);
  work.below = below;
  work.relative_dir = walk.relative_dir;
  work.tree_dir = walk.tree_dir;
  work.style_sheet = IsStyleSheet(walk, name);
  work.report = walk.report;
  work.options = PlacementOptionsNow(walk);
  NoteAbsentNames(walk.folder_names, name, work.options);
  work.options.tree_folder =
      LearnTreeFolder(walk.tree_folders, work.options, walk.texts.web_root_dir, walk.tree_dir, name);
  return work;
}

// The listing's room kept from page to page on the walk's thread.
constexpr size_t kKeptListingRoom = 128u << 20;
// The page's converted text, looked at for the run's guides: the pass's copy of it, or where that
// lacks a part, the result as it now stands (in place, or its copy in the tree). One that cannot be
// read back is left out of them: the page itself went through.
void LookAtResult(const PageWork& work, PageDone* done) {
  OutputCopy& copy = done->output_copy;
  if (copy.whole) {
    GuidesLookAtPage(*work.walk->guides, copy.text.data(), copy.text.size(), &done->guides);
  } else {
    std::string result = work.full_path;
    if (work.options.redirecting)
      result = TreeFolderOf(work.options.redirection_directory, work.tree_dir.c_str()) + kPlatSeparator + work.name;
    GuidesLookAtFile(*work.walk->guides, result.c_str(), &done->guides);
  }
}

// The copy's room: kept for the next page, unless an unusually long page took it.
void ReleaseCopy(OutputCopy& copy) {
  if (copy.text.capacity() > (16u << 20)) std::string().swap(copy.text);
  else copy.text.clear();
}

// Converts a page as the walk reached it, on whichever thread; a preview only on the walk's own.
void ConvertWorkSteps(const PageWork& work, const PlacementQuestions& questions, PageDone* done) {
  Walk& walk = *work.walk;
  const RunTexts& texts = walk.texts;
  PageContext context{texts.base_url, texts.BaseUrlPath(), texts.web_root_dir,
                      work.relative_dir.c_str(), work.tree_dir.c_str(), &walk.run.link_forms, work.style_sheet};
  if (work.report) {
    context.listing = &done->listing;
    // A page converted beside the walk is prepared where it is converted; the walk's own pages
    // share the links their folder's pages worked out.
    work.report->Begin(work.below.c_str(), work.name.c_str(), !work.prepare_links, &done->links, &done->listing);
  }
  context.pass_helpers = &walk.pass_helpers;
  const RunPreview& preview = walk.run.preview;
  const bool guided = walk.guides && GuidesActive(*walk.guides) && !preview.on;
  if (guided) context.output_copy = &done->output_copy;
  context.site_files = walk.copy_files.get();
  done->url_count = done->byte_count = 0;
  done->stopped_by_answer = false;
  done->previous_kept = false;
  done->backup_replaced = false;
  PlacementOptions options = work.options;
  options.previous_kept = &done->previous_kept;
  options.backup_replaced = &done->backup_replaced;
  done->result = preview.on ? PreviewPage(preview, work.name.c_str(), work.below.c_str(), context, options,
                                          questions, done->url_count, done->byte_count)
                            : ConvertFile(work.name.c_str(), context, options, questions, done->url_count,
                                          done->byte_count);
  done->guides = PageGuides{};
  if (guided) {
    if (done->result == kConvertDone) LookAtResult(work, done);
    ReleaseCopy(done->output_copy);
  }
  done->links.ready = false;
  if (work.prepare_links && done->result == kConvertDone) {
    // The links' text work is done here, beside the other pages; the walk's thread only keeps it.
    work.report->Prepare(work.below.c_str(), work.name.c_str(), done->listing, &done->links);
    done->listing.Clear();  // no longer needed: its room goes back at once
  }
}

// The same, where memory that runs out before the page is converted fails the page with ENOMEM
// (the conversion itself gives back a page it has no memory for as failed, the page as it was).
void ConvertWork(const PageWork& work, const PlacementQuestions& questions, PageDone* done) {
  try {
    ConvertWorkSteps(work, questions, done);
  } catch (const std::bad_alloc&) {
    done->result = kConvertFailed;
    done->url_count = done->byte_count = 0;
    done->links.ready = false;
    questions.file_error(work.full_path.c_str(), ENOMEM);
  }
}

// Tells a converted page, in the walk's order: its links to the report, its counts to the run's
// totals, its log line, its progress step, and its name to the front end once it went through
// (neither a file error nor ended by a stop answer at one of its questions). Always true: no page
// of a conversion ends with its texts apart.
bool TellPageSteps(const PageWork& work, PageDone& done) {
  Walk& walk = *work.walk;
  JobStatistics& statistics = walk.statistics;
  // Only a page whose converted text took its place (or would, in a preview) has links as the
  // report tells them.
  if (work.report && done.result == kConvertDone) {
    if (done.links.ready) {
      work.report->Record(work.name.c_str(), done.links);
    } else {
      work.report->Page(work.below.c_str(), work.name.c_str(), done.listing, &done.links);
    }
  }
  ++statistics.files_processed;
  AddPageCounts(statistics, done.result, done.url_count, done.byte_count);
  if (done.result == kConvertDone && done.backup_replaced) ++statistics.backups_replaced;
  if (done.result == kConvertDone && walk.guides) GuidesRecord(*walk.guides, done.guides);
  if (LiveLogging() && done.result == kConvertDone) LogFileLine(work.full_path.c_str(), done.byte_count, done.url_count);
  // Counted with the log off too: a skipped file must not end the run as a clean finish. A page
  // left unchanged because its converted text could not take its name is not converted either.
  const bool file_error = done.result == kConvertFailed || done.result == kConvertUnchanged;
  if (file_error) ++walk.page_file_errors;
  HostStepProgress();
  PostStatusText("Processing files... (file %d of %d)...", statistics.files_processed, statistics.files_found);
  if (!file_error && !done.stopped_by_answer)
    HostNotePageDone(work.full_path.c_str(), done.result == kConvertDone ? done.url_count : 0, done.previous_kept);
  return true;
}

// The same, where memory that runs out while the page is told ends the run as failed, as the walk
// does without memory: the page is whole, and the report, which would lack its links, is not
// written. Nothing is thrown into the pool, which tells its pages through here.
bool TellPage(const PageWork& work, PageDone& done) {
  try {
    return TellPageSteps(work, done);
  } catch (const std::bad_alloc&) {
    OutOfMemoryBox(kGrowthText);
    if (work.report) work.report->Lost();
    return false;
  }
}

// The longest name below a page's folder that its conversion in place makes: the page's backup or a
// working name. A pool thread names them by full paths, which must fit.
bool FitsThreadDirectory(const PageWork& work) {
  const size_t longest = std::max({work.name.size() + strlen(kBakSuffix), kPoolWorkingNameMax, strlen(kHoldName)});
  return !work.directory.empty() && work.directory.size() + longest <= kPlatThreadPathMax;
}

// Converts the page name of the current directory, on a pool thread when there is a pool, else on
// the walk's own. False when the run must end as failed.
bool ConvertPage(Walk& walk, const char* name) {
  PageWork work = WorkHere(walk, name);
  if (PagePool* pool = walk.pool) {
    if (FitsThreadDirectory(work)) {
      work.prepare_links = work.report != nullptr;
      pool->Add(std::move(work));
      return !pool->Failed();
    }
    // Converted here, in the walk's directory, once every page before it is told.
    pool->Drain();
    if (pool->Failed()) return false;
    if (decision != 0) return true;  // the run stops at the next checkpoint
  }
  PageDone& done = walk.kept_done;
  ConvertWork(work, JobPlacementQuestions(), &done);
  done.stopped_by_answer = decision != 0;
  const bool told = TellPage(work, done);
  // The room of an unusually big page's listing is given back rather than kept for the run.
  if (done.listing.Room() > kKeptListingRoom) done.listing.Clear();
  return told;
}

// A restore's count asks nobody: a page it cannot read is named and counted as a file error.
int NoteCountError(const char* full_path, int error) {
  HostNoteFailed(full_path, error);
  return kPlacementRunOn;
}
int NoStep(const char*, const char*, int) { return kPlacementStop; }
void NoAnswer() {}
const PlacementQuestions kCountQuestions = {NoteCountError, NoStep, NoAnswer, NoAnswer};

// Restores the page name of the current directory from its backup, or with kWalkRestoreCount only
// counts what that would do. Always true: a restore in one step never puts a page's texts apart.
bool RestorePageHere(Walk& walk, const char* name, int& file_errors) {
  PageContext context{walk.texts.base_url, walk.texts.BaseUrlPath(), walk.texts.web_root_dir,
                      walk.relative_dir, walk.tree_dir, &walk.run.link_forms, IsStyleSheet(walk, name)};
  context.site_files = walk.copy_files.get();
  const bool counting = walk.run.walk_mode == kWalkRestoreCount;
  // A preview of a restore looks as the restore would, asks as it would, and changes nothing.
  const bool changes_nothing = counting || walk.run.preview.on;
  RestoreResult result = RestorePage(name, context, PlacementOptionsNow(walk),
                                     counting ? kCountQuestions : JobPlacementQuestions(), changes_nothing);
  JobStatistics& statistics = walk.statistics;
  ++statistics.files_processed;
  char full_path[kFullPathSize];
  FormFullPath(name, full_path, sizeof full_path);
  switch (result) {
    case kRestoreDone:
      ++statistics.pages_restored;
      if (!changes_nothing && LiveLogging()) LogPageNote(full_path, "restored from its backup");
      if (!counting) HostNotePageRestored(full_path);
      break;
    case kRestoreLeft:
      ++statistics.pages_left;
      if (!changes_nothing && LiveLogging()) LogPageNote(full_path, kLeftPageReason);
      HostNoteSkipped(full_path, kLeftPageReason);
      break;
    case kRestoreFailed:
    case kRestoreSkipped:
      ++file_errors;
      break;
    case kRestoreNoBackup:
    case kRestoreAborted:
      break;
  }
  if (counting) return true;
  HostStepProgress();
  PostStatusText("Processing files... (file %d of %d)...", statistics.files_processed, statistics.files_found);
  return true;
}
}  // namespace

const char kLeftPageReason[] =
    "left as it is: its backup does not convert to its present text (edited since it was converted, or "
    "another backup)";

void ShowWalkOutOfMemory() { OutOfMemoryBox(kGrowthText); }

void AddPageCounts(JobStatistics& statistics, ConvertResult result, int64_t url_count, int64_t byte_count) {
  statistics.bytes_processed += byte_count;
  if (result == kConvertDone) statistics.urls_converted += url_count;
}

void StripWebRoot(const Walk& walk, const char* dir, char* out) {
  size_t cut = strlen(walk.texts.web_root_dir);
  if (cut > 0) --cut;
  if (strlen(dir) < cut) cut = 0;  // not below the web root: never read past the text
  memmove(out, dir + cut, strlen(dir + cut) + 1);
}

namespace {
// How one character of a directory below the web root is written in relative_dir: a separator as
// '\', ASCII letters small, and a '\' or '?' inside a name (possible on POSIX) percent-encoded as
// a URL names it, so that the URL arithmetic never takes it for a separator or a query.
const char* RelativeForm(char c, char* single) {
  if (c == '/' || c == kPlatSeparator) return "\\";
  if (c == '\\') return "%5c";
  if (c == '?') return "%3f";
  single[0] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  single[1] = '\0';
  return single;
}
}  // namespace

int StartWalkAt(Walk& walk, const char* dir) {
  size_t length = strlen(dir);
  if (length >= sizeof walk.current_dir) return 1;
  memcpy(walk.current_dir, dir, length + 1);
  return EnterDirectory(walk, walk.current_dir);
}

int StartWalk(Walk& walk) {
  const int entered = StartWalkAt(walk, walk.texts.starting_dir);
  EnterDirectory(walk, walk.texts.web_root_dir);
  return entered;
}

bool UpdateRelativeDir(Walk& walk) {
  char* relative_dir = walk.relative_dir;
  char* tree_dir = walk.tree_dir;
  char below[kDirSize];
  StripWebRoot(walk, walk.current_dir, below);
  char form[kDirSize];
  size_t length = 0;
  for (const char* c = below; *c; ++c) {
    char single[2];
    const char* piece = RelativeForm(*c, single);
    size_t piece_length = strlen(piece);
    if (length + piece_length >= sizeof form) return false;
    memcpy(form + length, piece, piece_length);
    length += piece_length;
  }
  form[length] = '\0';
  memcpy(relative_dir, form, length + 1);
#ifdef _WIN32
  memcpy(tree_dir, relative_dir, length + 1);
#else
  memcpy(tree_dir, below, strlen(below) + 1);
#endif
  return true;
}

int EnterDirectory(Walk& walk, char* path) {
  if (isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    PlatChangeDrive(tolower(static_cast<unsigned char>(path[0])) - 'a' + 1);
    memmove(path, path + 2, strlen(path + 2) + 1);
  }
  int error = PlatChangeDirectory(path);
  if (error == 0) return 0;
  walk.enter_error = error;
  return 1;
}

namespace {
// The first working file of a converted text the listing shows, by any thread's name, or nullptr.
const char* WorkingFileListed(const EntryList& list) {
  for (size_t i = 0; i < list.count; ++i)
    if (IsConvertedTextName(list.entries[i].name)) return list.entries[i].name;
  return nullptr;
}

// What the walk does with one listed entry, and the reason in words when it leaves one out.
enum EntryRole { kRoleIgnored, kRoleSubdirectory, kRolePage, kRoleSkipped, kRoleOtherFile };
struct EntryVerdict {
  EntryRole role;
  const char* reason;
};

// A converting run that redirects its results with the other files copied: each regular file
// that is not a page goes into the tree too.
bool CopyingOtherFiles(const Walk& walk) {
  if (walk.run.walk_mode != kWalkConvert) return false;
  const LiveSettings live = ReadLiveSettings();
  return live.results_redirection != 0 && live.copy_other_files != 0;
}

// Copies the other file name of the current directory into the tree in the processing pass. One
// that cannot be copied is a file error put as a page's is (logged, answered by the error-handling
// mode or the user); the walk acts on the answer at its next checkpoint.
void CopyOtherFileHere(Walk& walk, const int32_t* counter, const char* name) {
  if (counter) return;
  PlacementOptions options = PlacementOptionsNow(walk);
  int error = 0;
  switch (CopyOtherFile(walk.tree_folders, name, walk.tree_dir, walk.texts.web_root_dir, options, walk.run.preview.on, &error)) {
    case kCopyMade:
      ++walk.statistics.files_copied;
      break;
    case kCopyCurrent:
      ++walk.statistics.copies_current;
      break;
    case kCopyFailed: {
      char full_path[kFullPathSize];
      FormFullPath(name, full_path, sizeof full_path);
      ++walk.page_file_errors;
      JobPlacementQuestions().file_error(full_path, error);
      break;
    }
  }
}

// Only regular files are pages (a named pipe would hang the conversion, a device never ends), and
// links to directories are not followed, so that the walk stays inside the web root and never
// loops. A link to a page is converted only where its text goes elsewhere: in place, the
// conversion would put a file in the link's place, and so would a restore, which is always in place.
EntryVerdict ClassifyEntry(const Walk& walk, const PlatDirEntry& entry) {
  if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) return {kRoleIgnored, nullptr};
  if (EndsWithNoCase(entry.name, ".bak")) return {kRoleIgnored, nullptr};
  const bool subdirs = walk.texts.include_subdirs;
  if (entry.type == kPlatEntryDirectory) return {subdirs ? kRoleSubdirectory : kRoleIgnored, nullptr};
  if (entry.type == kPlatEntryLink && entry.target == kPlatEntryDirectory) {
    if (!subdirs) return {kRoleIgnored, nullptr};
    return {kRoleSkipped, "a symbolic link to a directory, which is not followed"};
  }
  if (!MatchesFilter(entry.name, walk.texts.filter) && !IsStyleSheet(walk, entry.name)) {
    const bool copied = entry.target == kPlatEntryFile && !IsWorkingName(entry.name) && CopyingOtherFiles(walk);
    return {copied ? kRoleOtherFile : kRoleIgnored, nullptr};
  }
  if (IsWorkingName(entry.name)) return {kRoleSkipped, "a working file of the conversion, never taken as a page"};
  if (entry.target != kPlatEntryFile) {
    if (entry.type == kPlatEntryLink) return {kRoleSkipped, "a symbolic link to something that is not a regular file"};
    return {kRoleSkipped, "not a regular file"};
  }
  if (entry.type == kPlatEntryLink && (walk.run.walk_mode != kWalkConvert || !LiveResultsRedirection()))
    return {kRoleSkipped, "a symbolic link, left as it is when pages are converted in place"};
  return {kRolePage, nullptr};
}

enum FirstVisit { kVisitFirst, kVisitAgain, kVisitNoMemory };

FirstVisit NoteWalked(Walk& walk) {
  PlatFileId id;
  if (scan_directory_id(&id) != 0) return kVisitFirst;  // unknown identity: walked as before
  try {
    return walk.walked_directories.insert({id.volume, id.index}).second ? kVisitFirst : kVisitAgain;
  } catch (const std::bad_alloc&) {
    return kVisitNoMemory;
  }
}

ScanResult ScanLevel(Walk& walk, int32_t* counter);

// A page of either pass. In the processing pass it is named to the front end once it went
// through: neither counted as a file error nor ended by a stop answer at one of its questions.
// Its URLs are the ones the conversion added to the run's total. False when the run must end as
// failed.
bool HandlePage(Walk& walk, int32_t* counter, const char* name, int& file_errors) {
  if (counter) {
    CountFile(counter);
    return true;
  }
  if (walk.run.walk_mode != kWalkConvert) return RestorePageHere(walk, name, file_errors);
  return ConvertPage(walk, name);
}

// Walks the subdirectory name of the current directory and comes back; file_errors gains one
// when it had file errors. kScanDone to go on with this directory's list.
ScanResult Descend(Walk& walk, int32_t* counter, const char* name, int& file_errors) {
  char* current_dir = walk.current_dir;
  size_t length = strlen(current_dir);
  size_t name_length = strlen(name);
  if (length + name_length + 2 > sizeof walk.current_dir) {
    LeaveOutTooLong(walk, counter, name);
    ++file_errors;
    return kScanDone;
  }
  char saved_dir[kDirSize];
  memcpy(saved_dir, current_dir, sizeof saved_dir);
  memcpy(current_dir + length, name, name_length);
  current_dir[length + name_length] = kPlatSeparator;
  current_dir[length + name_length + 1] = '\0';

  const bool saved_working_file = walk.working_file_here;
  const int saved_working_file_error = walk.working_file_error;
  const bool saved_removable = walk.leftovers_removable;
  FolderNames saved_names = std::move(walk.folder_names);
  ScanResult result = ScanLevel(walk, counter);
  walk.working_file_here = saved_working_file;
  walk.working_file_error = saved_working_file_error;
  walk.leftovers_removable = saved_removable;
  walk.folder_names = std::move(saved_names);

  memcpy(current_dir, saved_dir, sizeof walk.current_dir);
  UpdateRelativeDir(walk);  // this directory's own form fitted when it was entered
  int lost = EnterDirectory(walk, current_dir);
  if (result == kScanFailed || result == kScanStopped) return result;
  if (lost) {
    // This directory went away meanwhile: its remaining files would be looked for elsewhere.
    ReportFailedDirectory(walk, counter, current_dir, walk.enter_error);
    return kScanFileErrors;
  }
  if (result == kScanFileErrors) ++file_errors;
  return kScanDone;
}

// Reads the whole listing of the current directory into list. kScanDone when it was read (a
// listing that failed is logged and named, and listing_failed set), or how the walk must end.
ScanResult ReadListing(const Walk& walk, int32_t* counter, EntryList& list, bool& listing_failed) {
  const char* current_dir = walk.current_dir;
  PlatDirEntry entry;
  int error = 0;
  PlatListing* listing = PlatListFirst(&entry, &error);
  if (!listing) {
    if (error != 0) {
      // Entered but not listed: every page in it is missed, which is a file error.
      ReportFailedDirectory(walk, counter, current_dir, error);
      listing_failed = true;
    }
    return kScanDone;
  }
  if (!GrowList(list, 1)) {
    PlatListClose(listing);
    OutOfMemoryBox(kFirstListText);
    return kScanFailed;
  }
  // The directory is listed completely before any entry is handled, so files the conversion
  // creates here are not part of this walk.
  for (bool more = true; more; more = PlatListNext(listing, &entry)) {
    if (Checkpoint(walk)) {
      PlatListClose(listing);
      ReleaseList(list);
      return kScanStopped;
    }
    if (list.count == list.capacity && !GrowList(list, list.capacity * 2)) {
      PlatListClose(listing);
      ReleaseList(list);
      OutOfMemoryBox(kGrowthText);
      return kScanFailed;
    }
    list.entries[list.count++] = entry;
  }
  error = PlatListClose(listing);
  if (error != 0) {
    // The entries read so far are handled; the rest are missed.
    ReportFailedDirectory(walk, counter, current_dir, error);
    listing_failed = true;
  }
  // A diff reads the same for the same tree, whatever order the file system lists it in; it is
  // still printed as the walk goes, a folder at a time.
  if (walk.run.preview.diff_sink) {
    std::sort(list.entries, list.entries + list.count, [](const PlatDirEntry& a, const PlatDirEntry& b) {
      return strcmp(a.name, b.name) < 0;
    });
  }
  return kScanDone;
}

// Makes the current directory the walk's next level: its place in the URL arithmetic, entered,
// and not walked before in this pass. kScanDone with entered set when its entries are to be
// walked; a directory left out is reported here.
ScanResult EnterLevel(Walk& walk, int32_t* counter, bool& entered) {
  entered = false;
  char* current_dir = walk.current_dir;
  // One whose form does not fit the URL arithmetic is left out whole.
  if (!UpdateRelativeDir(walk)) {
    LeaveOutTooLong(walk, counter, current_dir);
    return kScanFileErrors;
  }
  // One that cannot be entered is left out, so that no other directory is ever listed under its
  // name; the caller counts it as a file error.
  if (EnterDirectory(walk, current_dir) != 0) {
    ReportFailedDirectory(walk, counter, current_dir, walk.enter_error);
    return kScanFileErrors;
  }
  switch (NoteWalked(walk)) {
    case kVisitFirst:
      entered = true;
      return kScanDone;
    case kVisitAgain:
      ReportSkipped(walk, counter, current_dir, "a directory reached before by another path");
      return kScanDone;
    case kVisitNoMemory:
      OutOfMemoryBox(kGrowthText);
      return kScanFailed;
  }
  return kScanFailed;
}

// The entries of the listing in listing order; a subdirectory is walked at its place in the
// list. kScanDone to finish this directory, or how the walk must end.
ScanResult WalkEntries(Walk& walk, int32_t* counter, const EntryList& list, int& file_errors) {
  for (size_t i = 0; i < list.count; ++i) {
    if (Checkpoint(walk)) return kScanStopped;
    const PlatDirEntry& element = list.entries[i];
    EntryVerdict verdict = ClassifyEntry(walk, element);
    switch (verdict.role) {
      case kRoleIgnored:
        break;
      case kRoleSkipped:
        ReportSkipped(walk, counter, element.name, verdict.reason);
        break;
      case kRolePage:
        if (!HandlePage(walk, counter, element.name, file_errors)) return kScanFailed;
        break;
      case kRoleOtherFile:
        CopyOtherFileHere(walk, counter, element.name);
        break;
      case kRoleSubdirectory: {
        ScanResult result = Descend(walk, counter, element.name, file_errors);
        if (result != kScanDone) return result;
        break;
      }
    }
  }
  return kScanDone;
}

// A page of this walk or a page's backup: what a working file left over may be a copy of.
bool IsPageOrBackup(const Walk& walk, const PlatDirEntry& entry) {
  return EndsWithNoCase(entry.name, kBakSuffix) || ClassifyEntry(walk, entry).role == kRolePage;
}

// A leftover that was a copy is named, with the file it repeats, and logged once it is gone.
void NoteLeftover(const Walk& walk, const char* leftover, const char* same_as, bool dry_run) {
  char full_path[kFullPathSize];
  ReportedPathOf(leftover, full_path);
  const std::string reason = std::string("a working file left by an interrupted run, byte for byte the same as ") +
                             same_as + (dry_run ? ": the run would remove it" : ": removed");
  InWalkOrder(walk, [path = std::string(full_path), reason, dry_run] {
    if (!dry_run && LiveLogging()) LogPageNote(path.c_str(), reason.c_str());
    HostNoteSkipped(path.c_str(), reason.c_str());
  });
}

// What the working files of the current directory's listing mean for its pages. In the processing
// pass of a walk in place, each that repeats a page or backup of the folder goes (a preview and a
// restore's count only say so); any other stays and keeps the pages from being converted.
void LookAtWorkingFiles(Walk& walk, const int32_t* counter, const EntryList& list) {
  walk.working_file_error = kErrorLeftoverTemporary;
  walk.leftovers_removable = false;
  const bool in_place = walk.run.walk_mode != kWalkConvert || !LiveResultsRedirection();
  if (counter || !in_place) {
    const char* listed = WorkingFileListed(list);
    walk.working_file_here = listed != nullptr;
    if (listed) walk.working_file_error = LeftoverErrorOf(listed);
    return;
  }
  const bool counting = walk.run.walk_mode == kWalkRestoreCount;
  const bool dry_run = counting || walk.run.preview.on;
  const auto is_copy = [&walk](const PlatDirEntry& entry) { return IsPageOrBackup(walk, entry); };
  // The counting pass names nothing: the processing pass names what it finds.
  const auto note = [&walk, counting](const char* leftover, const char* same_as, bool dry) {
    if (!counting) NoteLeftover(walk, leftover, same_as, dry);
  };
  const LeftoverLook look = ClearLeftovers(list.entries, list.count, is_copy, dry_run, note);
  walk.working_file_here = look.converted_text_left;
  if (look.converted_text_left) walk.working_file_error = look.error;
  walk.leftovers_removable = dry_run && !look.any_left;
}

ScanResult ScanLevel(Walk& walk, int32_t* counter) {
  bool entered = false;
  ScanResult level = EnterLevel(walk, counter, entered);
  if (!entered) return level;

  EntryList list;
  bool listing_failed = false;
  ScanResult read = ReadListing(walk, counter, list, listing_failed);
  if (read != kScanDone) return read;
  int file_errors = listing_failed ? 1 : 0;
  ScanResult walked;
  try {
    LookAtWorkingFiles(walk, counter, list);
    walk.folder_names = listing_failed ? FolderNames{} : NamesOfListing(list.entries, list.count);
    walked = WalkEntries(walk, counter, list, file_errors);
  } catch (const std::bad_alloc&) {
    ReleaseList(list);
    throw;
  }
  ReleaseList(list);
  if (walked != kScanDone) return walked;

  // One more checkpoint as the directory is left: a stop answered at its last file, or asked
  // for while that file was converted, is a stop all the same (and the Stop command's wait for
  // the worker to park does not run out).
  if (Checkpoint(walk)) return kScanStopped;
  return file_errors != 0 ? kScanFileErrors : kScanDone;
}
}  // namespace

ScanResult ScanDirectory(Walk& walk, int32_t* counter) {
  // Each pass walks every directory once, whatever the other pass saw.
  walk.walked_directories.clear();
  walk.page_file_errors = 0;
  ForgetTreeFolder(walk.tree_folders);
  // Conversions go to the pool; a restore and a preview stay on the walk's thread.
  const int threads = walk.run.threads;
  const bool pooled = !counter && walk.run.walk_mode == kWalkConvert && !walk.run.preview.on && threads > 1;
  // A long page may share its pass with as many threads as the pool has beside the one it is on.
  walk.pass_helpers.Set(pooled ? threads - 1 : 0);
  ScanResult result;
  std::unique_ptr<PagePool> pass_pool;
  try {
    if (pooled)
      pass_pool.reset(new PagePool(threads, PoolWindowFor(threads), ConvertWork, TellPage, JobPlacementQuestions()));
    walk.pool = pass_pool.get();
    result = ScanLevel(walk, counter);
  } catch (const std::bad_alloc&) {
    // The walk ends as when its entry list finds no memory; every page is whole (a page's
    // conversion gives back a page it has no memory for as failed) and the pages in flight are
    // still finished below.
    OutOfMemoryBox(kGrowthText);
    if (walk.report) walk.report->Lost();
    result = kScanFailed;
  } catch (...) {
    walk.pool = nullptr;
    throw;
  }
  if (PagePool* pool = walk.pool) {
    // The pages still in flight are finished and told (or, after a stop, left untouched when
    // not begun) before the walk's result is known. A stop asked for meanwhile is asked about as
    // at the walk's checkpoints, so that it takes effect within a page of each thread, and once
    // more after the last page, as when the walk leaves its last folder.
    if (result != kScanFailed) {
      while (pool->DrainUnlessStopped() && !Checkpoint(walk)) {
      }
      if (decision == 0) Checkpoint(walk);
    }
    pool->End();
    // A stop answered at a page told only now is a stop all the same, as at the walk's last
    // checkpoint.
    if (decision != 0 && result != kScanFailed) result = kScanStopped;
    if (pool->Failed()) result = kScanFailed;
    walk.pool = nullptr;
  }
  if (result == kScanDone && walk.page_file_errors > 0) result = kScanFileErrors;
  walk.walked_directories.clear();
  return result;
}
