// placement_hooks.h: the file steps of the placement that tests put their own in place of.
#ifndef ZOLVANE_ENGINE_PLACEMENT_HOOKS_H
#define ZOLVANE_ENGINE_PLACEMENT_HOOKS_H

#include <cstdio>

// Runs right before each look at whether the page changed since it was opened (another program
// may change it there); nullptr outside tests.
extern void (*placement_check_hook)();
// The hard link a backup is made with first: a file system without hard links can be played
// with one that fails.
extern int (*placement_hard_link)(const char* existing, const char* new_name);
// The creation of the output: a full disk can be played with a stream whose writes fail.
extern FILE* (*placement_create_output)(const char* name);

#endif
