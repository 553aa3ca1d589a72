// output_placement.cpp: converts one page and puts the result in place, beside the page through a
// temporary file (with an optional ".bak") or in the redirection tree; failed file operations
// become questions to the window.
#include "engine/output_placement.h"

#include <errno.h>
#include <string.h>

#include <string>

#include "engine/live_settings.h"
#include "engine/page_rewriter.h"
#include "engine/relative_url.h"
#include "job/host.h"
#include "job/job_state.h"
#include "platform/platform.h"

namespace {

// Work areas: output_path and backup_path hold 259 characters, the full path of a message 1023.
constexpr size_t kPathMax = 259;
constexpr size_t kFullPathSize = 1024;

const char kTempName[] = "~tempfil.$$$";
// Without a backup the page's own text waits here until the converted text has taken its name.
const char kHoldName[] = "~tempold.$$$";
const char kBakSuffix[] = ".bak";

const char kAskCreateDirectory[] =
    "Cannot create the following directory:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore "
    "the error and continue skipping the file of this directory?";
const char kAskDeletePreviousBackup[] =
    "Cannot delete this old backup file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";
const char kAskBackUpPrevious[] =
    "Cannot rename this original file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";
const char kAskRemoveOlderBackup[] =
    "Cannot remove an older backup file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without creating a backup?";
const char kAskBackUpPage[] =
    "Cannot rename this original file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";
const char kAskRemovePage[] =
    "Cannot update the original file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating the file?";
const char kAskRenameConverted[] =
    "Cannot rename the converted file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";

// The text a posted message points to; it stays valid because the worker waits for the answer.
char full_path[kFullPathSize];

// The output stream's buffer; the worker converts one page at a time.
char output_buffer[64 * 1024];

// The full path of name into full_path; false when it does not fit (or cannot be had).
bool FormFullPath(const char* name) {
  size_t length = PlatFullPath(name, full_path, sizeof full_path);
  return length > 0 && length < sizeof full_path;
}

bool FullPathFits(const std::string& name) { return FormFullPath(name.c_str()); }

// The errno of a failed stream operation; a stream can fail without setting one.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Reports a page that cannot be processed; the answer (0 skip, 1 stop) goes to decision.
void ReportPage(const char* name, int error) {
  if (!FormFullPath(name)) {
    // Only the bare name is known to fit; a cut path would name another file.
    size_t length = strlen(name);
    if (length >= sizeof full_path) length = 0;
    memcpy(full_path, name, length);
    full_path[length] = '\0';
  }
  HostPostJobMessage(WM_JOB_FILE_ERROR, reinterpret_cast<uintptr_t>(full_path), error);
  decision = AskAndWait();
}

// Puts a failed operation to the window and returns its answer: 0 Ignore, 1 Abort, 3 Retry.
int AskAboutStep(const char* path, const char* format, int error) {
  if (!FormFullPath(path)) {
    size_t length = strlen(path);
    if (length >= sizeof full_path) length = 0;
    memcpy(full_path, path, length);
    full_path[length] = '\0';
  }
  operation_error = error;
  HostPostJobMessage(WM_JOB_OPERATION_FAILED, reinterpret_cast<uintptr_t>(full_path),
                     reinterpret_cast<intptr_t>(format));
  decision = AskAndWait();
  return decision;
}

enum StepOutcome { kStepDone, kStepIgnored, kStepAborted };

// A guarded step: operation() returns 0 when the step is done, else the error to ask about.
// Retry repeats it; a retry that went through lets the walk go on with the next page.
template <typename Operation>
StepOutcome GuardedStep(Operation operation, const char* path, const char* format) {
  for (;;) {
    int error = operation();
    if (error == 0) {
      if (decision == kStopRetry) {
        decision = 0;
        stop_state = kStopRun;
      }
      return kStepDone;
    }
    int answer = AskAboutStep(path, format, error);
    if (answer == kStopRun) return kStepIgnored;
    if (answer == kStopStop) return kStepAborted;
  }
}

// A file that is already gone counts as removed.
int RemoveOperation(const std::string& path) {
  int error = PlatRemoveFile(path.c_str());
  return error == ENOENT ? 0 : error;
}

// A file that is already gone counts as renamed, except where its text would be lost by that.
int RenameOperation(const std::string& from, const std::string& to, bool missing_counts_as_done) {
  int error = PlatRenameFile(from.c_str(), to.c_str());
  return (error == ENOENT && missing_counts_as_done) ? 0 : error;
}

// Directory errors are system codes; the question shows ten times the code.
int CreateDirectoryOperation(const std::string& directory) {
  if (CreateDirectoryPath(directory.c_str())) return 0;
  int code = PlatLastError();
  if (code == kPlatErrorAlreadyExists) return 0;
  return 10 * (code != 0 ? code : 31);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Step 2 in redirection mode: the page's place in the tree, its directories, and the backup of a
// previous result. kConvertDone to go on and write output_path.
ConvertResult ChooseRedirectedOutput(const char* name, std::string& output_path) {
  // 2.1 The redirection directory, then the page's directory below the web root.
  std::string directory = LiveRedirectionDirectory();
  if (directory.empty()) {
    // Without a redirection directory the tree would start at the file system's root.
    ReportPage(name, ENOENT);
    return kConvertFailed;
  }
  if (IsSeparator(directory.back())) directory.pop_back();
  std::string below = tree_dir;
  if (!below.empty()) below.pop_back();
  for (char& c : below)
    if (IsSeparator(c)) c = kPlatSeparator;
  directory += below;

  // 2.3 (named first, so that a path beyond the work areas is refused before anything is made)
  output_path = directory + kPlatSeparator + name;
  if (output_path.size() > kPathMax || !FullPathFits(directory) || !FullPathFits(output_path)) {
    ReportPage(name, ENAMETOOLONG);
    return kConvertFailed;
  }

  // The tree's copy must never be the page itself (a redirection directory that is the web root,
  // under whatever spelling): opening it for writing would empty the page while it is read.
  if (PlatSameFile(name, output_path.c_str())) {
    ReportPage(name, EINVAL);
    return kConvertFailed;
  }

  // 2.2 Directories of the tree, for pages below the web root.
  if (CountSeparators(relative_dir) >= 2) {
    StepOutcome made = GuardedStep([&] { return CreateDirectoryOperation(directory); },
                                   directory.c_str(), kAskCreateDirectory);
    if (made == kStepAborted) return kConvertAborted;
    // Ignored: nothing is removed; the output's opening will tell.
  }

  // 2.4 A previous result becomes its .bak. On Abort it stays as it is: it is not backed up yet.
  if (LiveMakeBaks() && PlatFileExists(output_path.c_str())) {
    std::string backup_path = output_path + kBakSuffix;
    if (backup_path.size() > kPathMax || !FullPathFits(backup_path)) {
      ReportPage(name, ENAMETOOLONG);
      return kConvertFailed;
    }
    StepOutcome removed = GuardedStep([&] { return RemoveOperation(backup_path); },
                                      backup_path.c_str(), kAskDeletePreviousBackup);
    if (removed == kStepAborted) return kConvertFailed;
    if (removed == kStepIgnored) {
      // The previous result goes without a backup; there is nothing left to rename.
      PlatRemoveFile(output_path.c_str());
      return kConvertDone;
    }

    StepOutcome renamed = GuardedStep([&] { return RenameOperation(output_path, backup_path, true); },
                                      output_path.c_str(), kAskBackUpPrevious);
    if (renamed == kStepAborted) return kConvertFailed;
    if (renamed == kStepIgnored) PlatRemoveFile(output_path.c_str());
  }
  return kConvertDone;
}

// Step 6: the converted text takes the page's name. The page's own text is never removed before
// that: it moves to its .bak (backups) or to the holding name (no backups) and the holding copy goes
// only once the rename went through; if the rename cannot be made, the page is put back.
ConvertResult PlaceConvertedPage(const char* name, bool make_baks) {
  const std::string page = name;
  const std::string temp = kTempName;
  std::string backup_path = page + kBakSuffix;
  bool backing_up = make_baks;

  if (make_baks) {
    StepOutcome removed = GuardedStep([&] { return RemoveOperation(backup_path); },
                                      backup_path.c_str(), kAskRemoveOlderBackup);
    if (removed == kStepAborted) {
      PlatRemoveFile(kTempName);
      return kConvertAborted;
    }
    // Ignored: the page is replaced without a new backup; the older backup stays.
    if (removed == kStepIgnored) backing_up = false;
  }

  const std::string park = backing_up ? backup_path : std::string(kHoldName);
  StepOutcome moved = GuardedStep([&] { return RenameOperation(page, park, true); }, name,
                                  backing_up ? kAskBackUpPage : kAskRemovePage);
  if (moved != kStepDone) {
    // The page stays unchanged; Ignore still counts the page's URLs as converted.
    PlatRemoveFile(kTempName);
    return moved == kStepIgnored ? kConvertDone : kConvertFailed;
  }

  // A vanished temporary file is not "done": the page would be left without any text.
  StepOutcome placed = GuardedStep([&] { return RenameOperation(temp, page, false); }, kTempName,
                                   kAskRenameConverted);
  if (placed == kStepDone) {
    if (!backing_up) PlatRemoveFile(kHoldName);
    return kConvertDone;
  }

  // The page gets its own text back; only then is the converted text dropped.
  if (PlatRenameFile(park.c_str(), name) == 0) {
    PlatRemoveFile(kTempName);
    return placed == kStepIgnored ? kConvertDone : kConvertFailed;
  }
  // Neither text can take the page's name: both stay where they are, and the run ends here so
  // that the next page of this directory does not overwrite the converted text.
  decision = kStopStop;
  return kConvertFailed;
}

}  // namespace

int CreateDirectoryPath(const char* path) {
  // 1. The path in its work area; n separators.
  char work[kPathMax + 1];
  size_t length = strlen(path);
  if (length > kPathMax) return 0;
  memcpy(work, path, length + 1);
  const int n = CountSeparators(work);

  // 2.-3. The directory itself, when its parent is there.
  if (PlatCreateDirectory(work) == 0) return 1;
  if (PlatLastError() != kPlatErrorPathNotFound) return 0;

  // 4. Every directory along the path; the ones that exist already fail harmlessly.
  for (int k = 1; k <= n + 1; ++k) {
    char leading[kValueSize];
    LeadingDirectories(work, leading, k);
    for (char* c = leading; *c; ++c)
      if (*c == '\\') *c = kPlatSeparator;
    PlatCreateDirectory(leading);
  }
  return 1;
}

ConvertResult ConvertFile(const char* name, int64_t& url_count, int64_t& byte_count) {
  // Every message names a full path; a page whose path does not fit is refused, not cut.
  if (!FormFullPath(name)) {
    ReportPage(name, ENAMETOOLONG);
    return kConvertFailed;
  }

  // 1. The page.
  errno = 0;
  FILE* input_file = PlatOpenFile(name, "rb");
  if (!input_file) {
    ReportPage(name, ErrnoOr(EIO));
    return kConvertFailed;
  }

  // 2. The output, read afresh for every page: the window may change the redirection meanwhile.
  const bool redirecting = LiveResultsRedirection() != 0;
  const bool make_baks = LiveMakeBaks() != 0;
  std::string output_path;
  if (redirecting) {
    ConvertResult chosen = ChooseRedirectedOutput(name, output_path);
    if (chosen != kConvertDone) {
      fclose(input_file);
      return chosen;
    }
  } else {
    output_path = kTempName;
    std::string backup_path = std::string(name) + kBakSuffix;
    if (make_baks && (backup_path.size() > kPathMax || !FullPathFits(backup_path))) {
      fclose(input_file);
      ReportPage(name, ENAMETOOLONG);
      return kConvertFailed;
    }
  }

  // 3. Open the output.
  errno = 0;
  FILE* output_file = PlatOpenFile(output_path.c_str(), "wb");
  if (!output_file) {
    int error = ErrnoOr(EIO);
    ReportPage(name, error);
    fclose(input_file);
    return kConvertFailed;
  }

  // The page goes out in one write where it fits (the stream is closed before ConvertFile returns).
  setvbuf(output_file, output_buffer, _IOFBF, sizeof output_buffer);

  // 4. The rewriting pass.
  errno = 0;
  RewriteOutcome outcome = RewritePage(input_file, output_file, url_count, byte_count);
  if (outcome != kRewriteEndReached) {
    int error = ErrnoOr(EIO);
    ReportPage(name, error);
    fclose(input_file);
    fclose(output_file);
    PlatRemoveFile(output_path.c_str());
    return kConvertFailed;
  }

  // 5. Flush and close. An output that did not reach the disk whole never takes the page's place.
  errno = 0;
  int write_error = 0;
  if (fflush(output_file) != 0 || ferror(output_file)) write_error = ErrnoOr(EIO);
  fflush(nullptr);
  fclose(input_file);
  errno = 0;
  if (fclose(output_file) != 0 && write_error == 0) write_error = ErrnoOr(EIO);
  if (write_error != 0) {
    ReportPage(name, write_error);
    PlatRemoveFile(output_path.c_str());
    return kConvertFailed;
  }

  // 8. Redirection: the output stays where it was written.
  if (redirecting) return kConvertDone;

  // 7. Nothing converted: the page is left untouched.
  if (url_count == 0) {
    PlatRemoveFile(kTempName);
    return kConvertDone;
  }

  // 6. The converted text takes the page's name.
  return PlaceConvertedPage(name, make_baks);
}
