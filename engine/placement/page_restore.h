// page_restore.h: gives a converted page its backup's text back, when the page is still exactly
// that backup's conversion.
#ifndef ZOLVANE_ENGINE_PAGE_RESTORE_H
#define ZOLVANE_ENGINE_PAGE_RESTORE_H

#include "engine/page_context.h"
#include "engine/placement/placement_options.h"
#include "engine/placement/placement_questions.h"

// NoBackup: the page has no .bak; nothing to do. Done: the backup's text took the page's name and
// the .bak is gone (with dry_run: it would be). Left: the page has a .bak, but is not what
// converting it with these settings gives (edited since, or another backup): nothing changed.
// Failed: a file error, reported; nothing changed. Skipped: a failed step was ignored; nothing
// changed. Aborted: Abort at a failed step; nothing changed.
enum RestoreResult {
  kRestoreNoBackup = 0,
  kRestoreDone = 1,
  kRestoreLeft = 2,
  kRestoreFailed = 3,
  kRestoreSkipped = 4,
  kRestoreAborted = 5,
};

// Restores the page name (a bare name in the current directory, context telling its place below
// the web root) from name.bak. Only options.user_answers is read: a restore is always in place.
// With dry_run nothing on disk is changed, and the result says what a restore would do (a refusal
// is reported as the restore would report it).
RestoreResult RestorePage(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, bool dry_run);

#endif
