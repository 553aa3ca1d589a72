// link_fitting_test.cpp: site links and relative ones fitted to the names a mirroring tool saved
// the copy's files under, looked up in a real tree through the run's folder listings. Copies saved
// with Unix names are made only where the file system can hold them; those with Windows names
// everywhere.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/extended/extended_pass.h"
#include "engine/link_forms.h"
#include "engine/page_context.h"
#include "engine/url/relative_url.h"
#include "engine/url/site_address.h"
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
  // The page's folder as the file system spells it, where that is not relative_dir's names.
  const char* tree_dir = nullptr;
};

// The page's folder as the walk hands it: on Windows the same as relative_dir, elsewhere its names
// as they are with '/' between them.
std::string TreeDirOf(const Case& c) {
  std::string tree = c.relative_dir;
#ifndef _WIN32
  if (c.tree_dir) return c.tree_dir;
  for (char& ch : tree)
    if (ch == '\\') ch = '/';
#endif
  return tree;
}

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
  const std::string tree_dir = TreeDirOf(c);
  PageContext context{"www.example.com", nullptr, web_root.c_str(), c.relative_dir, tree_dir.c_str(), &forms, false};
  context.site_files = &files;
  char area[kValueSize];
  strcpy(area, c.link);
  int64_t count = 0;
  ConvertUrlExtended(context, area, count);
  // A link is counted when it changes, and only then.
  EXPECT_EQ(count, strcmp(area, c.link) != 0 ? 1 : 0) << c.link;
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

TEST(LinkFitting, RelativeLinksResolvedAgainstThePageFolder) {
  CheckCases({
      // A style sheet's picture with its query in the name; a script beside the page, its
      // fragment kept; the same saved with Windows names.
      {{{"wp-admin/images/logo.svg?ver=20131107", "x"}}, "\\wp-admin\\css\\", "../images/logo.svg?ver=20131107",
       "../images/logo.svg%3Fver=20131107"},
      {{{"js/x.js?ver=1", "x"}}, "\\", "js/x.js?ver=1#top", "js/x.js%3Fver=1#top"},
      {{{"wp-admin/images/logo.svg@ver=20131107", "x"}}, "\\wp-admin\\css\\", "../images/logo.svg?ver=20131107",
       "../images/logo.svg@ver=20131107"},
      {{{"blog/x.css@a=1&b=2.css", "x"}}, "\\blog\\", "./x.css?a=1&amp;b=2#f", "x.css@a=1%26b=2.css#f"},
      // Dot segments, %2E too, resolved as a browser resolves them; a folder's query after its
      // index file.
      {{{"a/b/index.html@p=3.html", "x"}}, "\\a\\b\\c\\", "..?p=3", "../index.html@p=3.html"},
      {{{"a/x.js@v=1", "x"}}, "\\a\\b\\", "./%2E%2E/./x.js?v=1", "../x.js@v=1"},
      // Without a query: a folder's index file, a page saved with its suffix.
      {{{"post/index.html", "x"}}, "\\", "post/", "post/index.html"},
      {{{"blog/news.html", "x"}}, "\\blog\\", "news#c", "news.html#c"},
      // A first name with ':' gets "./", not to be read as a scheme.
      {{{"wiki/Talk:Birds?action=edit.html", "x"}}, "\\wiki\\", "./Talk:Birds?action=edit",
       "./Talk:Birds%3Faction=edit.html"},
      // Folders spelt with capitals on disk are looked up as they are spelt.
      {{{"Docs/Guide/x.css@v=1.css", "x"}}, "\\docs\\guide\\", "x.css?v=1", "x.css@v=1.css", "index.html",
       "/Docs/Guide/"},
      // Left byte for byte: a name of a file (a fitted one too, as a second run meets it),
      // nothing saved, above the web root, a scheme, the page's own query alone.
      {{{"x.js", "x"}, {"x.js?ver=1", "x"}}, "\\", "x.js?ver=1", "x.js?ver=1"},
      {{{"x.js?ver=1", "x"}}, "\\", "x.js%3Fver=1", "x.js%3Fver=1"},
      {{{"x.js@ver=1", "x"}}, "\\", "x.js@ver=1#f", "x.js@ver=1#f"},
      {{{"other", "x"}}, "\\", "gone.js?ver=1", "gone.js?ver=1"},
      {{{"x.js@ver=1", "x"}}, "\\a\\", "../../x.js?ver=1", "../../x.js?ver=1"},
      {{{"index.html@p=1.html", "x"}}, "\\", "?p=1", "?p=1"},
      {{{"mailto@x.html", "x"}}, "\\", "mailto:x", "mailto:x"},
      {{{"a/x.js@v=1", "x"}}, "\\a\\", " x.js?v=1", " x.js?v=1"},
  });
}

// The relative links of each context the extended pass reads, in a page whose base names another
// folder, and a style sheet of its own; a second pass over the result changes nothing.
TEST(LinkFitting, RelativeLinksInEveryContextOfThePass) {
  TempDir root;
  for (const char* name : {"Docs/sub/x.css@v=1.css", "Docs/sub/p.png@v=2", "Docs/pic.svg@v=3", "Docs/sub/y.js@v=4",
                           "Docs/page.htm", "Docs/sub/s.svg@v=5", "img/a.svg@x=1&amp;y=2"})
    root.Write(name, "x");
  CopyFiles files(root.path + kPlatSeparator, "www.example.com", {});
  LinkForms forms;
  forms.extended = true;
  forms.index_file = "index.html";
  const std::string web_root = root.path + kPlatSeparator;
#ifdef _WIN32
  const char* tree_dir = "\\docs\\";
#else
  const char* tree_dir = "/Docs/";
#endif
  PageContext context{"www.example.com", nullptr, web_root.c_str(), "\\docs\\", tree_dir, &forms, false};
  context.site_files = &files;
  const std::string page =
      "<base href=\"sub/\"><link rel=stylesheet href=x.css?v=1><img srcset=\"p.png?v=2 2x, gone.png?v=9 3x\">"
      "<style>b{background:url('../pic.svg?v=3')}</style><script src='y.js?v=4'></script>"
      "<p style=\"background:url(s.svg?v=5)\"><a href=\"../page.htm?x=1\">";
  std::string once;
  EXPECT_EQ(RewriteTextExtended(context, page.data(), page.size(), &once), 5);
  EXPECT_EQ(once,
            "<base href=\"sub/\"><link rel=stylesheet href=x.css@v=1.css><img srcset=\"p.png@v=2 2x, gone.png?v=9 3x\">"
            "<style>b{background:url('../pic.svg@v=3')}</style><script src='y.js@v=4'></script>"
            "<p style=\"background:url(s.svg@v=5)\"><a href=\"../page.htm?x=1\">");
  std::string twice;
  EXPECT_EQ(RewriteTextExtended(context, once.data(), once.size(), &twice), 0);
  EXPECT_EQ(twice, once);

  // In a style sheet's own text references are no references.
  PageContext sheet = context;
  sheet.relative_dir = "\\docs\\";
  sheet.style_sheet = true;
  const std::string css = "i{background:url(../img/a.svg?x=1&amp;y=2)}";
  std::string converted;
  EXPECT_EQ(RewriteTextExtended(sheet, css.data(), css.size(), &converted), 1);
  EXPECT_EQ(converted, "i{background:url(../img/a.svg@x=1%26amp;y=2)}");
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
