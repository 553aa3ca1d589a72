// run_process.h: runs a program of the build as a child process, for the end-to-end tests.
#ifndef ZOLVANE_TESTS_E2E_RUN_PROCESS_H
#define ZOLVANE_TESTS_E2E_RUN_PROCESS_H

#include <string>
#include <vector>

struct ProcessRun {
  int exit_code = -1;  // -1: the program could not be run
  std::string out;
  std::string err;
};

// Runs program with args in the directory cwd, with standard input read from a file holding input
// (so it is never a terminal), and standard output and error caught in files under scratch.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& cwd, const std::string& scratch);

// A path the build wrote into the test (a host path) as the test's platform names it.
std::string NativeBuildPath(const std::string& path);

#endif
