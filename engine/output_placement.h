// output_placement.h: the conversion of one page from opening to putting the result in place.
#ifndef ZOLVANE_ENGINE_OUTPUT_PLACEMENT_H
#define ZOLVANE_ENGINE_OUTPUT_PLACEMENT_H

#include <cstdint>
#include <cstdio>

#include "engine/page_context.h"
#include "engine/placement_options.h"
#include "engine/placement_questions.h"

// Done: the page went through. Aborted: Abort at the directory or older-backup question. Failed:
// the page is a file error. Unchanged: the converted text could not take the page's name and the
// answer was to go on; the page keeps its text and is not logged as converted. TextsApart:
// neither text could take the page's name again; the report says where each is, and the run ends
// as failed before another page could disturb them.
enum ConvertResult {
  kConvertDone = 0,
  kConvertAborted = 1,
  kConvertFailed = 2,
  kConvertUnchanged = 3,
  kConvertTextsApart = 4,
};

// Converts the page name (a bare name in the current directory, which is the page's directory,
// context telling its place below the web root) in place or into the redirection tree, as options
// say; its reports and questions go through questions. url_count gets the URLs the rewriting pass
// converted; byte_count the bytes of a page the pass read to the end (also where it could not be
// placed), else 0. Nothing is added to any total here: the URLs of a page count for the run only
// when it went through (kConvertDone), its bytes once the pass reached the end.
ConvertResult ConvertFile(const char* name, const PageContext& context, const PlacementOptions& options,
                          const PlacementQuestions& questions, int64_t& url_count, int64_t& byte_count);

// Creates the directory path and, where its parent is missing, every directory along it.
// 1 on success, 0 on failure (PlatLastError tells the cause).
int CreateDirectoryPath(const char* path);

// Tests: runs right before each look at whether the page changed since it was opened (another
// program may change it there), the hard link a backup is made with first (a file system
// without hard links can be played with one that fails), and the creation of the output (a full
// disk can be played with a stream whose writes fail).
extern void (*placement_check_hook)();
extern int (*placement_hard_link)(const char* existing, const char* new_name);
extern FILE* (*placement_create_output)(const char* name);

#endif
