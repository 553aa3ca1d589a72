// stop_test.cpp: Ctrl+C during a run without a terminal: the Stop question is answered yes and the
// run ends as stopped. Named pipes are left out and named on standard error by the processing
// pass; while the test does not read, that error output fills its pipe and holds the worker, so the
// signal lands while the run is known to be in the processing pass.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Reads the child's standard error until text has appeared (or the pipe ends).
bool ReadUntil(int fd, const std::string& text, std::string* seen) {
  char byte;
  while (seen->find(text) == std::string::npos) {
    if (read(fd, &byte, 1) != 1) return false;
    *seen += byte;
  }
  return true;
}

TEST(EndToEndStop, CtrlCWithoutATerminalStopsTheRun) {
  TempDir temp;
  temp.Write("site/a.htm", "<a href=\"/b.htm\">b</a>\n");
  // More notes than a pipe holds: the processing pass cannot end before the test reads again.
  const std::string long_name(200, 'p');
  for (int i = 0; i < 600; ++i)
    ASSERT_EQ(mkfifo(temp.Join("site/" + long_name + std::to_string(i) + ".htm").c_str(), 0644), 0);
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  pid_t child = fork();
  if (child == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    int null_out = open("/dev/null", O_WRONLY);
    dup2(null_in, 0);
    dup2(null_out, 1);
    dup2(err_pipe[1], 2);
    close(err_pipe[0]);
    if (chdir(temp.path.c_str()) != 0) _exit(126);
    alarm(120);  // never a hung test
    execl(ZOLVANE_CLI_PATH, ZOLVANE_CLI_PATH, "--base-url", "www.example.com", "--web-root", "site", nullptr);
    _exit(127);
  }
  close(err_pipe[1]);
  std::string seen;
  ASSERT_TRUE(ReadUntil(err_pipe[0], "Processing files... (", &seen)) << seen;
  kill(child, SIGINT);
  ASSERT_TRUE(ReadUntil(err_pipe[0], "Pausing processing...", &seen)) << seen;
  ReadUntil(err_pipe[0], "\x01never\x01", &seen);  // the rest, to the end
  close(err_pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << seen;
  EXPECT_EQ(WEXITSTATUS(status), 2) << seen;  // stopped
  EXPECT_NE(seen.find("Processing paused, stop it?\nThe processing is paused. Would you like to stop the processing? \n"
                      "[Y]es or [n]o? yes (nobody can answer)"),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("Stopped processing ("), std::string::npos) << seen;
}

}  // namespace
