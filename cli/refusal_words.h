// refusal_words.h: the Start checks' refusals (worded for the window's boxes) said in terms of
// zolvane-cli's options, as one line "zolvane-cli: PATH: reason" or, with no path, "zolvane-cli: reason".
#ifndef ZOLVANE_CLI_REFUSAL_WORDS_H
#define ZOLVANE_CLI_REFUSAL_WORDS_H

#include <string>

#include "cli/cli_options.h"
#include "settings/input_checks.h"
#include "settings/start_checks.h"

// The refusal of an address option (--base-url, --alias) whose text failed CheckAddressText.
std::string AddressRefusal(const char* option, const std::string& address, InputCheckId id);

// A refusal of CheckJobInputs or CheckRedirectionDirectory, naming the directory it is about as
// the options gave it.
std::string RefusalInOptionWords(const InputRefusal& refusal, const CliOptions& options);

// A refusal of the Start checks but the command line's own (which word themselves);
// web_root_full is the web root as the checks made it a full path.
std::string StartRefusalInOptionWords(const StartRefusal& refusal, const std::string& web_root_full,
                                      const CliOptions& options);

#endif
