// in_place_swap.cpp: the converted text takes the page's name, with or without a ".bak" of the
// page. One renaming over the page does it where it can, so that the page's name always holds a
// whole text; the step-by-step renamings remain as the fallback and for the questions.
#include <errno.h>

#include <string>

#include "engine/placement_steps.h"

int (*placement_hard_link)(const char* existing, const char* new_name) = PlatLinkFile;

namespace {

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

// A guarded step that puts the converted text in place. Every try first looks at the page, now
// named current_name, since another program may have changed it, also while a question waited;
// changed then tells that the step stopped for that reason.
template <typename Operation>
StepOutcome SwapStep(const OpenedPage& page, const char* current_name, bool& changed, Operation operation,
                     const char* path, const char* format) {
  changed = false;
  return GuardedStep(
      page,
      [&] {
        if (PageUnchanged(page, current_name)) return operation();
        changed = true;
        return 0;
      },
      path, format);
}

// The question's way out of a step the page stayed unchanged at: the converted text goes. After
// Ignore the page keeps its own text, so it is not counted as converted: the run must not end as
// a clean finish with a page left as it was.
ConvertResult KeepPageUnchanged(const OpenedPage& page, StepOutcome outcome) {
  PlatRemoveFile(WorkingNameOf(page));
  return outcome == kStepIgnored ? kConvertUnchanged : kConvertFailed;
}

// No backup: the converted text replaces the page in one step; the page is never removed first.
ConvertResult ReplaceWithoutBackup(const OpenedPage& page) {
  bool changed;
  StepOutcome placed =
      SwapStep(page, page.name, changed, [&] { return PlatReplaceFile(WorkingNameOf(page), page.name); }, page.name,
               kAskRemovePage);
  if (changed) return DropForChangedPage(page, WorkingNameOf(page));
  if (placed == kStepDone) return kConvertDone;
  return KeepPageUnchanged(page, placed);
}

// Neither text can take the page's name: both stay where they are, the report says where, and the
// run ends here, so that the next page of this directory cannot take the temporary name.
ConvertResult LeaveTextsApart(const OpenedPage& page) {
  ReportPage(page, kErrorTextsApartBackup);
  page.questions.stop_run();
  return kConvertTextsApart;
}

// The page's text was renamed to its .bak; the converted text now takes the page's name, or the
// page gets its own text back.
ConvertResult SwapBackedUpPage(const OpenedPage& page, const std::string& backup_path) {
  bool changed;
  // A vanished temporary file is not "done": the page would be left without any text.
  StepOutcome placed = SwapStep(
      page, backup_path.c_str(), changed, [&] { return RenameOperation(WorkingNameOf(page), page.name, false); },
      WorkingNameOf(page), kAskRenameConverted);
  if (placed == kStepDone && !changed) return kConvertDone;
  if (PlatRenameFile(backup_path.c_str(), page.name) != 0) return LeaveTextsApart(page);
  if (changed) return DropForChangedPage(page, WorkingNameOf(page));
  PlatRemoveFile(WorkingNameOf(page));
  // Ignored: the page keeps its own text and is not counted as converted.
  return placed == kStepIgnored ? kConvertUnchanged : kConvertFailed;
}

// Backups where the file system has no second names, or where a second name could not be used:
// the page is renamed to its .bak, then the converted text takes its name.
ConvertResult BackUpByRenaming(const OpenedPage& page, const std::string& backup_path) {
  bool changed;
  StepOutcome moved =
      SwapStep(page, page.name, changed, [&] { return RenameOperation(page.name, backup_path, false); },
               page.name, kAskBackUpPage);
  if (changed) return DropForChangedPage(page, WorkingNameOf(page));
  if (moved != kStepDone) return KeepPageUnchanged(page, moved);
  return SwapBackedUpPage(page, backup_path);
}

// The .bak was made as a second name of the page: the converted text replaces the page in one
// step. Where that fails and the second name can go again, the renamings ask about the file in
// the way; a second name that cannot go stays as the page's backup.
ConvertResult SwapLinkedPage(const OpenedPage& page, const std::string& backup_path) {
  // Only a name of the page's own file goes: that is no copy of its own.
  auto drop_second_name = [&] {
    return PlatSameFile(backup_path.c_str(), page.name) && PlatRemoveFile(backup_path.c_str()) == 0;
  };
  bool changed;
  if (!PageUnchanged(page, page.name)) {
    drop_second_name();
    return DropForChangedPage(page, WorkingNameOf(page));
  }
  if (PlatReplaceFile(WorkingNameOf(page), page.name) == 0) return kConvertDone;
  if (drop_second_name()) return BackUpByRenaming(page, backup_path);

  StepOutcome placed = SwapStep(
      page, page.name, changed, [&] { return PlatReplaceFile(WorkingNameOf(page), page.name); }, page.name, kAskBackUpPage);
  if (placed == kStepDone && !changed) return kConvertDone;
  drop_second_name();
  if (changed) return DropForChangedPage(page, WorkingNameOf(page));
  return KeepPageUnchanged(page, placed);
}

}  // namespace

ConvertResult PlaceConvertedPage(const OpenedPage& page) {
  if (!page.options.make_baks) return ReplaceWithoutBackup(page);
  // Looked at before the older backup goes, so that a changed page leaves that backup too.
  if (!PageUnchanged(page, page.name)) return DropForChangedPage(page, WorkingNameOf(page));

  const std::string backup_path = std::string(page.name) + kBakSuffix;
  bool older_removed = false;
  StepOutcome removed = BackupStep(
      page,
      [&] {
        int error = PlatRemoveFile(backup_path.c_str());
        if (error == 0) older_removed = true;
        return error == ENOENT ? 0 : error;
      },
      backup_path.c_str(), kAskRemoveOlderBackup);
  if (removed == kStepAborted || removed == kStepRefused) {
    PlatRemoveFile(WorkingNameOf(page));
    return removed == kStepAborted ? kConvertAborted : kConvertFailed;
  }
  // Ignored by the user asked: the page is replaced without a new backup; the older backup stays.
  if (removed == kStepIgnored) return ReplaceWithoutBackup(page);

  ConvertResult placed = placement_hard_link(page.name, backup_path.c_str()) == 0 ? SwapLinkedPage(page, backup_path)
                                                                                   : BackUpByRenaming(page, backup_path);
  if (placed == kConvertDone && older_removed && page.options.backup_replaced) *page.options.backup_replaced = true;
  return placed;
}
