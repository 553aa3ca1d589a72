// folder_names.h: what the listing the walk reads of a folder says is not there, for its pages'
// placement in place: the page's own backup, and the holding file of an earlier version's run.
// Names that come after the listing are still never written over: a backup is made by a second
// name or a creation that fails where a file has the name, and the holding file is never made.
#ifndef ZOLVANE_JOB_FOLDER_NAMES_H
#define ZOLVANE_JOB_FOLDER_NAMES_H

#include <cstddef>
#include <string>
#include <unordered_set>

#include "engine/placement/placement_options.h"
#include "platform/platform.h"

struct FolderNames {
  bool known = false;  // the listing was read whole and its names taken
  bool hold = false;   // a name that is the holding file, letter case ignored
  // The backups' names, ASCII letters in lower case.
  std::unordered_set<std::string> backups;
};

// The names of the count entries of a listing read whole; nothing known when memory runs out or
// a backup's name has bytes whose letter case only the file system can fold.
FolderNames NamesOfListing(const PlatDirEntry* entries, size_t count);

// Marks in options what the folder's listing says is not there for the page name.
void NoteAbsentNames(const FolderNames& names, const char* name, PlacementOptions& options);

#endif
