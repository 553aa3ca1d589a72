// whole_file_test.cpp: a file written for the user: replaced whole or left as it was, written
// through links, written straight into devices and FIFOs, with the rights a shell's '>' gives.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "job/whole_file.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {
bool Puts(FILE* file, const std::string& text) { return fwrite(text.data(), 1, text.size(), file) == text.size(); }

// The returned writer holds its own copy of the text, so it stays valid after a temporary passed
// in is gone.
std::function<bool(FILE*)> Writing(const std::string& text) {
  return [text](FILE* file) { return Puts(file, text); };
}

// A writer that fails after half its text, as a full disk would.
bool FailingHalfway(FILE* file) {
  // Half the text reaches the stream first, so the test covers a partly written output. errno is
  // set last because fwrite may change it, and the test expects that number back from
  // WriteWholeFile.
  Puts(file, "half");
  errno = ENOSPC;
  return false;
}
}  // namespace

TEST(WholeFile, ReplacedWholeOrLeftAsItWas) {
  TempDir dir;
  const std::string path = dir.Join("report.csv");
  EXPECT_EQ(0, WriteWholeFile(path, Writing("first\n")));
  EXPECT_EQ(0, WriteWholeFile(path, Writing("second\n")));
  EXPECT_EQ(ENOSPC, WriteWholeFile(path, FailingHalfway));
  // Tree is compared as a whole, names with contents, so a leftover working file would show up as
  // an extra entry.
  EXPECT_EQ((std::map<std::string, std::string>{{"report.csv", "second\n"}}), dir.Tree())
      << "the failed write leaves the last whole file and no working file";
  dir.Write("folder/keep.txt", "x");
  EXPECT_EQ(EISDIR, WriteWholeFile(dir.Join("folder"), Writing("y")));
  EXPECT_EQ(EISDIR, WholeFileWritable(dir.Join("folder")));
}

TEST(WholeFile, WritableWhereItsFolderTakesFiles) {
  TempDir dir;
  dir.Write("plain", "a file, not a folder");
  EXPECT_EQ(0, WholeFileWritable(dir.Join("new.csv")));
  EXPECT_NE(0, WholeFileWritable(dir.Join("plain") + kPlatSeparator + "new.csv"));
  EXPECT_NE(0, WholeFileWritable(dir.Join("none") + kPlatSeparator + "new.csv"));
  EXPECT_EQ((std::map<std::string, std::string>{{"plain", "a file, not a folder"}}), dir.Tree())
      << "the trial leaves nothing behind";
}

#ifndef _WIN32
namespace {
// Follows links, and gives 0 when stat fails, which matches none of the file types or rights
// tested below.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}
// umask can only be read by setting it, so 022 stands in for a moment and the old mask is put
// back. The mask belongs to the whole process: a file created by another thread in between would
// get the wrong rights.
mode_t CurrentUmask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}
}  // namespace

TEST(WholeFile, RightsOfANewFileAndOfAReplacedOne) {
  TempDir dir;
  const std::string fresh = dir.Join("fresh.csv"), kept = dir.Join("kept.csv");
  ASSERT_EQ(0, WriteWholeFile(fresh, Writing("x")));
  // With a umask of 022 this expects 0644.
  EXPECT_EQ(0666 & ~CurrentUmask(), ModeOf(fresh) & 0777);
  dir.Write("kept.csv", "old");
  // Under the common umask of 022 a new file would get 0644, so 0640 afterwards shows that the old
  // file's rights were carried over.
  ASSERT_EQ(0, chmod(kept.c_str(), 0640));
  ASSERT_EQ(0, WriteWholeFile(kept, Writing("new")));
  EXPECT_EQ(0640u, ModeOf(kept) & 0777);
  EXPECT_EQ("new", dir.Read("kept.csv"));
}

TEST(WholeFile, ALinkIsFollowedAndItsTargetReplaced) {
  TempDir dir;
  dir.Write("real/report.csv", "old");
  // Relative targets resolve from the link's own folder; link.csv reaches the report in two steps,
  // through hop.
  ASSERT_EQ(0, symlink("real/report.csv", dir.Join("hop").c_str()));
  ASSERT_EQ(0, symlink("hop", dir.Join("link.csv").c_str()));
  ASSERT_EQ(0, symlink("real/absent.csv", dir.Join("dangling.csv").c_str()));
  EXPECT_EQ(0, WriteWholeFile(dir.Join("link.csv"), Writing("new")));
  EXPECT_EQ(0, WriteWholeFile(dir.Join("dangling.csv"), Writing("made")));
  struct stat info;
  // lstat looks at the link itself, where stat would report the file behind it.
  ASSERT_EQ(0, lstat(dir.Join("link.csv").c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link itself stays a link";
  EXPECT_EQ("new", dir.Read("real/report.csv"));
  EXPECT_EQ("made", dir.Read("real/absent.csv"));
  ASSERT_EQ(0, symlink("loop2", dir.Join("loop1").c_str()));
  ASSERT_EQ(0, symlink("loop1", dir.Join("loop2").c_str()));
  EXPECT_EQ(ELOOP, WriteWholeFile(dir.Join("loop1"), Writing("x")));
}

TEST(WholeFile, DevicesAndFifosAreWrittenToDirectly) {
  EXPECT_EQ(0, WholeFileWritable("/dev/null"));
  EXPECT_EQ(0, WriteWholeFile("/dev/null", Writing("gone")));
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
  // This device opens normally and refuses the data. So short a text usually waits in the stream's
  // buffer, so the writer itself can succeed and the error appear only at the flush or close.
  EXPECT_EQ(ENOSPC, WriteWholeFile("/dev/full", Writing("no room")));
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));

  TempDir dir;
  const std::string fifo = dir.Join("pipe");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  EXPECT_EQ(0, WholeFileWritable(fifo)) << "tried without opening it, which would wait for a reader";
  std::string got;
  // Opening a FIFO for writing blocks until someone opens it for reading, so the reader needs its
  // own thread. Its loop ends when the writing side closes.
  std::thread reader([&] {
    FILE* in = fopen(fifo.c_str(), "rb");
    if (!in) return;
    char buffer[64];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) got.append(buffer, n);
    fclose(in);
  });
  EXPECT_EQ(0, WriteWholeFile(fifo, Writing("through the pipe\n")));
  // The join must come before got is read, since the thread fills it without a lock.
  reader.join();
  EXPECT_EQ("through the pipe\n", got);
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}
#endif
