// placement_options.h: the settings that decide where and how a converted page is put in place.
#ifndef ZOLVANE_ENGINE_PLACEMENT_OPTIONS_H
#define ZOLVANE_ENGINE_PLACEMENT_OPTIONS_H

#include <mutex>
#include <set>
#include <string>

#include "engine/placement_errors.h"

// The redirection directories a preview's earlier pages would have had made (with the tree's
// directories below them), so that a later page of the web root is not refused for want of one.
// It belongs to the whole preview, whose pages may be previewed on several threads: the lock
// guards it. Which pages come before another is the walk's order, kept by the caller.
struct PreviewTree {
  std::set<std::string> made;
  std::mutex lock;
  // The redirection directory itself is one the real run would have made before its first page.
  bool root_made = false;
};

// What the caller learnt of the page's folder in the redirection tree once for all of that
// folder's pages (one listing, one look at where the folder lies) rather than by look-ups for
// each page. Each fact that is set spares the page one question to the file system; one that is
// clear leaves it asked as usual. Only what held when the caller looked may be set.
struct TreeFolderFacts {
  // The folder, or where it is about to be made, lies outside the web root.
  bool outside_web_root = false;
  // Nothing of the page's name is there (no previous result to back up).
  bool copy_absent = false;
  // No working file of a converted text, by any thread's name, is there.
  bool no_working_file = false;
  // The folder is there as a directory: the walk entered it to list it, or an earlier page went
  // into it. A page that finds it gone all the same looks at it and makes it again.
  bool folder_there = false;
};

// Read by the caller afresh for every page: a change made during a run holds from the next page.
struct PlacementOptions {
  bool make_baks = false;
  bool redirecting = false;
  // Where the redirection tree starts; empty when none is chosen.
  std::string redirection_directory;
  // True when a user answers the questions; otherwise the error-handling mode answers for the
  // user, and a backup that was asked for is never given up.
  bool user_answers = true;
  // The working file's name beside the page or its tree copy; empty for the usual one. Pages
  // converted at the same time in one folder each take a name of their own.
  std::string working_name;
  // In place: a working file of any thread (one left by an interrupted run) lies beside the page,
  // which is then refused as if its own name were taken: that file may hold the only copy of a
  // converted page, so its folder is left alone.
  bool working_file_left = false;
  // The error that names that file (LeftoverErrorOf of its name).
  int working_file_error = kErrorLeftoverTemporary;
  // A preview: every working file the caller found beside the page is a copy of a page or backup
  // there, which the real run removes before its pages; none of them refuses the page.
  bool leftovers_removable = false;
  // In place: the caller's listing of the page's folder holds no holding file (kHoldName), and no
  // backup of this page; the page's placement does not look for them again. A backup that came
  // since is never written over all the same.
  bool hold_absent = false;
  bool backup_absent = false;
  // Redirected: what the caller already knows of the tree's folder.
  TreeFolderFacts tree_folder;
  // Redirected: set to true when the page's previous result in the tree was kept as its .bak;
  // nullptr when the caller does not ask.
  bool* previous_kept = nullptr;
  // Set to true when the page's new backup (in place, or in the tree) took the place of a backup
  // an earlier run had left there (or, in a preview, would); nullptr when the caller does not ask.
  bool* backup_replaced = nullptr;
  // A preview's record of the directories its pages would have had made; nullptr: none yet.
  PreviewTree* preview_tree = nullptr;
};

#endif
