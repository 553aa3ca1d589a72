// run_preview.h: a run that writes nothing, and the diff of what it would change.
#ifndef ZOLVANE_JOB_RUN_PREVIEW_H
#define ZOLVANE_JOB_RUN_PREVIEW_H

#include <cstdint>

#include "engine/output_placement.h"
#include "job/run_values.h"

// The preview of the page name of the walk's current directory (PreviewFile), handing its diff,
// when it would change, to the preview's sink with the page's path below the web root: below is
// its folder there as the file system spells it (separators of either kind), and the diff names
// it with '/' separators, in the file system's own letter case.
ConvertResult PreviewPage(const RunPreview& preview, const char* name, const char* below, const PageContext& context,
                          const PlacementOptions& options, const PlacementQuestions& questions, int64_t& url_count,
                          int64_t& byte_count);

#endif
