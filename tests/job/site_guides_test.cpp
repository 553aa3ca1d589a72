// site_guides_test.cpp: the guides' reading of a converted page: the links of the site counted where
// the extended pass would convert them (the extended pass itself is the oracle), and the links to a
// look-alike host by host and path.
#include "job/site_guides.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/extended/extended_pass.h"
#include "engine/link_forms.h"
#include "engine/page_context.h"
#include "tests/support/temp_dir.h"

namespace {

// What the extended pass converts in text, a page the classic pass has converted already.
int64_t ExtendedPassCount(const std::string& text) {
  LinkForms forms;
  forms.extended = true;
  PageContext context{"www.ex.test", nullptr, "", "\\", "\\", &forms, false};
  std::string output;
  return RewriteTextExtended(context, text.data(), text.size(), &output);
}

int64_t GuideCount(const SiteGuides& guides, const std::string& text) {
  PageGuides found;
  GuidesLookAtPage(guides, text.data(), text.size(), &found);
  return found.links_in_extended_forms;
}

TEST(SiteGuides, LinksInTheExtendedFormsAreCountedAsTheExtendedPassConvertsThem) {
  SiteGuides guides;
  GuidesStart(guides, "www.ex.test", LinkForms{}, "/site/");
  const struct {
    const char* page;
    int64_t links;
  } cases[] = {
      {"<link rel='stylesheet' href='http://www.ex.test/s.css?ver=1' />", 1},
      {"<img srcset=\"http://www.ex.test/a.png 1x, http://www.ex.test/b.png 2x\" src=\"a.png\">", 2},
      {"<a href=https://www.ex.test/x>x</a>", 1},
      {"<a href=\"https://www.ex.test/x\">x</a>", 1},
      {"<a href='//www.ex.test/x'>x</a>", 1},
      {"<A HREF='HTTP://www.ex.test/x'>x</A>", 1},
      {"<a href='http://www.ex.test:80/x'>x</a>", 1},
      {"<img data-src='http://www.ex.test/a.png'>", 1},
      {"<div style=\"background: url('http://www.ex.test/p.png')\"></div>", 1},
      {"<style>body { background: url(http://www.ex.test/p.png) }</style>", 1},
      // Left by the extended pass too: text, scripts, values that are no link or do not begin with one.
      {"<p>Visit http://www.ex.test/ today, or write to www.ex.test.</p>", 0},
      {"<script>var home = 'http://www.ex.test/x';</script>", 0},
      {"<meta property=\"og:url\" content=\"http://www.ex.test/\">", 0},
      {"<a title='http://www.ex.test/x' href=x>x</a>", 0},
      {"<a href='go?to=http://www.ex.test/x'>x</a>", 0},
      {"<a href='http://cdn.ex.test/x'>x</a><a href='http://www.ex.test.org/x'>x</a>", 0},
      {"<a href='http://www.ex.test:8080/x'>x</a>", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtendedPassCount(c.page), c.links) << c.page;
    EXPECT_EQ(GuideCount(guides, c.page), c.links) << c.page;
  }
}

TEST(SiteGuides, AnExtendedRunCountsNoneAndLookAlikesAreFoundByHostAndPath) {
  LinkForms forms;
  forms.extended = true;
  forms.aliases = {"old.ex.test"};
  SiteGuides guides;
  GuidesStart(guides, "www.ex.test", forms, "/site/");
  const std::string page =
      "<a href='https://www.ex.test/x'>x</a><a href=\"http://ex.test/a/b.html?q#f\">x</a>"
      "<img src=//ex.test:8080/p.png><a href='http://WWW.EX.TEST/case'>x</a><a href='http://old.ex.test/x'>x</a>";
  PageGuides found;
  GuidesLookAtPage(guides, page.data(), page.size(), &found);
  EXPECT_EQ(found.links_in_extended_forms, 0);
  const std::vector<std::pair<std::string, std::string>> expected = {{"ex.test", "/a/b.html"},
                                                                     {"ex.test:8080", "/p.png"}};
  EXPECT_EQ(found.lookalike_links, expected);
}

// A result read back from its file is looked at in pieces, so that a long page never costs its
// length in memory: links that straddle a piece's edge, and tags that begin in the piece before,
// must be found exactly as in the whole text. Links stand every few dozen bytes, and the pieces'
// sizes vary by a byte, so links meet the edges at every offset near them.
TEST(SiteGuides, AResultReadBackInPiecesIsFoundAsTheWholeText) {
  SiteGuides guides;
  GuidesStart(guides, "www.ex.test", LinkForms{}, "/site/");
  std::string page;
  const std::string links[] = {"<img srcset='http://www.ex.test/a.png 1x, http://www.ex.test/b.png 2x'>",
                               "<a href='http://ex.test/look/alike.html'>x</a>",
                               "<div style=\"background: url('http://www.ex.test/p.png')\"></div>",
                               "<p>http://www.ex.test/in-text</p>"};
  for (size_t i = 0; page.size() < (3u << 20); ++i) {
    page += links[i % 4];
    page.append(i % 13, i % 2 ? ' ' : 'x');
  }
  PageGuides whole;
  GuidesLookAtPage(guides, page.data(), page.size(), &whole);
  ASSERT_GT(whole.links_in_extended_forms, 10000);
  TempDir dir;
  dir.Write("long.html", page);
  for (size_t piece = 150000; piece < 150000 + 64; piece += 7) {
    guides.piece_size = piece;
    PageGuides pieces;
    ASSERT_TRUE(GuidesLookAtFile(guides, dir.Join("long.html").c_str(), &pieces));
    EXPECT_EQ(pieces.links_in_extended_forms, whole.links_in_extended_forms) << piece;
    EXPECT_EQ(pieces.lookalike_links, whole.lookalike_links) << piece;
  }
}

TEST(SiteGuides, TheSentencesNameTheOptionsOfEachFrontEnd) {
  EXPECT_EQ(ExtendedFormsGuide(0, kGuideCommandLine), "");
  EXPECT_EQ(ExtendedFormsGuide(1, kGuideCommandLine),
            "1 link of the site stands in a form the classic pass leaves (https://, single-quoted or unquoted "
            "values, srcset, url()); --extended converts it.");
  EXPECT_NE(ExtendedFormsGuide(3, kGuideWindow).find("\"Convert the extended link forms\" in Link Types"),
            std::string::npos);
  EXPECT_EQ(LookalikeHostGuide(LookalikeHost{"ex.test", 2}, kGuideCommandLine),
            "2 links to ex.test, which looks like the site's host, name files of the copy; --extended --alias "
            "ex.test converts them.");
  EXPECT_EQ(LookalikeHostGuide(LookalikeHost{"ex.test:8080", 1}, kGuideCommandLine),
            "1 link to ex.test:8080, which looks like the site's host, names a file of the copy; --extended --alias "
            "ex.test:8080 converts it.");
}

}  // namespace
