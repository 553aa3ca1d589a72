// placement_steps.h: what the two placements share: the working names, the reports and questions
// put through the caller's table, the guarded steps, and the look at whether the page changed
// since it was opened.
#ifndef ZOLVANE_ENGINE_PLACEMENT_STEPS_H
#define ZOLVANE_ENGINE_PLACEMENT_STEPS_H

#include <cstddef>
#include <string>

#include "engine/convert_result.h"
#include "engine/page_context.h"
#include "engine/placement_errors.h"
#include "engine/placement/placement_hooks.h"
#include "engine/placement/placement_options.h"
#include "engine/placement/placement_questions.h"
#include "engine/text_helpers.h"
#include "platform/platform.h"

// Work areas: output_path and backup_path hold 259 characters.
constexpr size_t kPathMax = 259;

// The working names. Both are only ever created anew: one left over from an interrupted run may
// hold the only copy of a text, so it is never reused or removed.
extern const char kTempName[];  // the converted text, beside the page or the tree's copy
extern const char kHoldName[];  // a page's own text, set aside by an earlier version's run
extern const char kBakSuffix[];

// The working file's name of a page: the one its options give, else kTempName.
struct OpenedPage;
const char* WorkingNameOf(const OpenedPage& page);

// The page being placed: its name, what it was when it was opened (filled in once it is), and
// what the caller handed in for it.
struct OpenedPage {
  const char* name;
  PlatFileState state;
  const PageContext& context;
  const PlacementOptions& options;
  const PlacementQuestions& questions;
};

// True when something, of any kind, has the name (a leftover working file, say). A name that
// cannot be looked at is left for the file operations to report.
bool IsTaken(const char* name);
// True when the full path of name fits the messages' work area.
bool FullPathFits(const std::string& name);

// Reports the page as one that cannot be processed; the answer goes to the caller's walk.
void ReportPage(const OpenedPage& page, int error);
// A write of the page's output that failed: as ReportPage, naming also the tree's copy being
// written when the page is redirected (tree_copy; empty in place).
void ReportWriteFailure(const OpenedPage& page, int error, const std::string& tree_copy);
// Puts a failed operation on path to the caller and returns its answer (a PlacementAnswer).
int AskAboutStep(const OpenedPage& page, const char* path, const char* format, int error);

// Refused: a backup step failed where nobody was asked (see BackupStep).
enum StepOutcome { kStepDone, kStepIgnored, kStepAborted, kStepRefused };

// A guarded step: operation() returns 0 when the step is done, else the error to ask about.
// Retry repeats it; a retry that went through lets the walk go on with the next page.
template <typename Operation>
StepOutcome GuardedStep(const OpenedPage& page, Operation operation, const char* path, const char* format) {
  bool retried = false;
  for (;;) {
    int error = operation();
    if (error == 0) {
      if (retried) page.questions.retry_went_through();
      return kStepDone;
    }
    int answer = AskAboutStep(page, path, format, error);
    if (answer == kPlacementRunOn) return kStepIgnored;
    if (answer == kPlacementStop) return kStepAborted;
    retried = answer == kPlacementRetry;
  }
}

// A guarded step whose Ignore would give up a backup that was asked for. Only a user asked may
// choose that; when the error-handling mode answers for the user, the page becomes a file error
// instead (its one report) and nothing is replaced.
template <typename Operation>
StepOutcome BackupStep(const OpenedPage& page, Operation operation, const char* path, const char* format) {
  if (page.options.user_answers) return GuardedStep(page, operation, path, format);
  if (operation() == 0) return kStepDone;
  ReportPage(page, kErrorNoBackup);
  return kStepRefused;
}

// Removes the backup an earlier run left at backup_path, as a backup step asked about by format;
// *removed tells whether one was there and went (the run counts the backups it replaced).
StepOutcome RemoveOlderBackup(const OpenedPage& page, const std::string& backup_path, const char* format,
                              bool* removed);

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
ConvertResult PlaceConvertedPage(const OpenedPage& page);

// Redirection: names the tree's copy and the working file beside it, makes the tree's directory
// and backs up a previous result; kConvertDone when the output may be created. The folder is
// taken to be there where the walk says so (TreeFolderFacts::folder_there), unless look_at_folder.
ConvertResult ChooseRedirectedOutput(const OpenedPage& page, bool look_at_folder, std::string& tree_copy,
                                     std::string& output_path);
// Redirection, in a run that writes nothing: the refusals ChooseRedirectedOutput makes before it
// writes, and a missing redirection directory that the web root's pages would need.
ConvertResult PreviewRedirectedOutput(const OpenedPage& page);
// Redirection: the finished output takes the tree copy's name.
ConvertResult PlaceTreeCopy(const OpenedPage& page, const std::string& output_path, const std::string& tree_copy);

#endif
