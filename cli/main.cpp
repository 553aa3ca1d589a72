// main.cpp: zolvane-cli: the job of the window program, driven from a terminal or a script.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_setup.h"
#include "cli/front_end.h"
#include "cli/terminal_host.h"
#include "cli/terminal_io.h"
#include "job/run_values.h"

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

  TermInstallInterruptHandler();
  TerminalHostInit(options.quiet, options.verbose, answerable, TermStderrIsTerminal() && !options.quiet);
  int result = RunJobFromTerminal(job, options.include_subdirs ? 1 : 0);

  printf("Files found: %" PRId32 ", files processed: %" PRId32 ", bytes processed: %" PRId64
         ", URLs converted: %" PRId64 "\n",
         job_statistics.files_found, job_statistics.files_processed, job_statistics.bytes_processed,
         job_statistics.urls_converted);
  fflush(stdout);
  TermEndHandled();
  return result;
}
