// page_restore.cpp: a page's backup takes the page's name again, in one step that replaces the
// page, so that its name always holds one of the two texts and neither is ever lost.
#include "engine/placement/page_restore.h"

#include <errno.h>

#include <stdexcept>
#include <string>

#include "engine/page_rewriter.h"
#include "engine/placement/placement_steps.h"

namespace {

const char kAskRestoreBackup[] =
    "Cannot give this backup file its page's name:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore "
    "the error and continue without restoring this file?";

// The errno of a stream operation that failed; a stream can fail without setting one.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Reads the whole of the file name from its start, with its state as it was opened; 0, or the
// errno of the failure.
int ReadText(const char* name, std::string& text, PlatFileState& state) {
  errno = 0;
  FILE* file = PlatOpenFile(name, "rb");
  if (!file) return ErrnoOr(EIO);
  int error = 0;
  if (!PlatStateOfStream(file, &state)) error = ErrnoOr(EIO);
  char chunk[16 * 1024];
  size_t got;
  try {
    while (error == 0 && (got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  } catch (const std::length_error&) {
    error = ENOMEM;  // a text longer than a string can hold
  }
  if (error == 0 && ferror(file)) error = ErrnoOr(EIO);
  fclose(file);
  return error;
}

// The backup's conversion with the page's settings, in memory; 0, or the errno of the failure.
int ConvertBackup(const OpenedPage& page, const std::string& backup_path, std::string& converted,
                  PlatFileState& backup_state) {
  errno = 0;
  FILE* file = PlatOpenFile(backup_path.c_str(), "rb");
  if (!file) return ErrnoOr(EIO);
  int error = 0;
  if (!PlatStateOfStream(file, &backup_state)) error = ErrnoOr(EIO);
  int64_t urls = 0;
  int64_t bytes = 0;
  errno = 0;
  if (error == 0 && RewritePageToText(page.context, file, &converted, urls, bytes) != kRewriteEndReached)
    error = ErrnoOr(EIO);
  fclose(file);
  return error;
}

// True when the file now named name is the one whose state was taken: another program may
// change either text between the comparison and the renamings.
bool StillAsRead(const char* name, const PlatFileState& state) {
  PlatFileState now;
  return PlatStateOfName(name, &now) && PlatSameState(now, state);
}

}  // namespace

RestoreResult RestorePage(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, bool dry_run) {
  OpenedPage page{name, {}, context, options, questions};
  const std::string backup_path = std::string(name) + kBakSuffix;
  // Only a regular file is a backup: a link or folder of that name is nothing the run made. A
  // name that cannot be looked at is left for the opening to tell.
  const PlatNameKind kind = PlatKindOf(backup_path.c_str());
  if (kind == kPlatNameMissing) return kRestoreNoBackup;
  if (kind != kPlatNameFile && kind != kPlatNameUnknown) return kRestoreLeft;

  // Refusals that need no change on disk: names that do not fit a message or the file system, and
  // a holding file left over beside the page, which may hold the only copy of another text.
  int refusal = 0;
  if (!FullPathFits(name) || !FullPathFits(backup_path)) {
    refusal = ENAMETOOLONG;
  } else if (!options.leftovers_removable && IsTaken(kHoldName)) {
    refusal = kErrorLeftoverHolding;
  }
  if (refusal != 0) {
    ReportPage(page, refusal);
    return kRestoreFailed;
  }

  std::string converted;
  PlatFileState backup_state;
  int error = ConvertBackup(page, backup_path, converted, backup_state);
  if (error == ENOENT) return kRestoreNoBackup;  // gone since it was looked at
  std::string text;
  if (error == 0) error = ReadText(name, text, page.state);
  if (error != 0) {
    ReportPage(page, error);
    return kRestoreFailed;
  }
  if (converted != text) return kRestoreLeft;
  if (dry_run) return kRestoreDone;

  // The backup takes the page's name in one step, so that the name always holds one of the two
  // texts; a change to either since the comparison leaves both as they are.
  bool changed = false;
  StepOutcome restored = GuardedStep(
      page,
      [&] {
        if (!PageUnchanged(page, name) || !StillAsRead(backup_path.c_str(), backup_state)) {
          changed = true;
          return 0;
        }
        return PlatReplaceFile(backup_path.c_str(), name);
      },
      backup_path.c_str(), kAskRestoreBackup);
  if (changed) {
    ReportPage(page, kErrorPageChanged);
    return kRestoreFailed;
  }
  if (restored == kStepIgnored) return kRestoreSkipped;
  if (restored == kStepAborted) return kRestoreAborted;
  return kRestoreDone;
}
