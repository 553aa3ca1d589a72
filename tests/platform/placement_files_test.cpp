// placement_files_test.cpp: the file operations a page is placed with: created anew and never
// through a link, replaced in one step, a second name, what tells a changed file, and whether one
// directory lies within another.
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

TEST(PlacementFiles, NewFileIsCreatedOnlyWhereNothingHasTheName) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  dir.Write("taken", "kept");
  // Cleared first, so that the EEXIST below can only come from this creation.
  errno = 0;
  EXPECT_EQ(nullptr, PlatCreateNewFile("taken"));
  EXPECT_EQ(EEXIST, errno);
  EXPECT_EQ("kept", dir.Read("taken"));

  FILE* made = PlatCreateNewFile("new");
  ASSERT_NE(nullptr, made);
  fputs("text", made);
  fclose(made);
  EXPECT_EQ("text", dir.Read("new"));
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(0, stat("new", &info));
  // The mask drops the file type bits, leaving the permissions to compare.
  EXPECT_EQ(0600u, info.st_mode & 0777) << "only its owner may read it until it gets the page's rights";

  // A link at the name is never followed, whether it leads somewhere or nowhere.
  fs::create_symlink(dir.Join("taken"), dir.Join("to-file"));
  // A creation that followed this link would succeed and make "nowhere", which is why the test
  // ends by checking that no such file appeared.
  fs::create_symlink(dir.Join("nowhere"), dir.Join("dangling"));
  for (const char* link : {"to-file", "dangling"}) {
    errno = 0;
    EXPECT_EQ(nullptr, PlatCreateNewFile(link)) << link;
    EXPECT_EQ(EEXIST, errno) << link;
  }
  EXPECT_EQ("kept", dir.Read("taken"));
  EXPECT_FALSE(fs::exists(dir.Join("nowhere")));
#endif
}

TEST(PlacementFiles, ReplaceTakesTheNameInOneStepAndLinkAddsASecondName) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  dir.Write("page", "old");
  dir.Write("new", "converted");
  // The second name has to be made before the replacement, while "page" still names the old file;
  // afterwards it would keep the new text instead.
  ASSERT_EQ(0, PlatLinkFile("page", "page.bak"));
  EXPECT_TRUE(PlatSameFile("page", "page.bak"));
  EXPECT_EQ(EEXIST, PlatLinkFile("page", "page.bak")) << "a second name never replaces a file";

  ASSERT_EQ(0, PlatReplaceFile("new", "page"));
  EXPECT_EQ("converted", dir.Read("page"));
  // Both names shared one file until the replacement. Had the new text been written into that
  // file, the backup would read "converted" too; "old" shows that only the name moved.
  EXPECT_EQ("old", dir.Read("page.bak"));
  EXPECT_FALSE(dir.Exists("new"));
  // The first replacement used up "new", so the same call now fails for want of a source.
  EXPECT_EQ(ENOENT, PlatReplaceFile("new", "page"));
}

TEST(PlacementFiles, StateTellsAChangedFile) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  dir.Write("page", "text");
  FILE* open_page = PlatOpenFile("page", "rb");
  ASSERT_NE(nullptr, open_page);
  PlatFileState opened, now;
  // This state, taken through the open stream, is the baseline for each comparison below, even
  // after the stream is closed. A state taken by name must match it when nothing has changed.
  ASSERT_TRUE(PlatStateOfStream(open_page, &opened));
  ASSERT_TRUE(PlatStateOfName("page", &now));
  EXPECT_TRUE(PlatSameState(opened, now));
  fclose(open_page);

  // Another name for the same file is the same file; a grown or a new file is not.
  ASSERT_EQ(0, PlatRenameFile("page", "moved"));
  ASSERT_TRUE(PlatStateOfName("moved", &now));
  EXPECT_TRUE(PlatSameState(opened, now));
  // The temporary stream closes at the end of this statement, so the added bytes are in the file
  // before its state is read. The size goes from 4 to 8, a difference that does not depend on how
  // finely the system keeps times.
  std::ofstream("moved", std::ios::binary | std::ios::app) << "more";
  ASSERT_TRUE(PlatStateOfName("moved", &now));
  EXPECT_FALSE(PlatSameState(opened, now));
  // The same four bytes as the original page, so equal size and content alone must not make two
  // files count as one.
  dir.Write("other", "text");
  ASSERT_TRUE(PlatStateOfName("other", &now));
  EXPECT_FALSE(PlatSameState(opened, now));
  EXPECT_FALSE(PlatStateOfName("missing", &now));
}

// A page opened with its state reads whole, again after a rewind and beside a second page open on
// the same thread; a page that grows meanwhile has another state, and on POSIX reads as it was
// opened. Its rights come from the same look and go to a new file.
TEST(PlacementFiles, OpenedPageReadsAsItWasOpenedAndGivesItsRights) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  const std::string text(300 * 1024 + 7, 'p');  // more than one read area
  dir.Write("page", text);
  dir.Write("second", "short");
#ifndef _WIN32
  ASSERT_EQ(0, chmod("page", 0640));
#endif
  auto read_all = [](FILE* file) {
    std::string got;
    char chunk[100 * 1024];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) got.append(chunk, n);
    EXPECT_FALSE(ferror(file));
    return got;
  };
  PlatFileState opened, second_state, now;
  FILE* page = PlatOpenPage("page", &opened);
  ASSERT_NE(nullptr, page);
  FILE* second = PlatOpenPage("second", &second_state);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(text.size(), opened.size);
  ASSERT_TRUE(PlatStateOfName("page", &now));
  EXPECT_TRUE(PlatSameState(opened, now));
  EXPECT_TRUE(text == read_all(page));
  EXPECT_EQ("short", read_all(second));
  std::ofstream("page", std::ios::binary | std::ios::app) << "grown";
  rewind(page);
#ifndef _WIN32
  EXPECT_TRUE(text == read_all(page)) << "read to the end it had when opened";
  ASSERT_EQ(0, fseek(page, 0, SEEK_END));
  EXPECT_EQ(static_cast<long>(text.size()), ftell(page));
#else
  EXPECT_TRUE(text + "grown" == read_all(page));
#endif
  ASSERT_TRUE(PlatStateOfName("page", &now));
  EXPECT_FALSE(PlatSameState(opened, now));

  FILE* made = PlatCreateNewFile("copy");
  ASSERT_NE(nullptr, made);
  ASSERT_EQ(text.size(), fwrite(text.data(), 1, text.size(), made));
  EXPECT_EQ(0, PlatKeepRightsOf(opened, made, false));
  EXPECT_EQ(0, fclose(made));
  EXPECT_EQ(0, fclose(page));
  EXPECT_EQ(0, fclose(second));
  EXPECT_TRUE(text == dir.Read("copy"));
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(0, stat("copy", &info));
  EXPECT_EQ(0640u, info.st_mode & 0777);
#endif
  errno = 0;
  EXPECT_EQ(nullptr, PlatOpenPage("missing", &now));
  EXPECT_EQ(ENOENT, errno);
}

TEST(PlacementFiles, KindOfANameIsSeenWithoutFollowingLinks) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  dir.Write("file", "x");
  fs::create_directory(dir.Join("folder"));
  EXPECT_EQ(kPlatNameFile, PlatKindOf("file"));
  EXPECT_EQ(kPlatNameDirectory, PlatKindOf("folder"));
  EXPECT_EQ(kPlatNameMissing, PlatKindOf("missing"));
  // A missing parent gives the same answer as a missing last component.
  EXPECT_EQ(kPlatNameMissing, PlatKindOf("missing/below"));
#ifndef _WIN32
  fs::create_symlink(dir.Join("folder"), dir.Join("link"));
  EXPECT_EQ(kPlatNameLink, PlatKindOf("link"));
  // The link leads to itself, so looking up anything below it fails with an error that does not
  // prove the name is absent.
  fs::create_symlink("loop", dir.Join("loop"));
  EXPECT_EQ(kPlatNameUnknown, PlatKindOf("loop/below")) << "cannot be looked at, not missing";
#endif
}

// One spelling of a path and the expected answer; the same table runs on each platform except for
// its last row.
struct WithinCase {
  const char* what;
  const char* path;  // relative to the temporary directory; "" the directory itself
  bool within;       // of "root"
};

class Within : public ::testing::TestWithParam<WithinCase> {};

TEST_P(Within, AnswersHoweverThePathIsSpelt) {
  const WithinCase& c = GetParam();
  TempDir dir;
  fs::create_directories(dir.Join("root/docs/old"));
  fs::create_directories(dir.Join("rooted"));
#ifndef _WIN32
  // With this link, "link/old" leads to root/docs/old, so the answer has to come from the resolved
  // directory and not from the text of the path.
  fs::create_directory_symlink(dir.Join("root/docs"), dir.Join("link"));
#endif
  std::string path = *c.path ? dir.Join(c.path) : dir.path;
  // The root is passed with a separator at its end while the paths have none, so the "Itself" case
  // also checks that this difference does not matter. "rooted" begins with the same letters as
  // "root" but is a sibling, which a plain prefix comparison could mistake for a child.
  std::string root = dir.Join("root") + kPlatSeparator;
  EXPECT_EQ(c.within, PlatIsWithin(path.c_str(), root.c_str())) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Within,
    ::testing::Values(WithinCase{"Itself", "root", true}, WithinCase{"Child", "root/docs", true},
                      WithinCase{"Grandchild", "root/docs/old", true}, WithinCase{"Parent", "", false},
                      WithinCase{"SameBeginning", "rooted", false}, WithinCase{"DotDot", "root/docs/..", true},
                      WithinCase{"DotDotOut", "root/..", false},
#ifdef _WIN32
                      WithinCase{"OtherLetterCase", "ROOT/Docs", true}
#else
                      WithinCase{"ThroughALink", "link/old", true}
#endif
                      ),
    [](const ::testing::TestParamInfo<WithinCase>& info) { return std::string(info.param.what); });

TEST(PlacementFiles, NameFitsOneComponent) {
  // The limit is tested from both sides: 255 characters fit and 256 do not.
  EXPECT_TRUE(PlatNameFits(std::string(255, 'n').c_str()));
  EXPECT_FALSE(PlatNameFits(std::string(256, 'n').c_str()));
}

}  // namespace
