// main.cpp: zolvane-cli: the job of the window program, driven from a terminal or a script.
#include <cstdio>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_setup.h"
#include "cli/front_end.h"
#include "cli/run_summary.h"
#include "cli/terminal_host.h"
#include "cli/terminal_io.h"
#include "cli/usage_text.h"
#include "job/job_run.h"
#include "job/run_values.h"
#include "job/site_guides.h"

int main(int argc, char** argv) {
  CliOptions options;
  std::string error;
  switch (ParseCommandLine(argc, argv, &options, &error)) {
    case kParseHelp:
      fputs(UsageText(), stdout);
      return 0;
    case kParseVersion:
      fputs(VersionText(), stdout);
      return 0;
    case kParseError:
      fprintf(stderr, "%s\n", error.c_str());
      return kExitUsage;
    case kParseRun:
      break;
  }

  // Answers are typed on standard input, and the questions must show on its terminal.
  bool answerable = TermStdinIsTerminal() && TermQuestionStream() != nullptr;
  PreparedJob job;
  std::string refusal;
  if (PrepareJob(options, answerable, &job, &refusal) != 0) {
    fprintf(stderr, "%s\n", refusal.c_str());
    return kExitUsage;
  }
  ApplyJobSettings(options, job);
  GuidesUseWords(kGuideCommandLine);

  TermInstallInterruptHandler();
  TerminalHostInit(options.quiet, options.verbose, answerable, TermStderrIsTerminal() && !options.quiet);
  ResultsPlace place;
  place.make_baks = options.make_baks;
  place.web_root_dir = job.dirs.web_root_dir;
  place.redirect_full = job.redirect_full;
  place.restore = job.restore;
  place.dry_run = job.dry_run;
  place.report_full = job.report_full;
  place.copy_other_files = options.copy_other_files;
  TerminalSetResultsPlace(place);
  int result = RunJobFromTerminal(job, options.include_subdirs ? 1 : 0);

  RunFigures figures;
  figures.files_found = job_statistics.files_found;
  figures.files_processed = job_statistics.files_processed;
  figures.bytes_processed = job_statistics.bytes_processed;
  figures.urls_converted = job_statistics.urls_converted;
  figures.pages_restored = job_statistics.pages_restored;
  figures.pages_left = job_statistics.pages_left;
  figures.report_written = link_report_written;
  figures.report_rows = static_cast<int64_t>(link_report_rows);
  figures.files_copied = job_statistics.files_copied;
  figures.copies_current = job_statistics.copies_current;
  figures.links_in_extended_forms = job_statistics.links_in_extended_forms;
  figures.lookalike_hosts = lookalike_hosts;
  RunTally tally = TerminalTally();
  tally.pages_failed = FilesPassedOver();
  fputs(SummaryText(figures, tally, place).c_str(), stdout);
  fflush(stdout);
  TermEndHandled();
  return result;
}
