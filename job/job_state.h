// job_state.h: the shared state of one run, gathered from its owners' headers: the run's values
// and statistics, the messages and end reasons, the hand-over between the threads, and what the
// window side owns; and the position of the walk.
#ifndef ZOLVANE_JOB_JOB_STATE_H
#define ZOLVANE_JOB_JOB_STATE_H

#include "job/job_handover.h"
#include "job/job_messages.h"
#include "job/run_values.h"
#include "job/window_state.h"

// Position of the walk. current_dir: the directory being walked, without drive prefix, ending in
// the file system's separator. relative_dir: current_dir below the web root in the one form used
// for URL arithmetic everywhere: backslashes, lower case, beginning and ending with '\'.
// tree_dir: the same directory below the web root as the file system spells it (its own letter
// case and separators on a case-sensitive file system; equal to relative_dir on Windows); the
// redirection tree is built from it.
extern char current_dir[kDirSize];
extern char relative_dir[kDirSize];
extern char tree_dir[kDirSize];

#endif
