// run_preview.h: a run that writes nothing, and the diff of what it would change.
#ifndef ZOLVANE_JOB_RUN_PREVIEW_H
#define ZOLVANE_JOB_RUN_PREVIEW_H

#include <cstdint>

#include "engine/output_placement.h"
#include "job/run_request.h"

// Set before the worker starts, from the request: a diff sink makes the run a preview too.
void UsePreview(bool dry_run, DiffSink sink, void* context, bool tree_root_to_be_made = false);
// True while the run in hand writes nothing.
bool PreviewRun();
// True while the run in hand prints the diff of its pages: the walk then takes each folder's
// entries in the byte order of their names, so that the same tree always prints the same text.
bool PreviewPrintsDiffs();

// The preview of the page name of the walk's current directory (PreviewFile), handing its diff,
// when it would change, to the sink with the page's path below the web root ('/' separators, in
// the file system's own letter case).
ConvertResult PreviewPage(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, int64_t& url_count, int64_t& byte_count);

#endif
