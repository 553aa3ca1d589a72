// activity_log_test.cpp: the log's place, its lines byte for byte, its error texts and its failures.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>

#include "job/activity_log.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// The stream is a text stream: each "\n" reaches the file as the platform's line end.
std::string TextFile(const std::string& text) {
#ifdef _WIN32
  std::string out;
  for (char c : text) {
    // The log is read back with its line ends as stored, so a text with a bare \n must be compared
    // as \r\n here.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

// 1998-12-21 15:04:05 UTC.
constexpr time_t kStartTime = 914252645;
std::atomic<time_t> fixed_now{kStartTime};
time_t FixedClock() { return fixed_now.load(); }

// A null zone removes the variable; with _putenv an empty value after TZ= does that. The tzset
// call then makes the C library take up the change.
void SetTimeZone(const char* zone) {
#ifdef _WIN32
  std::string setting = std::string("TZ=") + (zone ? zone : "");
  _putenv(setting.c_str());
  _tzset();
#else
  if (zone) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
#endif
}

// Each test runs at a fixed UTC time with log_path pointing into its own temporary directory, so
// whole logs can be compared byte for byte. The zone, the clock and log_path belong to the
// process, not to the test, so TearDown puts the zone and the path back and takes FixedClock out.
class ActivityLog : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = getenv("TZ");
    // Tells an unset TZ from an empty one. The value itself is copied before SetTimeZone, because
    // the pointer from getenv may not survive the change.
    had_zone_ = zone != nullptr;
    if (zone) saved_zone_ = zone;
    SetTimeZone("UTC0");
    fixed_now = kStartTime;
    PlatSetClock(FixedClock);
    saved_path_ = log_path;
    log_path = dir_.Join("zolvane.log");
  }
  void TearDown() override {
    // A test that ended early on a failed ASSERT may leave the log open; it is closed here so that
    // the next test can start its own.
    if (LogIsOpen()) LogStop(0, 0, 0, 0);
    log_path = saved_path_;
    PlatSetClock(nullptr);
    SetTimeZone(had_zone_ ? saved_zone_.c_str() : nullptr);
  }
  std::string Log() const { return dir_.Read("zolvane.log"); }

  TempDir dir_;
  std::string saved_path_;
  std::string saved_zone_;
  bool had_zone_ = false;
};

// The clock moves before each call, which shows where the stamps come from: 15:04:05 plus 1 second
// is the file line's 15:04:06, and plus 7 is the summary's 03:04:12PM. The totals are the
// arguments of LogStop, here 2 files, 2048 bytes and 3 URLs, not sums kept by the log.
TEST_F(ActivityLog, RunIsWrittenExactlyAndEveryRunAppends) {
  EXPECT_FALSE(LogIsOpen());
  ASSERT_EQ(0, LogStart());
  EXPECT_TRUE(LogIsOpen());
  fixed_now = kStartTime + 1;
  EXPECT_EQ(0, LogFileLine("C:\\Web\\Homepage\\index.htm", 2048, 3));
  fixed_now = kStartTime + 2;
  EXPECT_EQ(0, LogFileError("C:\\Web\\Homepage\\old.htm", 13));
  fixed_now = kStartTime + 7;
  EXPECT_EQ(0, LogStop(1, 2, 2048, 3));
  EXPECT_FALSE(LogIsOpen());

  const std::string run =
      "\n"
      "Started processing: [December 21, 1998  03:04:05PM]\n"
      "[15:04:06] C:\\Web\\Homepage\\index.htm: \t2048 bytes, 3 URLs\n"
      "[15:04:07] Error: C:\\Web\\Homepage\\old.htm: Access denied (file is already in use or write-protected)\n"
      "Stopped processing: [December 21, 1998  03:04:12PM] - Successful finish (one or more file skipped)\n"
      "                    Total files found:     2\n"
      "                    Total bytes processed: 2048\n"
      "                    Total URLs converted:  3\n";
  EXPECT_EQ(TextFile(run), Log());

  // A later run adds to the end; morning hours use the 12-hour clock with a leading zero.
  fixed_now = kStartTime - 15 * 3600;  // 00:04:05
  ASSERT_EQ(0, LogStart());
  EXPECT_EQ(0, LogStop(5, 0, 0, 0));
  const std::string second =
      "\n"
      "Started processing: [December 21, 1998  12:04:05AM]\n"
      "Stopped processing: [December 21, 1998  12:04:05AM] - Didn't find any files to process\n"
      "                    Total files found:     0\n"
      "                    Total bytes processed: 0\n"
      "                    Total URLs converted:  0\n";
  EXPECT_EQ(TextFile(run + second), Log());
}

// The 32-bit build's time_t has 64 bits too: a run after January 2038 is dated as it happened.
TEST_F(ActivityLog, RunsAfter2038AreDatedRightly) {
  const long long kIn2040 = 2209006800LL;  // 2040-01-01 05:00:00 UTC
  // 2209006800 lies above 2147483647, the largest signed 32-bit value, so the next line stops the
  // test if time_t cannot hold it.
  fixed_now = static_cast<time_t>(kIn2040);
  ASSERT_EQ(static_cast<long long>(fixed_now.load()), kIn2040);
  ASSERT_EQ(0, LogStart());
  EXPECT_EQ(0, LogStop(5, 0, 0, 0));
  EXPECT_NE(Log().find("Started processing: [January 01, 2040  05:00:00AM]"), std::string::npos) << Log();
}

TEST_F(ActivityLog, FileLinesNameTheUrlCountAndPrintEveryCounter) {
  struct Case {
    int64_t bytes;
    int64_t urls;
    const char* line;
  };
  // Only a count of exactly 1 gets the singular, so -1 is printed with URLs. Cut to 32 bits,
  // 4294967297 would show as 1 and 5000000000 as 705032704, so these values make a narrowed
  // counter visible.
  const Case cases[] = {
      {100, 1, "[15:04:05] p: \t100 bytes, 1 URL\n"},
      {0, 0, "[15:04:05] p: \t0 bytes, 0 URLs\n"},
      {7, 2, "[15:04:05] p: \t7 bytes, 2 URLs\n"},
      {INT32_MAX, -1, "[15:04:05] p: \t2147483647 bytes, -1 URLs\n"},
      // Past 32 bits the counters keep their value instead of wrapping.
      {5000000000LL, 4294967297LL, "[15:04:05] p: \t5000000000 bytes, 4294967297 URLs\n"},
  };
  ASSERT_EQ(0, LogStart());
  std::string expected = "\nStarted processing: [December 21, 1998  03:04:05PM]\n";
  for (const Case& c : cases) {
    EXPECT_EQ(0, LogFileLine("p", c.bytes, c.urls));
    expected += c.line;
  }
  EXPECT_EQ(0, LogStop(0, INT32_MIN, 5000000000LL, INT32_MIN));
  expected +=
      "Stopped processing: [December 21, 1998  03:04:05PM] - Successful finish (all files processed)\n"
      "                    Total files found:     -2147483648\n"
      "                    Total bytes processed: 5000000000\n"
      "                    Total URLs converted:  -2147483648\n";
  EXPECT_EQ(TextFile(expected), Log());
}

TEST_F(ActivityLog, SummaryNamesEveryReason) {
  const char* const reasons[] = {
      "Successful finish (all files processed)",
      "Successful finish (one or more file skipped)",
      "Stopped by user",
      "Automatically stopped because of an error",
      "Failed to start processing because of an error",
      "Didn't find any files to process",
  };
  for (int reason = 0; reason < 6; ++reason) {
    // Runs append to the log, so it is emptied each round and the summary found must be this
    // round's.
    dir_.Write("zolvane.log", "");
    ASSERT_EQ(0, LogStart());
    ASSERT_EQ(0, LogStop(reason, 1, 2, 3));
    std::string expected = std::string("Stopped processing: [December 21, 1998  03:04:05PM] - ") + reasons[reason];
    EXPECT_NE(std::string::npos, Log().find(TextFile(expected + "\n"))) << reason;
  }
}

TEST(ActivityLogText, ErrorTexts) {
  struct Case {
    int number;
    const char* text;
  };
  // Numbers with no text of their own come out as # and the number, 0 and negative ones included.
  // The value of ENAMETOOLONG depends on the platform, so it is listed beside 91 and must give the
  // same text.
  const Case cases[] = {
      {2, "File not found"},
      {5, "I/O error"},
      {12, "Not enough core memory"},
      {13, "Access denied (file is already in use or write-protected)"},
      {23, "Too many files open (very low on resources)"},
      {24, "Too many files open (very low on resources)"},
      {28, "Out of disk space"},
      {91, "File or path name too long"},
      {ENAMETOOLONG, "File or path name too long"},
      {3, "#3"},
      {30, "#30"},
      {0, "#0"},
      {-7, "#-7"},
      {2147483647, "#2147483647"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, ErrorText(c.number)) << c.number;
}

TEST_F(ActivityLog, LogThatCannotBeOpenedWritesNothing) {
  log_path = dir_.Join("missing/zolvane.log");
  EXPECT_EQ(1, LogStart());
  EXPECT_FALSE(LogIsOpen());
  EXPECT_NE(0, LogFileLine("p", 1, 1));
  EXPECT_NE(0, LogFileError("p", 13));
  EXPECT_NE(0, LogStop(0, 0, 0, 0)) << "a summary with no log to take it is not a success";
  EXPECT_FALSE(dir_.Exists("missing"));

  log_path.clear();
  EXPECT_EQ(1, LogStart());
  log_path = dir_.Join("zolvane.log");
  // The std::string keeps the zero, but as a C string the path would end there and name
  // zolvane.log, so the last check looks for that file.
  log_path += '\0';
  log_path += "x";
  EXPECT_EQ(1, LogStart()) << "an inner zero would name another file";
  EXPECT_FALSE(dir_.Exists("zolvane.log"));
}

TEST_F(ActivityLog, FullDiskIsReportedByEveryWriteAndTheLogStillCloses) {
#ifdef _WIN32
  GTEST_SKIP() << "no device that refuses writes";
#else
  // /dev/full opens like a normal file and refuses writes with ENOSPC, so the failure comes from
  // writing and not from opening. LogStart therefore reports the error but leaves the log open,
  // and LogStop must close it even though its own write fails.
  FILE* probe = fopen("/dev/full", "a");
  if (!probe) GTEST_SKIP() << "no /dev/full here";
  fclose(probe);
  log_path = "/dev/full";
  EXPECT_EQ(ENOSPC, LogStart());
  EXPECT_TRUE(LogIsOpen()) << "the log stays open for its summary";
  EXPECT_EQ(ENOSPC, LogFileLine("p", 1, 1));
  EXPECT_EQ(ENOSPC, LogFileError("p", 2));
  EXPECT_EQ(ENOSPC, LogStop(0, 0, 0, 0));
  EXPECT_FALSE(LogIsOpen());
#endif
}

TEST_F(ActivityLog, SizeInKilobytesAndExistence) {
  EXPECT_EQ(0, LogSizeK());
  EXPECT_FALSE(LogExists());
  struct Case {
    size_t bytes;
    long kilobytes;
  };
  // Whole kilobytes, rounded down but never below 1 for a file that exists: 2047 gives 1, and 5000
  // / 1024 gives 4. A result of 0 is left to mean that there is no log.
  const Case cases[] = {{0, 1}, {100, 1}, {1024, 1}, {2047, 1}, {2048, 2}, {5000, 4}};
  for (const Case& c : cases) {
    dir_.Write("zolvane.log", std::string(c.bytes, 'x'));
    EXPECT_EQ(c.kilobytes, LogSizeK()) << c.bytes;
    EXPECT_TRUE(LogExists());
  }
}

TEST_F(ActivityLog, DeleteLeavesNoLog) {
  dir_.Write("zolvane.log", "old runs");
  EXPECT_EQ(0, DeleteLog());
  EXPECT_FALSE(dir_.Exists("zolvane.log"));
  EXPECT_EQ(0, DeleteLog()) << "a log that is not there is gone";

  // Something that cannot be removed as a file: the failure is reported and it stays.
  log_path = dir_.path;
  // log_path now names the directory itself, which holds no log any more, so a removal that also
  // took empty directories would show here.
  EXPECT_NE(0, DeleteLog());
  EXPECT_TRUE(dir_.Exists(""));
}

// The writer thread of the concurrency test: file lines until the log is found closed.
PlatEvent* writer_started = nullptr;
// The event is set after the first call has returned, so the waiting test knows that the worker is
// writing; later sets change nothing. The loop is bounded, so a log that never closes gives 0 at
// the end instead of a thread that hangs.
int WriteUntilClosed() {
  for (int i = 0; i < 100000; ++i) {
    int result = LogFileLine("w", 1, 1);
    PlatSetEvent(writer_started);
    if (result != 0) return result;
  }
  return 0;
}

// Two threads share one log: the worker loops on LogFileLine while the test thread writes 50
// errors and the summary. LogStop must shut the worker out between two lines, so that its next
// call returns EBADF, which becomes the thread's exit code.
TEST_F(ActivityLog, SummaryWhileTheWorkerStillWritesKeepsLinesWhole) {
  ASSERT_EQ(0, LogStart());
  writer_started = PlatCreateEvent();
  ASSERT_NE(nullptr, writer_started);
  PlatThread* writer = PlatStartThread(WriteUntilClosed);
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(kPlatWaitSignalled, PlatWaitEvent(writer_started, 10000));
  // The window's lines and summary while the worker goes on writing (the 10-second wait ran out).
  for (int i = 0; i < 50; ++i) EXPECT_EQ(0, LogFileError("e", 2));
  EXPECT_EQ(0, LogStop(2, 1, 1, 1));
  ASSERT_EQ(kPlatWaitSignalled, PlatWaitThread(writer, 10000));
  int code = -1;
  ASSERT_TRUE(PlatThreadExitCode(writer, &code));
  PlatCloseThread(writer);
  // Closed only after the thread has ended, since WriteUntilClosed sets this event in each turn.
  PlatCloseEvent(writer_started);
  writer_started = nullptr;
  EXPECT_EQ(EBADF, code) << "the writer must meet a closed log, not a stale stream";

  std::istringstream lines(Log());
  std::string line;
  int file_lines = 0;
  int error_lines = 0;
  std::string last;
  while (std::getline(lines, line)) {
    // getline drops only the \n, so the \r of a Windows line end is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[15:04:05] w: \t1 bytes, 1 URL") {
      ++file_lines;
    } else if (line == "[15:04:05] Error: e: File not found") {
      ++error_lines;
    } else {
      // rfind at position 0 tests for a prefix. A line cut by the other thread's output matches
      // none of these forms and is printed.
      EXPECT_TRUE(line.empty() || line.rfind("Started", 0) == 0 || line.rfind("Stopped", 0) == 0 ||
                  line.rfind("                    Total", 0) == 0)
          << "broken line: " << line;
    }
    last = line;
  }
  EXPECT_GE(file_lines, 1);
  EXPECT_EQ(50, error_lines);
  EXPECT_EQ("                    Total URLs converted:  1", last) << "nothing may follow the summary";
}

// The program's path is the quoted part, or everything up to the first blank, and its last part is
// replaced by zolvane.log. For /opt/my tools/zolvane.exe without quotes the path is /opt/my, so
// the directory is /opt/ and the log is /opt/zolvane.log.
TEST(ActivityLogPath, ProgramDirectoryFromTheCommandLine) {
  const std::string s(1, kPlatSeparator);
  struct Case {
    std::string command_line;
    std::string log;
  };
  const Case cases[] = {
      {"\"" + s + "opt" + s + "my tools" + s + "zolvane.exe\" extra words", s + "opt" + s + "my tools" + s + "zolvane.log"},
      {s + "opt" + s + "bin" + s + "zolvane.exe", s + "opt" + s + "bin" + s + "zolvane.log"},
      // Unquoted, the path ends at the first blank.
      {s + "opt" + s + "my tools" + s + "zolvane.exe", s + "opt" + s + "zolvane.log"},
      {s + "a" + s + "b" + s + "zolvane.exe -x" + s + "y", s + "a" + s + "b" + s + "zolvane.log"},
      // A quote never closed runs to the end of the line.
      {"\"" + s + "a b" + s + "zolvane.exe", s + "a b" + s + "zolvane.log"},
      // No separator: the current directory's file.
      {"zolvane.exe", "zolvane.log"},
      {"\"zolvane.exe\" " + s + "x" + s, "zolvane.log"},
      {"", "zolvane.log"},
      {"\"\"", "zolvane.log"},
#ifdef _WIN32
      {"C:\\Prog\\zolvane.exe", "C:\\Prog\\zolvane.log"},
      {"C:/Prog/zolvane.exe", "C:/Prog/zolvane.log"},
      {"\"C:\\Program Files\\Zolvane/bin\\zolvane.exe\"", "C:\\Program Files\\Zolvane/bin\\zolvane.log"},
#else
      // A backslash is part of a POSIX name, not a separator.
      {"/opt/we\\ird/zolvane", "/opt/we\\ird/zolvane.log"},
      {"dir\\zolvane", "zolvane.log"},
#endif
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(0, LogPathFromCommandLine(c.command_line.c_str(), &out));
    EXPECT_EQ(c.log, out) << c.command_line;
  }
}

TEST(ActivityLogPath, BuildLogPathPutsTheLogBesideTheRunningProgram) {
  std::string saved = log_path;
  ASSERT_EQ(0, BuildLogPath());
  const std::string name = std::string(1, kPlatSeparator) + "zolvane.log";
  // Keeps the size subtractions below from wrapping on a path shorter than the name.
  ASSERT_GT(log_path.size(), name.size());
  EXPECT_EQ(name, log_path.substr(log_path.size() - name.size()));
  std::string program_dir = log_path.substr(0, log_path.size() - name.size() + 1);
#ifdef _WIN32
  EXPECT_TRUE(PlatFileExists((program_dir + "test_job.exe").c_str())) << log_path;
#else
  EXPECT_TRUE(PlatFileExists((program_dir + "test_job").c_str())) << log_path;
#endif
  log_path = saved;
}

}  // namespace
