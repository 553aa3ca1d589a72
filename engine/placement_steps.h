// placement_steps.h: what the two placements share: the working names, the reports and questions
// put to the window, the guarded steps, and the look at whether the page changed since it was opened.
#ifndef ZOLVANE_ENGINE_PLACEMENT_STEPS_H
#define ZOLVANE_ENGINE_PLACEMENT_STEPS_H

#include <cstddef>
#include <string>

#include "job/live_settings.h"
#include "engine/output_placement.h"
#include "engine/placement_errors.h"
#include "job/job_state.h"
#include "platform/platform.h"

// Work areas: output_path and backup_path hold 259 characters.
constexpr size_t kPathMax = 259;

// The working names. Both are only ever created anew: one left over from an interrupted run may
// hold the only copy of a text, so it is never reused or removed.
extern const char kTempName[];  // the converted text, beside the page or the tree's copy
extern const char kHoldName[];  // a page's own text, set aside by an earlier version's run
extern const char kBakSuffix[];

// The page being placed: its name, and what it was when it was opened.
struct OpenedPage {
  const char* name;
  PlatFileState state;
};

// A separator of the file system's paths: on POSIX a '\' is a character of a name.
bool IsPathSeparator(char c);
// True when something, of any kind, has the name (a leftover working file, say). A name that
// cannot be looked at is left for the file operations to report.
bool IsTaken(const char* name);
// True when the full path of name fits the messages' work area.
bool FullPathFits(const std::string& name);

// Reports a page that cannot be processed; the answer (0 skip, 1 stop) goes to decision.
void ReportPage(const char* name, int error);
// Puts a failed operation to the window and returns its answer: 0 Ignore, 1 Abort, 3 Retry.
int AskAboutStep(const char* path, const char* format, int error);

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
int RemoveOperation(const std::string& path);
// A file that is already gone counts as renamed, except where its text would be lost by that.
int RenameOperation(const std::string& from, const std::string& to, bool missing_counts_as_done);

// True when the file now named current_name is still the page as it was opened: a page changed
// by another program meanwhile must not be replaced by a conversion of its older text.
bool PageUnchanged(const OpenedPage& page, const char* current_name);
// The page changed: it stays as it now is, the conversion of its older text goes.
ConvertResult DropForChangedPage(const OpenedPage& page, const std::string& output_path);

// In place: the converted text in kTempName takes the page's name (url_count is not 0).
ConvertResult PlaceConvertedPage(const OpenedPage& page, bool make_baks);

// Redirection: names the tree's copy and the working file beside it, makes the tree's directory
// and backs up a previous result; kConvertDone when the output may be created.
ConvertResult ChooseRedirectedOutput(const char* name, std::string& tree_copy, std::string& output_path);
// Redirection: the finished output takes the tree copy's name.
ConvertResult PlaceTreeCopy(const OpenedPage& page, const std::string& output_path, const std::string& tree_copy);

#endif
