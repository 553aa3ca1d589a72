// large_page_test.cpp: a page larger than 2 GiB converted by zolvane-cli into a redirection tree,
// so that every offset, size and count on the way (the rewriter's, the walk's, the run's summary)
// is shown to hold past what 32 bits can count, in either width of the build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "tests/e2e/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The page is a hole of zero bytes (sparse where the file system allows it) with one link after it.
constexpr long long kHoleSize = (1LL << 31) + 4096;
const char kTail[] = "<a href=\"http://www.example.com/docs/a.html\">last</a>\n";
const char kConvertedTail[] = "<a href=\"docs/a.html\">last</a>\n";

// Writes bytes at offset in a new file name; false when the file system refused.
bool WriteAt(const std::string& name, long long offset, const std::string& bytes) {
  FILE* file = PlatOpenFile(name.c_str(), "wb");
  if (!file) return false;
  bool written = PlatSeekFile(file, offset) == 0 && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

// The size of the file, and its last length bytes; size -1 when it cannot be read.
long long SizeAndTail(const std::string& name, size_t length, std::string* tail) {
  PlatFileState state;
  if (!PlatStateOfName(name.c_str(), &state) || state.size < length) return -1;
  FILE* file = PlatOpenFile(name.c_str(), "rb");
  if (!file) return -1;
  tail->assign(length, '\0');
  const bool read = PlatSeekFile(file, static_cast<long long>(state.size - length)) == 0 &&
                    fread(&(*tail)[0], 1, length, file) == length;
  fclose(file);
  return read ? static_cast<long long>(state.size) : -1;
}

TEST(LargePage, APageOverTwoGibibytesIsConvertedWithItsLastLink) {
  TempDir temp;
  // Room for the output, and for the page itself where the file system keeps no holes.
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(temp.path, error);
  if (!error && space.available < static_cast<std::uintmax_t>(2 * kHoleSize + (512LL << 20)))
    GTEST_SKIP() << "the disk has " << (space.available >> 20) << " MiB free, too little for a page of over 2 GiB";
  ASSERT_EQ(PlatCreateDirectory(temp.Join("site").c_str()), 0);
  ASSERT_EQ(PlatCreateDirectory(temp.Join("scratch").c_str()), 0);
  ASSERT_EQ(PlatCreateDirectory(temp.Join("out").c_str()), 0);
  const std::string page = temp.Join("site/big.html");
  if (!WriteAt(page, kHoleSize, kTail)) GTEST_SKIP() << "the file system holds no file of over 2 GiB here";

  ProcessRun run = RunProcess(NativeBuildPath(ZOLVANE_CLI_PATH),
                              {"--base-url", "www.example.com", "--web-root", "site", "--redirect", "out",
                               "--no-backups"},
                              "", temp.path, temp.Join("scratch"));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const long long page_size = kHoleSize + static_cast<long long>(sizeof kTail - 1);
  EXPECT_NE(run.out.find("bytes processed: " + std::to_string(page_size) + ", URLs converted: 1"),
            std::string::npos)
      << run.out;

  std::string tail;
  const long long out_size = SizeAndTail(temp.Join("out/big.html"), sizeof kConvertedTail - 1, &tail);
  EXPECT_EQ(out_size, kHoleSize + static_cast<long long>(sizeof kConvertedTail - 1));
  EXPECT_EQ(tail, kConvertedTail);
  // The page itself is left as it was.
  EXPECT_EQ(SizeAndTail(page, sizeof kTail - 1, &tail), page_size);
  EXPECT_EQ(tail, kTail);
}

}  // namespace
