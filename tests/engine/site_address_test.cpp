// site_address_test.cpp: the extended spellings of a URL of the site, and the index file that
// converted links to a folder end in.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "engine/url/folder_index.h"
#include "engine/url/relative_url.h"
#include "engine/url/site_address.h"
#include "tests/engine/page_values.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

struct Row {
  const char* base_url;
  const char* page_dir;
  const char* value;
  const char* result;  // nullptr: unchanged and not counted
};

// Each row gets its own PageValues and buffer, so no row sees what another left.
// ConvertUrlExtended rewrites the value in place and reports through count, so a row checks both
// the text and the count. web_root stays empty unless the test has a tree on disk to look into.
void CheckRows(const std::vector<Row>& rows, const LinkForms& forms, const std::string& web_root = "") {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("base ") + row.base_url + ", page " + row.page_dir + ", value " + row.value);
    PageValues page;
    page.base_url = row.base_url;
    page.relative_dir = page.tree_dir = row.page_dir;
    page.web_root_dir = web_root;
    page.link_forms = &forms;
    char area[kValueSize];
    // The conversion works inside a buffer of kValueSize bytes, so a row's value and its
    // terminating zero must fit in it.
    strcpy(area, row.value);
    int64_t count = 0;
    ConvertUrlExtended(page.Context(), area, count);
    EXPECT_EQ(row.result ? row.result : row.value, std::string(area));
    EXPECT_EQ(row.result ? 1 : 0, count);
  }
}

TEST(SiteAddress, SpellingsOfTheSite) {
  LinkForms forms;
  forms.extended = true;
  forms.aliases = {"example.com", "old.example.org/site"};
  CheckRows(
      {
          // Each scheme, in any case, before the Base URL in any case.
          {"www.example.com", "\\docs\\", "http://www.example.com/docs/a.html", "a.html"},
          {"www.example.com", "\\docs\\", "https://www.example.com/docs/a.html", "a.html"},
          {"www.example.com", "\\docs\\", "//www.example.com/docs/a.html", "a.html"},
          {"www.example.com", "\\docs\\", "HTTPS://WWW.Example.COM/docs/a.html", "a.html"},
          {"www.example.com", "\\docs\\", "Http://www.example.com", "../"},
          // Default ports are the same server; another port is another server.
          {"www.example.com", "\\", "http://www.example.com:80/a.html", "a.html"},
          {"www.example.com", "\\", "https://www.example.com:443/a.html", "a.html"},
          {"www.example.com", "\\", "//www.example.com:443/a.html", "a.html"},
          {"www.example.com", "\\", "//www.example.com:80", "."},
          {"www.example.com", "\\", "http://www.example.com:443/a.html", nullptr},
          {"www.example.com", "\\", "https://www.example.com:80/a.html", nullptr},
          {"www.example.com", "\\", "http://www.example.com:8080/a.html", nullptr},
          {"www.example.com", "\\", "http://www.example.com:800/a.html", nullptr},
          // The address ends at a separator or the end of the value.
          {"www.example.com", "\\docs\\", "http://www.example.com\\docs\\a.html", "a.html"},
          {"www.example.com", "\\", "https://www.example.com.evil.org/a.html", nullptr},
          {"www.example.com", "\\", "https://www.example.community/a.html", nullptr},
          {"www.example.com", "\\", "https://user@www.example.com/a.html", nullptr},
          // The aliases, and an alias's own path standing for the web root.
          {"www.example.com", "\\docs\\", "https://Example.com/docs/a.html?q=/x#f", "a.html?q=/x#f"},
          {"www.example.com", "\\docs\\", "//old.example.org/site/docs/b.html", "b.html"},
          {"www.example.com", "\\docs\\", "http://old.example.org/other/b.html", nullptr},
          {"www.example.com", "\\docs\\", "http://old.example.org/site/docs/b.html", "b.html"},
          {"www.example.com", "\\docs\\", "http://old.example.org/Site/docs/b.html", nullptr},
          {"www.example.com", "\\docs\\", "http://old.example.org/sitemap.xml", nullptr},
          // The Base URL's path compares byte for byte, as for root-relative values.
          {"www.example.com/docs", "\\sub\\", "https://www.example.com/docs/sub/p.html", "p.html"},
          {"www.example.com/docs", "\\sub\\", "https://WWW.EXAMPLE.COM:443/docs/a.html", "../a.html"},
          {"www.example.com/docs", "\\sub\\", "https://www.example.com/Docs/a.html", nullptr},
          {"www.example.com/docs", "\\sub\\", "https://www.example.com/docsx/a.html", nullptr},
          {"www.example.com/docs", "\\sub\\", "https://www.example.com:443/docs", "../"},
          // Root-relative values as without the extension; a protocol-relative URL of another host
          // is not one.
          {"www.example.com", "\\docs\\", "/docs/a.html", "a.html"},
          {"www.example.com", "\\docs\\", "http:/docs/a.html", "a.html"},
          {"www.example.com", "\\docs\\", "//cdn.example.net/docs/a.html", nullptr},
          {"www.example.com", "\\docs\\", "//", nullptr},
          // Nor in any other spelling a browser reads as "//"; a site's address spelt so is
          // matched as after "//".
          {"www.example.com", "\\docs\\", "/\\cdn.other.net/x.js", nullptr},
          {"www.example.com", "\\docs\\", "/&#47;cdn.other.net/x.js", nullptr},
          {"www.example.com", "\\docs\\", "/&sol;cdn.other.net/x.js", nullptr},
          {"www.example.com", "\\docs\\", "/&#9;/cdn.other.net/x.js", nullptr},
          {"www.example.com", "\\docs\\", "/\n/cdn.other.net/x.js", nullptr},
          {"www.example.com", "\\docs\\", "/\\WWW.Example.com:443/docs/a.html", "a.html"},
          {"www.example.com", "\\docs\\", "&#x2F;&#47;example.com/docs/a.html", "a.html"},
          {"www.example.com", "\\docs\\", "/&Tab;/old.example.org/site/docs/b.html", "b.html"},
          {"www.example.com", "\\docs\\", "\\\\old.example.org/other/b.html", nullptr},
          {"www.example.com", "\\docs\\", "http:/\\cdn.other.net/x.js", nullptr},
          // Results a browser would read as another address are led by "./".
          {"www.example.com", "\\wiki\\", "https://Example.com/wiki/Category:Maps", "./Category:Maps"},
          {"www.example.com", "\\docs\\", "//www.example.com/docs//x.html", ".//x.html"},
          {"www.example.com", "\\docs\\", "https://www.example.com/docs/#top", "./#top"},
          {"www.example.com", "\\", "https://www.example.com/?x=1", "./?x=1"},
          // Anything else stays.
          {"www.example.com", "\\docs\\", "ftp://www.example.com/docs/a.html", nullptr},
          {"www.example.com", "\\docs\\", "https:/docs/a.html", nullptr},
          {"www.example.com", "\\docs\\", "https://", nullptr},
          {"www.example.com", "\\docs\\", " https://www.example.com/docs/a.html", nullptr},
          {"www.example.com", "\\docs\\", "a.html", nullptr},
          {"www.example.com", "\\docs\\", "", nullptr},
      },
      forms);
}

TEST(SiteAddress, WithoutLinkFormsOnlyTheBaseUrl) {
  PageValues page;
  page.relative_dir = page.tree_dir = "\\docs\\";
  for (const char* value : {"https://www.example.com/docs/a.html", "http://WWW.EXAMPLE.COM/docs/a.html"}) {
    char area[kValueSize];
    strcpy(area, value);
    int64_t count = 0;
    ConvertUrlExtended(page.Context(), area, count);
    EXPECT_EQ("a.html", std::string(area)) << value;
    EXPECT_EQ(1, count);
  }
}

TEST(FolderIndex, LinksToAFolderThatHoldsTheIndexFile) {
  TempDir root;
  root.Write("index.html", "root");
  root.Write("docs/index.html", "docs");
  root.Write("docs/sub/index.html", "sub");
  root.Write("empty/other.html", "no index here");
  LinkForms forms;
  forms.extended = true;
  forms.index_file = "index.html";
  const std::string web_root = root.path + std::string(1, kPlatSeparator);
  CheckRows(
      {
          {"www.example.com", "\\docs\\", "/", "../index.html"},
          {"www.example.com", "\\docs\\", "/docs/", "index.html"},
          {"www.example.com", "\\", "/", "index.html"},
          {"www.example.com", "\\", "https://www.example.com", "index.html"},
          {"www.example.com", "\\", "/#top", "index.html#top"},
          {"www.example.com", "\\", "/docs/?q=1#top", "docs/index.html?q=1#top"},
          {"www.example.com", "\\docs\\sub\\", "//www.example.com/docs/", "../index.html"},
          {"www.example.com", "\\docs\\sub\\", "/docs/sub/", "index.html"},
          {"www.example.com", "\\", "/docs\\sub\\", "docs\\sub\\index.html"},
          // Only where the file is; a link that names no folder keeps its form.
          {"www.example.com", "\\", "/empty/", "empty/"},
          {"www.example.com", "\\", "/missing/", "missing/"},
          {"www.example.com", "\\", "/docs", "docs"},
          {"www.example.com", "\\", "/docs/../", "docs/../"},
          // A link that was relative already is not the run's to change.
          {"www.example.com", "\\", "docs/", nullptr},
      },
      forms, web_root);
#ifndef _WIN32  // no file name of Windows holds a ':'
  // An index file named with a ':' alone would be read as a scheme.
  root.Write("colon/a:b.html", "index");
  forms.index_file = "a:b.html";
  CheckRows(
      {
          {"www.example.com", "\\colon\\", "/colon/", "./a:b.html"},
          {"www.example.com", "\\colon\\", "/colon/#top", "./a:b.html#top"},
          {"www.example.com", "\\", "/colon/", "colon/a:b.html"},
      },
      forms, web_root);
#endif
}

// The name ends up inside link values, where some bytes have a meaning of their own: quotes,
// blanks and > can end an attribute value, ? and # start a query or a fragment, and a separator
// would lead into another folder. An empty name, . and .. name no file.
TEST(FolderIndex, UsableNames) {
  for (const char* name : {"index.html", "default.htm", "index.php"}) EXPECT_TRUE(IndexFileNameUsable(name)) << name;
  for (const char* name : {"", ".", "..", "my index.html", "a\"b", "x'y", "a/b", "a\\b", "i?x", "i#x", "a>b"})
    EXPECT_FALSE(IndexFileNameUsable(name)) << name;
}

}  // namespace
