// output_placement.cpp: converts one page and puts the result in place, beside the page through a
// temporary file (with an optional ".bak") or in the redirection tree; failed file operations
// become questions to the window.
#include "engine/output_placement.h"

#include <errno.h>
#include <string.h>

#include <string>

#include "engine/live_settings.h"
#include "engine/page_rewriter.h"
#include "engine/placement_errors.h"
#include "job/host.h"
#include "job/job_state.h"
#include "platform/platform.h"

void (*placement_check_hook)() = nullptr;
int (*placement_hard_link)(const char* existing, const char* new_name) = PlatLinkFile;

namespace {

// Work areas: output_path and backup_path hold 259 characters, the full path of a message 1023.
constexpr size_t kPathMax = 259;
constexpr size_t kFullPathSize = 1024;

// The working names. Both are only ever created anew: one left over from an interrupted run may
// hold the only copy of a text, so it is never reused or removed.
const char kTempName[] = "~tempfil.$$$";
// Where the page's own text waits while the converted text takes its name, when that cannot be
// done in one step and there is no backup to hold it.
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

// The page being placed: its name, and what it was when it was opened.
struct OpenedPage {
  const char* name;
  PlatFileState state;
};

// A separator of the file system's paths: on POSIX a '\' is a character of a name.
bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// The full path of name into full_path; false when it does not fit (or cannot be had).
bool FormFullPath(const char* name) {
  size_t length = PlatFullPath(name, full_path, sizeof full_path);
  return length > 0 && length < sizeof full_path;
}

bool FullPathFits(const std::string& name) { return FormFullPath(name.c_str()); }

// The errno of a stream operation that failed; a stream can fail without setting one.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// full_path for a message: the full path, or the bare name when only that is known to fit (a cut
// path would name another file).
void FormMessagePath(const char* name) {
  if (FormFullPath(name)) return;
  size_t length = strlen(name);
  if (length >= sizeof full_path) length = 0;
  memcpy(full_path, name, length);
  full_path[length] = '\0';
}

// Reports a page that cannot be processed; the answer (0 skip, 1 stop) goes to decision.
void ReportPage(const char* name, int error) {
  FormMessagePath(name);
  HostPostJobMessage(WM_JOB_FILE_ERROR, reinterpret_cast<uintptr_t>(full_path), error);
  decision = AskAndWait();
}

// Puts a failed operation to the window and returns its answer: 0 Ignore, 1 Abort, 3 Retry.
int AskAboutStep(const char* path, const char* format, int error) {
  FormMessagePath(path);
  operation_error = error;
  HostPostJobMessage(WM_JOB_OPERATION_FAILED, reinterpret_cast<uintptr_t>(full_path),
                     reinterpret_cast<intptr_t>(format));
  decision = AskAndWait();
  return decision;
}

// Refused: a backup step failed where nobody was asked (see BackupStep).
enum StepOutcome { kStepDone, kStepIgnored, kStepAborted, kStepRefused };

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

// A guarded step whose Ignore would give up a backup that was asked for. Only a user asked may
// choose that; when the error-handling mode answers for the user, the page becomes a file error
// instead (its one report) and nothing is replaced.
template <typename Operation>
StepOutcome BackupStep(Operation operation, const char* path, const char* format, const char* page) {
  if (LiveCorruptFilesAction() == kErrorsAsk) return GuardedStep(operation, path, format);
  if (operation() == 0) return kStepDone;
  ReportPage(page, kErrorNoBackup);
  return kStepRefused;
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

// True when the file now named current_name is still the page as it was opened: a page changed
// by another program meanwhile must not be replaced by a conversion of its older text.
bool PageUnchanged(const OpenedPage& page, const char* current_name) {
  if (placement_check_hook) placement_check_hook();
  PlatFileState now;
  return PlatStateOfName(current_name, &now) && PlatSameState(now, page.state);
}

// The page changed: it stays as it now is, the conversion of its older text goes.
ConvertResult DropForChangedPage(const OpenedPage& page, const std::string& output_path) {
  PlatRemoveFile(output_path.c_str());
  ReportPage(page.name, kErrorPageChanged);
  return kConvertFailed;
}

// A name's parent directory in the same spelling; false when path has none left to give.
bool CutLastComponent(std::string& path) {
  size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  if (cut == 0) return false;
  // A root keeps its separator ("/", "c:\").
  size_t keep = cut - 1;
  if (keep == 0 || (keep == 2 && path[1] == ':')) keep = cut;
  if (keep >= path.size()) return false;
  path.erase(keep);
  return true;
}

// True when a folder of the tree below the redirection directory is a link: what is written
// there would land wherever the link leads. The redirection directory itself may be reached
// through a link, as the web root may.
bool TreeHasLink(const std::string& redirection, const std::string& below) {
  std::string at = redirection;
  size_t start = 0;
  while (start < below.size()) {
    size_t end = start;
    while (end < below.size() && !IsPathSeparator(below[end])) ++end;
    if (end > start) {
      at += kPlatSeparator;
      at.append(below, start, end - start);
      PlatNameKind kind = PlatKindOf(at.c_str());
      if (kind == kPlatNameLink) return true;
      if (kind != kPlatNameDirectory) return false;  // the rest is made here, or fails to be
    }
    start = end + 1;
  }
  return false;
}

// True when the tree's directory, or where it is about to be made, lies inside the web root:
// a copy there would overwrite the site's own pages, or be walked again.
bool TreeLandsInWebRoot(std::string directory) {
  if (job_settings.web_root_dir[0] == '\0') return false;
  while (PlatKindOf(directory.c_str()) == kPlatNameMissing) {
    if (!CutLastComponent(directory)) return false;
  }
  return PlatIsWithin(directory.c_str(), job_settings.web_root_dir);
}

// The page's directory below the web root in the file system's spelling, without its trailing
// separator: "" for the web root itself.
std::string TreeBelowWebRoot() {
  std::string below = tree_dir;
  if (!below.empty()) below.pop_back();
#ifdef _WIN32
  for (char& c : below)
    if (c == '/') c = '\\';
#endif
  return below;
}

// Redirection: a previous result becomes its .bak. On Abort it stays as it is: it is not backed
// up yet. Ignore leaves it to be replaced by the new copy without a backup.
ConvertResult BackUpPreviousResult(const char* name, const std::string& tree_copy) {
  std::string backup_path = tree_copy + kBakSuffix;
  if (backup_path.size() > kPathMax || !FullPathFits(backup_path)) {
    ReportPage(name, ENAMETOOLONG);
    return kConvertFailed;
  }
  StepOutcome removed = BackupStep([&] { return RemoveOperation(backup_path); }, backup_path.c_str(),
                                   kAskDeletePreviousBackup, name);
  if (removed == kStepAborted || removed == kStepRefused) return kConvertFailed;
  if (removed == kStepIgnored) return kConvertDone;

  StepOutcome renamed = BackupStep([&] { return RenameOperation(tree_copy, backup_path, true); },
                                   tree_copy.c_str(), kAskBackUpPrevious, name);
  if (renamed == kStepAborted || renamed == kStepRefused) return kConvertFailed;
  return kConvertDone;
}

// Redirection: the page's place in the tree (tree_copy), the working file the pass writes beside
// it (output_path), the tree's directories, and the backup of a previous result. Everything
// that could send the copy somewhere else is refused before anything is made.
ConvertResult ChooseRedirectedOutput(const char* name, std::string& tree_copy, std::string& output_path) {
  std::string redirection = LiveRedirectionDirectory();
  if (redirection.empty()) {
    // Without a redirection directory the tree would start at the file system's root.
    ReportPage(name, ENOENT);
    return kConvertFailed;
  }
  if (IsPathSeparator(redirection.back())) redirection.pop_back();
  const std::string below = TreeBelowWebRoot();
  const std::string directory = redirection + below;

  // Named first, so that a path beyond the work areas is refused before anything is made.
  tree_copy = directory + kPlatSeparator + name;
  output_path = directory + kPlatSeparator + kTempName;
  if (tree_copy.size() > kPathMax || output_path.size() > kPathMax || !FullPathFits(directory) ||
      !FullPathFits(tree_copy) || !FullPathFits(output_path)) {
    ReportPage(name, ENAMETOOLONG);
    return kConvertFailed;
  }
  if (TreeHasLink(redirection, below)) {
    ReportPage(name, kErrorLinkInTree);
    return kConvertFailed;
  }
  if (TreeLandsInWebRoot(directory)) {
    ReportPage(name, kErrorTreeInWebRoot);
    return kConvertFailed;
  }
  if (PlatKindOf(output_path.c_str()) != kPlatNameMissing) {
    ReportPage(name, kErrorLeftoverTemporary);
    return kConvertFailed;
  }

  // Directories of the tree, for pages below the web root.
  if (!below.empty()) {
    StepOutcome made = GuardedStep([&] { return CreateDirectoryOperation(directory); }, directory.c_str(),
                                   kAskCreateDirectory);
    if (made == kStepAborted) return kConvertAborted;
    // Ignored: nothing is removed; the output's opening will tell.
  }

  if (LiveMakeBaks() && PlatFileExists(tree_copy.c_str())) return BackUpPreviousResult(name, tree_copy);
  return kConvertDone;
}

// Redirection: the finished copy takes its place in the tree in one step, over a previous result
// that was not backed up (or over a link there, which is replaced, never written through).
ConvertResult PlaceTreeCopy(const OpenedPage& page, const std::string& output_path, const std::string& tree_copy) {
  if (!PageUnchanged(page, page.name)) return DropForChangedPage(page, output_path);
  int error = PlatReplaceFile(output_path.c_str(), tree_copy.c_str());
  if (error != 0) {
    PlatRemoveFile(output_path.c_str());
    ReportPage(page.name, error);
    return kConvertFailed;
  }
  return kConvertDone;
}

// The page's own text goes back to its name from park; true when it did.
bool PutBack(const OpenedPage& page, const std::string& park) {
  return PlatRenameFile(park.c_str(), page.name) == 0;
}

// Neither text can take the page's name: both stay where they are, the report says where, and the
// run ends here, so that the next page of this directory cannot take the temporary name.
ConvertResult LeaveTextsApart(const OpenedPage& page, int where_error) {
  ReportPage(page.name, where_error);
  decision = kStopStop;
  return kConvertTextsApart;
}

// The page's text was moved to park (its .bak, or the holding name); the converted text now
// takes the page's name, or the page gets its own text back.
ConvertResult SwapParkedPage(const OpenedPage& page, const std::string& park, int apart_error) {
  const std::string temp = kTempName;
  if (!PageUnchanged(page, park.c_str())) {
    if (!PutBack(page, park)) return LeaveTextsApart(page, apart_error);
    return DropForChangedPage(page, temp);
  }
  // A vanished temporary file is not "done": the page would be left without any text.
  StepOutcome placed =
      GuardedStep([&] { return RenameOperation(temp, page.name, false); }, kTempName, kAskRenameConverted);
  if (placed == kStepDone) return kConvertDone;
  if (!PutBack(page, park)) return LeaveTextsApart(page, apart_error);
  PlatRemoveFile(kTempName);
  return placed == kStepIgnored ? kConvertUnchanged : kConvertFailed;
}

// Backups, with the page's .bak made as a second name of it: the converted text replaces the page
// in one step, so that the page's name always holds a whole text.
ConvertResult SwapLinkedPage(const OpenedPage& page, const std::string& backup_path) {
  // The second name goes again where the page keeps its text: it is no copy of its own.
  auto drop_second_name = [&] {
    if (PlatSameFile(backup_path.c_str(), page.name)) PlatRemoveFile(backup_path.c_str());
  };
  if (!PageUnchanged(page, page.name)) {
    drop_second_name();
    return DropForChangedPage(page, kTempName);
  }
  StepOutcome placed = GuardedStep([&] { return PlatReplaceFile(kTempName, page.name); }, kTempName,
                                   kAskRenameConverted);
  if (placed == kStepDone) return kConvertDone;
  drop_second_name();
  PlatRemoveFile(kTempName);
  return placed == kStepIgnored ? kConvertUnchanged : kConvertFailed;
}

// Backups: the page keeps its text under its .bak name, by a hard link where the file system has
// them, else by renaming it there.
ConvertResult ReplaceKeepingBackup(const OpenedPage& page, const std::string& backup_path) {
  if (placement_hard_link(page.name, backup_path.c_str()) == 0) return SwapLinkedPage(page, backup_path);

  StepOutcome moved = GuardedStep([&] { return RenameOperation(page.name, backup_path, true); }, page.name,
                                  kAskBackUpPage);
  if (moved != kStepDone) {
    // The page stays unchanged; Ignore still counts the page's URLs as converted.
    PlatRemoveFile(kTempName);
    return moved == kStepIgnored ? kConvertDone : kConvertFailed;
  }
  return SwapParkedPage(page, backup_path, kErrorTextsApartBackup);
}

// No backup: the converted text replaces the page in one step. Where that fails, the page's text
// waits under the holding name while the converted text takes its name, so that the question
// names the file that is in the way; the holding copy goes only once the page has its new text.
ConvertResult ReplaceWithoutBackup(const OpenedPage& page) {
  if (!PageUnchanged(page, page.name)) return DropForChangedPage(page, kTempName);
  if (PlatReplaceFile(kTempName, page.name) == 0) return kConvertDone;

  const std::string hold = kHoldName;
  StepOutcome moved = GuardedStep([&] { return RenameOperation(page.name, hold, true); }, page.name,
                                  kAskRemovePage);
  if (moved != kStepDone) {
    // The page stays unchanged; Ignore still counts the page's URLs as converted.
    PlatRemoveFile(kTempName);
    return moved == kStepIgnored ? kConvertDone : kConvertFailed;
  }
  ConvertResult placed = SwapParkedPage(page, hold, kErrorTextsApartHolding);
  if (placed == kConvertDone) PlatRemoveFile(kHoldName);
  return placed;
}

// In place: the converted text takes the page's name. Nothing that holds the page's own text is
// removed before that, and no automatic answer replaces a page without the backup asked for.
ConvertResult PlaceConvertedPage(const OpenedPage& page, bool make_baks) {
  if (!make_baks) return ReplaceWithoutBackup(page);
  // Looked at before the older backup goes, so that a changed page leaves that backup too.
  if (!PageUnchanged(page, page.name)) return DropForChangedPage(page, kTempName);

  const std::string backup_path = std::string(page.name) + kBakSuffix;
  StepOutcome removed = BackupStep([&] { return RemoveOperation(backup_path); }, backup_path.c_str(),
                                   kAskRemoveOlderBackup, page.name);
  if (removed == kStepAborted || removed == kStepRefused) {
    PlatRemoveFile(kTempName);
    return removed == kStepAborted ? kConvertAborted : kConvertFailed;
  }
  // Ignored by the user: the page is replaced without a new backup; the older backup stays.
  if (removed == kStepIgnored) return ReplaceWithoutBackup(page);
  return ReplaceKeepingBackup(page, backup_path);
}

// Refusals that need no file operation: a .bak name past the file system's limit for one name,
// and in place a holding file left over beside the page.
bool RefusedBeforeOpening(const char* name, bool redirecting, bool make_baks) {
  if (make_baks && !PlatNameFits((std::string(name) + kBakSuffix).c_str())) {
    ReportPage(name, kErrorNameTooLong);
    return true;
  }
  if (!redirecting && PlatKindOf(kHoldName) != kPlatNameMissing) {
    ReportPage(name, kErrorLeftoverHolding);
    return true;
  }
  return false;
}

// The working file, created anew; one of that name already there is left as it is.
FILE* CreateOutput(const char* name, const std::string& output_path) {
  errno = 0;
  FILE* output_file = PlatCreateNewFile(output_path.c_str());
  if (!output_file) {
    int error = ErrnoOr(EIO);
    ReportPage(name, error == EEXIST ? kErrorLeftoverTemporary : error);
  }
  return output_file;
}

// Flushes and closes both streams, the output with the page's rights; 0, or the error of an
// output that did not reach the disk whole.
int FinishStreams(FILE* input_file, FILE* output_file, bool keep_owner) {
  errno = 0;
  int write_error = 0;
  if (fflush(output_file) != 0 || ferror(output_file)) write_error = ErrnoOr(EIO);
  if (write_error == 0) write_error = PlatKeepRights(input_file, output_file, keep_owner);
  fflush(nullptr);
  fclose(input_file);
  errno = 0;
  if (fclose(output_file) != 0 && write_error == 0) write_error = ErrnoOr(EIO);
  return write_error;
}

}  // namespace

int CreateDirectoryPath(const char* path) {
  // The path in its work area.
  size_t length = strlen(path);
  if (length > kPathMax) return 0;
  const std::string work(path, length);

  // The directory itself, when its parent is there.
  if (PlatCreateDirectory(work.c_str()) == 0) return 1;
  if (PlatLastError() != kPlatErrorPathNotFound) return 0;

  // Every directory along the path, up to each of the file system's separators and then the
  // whole path; the ones that exist already fail harmlessly.
  for (size_t at = 0; at < length; ++at) {
    if (IsPathSeparator(work[at])) PlatCreateDirectory(work.substr(0, at + 1).c_str());
  }
  PlatCreateDirectory(work.c_str());
  return 1;
}

ConvertResult ConvertFile(const char* name, int64_t& url_count, int64_t& byte_count) {
  // Every message names a full path; a page whose path does not fit is refused, not cut.
  if (!FormFullPath(name)) {
    ReportPage(name, ENAMETOOLONG);
    return kConvertFailed;
  }

  // The settings are read afresh for every page: the window may change the redirection meanwhile.
  const bool redirecting = LiveResultsRedirection() != 0;
  const bool make_baks = LiveMakeBaks() != 0;
  if (RefusedBeforeOpening(name, redirecting, make_baks)) return kConvertFailed;
  if (!redirecting) {
    std::string backup_path = std::string(name) + kBakSuffix;
    if (make_baks && (backup_path.size() > kPathMax || !FullPathFits(backup_path))) {
      ReportPage(name, ENAMETOOLONG);
      return kConvertFailed;
    }
  }

  // The page, and what it is as it is opened.
  errno = 0;
  OpenedPage page{name, {}};
  FILE* input_file = PlatOpenFile(name, "rb");
  if (!input_file || !PlatStateOfStream(input_file, &page.state)) {
    ReportPage(name, ErrnoOr(EIO));
    if (input_file) fclose(input_file);
    return kConvertFailed;
  }

  // The output: the temporary file beside the page, or a working file beside the tree's copy.
  std::string output_path = kTempName;
  std::string tree_copy;
  if (redirecting) {
    ConvertResult chosen = ChooseRedirectedOutput(name, tree_copy, output_path);
    if (chosen != kConvertDone) {
      fclose(input_file);
      return chosen;
    }
  }
  FILE* output_file = CreateOutput(name, output_path);
  if (!output_file) {
    fclose(input_file);
    return kConvertFailed;
  }

  // The page goes out in one write where it fits (the stream is closed before ConvertFile returns).
  setvbuf(output_file, output_buffer, _IOFBF, sizeof output_buffer);

  // The rewriting pass.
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

  // An output that did not reach the disk whole never takes the page's place.
  int write_error = FinishStreams(input_file, output_file, !redirecting);
  if (write_error != 0) {
    ReportPage(name, write_error);
    PlatRemoveFile(output_path.c_str());
    return kConvertFailed;
  }

  // Redirection: every page goes to the tree, converted or not.
  if (redirecting) return PlaceTreeCopy(page, output_path, tree_copy);

  // Nothing converted: the page is left untouched.
  if (url_count == 0) {
    PlatRemoveFile(kTempName);
    return kConvertDone;
  }
  return PlaceConvertedPage(page, make_baks);
}
