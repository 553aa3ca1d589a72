// placement_options.h: the settings that decide where and how a converted page is put in place.
#ifndef ZOLVANE_ENGINE_PLACEMENT_OPTIONS_H
#define ZOLVANE_ENGINE_PLACEMENT_OPTIONS_H

#include <string>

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
};

#endif
