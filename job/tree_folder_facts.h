// tree_folder_facts.h: what the walk learns of the redirection tree's folder of the pages it
// reaches, once for each folder rather than by look-ups for each page: whether it lies outside the
// web root, and what its listing holds.
#ifndef ZOLVANE_JOB_TREE_FOLDER_FACTS_H
#define ZOLVANE_JOB_TREE_FOLDER_FACTS_H

#include "engine/placement/placement_options.h"

// The facts for the page name of the walk's directory tree_dir (PageContext::tree_dir), placed as
// options say, against the web root web_root_dir; none when options do not redirect. The folder
// is learnt when the first of its pages is reached, and each page's name is then noted as one
// about to be written there, so that a later page of the same name in another letter case asks
// the file system itself.
TreeFolderFacts LearnTreeFolder(const PlacementOptions& options, const char* web_root_dir, const char* tree_dir,
                                const char* name);

// Forgets the folders learnt, as a walk starts.
void ForgetTreeFolder();

#endif
