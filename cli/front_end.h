// front_end.h: zolvane-cli's "window thread": it starts the job and runs the loop that hands the
// job's messages to the window-side handler and turns Ctrl+C into the Stop command.
#ifndef ZOLVANE_CLI_FRONT_END_H
#define ZOLVANE_CLI_FRONT_END_H

#include "cli/cli_setup.h"
#include "job/run_results.h"

// Starts the job the way the window's Start does and runs the loop until the end of the run has
// been handled and the worker has ended, with what the run came to in *results (empty when it
// never started). Returns the run's WorkerResult (1 when it never started).
int RunJobFromTerminal(const PreparedJob& job, RunResults* results);

// The files of the last run that failed and were passed over.
int FilesPassedOver();

#endif
