// messages_test.cpp: messages of zolvane-cli about devices only a POSIX system has.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/e2e/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

// A log on the always-full device: refused once, with its path and the system's reason.
TEST(EndToEndMessages, LogOnAFullDevice) {
  struct stat full;
  if (stat("/dev/full", &full) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir temp;
  temp.Write("site/index.htm", "<a href=\"http://www.example.com/a.htm\">a</a>");
  temp.Write("scratch/keep", "");
  ProcessRun run = RunProcess(ZOLVANE_CLI_PATH,
                              {"--base-url", "www.example.com", "--web-root", "site", "--log", "/dev/full"}, "",
                              temp.path, temp.Join("scratch"));
  const std::string line = "zolvane-cli: /dev/full: the log (--log) cannot be written: No space left on device\n";
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const size_t at = run.err.find(line);
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << "twice:\n" << run.err;
  EXPECT_EQ(run.err.find("Out of disk space"), std::string::npos) << run.err;
  EXPECT_EQ(temp.Read("site/index.htm"), "<a href=\"http://www.example.com/a.htm\">a</a>");
}

}  // namespace
