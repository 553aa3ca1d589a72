// cli_setup.h: from zolvane-cli's options to a job ready to start: the input checks and the settings.
#ifndef ZOLVANE_CLI_CLI_SETUP_H
#define ZOLVANE_CLI_CLI_SETUP_H

#include <string>

#include "cli/cli_options.h"
#include "job/run_request.h"
#include "settings/input_checks.h"

// A job ready to start: the request the job takes and the settings it reads, with what the
// terminal needs beside them.
struct PreparedJob {
  RunRequest request;          // without the terminal's sinks, which the run's loop adds
  LiveSettings settings;       // what the run reads through request.read_settings
  CheckedDirectories dirs;
  std::string redirect_full;   // the redirection directory's full path, when redirection is on
  bool redirect_created = false;  // the directory was made for this run (its parent existed)
  bool diff = false;           // the preview prints each changed page's unified diff
  bool report_to_stdout = false;  // the link report goes to standard output (--report -)
  bool fail_on_dead_links = false;  // the report is checked, to end with kExitDeadLinks
};

// Checks the options and inputs in the Start checks' order, with the command line's own checks
// where they come in it, and builds the request and its settings. 0 when the job may start;
// kExitUsage with the one-line refusal, in terms of the options, in message. A redirection
// directory that does not exist but whose parent does is made, as mkdir would, once every check
// has passed; a preview (dry_run) only checks where it would go.
// answerable: whether standard input is a terminal someone can answer questions on.
int PrepareJob(const CliOptions& options, bool answerable, PreparedJob* job, std::string* message);

// Removes a directory if it is empty (a redirection directory made for a run that did not start).
void RemoveEmptyDirectory(const std::string& path);

// The name that stands for standard output where a file is asked for.
constexpr char kStandardOutputName[] = "-";

// Whether the job's outputs can be written where they are to go, tried before any page is
// touched: the redirection folder (or the parent it is to be made in) and the report's folder
// take a new file. Empty when they can, else the one-line refusal.
std::string CheckOutputPlaces(const PreparedJob& job);

#endif
