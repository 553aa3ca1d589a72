// link_fitting_test.cpp: site links fitted to the names a mirroring tool saved the copy's files
// under, looked up in a real tree through the run's folder listings. Copies saved with Unix names
// are made only where the file system can hold them; those with Windows names everywhere.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/link_forms.h"
#include "engine/page_context.h"
#include "engine/relative_url.h"
#include "engine/site_address.h"
#include "job/copy_files.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Head(const char* canonical) {
  return std::string("<html><head><title>t</title>\n<link rel=\"canonical\" href=\"") + canonical +
         "\"></head><body>page</body></html>";
}

struct File {
  const char* name;
  std::string bytes;
};

struct Case {
  std::vector<File> files;
  const char* relative_dir;
  const char* link;
  const char* fitted;
  const char* index_file = "index.html";
};

// Whether every name can be made on this file system.
bool Holdable(const std::vector<File>& files) {
#ifdef _WIN32
  for (const File& file : files)
    if (strpbrk(file.name, "?:*|\"<>")) return false;
#else
  (void)files;
#endif
  return true;
}

std::string Converted(const TempDir& root, const Case& c, CopyFiles& files) {
  LinkForms forms;
  forms.extended = true;
  forms.index_file = c.index_file;
  const std::string web_root = root.path + kPlatSeparator;
  PageContext context{"www.example.com", nullptr, web_root.c_str(), c.relative_dir, c.relative_dir, &forms, false};
  context.site_files = &files;
  char area[kValueSize];
  strcpy(area, c.link);
  int64_t count = 0;
  ConvertUrlExtended(context, area, count);
  EXPECT_EQ(count, 1) << c.link;
  return area;
}

void CheckCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    if (!Holdable(c.files)) continue;
    TempDir root;
    for (const File& file : c.files) root.Write(file.name, file.bytes);
    CopyFiles files(root.path + kPlatSeparator, "www.example.com", {});
    EXPECT_EQ(Converted(root, c, files), c.fitted) << c.link << " with " << c.files.front().name;
  }
}

TEST(LinkFitting, QueriesSavedInTheName) {
  CheckCases({
      {{{"style.min.css?ver=6.1.17.css", "x"}}, "\\", "/style.min.css?ver=6.1.17", "style.min.css%3Fver=6.1.17.css"},
      {{{"style.min.css@ver=6.1.17.css", "x"}}, "\\", "https://www.example.com/style.min.css?ver=6.1.17",
       "style.min.css@ver=6.1.17.css"},
      {{{"load.php?a=b|c", "x"}}, "\\", "/load.php?a=b%7Cc", "load.php%3Fa=b%7Cc"},
      {{{"load.php@a=b%7Cc", "x"}}, "\\", "/load.php?a=b%7Cc", "load.php@a=b%257Cc"},
      {{{"fonts.css?family=A B.css", "x"}}, "\\", "/fonts.css?family=A%20B", "fonts.css%3Ffamily=A%20B.css"},
      {{{"fonts.css@family=A B.css", "x"}}, "\\", "/fonts.css?family=A%20B", "fonts.css@family=A%20B.css"},
      {{{"index.php?title=Manual%2FSetup.html", "x"}}, "\\", "/index.php?title=Manual/Setup",
       "index.php%3Ftitle=Manual%252FSetup.html"},
      // A folder's query goes after its index file; character references are read as a browser
      // reads them; the fragment is kept.
      {{{"index.html?p=9.html", "x"}}, "\\blog\\", "/?p=9", "../index.html%3Fp=9.html"},
      {{{"index.html@p=9.html", "x"}}, "\\", "//www.example.com/?p=9", "index.html@p=9.html"},
      {{{"index.html?p=9&replytocom=32.html", "x"}}, "\\", "/?p=9&amp;replytocom=32#respond",
       "index.html%3Fp=9%26replytocom=32.html#respond"},
      {{{"blog/index.html@p=9&c=1.html", "x"}}, "\\", "/blog/?p=9&#038;c=1", "blog/index.html@p=9%26c=1.html"},
      // A path that names a file opens it whatever the query: as converted without fitting.
      {{{"style.css", "x"}, {"style.css?ver=1.css", "x"}}, "\\", "/style.css?ver=1", "style.css?ver=1"},
      // Nothing saved: as converted without fitting.
      {{{"other.html", "x"}}, "\\", "/nothing?x=1#f", "nothing?x=1#f"},
  });
}

TEST(LinkFitting, FoldersAndPagesSavedWithTheirSuffix) {
  CheckCases({
      {{{"post/index.html", "x"}}, "\\blog\\", "/post", "../post/index.html"},
      {{{"post/index.html", "x"}}, "\\", "/post/#c", "post/index.html#c"},
      {{{"index.html", "x"}}, "\\docs\\", "https://www.example.com", "../index.html"},
      {{{"a.html", "x"}, {"a/b.html", "x"}}, "\\", "/a", "a.html"},
      {{{"a.html", "x"}, {"a/b.html", "x"}}, "\\", "/a/", "a.html"},
      {{{"news.html", "x"}}, "\\", "/news", "news.html"},
      // A slash-less URL saved as a file before its folder.
      {{{"x", "x"}}, "\\", "/x/", "x"},
      // Without an index file, a folder link stays as it is converted.
      {{{"post/index.html", "x"}}, "\\", "/post/", "post/", ""},
      {{{"post/default.htm", "x"}}, "\\", "/post/", "post/default.htm", "default.htm"},
  });
}

TEST(LinkFitting, NamesThatALinkMustEscape) {
  CheckCases({
      {{{"wiki/Category:Birds.html", "x"}}, "\\wiki\\", "/wiki/Category:Birds", "./Category:Birds.html"},
      {{{"wiki/Category:Birds.html", "x"}}, "\\", "/wiki/Category:Birds", "wiki/Category:Birds.html"},
      {{{"wiki/Category%3ABirds.html", "x"}}, "\\wiki\\", "/wiki/Category:Birds", "Category%253ABirds.html"},
      {{{"caf\xc3\xa9 menu.html", "x"}}, "\\", "/caf%C3%A9%20menu", "caf%C3%A9%20menu.html"},
      {{{"caf\xc3\xa9 menu.html", "x"}}, "\\", "/caf\xc3\xa9 menu", "caf%C3%A9%20menu.html"},
      {{{"100%.html", "x"}}, "\\", "/100%25", "100%25.html"},
  });
}

TEST(LinkFitting, PagesFoundByTheirCanonicalLink) {
  CheckCases({
      {{{"index.html?p=30.html", Head("http://www.example.com/2023/a-post/")}}, "\\", "/2023/a-post/",
       "index.html%3Fp=30.html"},
      {{{"index.html@p=30.html", Head("https://www.example.com/2023/a-post/")}}, "\\2023\\", "/2023/a-post",
       "../index.html@p=30.html"},
      {{{"index.html", Head("/wiki/Main_Page")}, {"wiki/Other.html", "x"}}, "\\wiki\\", "/wiki/Main_Page#top",
       "../index.html#top"},
      // A page saved without a suffix opens as text: one with the suffix naming the same URL wins.
      {{{"news", Head("http://www.example.com/news/")}, {"archive/news.htm", Head("http://www.example.com/news")}},
       "\\", "/news/", "archive/news.htm"},
      {{{"index.html?p=4", Head("http://www.example.com/?p=4")}, {"p4.html", Head("http://www.example.com/?p=4")}},
       "\\", "/?p=4", "p4.html"},
  });
}

TEST(CopyFiles, ListsEachFolderOnceAndReadsHeadsOnlyWhenAsked) {
  TempDir root;
  root.Write("a/one.html", Head("http://www.example.com/one/"));
  root.Write("a/two.html", "x");
  root.Write("b/c/three.html", Head("http://www.example.com/three"));
  CopyFiles files(root.path + kPlatSeparator, "www.example.com", {});
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(files.KindOf("a/one.html"), SiteFiles::kFile);
    EXPECT_EQ(files.KindOf("a"), SiteFiles::kFolder);
    EXPECT_EQ(files.KindOf("a/missing.html"), SiteFiles::kMissing);
    EXPECT_EQ(files.KindOf("a/one.html/x"), SiteFiles::kMissing);
  }
  EXPECT_EQ(files.FoldersRead(), 2u);
  EXPECT_EQ(files.PagesReadForCanonicalLinks(), 0u);
  EXPECT_EQ(files.PagesNaming("/three"), std::vector<std::string>{"b/c/three.html"});
  EXPECT_EQ(files.CanonicalKeyOfPage("a/one.html"), "/one");
  EXPECT_EQ(files.PagesReadForCanonicalLinks(), 3u);
  EXPECT_TRUE(files.PagesNaming("/two").empty());
  EXPECT_EQ(files.PagesReadForCanonicalLinks(), 3u);
}

TEST(CopyFiles, StaysWithinItsRoomDroppingTheOldestFolders) {
  TempDir root;
  for (int folder = 0; folder < 20; ++folder)
    for (int file = 0; file < 10; ++file)
      root.Write("f" + std::to_string(folder) + "/page" + std::to_string(file) + ".html", "x");
  const size_t room = 8 * 1024;
  CopyFiles files(root.path + kPlatSeparator, "www.example.com", {}, room);
  for (int pass = 0; pass < 2; ++pass)
    for (int folder = 0; folder < 20; ++folder) {
      EXPECT_EQ(files.KindOf("f" + std::to_string(folder) + "/page" + std::to_string(3 + pass) + ".html"),
                SiteFiles::kFile);
      EXPECT_LE(files.BytesHeld(), room);
    }
  // The root stays in use; the folders dropped are read again on the second pass.
  EXPECT_GT(files.FoldersRead(), 21u);
}

}  // namespace
