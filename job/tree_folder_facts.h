// tree_folder_facts.h: what the walk learns of the redirection tree's folder of the pages it
// reaches, once for each folder rather than by look-ups for each page: whether it lies outside the
// web root, and what its listing holds.
#ifndef ZOLVANE_JOB_TREE_FOLDER_FACTS_H
#define ZOLVANE_JOB_TREE_FOLDER_FACTS_H

#include <deque>
#include <string>
#include <unordered_set>

#include "engine/placement/placement_options.h"

// One folder of the tree as learnt.
struct KnownTreeFolder {
  std::string folder;    // the tree's folder, as TreeFolderOf names it
  std::string web_root;  // what it was looked at against
  bool outside_web_root = false;
  // Its names are known: it was listed whole, or is not there yet.
  bool listed = false;
  bool working_file = false;  // a working file of a converted text, by any thread's name, is there
  bool there = false;         // a directory: entered to be listed, or an earlier page went into it
  // Letter case folded (ASCII): what the listing showed, and the pages handed out since.
  std::unordered_set<std::string> names;
};

// What a walk has learnt of the tree's folders: the ones learnt most recently, the latest first.
// The walk comes back to a folder after each of its subfolders, and its pages handed out before
// must still count as there. Belongs to the walk's thread, the only one that reaches pages.
struct TreeFolderMemory {
  std::deque<KnownTreeFolder> recent;
};

// The facts for the page name of the walk's directory tree_dir (PageContext::tree_dir), placed as
// options say, against the web root web_root_dir; none when options do not redirect. The folder
// is learnt when the first of its pages is reached, and each page's name is then noted as one
// about to be written there, so that a later page of the same name in another letter case asks
// the file system itself.
TreeFolderFacts LearnTreeFolder(TreeFolderMemory& memory, const PlacementOptions& options, const char* web_root_dir,
                                const char* tree_dir, const char* name);

// Forgets the folders learnt, as a walk starts.
void ForgetTreeFolder(TreeFolderMemory& memory);

#endif
