// option_values.h: zolvane-cli's options as read from its command line, with their defaults, and
// the exit statuses and bounds the options speak of.
#ifndef ZOLVANE_CLI_OPTION_VALUES_H
#define ZOLVANE_CLI_OPTION_VALUES_H

#include <string>
#include <vector>

// The exit status of a refused command line or input.
constexpr int kExitUsage = 64;
// The exit status when standard output could not be written (the run stopped on it).
constexpr int kExitOutputFailed = 1;
// The exit status of a finished run whose links lead to a file that is not there, with
// --fail-on-dead-links (any other status of the run's own wins over it).
constexpr int kExitDeadLinks = 6;

// The most threads --jobs takes: far beyond any core count, and low enough that a typing slip
// ("-j 80000") is refused rather than starting that many threads.
constexpr int kMaxJobs = 1024;

// Defaults are the program's first-start settings.
struct CliOptions {
  std::string base_url;
  std::string web_root;
  std::string start;          // the web root when not given
  bool has_start = false;
  std::string filter = "*.htm*";
  bool include_subdirs = true;
  bool make_baks = true;
  std::string redirect;       // results redirection only when given
  bool has_redirect = false;
  bool copy_other_files = false;  // redirected: the files not converted are copied into the tree too
  int on_error = -1;          // an ErrorHandlingMode, or -1 when not given
  std::string log;            // logging only when given
  bool has_log = false;
  bool quiet = false;
  bool verbose = false;       // each page that went through named on standard error
  bool beep = true;           // the terminal's bell after a run of more than half a minute
  bool extended = false;      // the extended link forms
  std::vector<std::string> aliases;  // the site's other addresses, in the order given
  std::string index_file;     // appended to converted folder links: given, else index.html with --extended
  bool has_index_file = false;
  bool no_index_file = false; // folder links stay as they are converted, with --extended too
  bool restore = false;       // give the pages their backups back instead of converting them
  bool dry_run = false;       // a preview: the whole run, and nothing written
  bool diff = false;          // a preview that prints the unified diff of each page that would change
  std::string report;         // the link report's file ("-": standard output), written after the run only when given
  bool has_report = false;
  bool fail_on_dead_links = false;  // exit status 6 when a link of the run leads to no file
  int jobs = 0;               // the threads that convert pages; 0 one for each processor core
};

#endif
