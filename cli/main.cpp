// main.cpp: zolvane-cli: the job of the window program, driven from a terminal or a script.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/box_words.h"
#include "cli/cli_options.h"
#include "cli/cli_setup.h"
#include "cli/front_end.h"
#include "cli/host_spelling.h"
#include "cli/run_summary.h"
#include "cli/standard_output.h"
#include "cli/terminal_host.h"
#include "cli/terminal_io.h"
#include "cli/usage_text.h"
#include "job/job_messages.h"
#include "job/run_results.h"

namespace {
// A failed write to standard output named on standard error, once; a reader that went away is not.
void NameOutputFailure() {
  const std::string line = OutputFailureLine();
  if (!line.empty()) fprintf(stderr, "%s\n", line.c_str());
}

// A text that is all the program writes (--help, --version): 0, or kExitOutputFailed.
int WriteAlone(const char* text) {
  if (OutputWrite(text, strlen(text))) return 0;
  NameOutputFailure();
  return kExitOutputFailed;
}

// The run's result as the exit status: an output that failed fails the run, and a finished run
// whose links lead to files that are not there says so when asked to.
int ExitStatusOf(int result, const PreparedJob& job, const ReportResults& report) {
  if (OutputFailure() != 0) return kExitOutputFailed;
  // Links that could not be checked are no proof that none is dead: the run then fails.
  if (result == kWorkerFinished && job.fail_on_dead_links && !report.checked) return kWorkerFailed;
  if (result == kWorkerFinished && job.fail_on_dead_links && report.missing > 0) return kExitDeadLinks;
  return result;
}
}  // namespace

int main(int argc, char** argv) {
  TermIgnoreClosedPipes();
  CliOptions options;
  std::string error;
  switch (ParseCommandLine(argc, argv, &options, &error)) {
    case kParseHelp:
      return WriteAlone(UsageText());
    case kParseVersion:
      return WriteAlone(VersionText());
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
  if (job.redirect_created && !options.quiet)
    fprintf(stderr, "zolvane-cli: %s: directory created for the results (--redirect)\n", job.redirect_full.c_str());
  // Looked at before the run, which rewrites the links that write the host as given.
  const std::string other_host_spelling =
      job.request.restore ? std::string()
                          : OtherHostSpelling(job.dirs.starting_dir, job.request.filter, options.include_subdirs,
                                              job.request.base_url);

  // The report's own line ends (CR LF) reach standard output as they are.
  if (job.report_to_stdout) TermStdoutAsBytes();
  TermInstallInterruptHandler();
  // The diff is what the user reads: a progress line would draw over the pager showing it.
  const bool live = TermStderrIsTerminal() && !options.quiet && (!job.diff || TermStdoutIsRegularFile());
  // The phases are for someone watching, not for a script's mail.
  const bool phase_lines = TermStderrIsTerminal() || options.verbose;
  TerminalHostInit(options.quiet, options.verbose, answerable, live, phase_lines);
  ResultsPlace place;
  place.make_baks = options.make_baks;
  place.web_root_dir = job.dirs.web_root_dir;
  place.redirect_full = job.redirect_full;
  place.restore = job.request.restore;
  place.dry_run = job.request.dry_run;
  place.report_full = job.request.report_path;
  place.copy_other_files = options.copy_other_files;
  place.report_on_stdout = job.report_to_stdout;
  TerminalSetResultsPlace(place);
  BoxPlaces box_places;
  box_places.starting_dir = job.dirs.starting_dir;
  box_places.filter = job.request.filter;
  box_places.log_path = job.request.log_path;
  box_places.report_path = job.request.report_path;
  TerminalSetBoxPlaces(box_places);
  RunResults results;
  int result = RunJobFromTerminal(job, &results);
  // A directory made for a run that could not start is taken away again while it is still empty.
  if (job.redirect_created && result == kWorkerFailed) RemoveEmptyDirectory(job.redirect_full);

  const std::string end_line = EndOfRunLine(result);
  if (!end_line.empty() && !options.quiet) fprintf(stderr, "%s\n", end_line.c_str());

  const JobStatistics& counts = results.counts;
  RunFigures figures;
  figures.files_found = counts.files_found;
  figures.files_processed = counts.files_processed;
  figures.bytes_processed = counts.bytes_processed;
  figures.urls_converted = counts.urls_converted;
  figures.pages_restored = counts.pages_restored;
  figures.pages_left = counts.pages_left;
  figures.backups_replaced = counts.backups_replaced;
  figures.report_written = results.report.written;
  figures.report_rows = static_cast<int64_t>(results.report.rows);
  figures.files_copied = counts.files_copied;
  figures.copies_current = counts.copies_current;
  figures.links_in_extended_forms = counts.links_in_extended_forms;
  figures.lookalike_hosts = results.lookalike_hosts;
  figures.other_host_spelling = other_host_spelling;
  RunTally tally = TerminalTally();
  tally.pages_failed = FilesPassedOver();
  // A standard output that failed gets nothing more, and its failure is the run's last word; one
  // that holds the report leaves the summary to standard error.
  const std::string summary = SummaryText(figures, tally, place);
  if (OutputFailure() == 0) {
    if (job.report_to_stdout) fputs(summary.c_str(), stderr);
    else OutputWrite(summary);
  }
  NameOutputFailure();
  TermEndHandled();
  return ExitStatusOf(result, job, results.report);
}
