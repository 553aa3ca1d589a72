// cli_settings.h: the settings a command-line run reads, fixed from its options before it starts.
#ifndef ZOLVANE_CLI_CLI_SETTINGS_H
#define ZOLVANE_CLI_CLI_SETTINGS_H

#include "job/run_request.h"

// Fixes what CommandLineSettings gives; called on the main thread before the run starts, and
// never while one goes on.
void FixCommandLineSettings(const LiveSettings& settings);

// The reader the command line hands the job: the settings as fixed, from either thread.
LiveSettings CommandLineSettings();

#endif
