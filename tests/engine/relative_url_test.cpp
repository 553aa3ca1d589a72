// relative_url_test.cpp: which values count as URLs of the site, and how they are rebased onto the page.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "engine/url/relative_url.h"
#include "engine/url/site_rebase.h"
#include "tests/engine/page_values.h"

namespace {

struct Converted {
  std::string value;
  int64_t count;
};

// Hands the Base URL and the page directory as the launch and the walk would, then converts.
Converted Convert(const std::string& base_url, const std::string& page_dir, const std::string& value) {
  EXPECT_LT(page_dir.size(), static_cast<size_t>(kPageDirSize));
  EXPECT_LT(value.size(), static_cast<size_t>(kValueSize));
  PageValues page;
  page.base_url = base_url;
  page.relative_dir = page_dir;
  page.tree_dir = page_dir;
  char area[kValueSize];
  strcpy(area, value.c_str());
  int64_t count = 0;
  ConvertUrl(page.Context(), area, count);
  return {area, count};
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct Row {
  const char* base_url;
  const char* page_dir;
  const char* value;
  const char* result;  // nullptr: unchanged and not counted
};

void CheckRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("base ") + row.base_url + ", page " + row.page_dir + ", value " + row.value);
    Converted got = Convert(row.base_url, row.page_dir, row.value);
    if (row.result) {
      EXPECT_EQ(row.result, got.value);
      EXPECT_EQ(1, got.count);
    } else {
      EXPECT_EQ(row.value, got.value);
      EXPECT_EQ(0, got.count);
    }
  }
}

const char kHost[] = "www.example.com";

}  // namespace

// Every root-relative row, and the same site path written as "http://" plus a Base URL without a path.
TEST(ConvertUrl, RebasesSitePathsOntoThePageDirectory) {
  const std::vector<Row> rows = {
      {kHost, "\\", "/index.html", "index.html"},
      {kHost, "\\", "/docs/a.html", "docs/a.html"},
      {kHost, "\\", "/", "."},
      {kHost, "\\docs\\", "/docs/a.html", "a.html"},
      {kHost, "\\docs\\", "/docs/", "."},
      {kHost, "\\docs\\", "/docs", "../docs"},
      {kHost, "\\docs\\", "/index.html", "../index.html"},
      {kHost, "\\docs\\", "/", "../"},
      {kHost, "\\docs\\", "/Docs/Sub/Page.HTML#Top", "Sub/Page.HTML#Top"},
      {kHost, "\\docs\\", "/DOCS/A.HTML", "A.HTML"},
      {kHost, "\\docs\\sub\\", "/docs/other/b.html", "../other/b.html"},
      {kHost, "\\docs\\sub\\", "/img/logo.gif", "../../img/logo.gif"},
      {kHost, "\\docs\\sub\\", "/docs/subway/x.html", "../subway/x.html"},
      {kHost, "\\docs\\sub\\", "/docs/sub/x.cgi?path=/a/b", "x.cgi?path=/a/b"},
      {kHost, "\\docs\\sub\\", "/docs\\x.html", "../x.html"},
      {kHost, "\\docs\\", "/docs/./a.html", "./a.html"},
  };
  CheckRows(rows);
  for (const Row& row : rows) {
    std::string absolute = std::string("http://") + kHost + row.value;
    SCOPED_TRACE(absolute + " in " + row.page_dir);
    Converted got = Convert(kHost, row.page_dir, absolute);
    EXPECT_EQ(row.result, got.value);
    EXPECT_EQ(1, got.count);
  }
}

TEST(ConvertUrl, BaseUrlWithAPath) {
  const char site[] = "www.example.com/site";
  CheckRows({
      {site, "\\sub\\", "/site/a.html", "../a.html"},
      {site, "\\sub\\", "http://www.example.com/site/a.html", "../a.html"},
      {site, "\\sub\\", "/cgi-bin/count", "../cgi-bin/count"},
      {site, "\\sub\\", "http://www.example.com/site", "../"},
      {site, "\\", "http://www.example.com/site", "."},
      {site, "\\", "/site", "."},
      // The path matches only as a whole name: /sitemap.xml lies outside it, and is rebased as is.
      {site, "\\sub\\", "/sitemap.xml", "../sitemap.xml"},
      {site, "\\", "/sitemap.xml", "sitemap.xml"},
      {site, "\\sub\\", "/site\\a.html", "../a.html"},
      // The path is compared with its own letter case.
      {site, "\\sub\\", "/Site/a.html", "../Site/a.html"},
      {site, "\\sub\\", "http://www.example.com/Site/a.html", nullptr},
      // "http:" with a single slash is a root-relative URL with the scheme in front, whatever the Base URL.
      {site, "\\docs\\sub\\", "http:/docs/x.html", "../x.html"},
      {"elsewhere.org", "\\docs\\sub\\", "http:/docs/x.html", "../x.html"},
  });
}

TEST(ConvertUrl, LeavesOtherValuesUnchangedAndUncounted) {
  CheckRows({
      {kHost, "\\docs\\", "", nullptr},
      {kHost, "\\docs\\", "#top", nullptr},
      {kHost, "\\docs\\", "a.html", nullptr},
      {kHost, "\\docs\\", "../a.html", nullptr},
      {kHost, "\\docs\\", " /docs/a.html", nullptr},
      {kHost, "\\docs\\", "mailto:someone@www.example.com", nullptr},
      {kHost, "\\docs\\", "ftp://www.example.com/docs/a.html", nullptr},
      {kHost, "\\docs\\", "https://www.example.com/docs/a.html", nullptr},
      {kHost, "\\docs\\", "HTTP://www.example.com/docs/a.html", nullptr},
      {kHost, "\\docs\\", "Http://www.example.com/docs/a.html", nullptr},
      {kHost, "\\docs\\", "http://WWW.Example.com/docs/a.html", nullptr},
      {kHost, "\\docs\\", "http://www.other.org/docs/a.html", nullptr},
      {kHost, "\\docs\\", "http:", nullptr},
      {kHost, "\\docs\\", "http:docs/a.html", nullptr},
      // The host matches only as a whole: a longer host name or a port is another server.
      {kHost, "\\docs\\", "http://www.example.com.other.org/docs/a.html", nullptr},
      {kHost, "\\docs\\", "http://www.example.com:8080/docs/a.html", nullptr},
      {kHost, "\\docs\\", "http://www.example.community/", nullptr},
  });
  // Either separator, or the end, closes the host.
  CheckRows({
      {kHost, "\\docs\\", "http://www.example.com\\docs\\a.html", "a.html"},
      {kHost, "\\docs\\", "http://www.example.com", "../"},
      {kHost, "\\", "http://www.example.com", "."},
  });
}

// A value whose first two characters a browser reads as slashes links to a host, in whatever
// spelling: converted as "http:" and the value would be (the host the Base URL's exactly), never
// as a root-relative value.
TEST(ConvertUrl, LinksToAHostAreNotRootRelative) {
  const char* const spellings[] = {
      "//",      "/\\",          "\\\\",          "\\/",        "/&#47;",   "/&#047;", "/&#x2f;", "/&#X2F;",
      "/&#47",   "&#47;&#x2F;",  "/&sol;",        "&sol;/",     "/&bsol;",  "/&#92;",  "/&#9;/",  "/&#10;/",
      "/&#13;/", "/&Tab;/",      "/&NewLine;/",   "/\t/",       "/\n/",     "/\r\n/",  "\t//",    "&#x9;//",
  };
  for (const char* spelling : spellings) {
    SCOPED_TRACE(std::string("spelt ") + spelling);
    const std::string lead = spelling;
    CheckRows({
        {kHost, "\\docs\\", (lead + "cdn.other.net/x.js").c_str(), nullptr},
        {kHost, "\\", (lead + "cdn.other.net/x.js").c_str(), nullptr},
        {kHost, "\\docs\\sub\\", (lead + "www.example.com/docs/x/").c_str(), "../x/"},
        {kHost, "\\", (lead + "www.example.com").c_str(), "."},
        // The host compares as after "http://": byte for byte, and whole.
        {kHost, "\\docs\\", (lead + "WWW.example.com/docs/a.html").c_str(), nullptr},
        {kHost, "\\docs\\", (lead + "www.example.com:80/docs/a.html").c_str(), nullptr},
        {kHost, "\\docs\\", (lead + "www.example.com.other.org/").c_str(), nullptr},
        {"www.example.com/site", "\\sub\\", (lead + "www.example.com/site/a.html").c_str(), "../a.html"},
        {"www.example.com/site", "\\sub\\", (lead + "www.example.com/other/a.html").c_str(), nullptr},
        // After "http:", a spelling that begins with a plain slash (what makes "http:/" a value of
        // the site); no other.
        {kHost, "\\docs\\", ("http:" + lead + "cdn.other.net/x.js").c_str(), nullptr},
        {kHost, "\\docs\\", ("http:" + lead + "www.example.com/docs/a.html").c_str(), lead[0] == '/' ? "a.html" : nullptr},
    });
  }
  // Only the first two characters are read so: what does not read as two slashes is a
  // root-relative value (or none), its references as written.
  CheckRows({
      {kHost, "\\docs\\", "/&amp;/x", "../&amp;/x"},
      {kHost, "\\docs\\", "/&#48;/x", "../&#48;/x"},
      {kHost, "\\docs\\", "/&sol/x", "../&sol/x"},    // a named reference needs its ';'
      {kHost, "\\docs\\", "/&SOL;/x", "../&SOL;/x"},  // and its own letter case
      {kHost, "\\docs\\", "/&#;/x", "../&#;/x"},
      {kHost, "\\docs\\", "/&#4700;/x", "../&#4700;/x"},
      {kHost, "\\docs\\", "/ /x", "../ /x"},
      {kHost, "\\docs\\", "/docs/&#47;x", "./&#47;x"},
      {kHost, "\\docs\\", "&#47;docs/a.html", nullptr},
      {kHost, "\\docs\\", "/", "../"},
  });
}

// A rebased result that a browser would read as another address is led by "./": one that begins
// with a separator (an empty segment), with '?' or '#' (the page itself), or whose first segment
// holds ':' (a scheme); an empty one is "." in the web root too.
TEST(ConvertUrl, ResultsReadAsTheyWereMeant) {
  CheckRows({
      {kHost, "\\docs\\", "/docs//x.html", ".//x.html"},
      {kHost, "\\", "http://www.example.com//x.html", ".//x.html"},
      {kHost, "\\docs\\", "/docs/\\x.html", "./\\x.html"},
      {kHost, "\\wiki\\", "/wiki/Category:Maps", "./Category:Maps"},
      {kHost, "\\wiki\\", "http://www.example.com/wiki/File:Map.png", "./File:Map.png"},
      {kHost, "\\", "/wiki:x/a.html", "./wiki:x/a.html"},
      {kHost, "\\docs\\", "/docs/?x=1", "./?x=1"},
      {kHost, "\\docs\\", "/docs/#top", "./#top"},
      {kHost, "\\", "/?x=1", "./?x=1"},
      {kHost, "\\", "/#top", "./#top"},
      {kHost, "\\", "http://www.example.com/", "."},
      {kHost, "\\", "/", "."},
      // The result's characters as a browser reads them: a reference or a dropped tab first.
      {kHost, "\\docs\\", "/docs/&#47;&#47;www.example.com/x", "./&#47;&#47;www.example.com/x"},
      {kHost, "\\docs\\", "/docs/&sol;x", "./&sol;x"},
      {kHost, "\\docs\\", "/docs/&#35;top", "./&#35;top"},
      {kHost, "\\docs\\", "/docs/&quest;x=1", "./&quest;x=1"},
      {kHost, "\\docs\\", "/docs/\t/x", "./\t/x"},
      {kHost, "\\wiki\\", "/wiki/Category&#58;Maps", "./Category&#58;Maps"},
      {kHost, "\\wiki\\", "/wiki/Category&colon;Maps", "./Category&colon;Maps"},
      // Nothing else changes: a ':' past the first segment, or after "../"; other references.
      {kHost, "\\docs\\", "/docs/a&amp;b.html", "a&amp;b.html"},
      {kHost, "\\docs\\", "/docs/a&#47;b:c", "a&#47;b:c"},
      {kHost, "\\wiki\\", "/wiki/a/b:c", "a/b:c"},
      {kHost, "\\wiki\\", "/wiki/a?b:c", "a?b:c"},
      {kHost, "\\wiki\\", "/wiki/a#b:c", "a#b:c"},
      {kHost, "\\docs\\", "/Category:Maps", "../Category:Maps"},
      {kHost, "\\docs\\", "/docs/a.html?x=1", "a.html?x=1"},
  });
}

TEST(ConvertUrl, BaseUrlTypedWithSchemeMatchesOnlyRootRelativeValues) {
  CheckRows({
      {"http://www.example.com", "\\docs\\", "http://www.example.com/docs/a.html", nullptr},
      {"http://www.example.com", "\\docs\\", "/docs/a.html", "a.html"},
  });
}

// Results are held in the value's area: one that would not fit leaves the value as it was.
TEST(ConvertUrl, ResultLongerThanTheValueAreaLeavesTheValue) {
  // From \docs\ a target outside it gains "../" and loses its leading '/': two characters longer.
  const std::string fits = "/" + std::string(1020, 'x');
  const std::string too_long = "/" + std::string(1021, 'x');
  Converted got = Convert(kHost, "\\docs\\", fits);
  EXPECT_EQ("../" + std::string(1020, 'x'), got.value);
  EXPECT_EQ(1, got.count);
  got = Convert(kHost, "\\docs\\", too_long);
  EXPECT_EQ(too_long, got.value);
  EXPECT_EQ(0, got.count);

  // The deepest page directory the walk can make, and one whose first name is 200 characters long.
  const std::string deepest = Repeat("\\a", 127) + "\\";
  ASSERT_EQ(255u, deepest.size());
  got = Convert(kHost, deepest, "/b.html");
  EXPECT_EQ(Repeat("../", 127) + "b.html", got.value);
  got = Convert(kHost, deepest, "/" + std::string(1000, 'b'));
  EXPECT_EQ("/" + std::string(1000, 'b'), got.value);
  EXPECT_EQ(0, got.count);

  // "./" counts against the area too.
  const std::string led_fits = "/?" + std::string(1020, 'q');
  got = Convert(kHost, "\\", led_fits);
  EXPECT_EQ("./" + led_fits.substr(1), got.value);
  const std::string led_too_long = "/?" + std::string(1021, 'q');
  got = Convert(kHost, "\\", led_too_long);
  EXPECT_EQ(led_too_long, got.value);
  EXPECT_EQ(0, got.count);

  const std::string long_name(200, 'n');
  got = Convert(kHost, "\\" + long_name + "\\sub\\", "/" + long_name + "/x.html");
  EXPECT_EQ("../x.html", got.value);
  got = Convert(kHost, "\\" + long_name + "\\sub\\", "/" + long_name + "/sub/x.html");
  EXPECT_EQ("x.html", got.value);
}

TEST(PathParts, SeparatorsAndLeadingParts) {
  EXPECT_EQ(0, CountSeparators(""));
  EXPECT_EQ(3, CountSeparators("\\docs\\sub\\"));
  EXPECT_EQ(2, CountSeparators("/a\\b?c/d"));

  struct PartRow {
    const char* path;
    int count;
    const char* directory_part;
    const char* leading_directories;
  };
  const PartRow rows[] = {
      {"/a/b/c.html", 2, "\\a\\", "\\a\\"},
      {"/a/b/", 2, "\\a\\b\\", "\\a\\"},       // ends with a separator: the directory part is all of it
      {"/a/b/c.html", 0, "\\a\\b\\c.html", "\\a\\b\\c.html"},
      {"/a/b", 5, "\\a\\b", "\\a\\b"},          // fewer separators than asked for
      {"/a?b/c", 2, "\\a?b\\", "\\a?b\\"},      // separators in a query count here
      {"\\docs\\sub\\", 2, "\\docs\\sub\\", "\\docs\\"},
  };
  for (const PartRow& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " count " + std::to_string(row.count));
    char out[kValueSize];
    DirectoryPart(row.path, out, row.count);
    EXPECT_STREQ(row.directory_part, out);
    LeadingDirectories(row.path, out, row.count);
    EXPECT_STREQ(row.leading_directories, out);
  }
}

TEST(PathParts, RebaseSitePathIsTheConversionWithoutTheUrlTest) {
  char area[kValueSize] = "/docs/other/b.html";
  RebaseSitePath("\\docs\\sub\\", area);
  EXPECT_STREQ("../other/b.html", area);
  strcpy(area, "");
  RebaseSitePath("\\", area);
  EXPECT_STREQ(".", area);
}

namespace {

// The rebase as its steps are defined, on copies made with DirectoryPart and LeadingDirectories;
// a result longer than the value area leaves the site path as it was.
std::string StepsAlone(const std::string& relative_dir, const std::string& site_path) {
  const int depth = CountSeparators(relative_dir.c_str());
  if (depth == 1) return site_path.empty() ? site_path : site_path.substr(1);
  const std::string site = site_path.empty() ? "/" : site_path;
  char part[kValueSize];
  DirectoryPart(site.c_str(), part, CountSeparators(site.c_str()));
  std::string directory = part;
  for (char& c : directory)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto fitting = [&](const std::string& result) { return result.size() < kValueSize ? result : site_path; };
  if (directory.compare(0, relative_dir.size(), relative_dir) == 0) {
    const std::string rest = site.substr(relative_dir.size());
    return rest.empty() ? "." : rest;
  }
  for (int k = depth - 1; k >= 1; --k) {
    LeadingDirectories(relative_dir.c_str(), part, k);
    const std::string leading = part;
    if (directory.compare(0, leading.size(), leading) == 0)
      return fitting(Repeat("../", depth - k) + site.substr(leading.size()));
  }
  return fitting(Repeat("../", depth) + site);
}

// The steps, and then what keeps the result's meaning for a browser (which the steps alone do
// not): "./" in front of a result that begins with a separator, '?' or '#', or whose first segment
// holds a ':'; "." for an empty one, in the web root too.
std::string RebaseBySteps(const std::string& relative_dir, const std::string& site_path) {
  const std::string result = StepsAlone(relative_dir, site_path);
  if (result.empty()) return ".";
  const std::string first_segment = result.substr(0, result.find_first_of("/?#"));
  const bool misread = result[0] == '/' || result[0] == '\\' || result[0] == '?' || result[0] == '#' ||
                       first_segment.find(':') != std::string::npos;
  if (!misread) return result;
  return result.size() + 2 < kValueSize ? "./" + result : site_path;
}

}  // namespace

// Random site paths (separators of both kinds, letters in both cases, queries, fragments, names
// with ':', names that share a beginning with the page's directories) against the steps, through
// RebaseSitePath and through the conversion of unterminated values that the rewriter does straight
// into its output. Since links to a host and results a browser would misread are mended, the steps
// differ from their first form exactly there: a root-relative value that begins with two
// separators is a link to a host (unchanged: its host is no Base URL), and a result that would
// begin with a separator, '?' or '#', have a ':' in its first segment or be empty is led by "./"
// or is ".".
TEST(PathParts, RebaseAgreesWithTheStepsOnRandomPaths) {
  const char* const page_dirs[] = {"\\", "\\docs\\", "\\docs\\sub\\", "\\do\\s\\", "\\a?b\\c\\", "\\d\\a?b\\c\\", "\\docs/sub\\"};
  const char* const pieces[] = {"/", "\\", "docs", "DOCS", "Sub", "sub", "s", "do", "d", "a?b", "?", "c", "x.html", "..", "#f", "C:x"};
  std::mt19937 random(15);
  for (int round = 0; round < 20000; ++round) {
    const std::string relative_dir = page_dirs[random() % (sizeof page_dirs / sizeof *page_dirs)];
    // Mostly a beginning of the page's own directory, spelt in other ways, then other names.
    std::string site_path = random() % 8 == 0 ? "" : "/";
    if (random() % 4 != 0) {
      site_path = relative_dir.substr(0, random() % (relative_dir.size() + 1));
      for (char& c : site_path) {
        if (c == '\\' && random() % 2) c = '/';
        if (c >= 'a' && c <= 'z' && random() % 2) c = static_cast<char>(c - 'a' + 'A');
      }
    }
    for (unsigned n = random() % 5; n > 0; --n) site_path += pieces[random() % (sizeof pieces / sizeof *pieces)];
    SCOPED_TRACE("page " + relative_dir + ", site path " + site_path);
    const std::string want = RebaseBySteps(relative_dir, site_path);
    char area[kValueSize];
    strcpy(area, site_path.c_str());
    RebaseSitePath(relative_dir.c_str(), area);
    ASSERT_EQ(want, area);

    // The same path as a value of the site, followed in its area by bytes that are not its own.
    if (!site_path.empty() && site_path[0] != '/' && site_path[0] != '\\') continue;
    PageValues page;
    page.relative_dir = relative_dir;
    PageArithmetic arithmetic;
    LookAtPage(page.Context(), arithmetic);
    const std::string value = site_path[0] == '/' && random() % 2 ? site_path : "http://www.example.com" + site_path;
    char text[kValueSize + 8];
    memcpy(text, value.c_str(), value.size());
    memcpy(text + value.size(), "\"/x/\"", 5);
    char out[kValueSize];
    int64_t count = 0;
    const int length = ConvertValueInto(arithmetic, text, value.size(), out, count);
    if (value.size() >= 2 && value[0] == '/' && (value[1] == '/' || value[1] == '\\')) {
      EXPECT_EQ(-1, length);  // a link to the host named after the two separators
      EXPECT_EQ(0, count);
      continue;
    }
    ASSERT_GE(length, 0);
    EXPECT_EQ(want, std::string(out, static_cast<size_t>(length)));
    EXPECT_EQ(1, count);
  }
}

// Values that stay as they are leave the output untouched and uncounted, also when the bytes after
// the value would have made it one of the site.
TEST(ConvertUrl, UnterminatedValuesEndWhereTheirLengthSays) {
  PageValues page;
  page.base_url = "www.example.com/site";
  page.relative_dir = "\\docs\\";
  PageArithmetic arithmetic;
  LookAtPage(page.Context(), arithmetic);
  struct Row {
    const char* text;  // the value's bytes, then bytes that follow it in the page
    size_t length;
    const char* result;  // nullptr: unchanged and not counted
  };
  const Row rows[] = {
      {"http://x", 5, nullptr},               // "http:" alone
      {"http:/docs/a", 6, "../"},             // "http:/": the root
      {"http://www.example.com/site/", 7, nullptr},
      {"http://www.example.com/site/", 26, nullptr},  // the host without all of the Base URL's path
      {"http://www.example.com/site/", 27, "../"},
      {"http://www.example.com/site.x", 27, "../"},   // the value ends at the Base URL
      {"/sitemap", 5, "../"},                 // "/site" is the Base URL's path whole
      {"/docs/", 5, "../docs"},
      {"/docs/", 6, "."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.length));
    char out[kValueSize] = "untouched";
    int64_t count = 0;
    const int length = ConvertValueInto(arithmetic, row.text, row.length, out, count);
    if (row.result) {
      ASSERT_GE(length, 0);
      EXPECT_EQ(row.result, std::string(out, static_cast<size_t>(length)));
      EXPECT_EQ(1, count);
    } else {
      EXPECT_EQ(-1, length);
      EXPECT_STREQ("untouched", out);
      EXPECT_EQ(0, count);
    }
  }
}
