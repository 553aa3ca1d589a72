// in_place_swap.cpp: the converted text takes the page's name, with or without a ".bak" of the
// page. One renaming over the page does it, so that the page's name always holds a whole text;
// the backup is a second name of the page, or where there can be none, a copy made before.
#include <errno.h>

#include <string>

#include "engine/placement/placement_steps.h"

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
const char kAskCopyPage[] =
    "Cannot copy this original file to its backup:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore "
    "the error and continue without updating this file?";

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

// The errno of a stream operation that failed; a stream can fail without setting one.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Copies the page's text into backup_path, a new file, flushed and closed with the page's rights;
// 0, or the errno of the failure, with the part written removed again.
int CopyPageTo(const OpenedPage& page, const std::string& backup_path) {
  errno = 0;
  FILE* from = PlatOpenFile(page.name, "rb");
  if (!from) return ErrnoOr(EIO);
  errno = 0;
  FILE* to = PlatCreateNewFile(backup_path.c_str());
  if (!to) {
    const int error = ErrnoOr(EIO);
    fclose(from);
    return error;
  }
  int error = 0;
  char chunk[16 * 1024];
  size_t got;
  errno = 0;
  while (error == 0 && (got = fread(chunk, 1, sizeof chunk, from)) > 0)
    if (fwrite(chunk, 1, got, to) != got) error = ErrnoOr(EIO);
  if (error == 0 && ferror(from)) error = ErrnoOr(EIO);
  if (error == 0 && fflush(to) != 0) error = ErrnoOr(EIO);
  if (error == 0) error = PlatKeepRights(from, to, true);
  fclose(from);
  errno = 0;
  if (fclose(to) != 0 && error == 0) error = ErrnoOr(EIO);
  if (error != 0) PlatRemoveFile(backup_path.c_str());
  return error;
}

// Backups where the file system has no second names, or where a second name could not be used:
// the page is copied to its .bak, then the converted text replaces the page in one step. The page
// is never renamed away first, so that its name holds a whole text whenever the run ends.
ConvertResult BackUpByCopying(const OpenedPage& page, const std::string& backup_path) {
  bool changed;
  StepOutcome copied = SwapStep(
      page, page.name, changed, [&] { return CopyPageTo(page, backup_path); }, page.name, kAskCopyPage);
  if (changed) return DropForChangedPage(page, WorkingNameOf(page));
  if (copied != kStepDone) return KeepPageUnchanged(page, copied);

  StepOutcome placed =
      SwapStep(page, page.name, changed, [&] { return PlatReplaceFile(WorkingNameOf(page), page.name); }, page.name,
               kAskRemovePage);
  if (placed == kStepDone && !changed) return kConvertDone;
  // The page keeps its text (or another program's): the copy of it is no backup of a conversion.
  PlatRemoveFile(backup_path.c_str());
  if (changed) return DropForChangedPage(page, WorkingNameOf(page));
  return KeepPageUnchanged(page, placed);
}

// The .bak was made as a second name of the page: the converted text replaces the page in one
// step. Where that fails and the second name can go again, the backup is made as a copy and the
// replacement asked about; a second name that cannot go stays as the page's backup.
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
  if (drop_second_name()) return BackUpByCopying(page, backup_path);

  StepOutcome placed = SwapStep(
      page, page.name, changed, [&] { return PlatReplaceFile(WorkingNameOf(page), page.name); }, page.name, kAskBackUpPage);
  if (placed == kStepDone && !changed) return kConvertDone;
  drop_second_name();
  if (changed) return DropForChangedPage(page, WorkingNameOf(page));
  return KeepPageUnchanged(page, placed);
}

// The backup is made as a second name of the page where it can be, else as a copy, and the
// converted text takes the page's name; older_removed: an older backup went first.
ConvertResult PlaceWithNewBackup(const OpenedPage& page, const std::string& backup_path, bool older_removed) {
  ConvertResult placed = placement_hard_link(page.name, backup_path.c_str()) == 0 ? SwapLinkedPage(page, backup_path)
                                                                                   : BackUpByCopying(page, backup_path);
  if (placed == kConvertDone && older_removed && page.options.backup_replaced) *page.options.backup_replaced = true;
  return placed;
}

}  // namespace

ConvertResult PlaceConvertedPage(const OpenedPage& page) {
  if (!page.options.make_baks) return ReplaceWithoutBackup(page);
  const std::string backup_path = std::string(page.name) + kBakSuffix;
  // No older backup in the folder's listing: none to remove, nor to look at the page for first. One
  // that came since makes the second name and the copy fail, never lost.
  if (page.options.backup_absent) return PlaceWithNewBackup(page, backup_path, false);
  // Looked at before the older backup goes, so that a changed page leaves that backup too.
  if (!PageUnchanged(page, page.name)) return DropForChangedPage(page, WorkingNameOf(page));

  bool older_removed = false;
  StepOutcome removed = RemoveOlderBackup(page, backup_path, kAskRemoveOlderBackup, &older_removed);
  if (removed == kStepAborted || removed == kStepRefused) {
    PlatRemoveFile(WorkingNameOf(page));
    return removed == kStepAborted ? kConvertAborted : kConvertFailed;
  }
  // Ignored by the user asked: the page is replaced without a new backup; the older backup stays.
  if (removed == kStepIgnored) return ReplaceWithoutBackup(page);

  return PlaceWithNewBackup(page, backup_path, older_removed);
}
