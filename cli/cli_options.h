// cli_options.h: the reading of zolvane-cli's command line into its options.
#ifndef ZOLVANE_CLI_CLI_OPTIONS_H
#define ZOLVANE_CLI_CLI_OPTIONS_H

#include <string>

#include "cli/option_values.h"

enum ParseOutcome { kParseRun, kParseHelp, kParseVersion, kParseError };

// Reads argv[1..argc-1]; "--" ends the options. On kParseError, error is the one-line message for
// standard error.
ParseOutcome ParseCommandLine(int argc, const char* const* argv, CliOptions* options, std::string* error);

#endif
