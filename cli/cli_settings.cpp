// cli_settings.cpp: the command line's settings reader and the one record it reads.
#include "cli/cli_settings.h"

namespace {
// One per process, as the job's reader takes no argument: written by FixCommandLineSettings on the
// main thread before the worker starts (the thread's start orders it before every read), read by
// the worker and the main thread during the run.
LiveSettings fixed_settings;
}  // namespace

void FixCommandLineSettings(const LiveSettings& settings) { fixed_settings = settings; }

LiveSettings CommandLineSettings() { return fixed_settings; }
