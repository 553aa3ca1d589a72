// output_placement.h: the conversion of one page from opening to putting the result in place.
#ifndef ZOLVANE_ENGINE_OUTPUT_PLACEMENT_H
#define ZOLVANE_ENGINE_OUTPUT_PLACEMENT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/convert_result.h"
#include "engine/placement/directory_path.h"
#include "engine/page_context.h"
#include "engine/placement/placement_hooks.h"
#include "engine/placement/placement_options.h"
#include "engine/placement/placement_questions.h"

// Converts the page name (a bare name in the current directory, which is the page's directory,
// context telling its place below the web root) in place or into the redirection tree, as options
// say; its reports and questions go through questions. url_count gets the URLs the rewriting pass
// converted; byte_count the bytes of a page the pass read to the end (also where it could not be
// placed), else 0. Nothing is added to any total here: the URLs of a page count for the run only
// when it went through (kConvertDone), its bytes once the pass reached the end.
ConvertResult ConvertFile(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, int64_t& url_count, int64_t& byte_count);

// ConvertFile as far as it goes without writing: the same refusals, the page read and converted
// into memory, and the same result and counts, except for what only writing can tell (a full disk,
// a refused renaming or directory). No file or directory is created, changed or removed. before
// and after (each may be nullptr) get the page's text and its conversion once the pass reached
// the end, for a page that went through.
// A redirected page's preview notes in options.preview_tree the directories it would have had
// made, and finds there those that earlier pages would have.
ConvertResult PreviewFile(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, int64_t& url_count, int64_t& byte_count,
                          std::string* before, std::string* after);

#endif
