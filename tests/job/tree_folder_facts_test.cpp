// tree_folder_facts_test.cpp: what the walk may tell a page about its folder in the redirection
// tree without a look-up of its own, and what it must leave to the page's own look-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/tree_folder_facts.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

class TreeFolderFactsTest : public testing::Test {
 protected:
  PlacementOptions Redirected(const std::string& directory) const {
    PlacementOptions options;
    options.redirecting = true;
    options.make_baks = true;
    options.redirection_directory = temp.Join(directory);
    return options;
  }
  std::string WebRoot() const { return temp.Join("site") + kPlatSeparator; }
  TreeFolderFacts Facts(const PlacementOptions& options, const char* tree_dir, const char* name) {
    return LearnTreeFolder(memory, options, WebRoot().c_str(), Sep(tree_dir).c_str(), name);
  }

  TempDir temp;
  // The walk's memory of the tree's folders.
  TreeFolderMemory memory;
};

TEST_F(TreeFolderFactsTest, ProvesOnlyWhatTheFolderShowed) {
  temp.Write("site/docs/a.html", "page");
  temp.Write("out/docs/kept.html", "previous result");
  temp.Write("out/docs/Upper.HTML", "previous result");
  temp.Write("out/left/~TEMPFIL.7.$$$", "another thread's working file");
  temp.Write("out/left/other.html", "previous result");
  const PlacementOptions options = Redirected("out");
  ScopedCurrentDir site(temp.Join("site"));
  struct Case {
    const char* what;
    const char* tree_dir;
    const char* name;
    bool copy_absent;
    bool no_working_file;
  };
  const std::vector<Case> cases = {
      {"a name the folder does not hold", "/docs/", "new.html", true, true},
      {"a previous result", "/docs/", "kept.html", false, true},
      {"a previous result in another letter case", "/docs/", "upper.html", false, true},
      {"a name with bytes whose case only the file system folds", "/docs/", "\xc3\x84.html", false, true},
      {"a folder not made yet holds nothing", "/new/deeper/", "a.html", true, true},
      {"a working file of any thread's name", "/left/", "fresh.html", true, false},
  };
  for (const Case& c : cases) {
    const TreeFolderFacts facts = Facts(options, c.tree_dir, c.name);
    EXPECT_TRUE(facts.outside_web_root) << c.what;
    EXPECT_EQ(c.copy_absent, facts.copy_absent) << c.what;
    EXPECT_EQ(c.no_working_file, facts.no_working_file) << c.what;
  }
  // The walk's own directory is the process's again: its relative names are the pages'.
  char here[1024];
  ASSERT_EQ(0, PlatCurrentDirectory(here, sizeof here));
  EXPECT_TRUE(PlatSameFile(here, temp.Join("site").c_str())) << here;
  EXPECT_TRUE(PlatFileExists(Sep("docs/a.html").c_str()));
}

TEST_F(TreeFolderFactsTest, APageHandedOutCountsAsThereAfterSubfolders) {
  temp.Write("out/docs/sub/placeholder.html", "");
  const PlacementOptions options = Redirected("out");
  EXPECT_TRUE(Facts(options, "/docs/", "Page.html").copy_absent);
  // The same name again, in another letter case: a case-blind tree would hold the first one's copy.
  EXPECT_FALSE(Facts(options, "/docs/", "page.html").copy_absent);
  // Back in the folder after a subfolder's pages, which the walk reaches between.
  EXPECT_TRUE(Facts(options, "/docs/sub/", "x.html").copy_absent);
  EXPECT_FALSE(Facts(options, "/docs/", "PAGE.html").copy_absent);
  EXPECT_TRUE(Facts(options, "/docs/", "other.html").copy_absent);
  // A new walk learns the folders afresh.
  ForgetTreeFolder(memory);
  EXPECT_TRUE(Facts(options, "/docs/", "page.html").copy_absent);
}

TEST_F(TreeFolderFactsTest, KnowsNothingWhereItCannotLookOrNeedNot) {
  temp.Write("site/index.html", "page");
  temp.Write("file-in-the-way", "a file where the tree's folder would be");
  struct Case {
    const char* what;
    PlacementOptions options;
    const char* tree_dir;
    bool outside_web_root;
    bool listed;  // the folder's names are known: not made yet, here
  };
  PlacementOptions in_place;
  in_place.make_baks = true;
  PlacementOptions no_directory = Redirected("out");
  no_directory.redirection_directory.clear();
  const std::vector<Case> cases = {
      {"in place", in_place, "/", false, false},
      {"no redirection directory", no_directory, "/", false, false},
      {"the tree inside the web root", Redirected(Sep("site/copy")), "/", false, true},
      {"a file where the folder would be", Redirected("file-in-the-way"), "/", true, false},
  };
  for (const Case& c : cases) {
    const TreeFolderFacts facts = Facts(c.options, c.tree_dir, "index.html");
    EXPECT_EQ(c.outside_web_root, facts.outside_web_root) << c.what;
    EXPECT_EQ(c.listed, facts.copy_absent) << c.what;
    EXPECT_EQ(c.listed, facts.no_working_file) << c.what;
  }
}

}  // namespace
