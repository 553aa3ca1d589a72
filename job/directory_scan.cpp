// directory_scan.cpp: the recursive walk that counts the matching files, then hands each to the conversion.
#include "job/directory_scan.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/live_settings.h"
#include "engine/output_placement.h"
#include "engine/page_rewriter.h"
#include "job/activity_log.h"
#include "job/file_filter.h"
#include "job/host.h"
#include "job/job_state.h"
#include "job/status_text.h"
#include "platform/platform.h"

void* (*scan_realloc)(void* block, size_t size) = realloc;

namespace {
constexpr int kFullPathSize = 1024;

// errno of the last failed EnterDirectory, for the log line of a directory that was skipped.
int enter_error = 0;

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

// The stop and question hand-over between entries: true when the walk must stop here.
bool Checkpoint() {
  if (stop_state.load() != kStopRun && decision == 0) decision = AskAndWait();
  return decision != 0;
}

// The full path of name for the log; the bare name if it cannot be had.
void FullPathOf(const char* name, char* out) {
  size_t length = PlatFullPath(name, out, kFullPathSize);
  if (length == 0 || length >= static_cast<size_t>(kFullPathSize)) {
    strncpy(out, name, kFullPathSize - 1);
    out[kFullPathSize - 1] = '\0';
  }
}

// A directory the walk had to leave out is told to the log, in the processing pass only, so that
// each run records it once.
void LogSkippedDirectory(const int32_t* counter, const char* name, int error_number) {
  if (counter || !LiveLogging()) return;
  char full_path[kFullPathSize];
  FullPathOf(name, full_path);
  LogFileError(full_path, error_number);
}

void HandleMatchingFile(int32_t* counter, const char* name, int& file_errors) {
  if (counter) {
    ++*counter;
    if (*counter % 15 == 0) PostStatusText("Scanning directories (%d files found so far)...", *counter);
    return;
  }
  int64_t url_count = 0;
  int64_t byte_count = 0;
  ConvertResult result = ConvertFile(name, url_count, byte_count);
  ++job_statistics.files_processed;
  if (LiveLogging() && result == kConvertDone) {
    char full_path[kFullPathSize];
    FullPathOf(name, full_path);
    LogFileLine(full_path, byte_count, url_count);
  }
  // Counted with the log off too: a skipped file must not end the run as a clean finish.
  if (result == kConvertFailed) ++file_errors;
  HostStepProgress();
  PostStatusText("Processing files... (file %d of %d)...", job_statistics.files_processed,
                 job_statistics.files_found);
}
}  // namespace

void StripWebRoot(const char* dir, char* out) {
  size_t cut = strlen(job_settings.web_root_dir);
  if (cut > 0) --cut;
  if (strlen(dir) < cut) cut = 0;  // not below the web root: never read past the text
  memmove(out, dir + cut, strlen(dir + cut) + 1);
}

void UpdateRelativeDir() {
  StripWebRoot(current_dir, tree_dir);
  size_t i = 0;
  for (; tree_dir[i]; ++i) {
    char c = tree_dir[i];
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    relative_dir[i] = c;
  }
  relative_dir[i] = '\0';
#ifdef _WIN32
  memcpy(tree_dir, relative_dir, sizeof tree_dir);
#endif
}

int EnterDirectory(char* path) {
  if (isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    PlatChangeDrive(tolower(static_cast<unsigned char>(path[0])) - 'a' + 1);
    memmove(path, path + 2, strlen(path + 2) + 1);
  }
  int error = PlatChangeDirectory(path);
  if (error == 0) return 0;
  enter_error = error;
  return 1;
}

ScanResult ScanDirectory(int32_t* counter) {
  // 1. The directory is made current. One that cannot be entered is left out, so that no other
  //    directory is ever listed under its name; the caller counts it as a file error.
  int file_errors = 0;
  if (EnterDirectory(current_dir) != 0) {
    LogSkippedDirectory(counter, current_dir, enter_error);
    return kScanFileErrors;
  }

  // 2. Every entry, "." and ".." included.
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirst(&entry);
  if (!listing) return kScanDone;

  // 3. The entry list, with room for one element.
  EntryList list;
  if (!GrowList(list, 1)) {
    PlatListClose(listing);
    OutOfMemoryBox(
        "Out of memory while attempting to allocate some memory for the directory scan. Please close one "
        "or more application and try again.");
    return kScanFailed;
  }

  // 4. Reading loop: the directory is listed completely before any entry is handled, so files the
  //    conversion creates here are not part of this walk.
  for (bool more = true; more; more = PlatListNext(listing, &entry)) {
    if (Checkpoint()) {
      PlatListClose(listing);
      ReleaseList(list);
      return kScanStopped;
    }
    if (list.count == list.capacity && !GrowList(list, list.capacity * 2)) {
      PlatListClose(listing);
      ReleaseList(list);
      OutOfMemoryBox(
          "Out of memory while attempting to allocate more memory for the directory scan. Please close "
          "one or more application and try again.");
      return kScanFailed;
    }
    list.entries[list.count++] = entry;
  }
  // 5.
  PlatListClose(listing);

  // 6. Handling loop, in listing order; a subdirectory is walked at its place in the list.
  for (size_t i = 0; i < list.count; ++i) {
    if (Checkpoint()) {
      ReleaseList(list);
      return kScanStopped;
    }
    const PlatDirEntry& element = list.entries[i];
    if (strcmp(element.name, ".") == 0 || strcmp(element.name, "..") == 0) continue;
    if (EndsWithNoCase(element.name, ".bak")) continue;

    if (element.is_directory) {
      if (strcmp(job_settings.scan_subdirs, "y") != 0) continue;
      size_t length = strlen(current_dir);
      if (length + strlen(element.name) + 2 > sizeof current_dir) {
        // Cutting the name would walk some other directory; the one that does not fit is left out.
        LogSkippedDirectory(counter, element.name, ENAMETOOLONG);
        ++file_errors;
        continue;
      }
      char saved_dir[kDirSize];
      memcpy(saved_dir, current_dir, sizeof saved_dir);
      memcpy(current_dir + length, element.name, strlen(element.name));
      current_dir[length + strlen(element.name)] = kPlatSeparator;
      current_dir[length + strlen(element.name) + 1] = '\0';
      UpdateRelativeDir();

      ScanResult result = ScanDirectory(counter);

      memcpy(current_dir, saved_dir, sizeof current_dir);
      UpdateRelativeDir();
      int lost = EnterDirectory(current_dir);
      if (result == kScanFailed || result == kScanStopped) {
        ReleaseList(list);
        return result;
      }
      if (lost) {
        // This directory went away meanwhile: its remaining files would be looked for elsewhere.
        LogSkippedDirectory(counter, current_dir, enter_error);
        ReleaseList(list);
        return kScanFileErrors;
      }
      if (result == kScanFileErrors) ++file_errors;
      continue;
    }

    if (MatchesFilter(element.name, job_settings.filter)) HandleMatchingFile(counter, element.name, file_errors);
  }

  // 7. One more checkpoint as the directory is left: a stop answered at its last file, or asked
  //    for while that file was converted, is a stop all the same (and the Stop command's wait for
  //    the worker to park does not run out).
  ReleaseList(list);
  if (Checkpoint()) return kScanStopped;
  return file_errors != 0 ? kScanFileErrors : kScanDone;
}
