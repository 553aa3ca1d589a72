// other_files.h: the copy of a file the run does not convert into the redirection tree, beside the
// converted pages, so that the tree works on its own.
#ifndef ZOLVANE_JOB_OTHER_FILES_H
#define ZOLVANE_JOB_OTHER_FILES_H

#include <string>

#include "engine/placement/placement_options.h"
#include "job/tree_folder_facts.h"

// The working name a copy is made under beside its place in the tree; only ever created anew.
extern const char kCopyWorkingName[];

enum CopyOutcome {
  kCopyMade = 0,     // copied (or, in a run that writes nothing, would be)
  kCopyCurrent = 1,  // the tree's file has the same size and modification time: left as it is
  kCopyFailed = 2,   // error tells why; nothing in the tree was changed
};

// Copies name, a regular file of the current directory, into the tree's folder for tree_dir
// (PageContext::tree_dir) as options say (redirection directory, backups), refusing a folder
// that lands in web_root_dir. A differing file already there is replaced in one step, kept as its
// .bak with backups on; a link there is replaced, never written through. With write_nothing the
// outcome is told and nothing is made. The tree's folder is learnt into the walk's memory of it.
CopyOutcome CopyOtherFile(TreeFolderMemory& memory, const char* name, const char* tree_dir, const char* web_root_dir,
                          const PlacementOptions& options, bool write_nothing, int* error);

#endif
