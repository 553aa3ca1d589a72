// tree_folder.h: the folder of the redirection tree that a page's copy goes in, and the look at
// whether it lands in the web root, for callers that learn what they can of a folder once for all
// its pages (TreeFolderFacts, placement_options.h).
#ifndef ZOLVANE_ENGINE_TREE_FOLDER_H
#define ZOLVANE_ENGINE_TREE_FOLDER_H

#include <string>

// The tree's folder for a page whose directory below the web root is tree_dir (the form of
// PageContext::tree_dir): the redirection directory without a separator at its end, then tree_dir
// without its last character; the redirection directory itself for the web root's pages.
std::string TreeFolderOf(const std::string& redirection_directory, const char* tree_dir);

// True when folder, or where it is about to be made, lies inside the web root (web_root_dir, ""
// when there is none): a copy there would overwrite the site's own pages, or be walked again. Its
// nearest existing directory decides, however it is spelt.
bool TreeFolderLandsInWebRoot(const char* web_root_dir, std::string folder);

#endif
