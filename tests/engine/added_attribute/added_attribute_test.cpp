// added_attribute_test.cpp: the passes built with two lines added to their list of link
// attributes (added_lines.h) convert what those lines name, the double-quoted pass in every width
// of its search; and the list's checks refuse the lines that would not work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/classic/attribute_patterns.h"
#include "engine/link_attributes.h"
#include "engine/page_rewriter.h"
#include "tests/engine/page_values.h"
#include "tests/engine/rewrite_streams.h"

namespace {

// The widest search first, down to a byte at a time (narrower where the build or processor
// lacks one: the pass then uses the next it has).
const int kWidths[] = {32, 16, 1};

struct Case {
  const char* what;
  std::string page;
  std::string expected;  // empty: the page comes out as it went in
  int64_t url_count;
};

// A page in \docs\ of www.example.com.
class AddedAttribute : public ::testing::Test {
 protected:
  void SetUp() override {
    forms_.extended = true;
    page_.relative_dir = page_.tree_dir = "\\docs\\";
  }
  void TearDown() override { RewriteLimitSearch(0); }

  // The page through RewritePage, with or without the extended forms, in every width.
  void CheckCases(const std::vector<Case>& cases, bool extended) {
    page_.link_forms = extended ? &forms_ : nullptr;
    for (const int widest : kWidths) {
      RewriteLimitSearch(widest);
      for (const Case& c : cases) {
        TempDir dir;
        FILE* input = OpenPage(dir, c.page);
        ASSERT_NE(nullptr, input);
        std::string output;
        int64_t urls = 0, bytes = 0;
        EXPECT_EQ(kRewriteEndReached, RewritePageToText(page_.Context(), input, &output, urls, bytes));
        fclose(input);
        const std::string what = std::string(c.what) + (extended ? ", extended" : ", classic") +
                                 ", widest search " + std::to_string(widest);
        EXPECT_EQ(c.expected.empty() ? c.page : c.expected, output) << what;
        EXPECT_EQ(c.url_count, urls) << what;
      }
    }
  }

  LinkForms forms_;
  PageValues page_;
};

// The added line's pattern at every place in the search's chunks (64 bytes) and vectors, so
// that each lane of each width must let its quote through.
std::vector<Case> AtEveryPlace(const std::string& tag, const std::string& converted, int64_t urls) {
  std::vector<Case> cases;
  for (size_t pad = 0; pad < 70; ++pad)
    cases.push_back({"at every place in a chunk", std::string(pad, 'x') + tag, std::string(pad, 'x') + converted, urls});
  return cases;
}

TEST_F(AddedAttribute, ClassicPassConvertsTheLineThatFitsIt) {
  std::vector<Case> cases = AtEveryPlace("<a data-url=\"/docs/x.html\">", "<a data-url=\"x.html\">", 1);
  cases.insert(cases.end(), {
      {"in capitals, blanks within", "<A DATA-URL\n=\t\"/docs/x.html\">", "<A DATA-URL\n=\t\"x.html\">", 1},
      {"by its end, like the others", "<a my-data-url=\"/a.html\">", "<a my-data-url=\"../a.html\">", 1},
      {"beside the pass's own", "<a href=\"/docs/h\" data-url=\"/docs/d\">", "<a href=\"h\" data-url=\"d\">", 2},
      {"names that end near it stay", "<a data-urn=\"/docs/x.html\" curl=\"/x\">", "", 0},
      {"the line for the extended pass alone", "<applet archive=\"/docs/a.jar\">", "", 0},
  });
  CheckCases(cases, false);
}

TEST_F(AddedAttribute, ExtendedPassConvertsBothLines) {
  std::vector<Case> cases = AtEveryPlace("<a data-url='/docs/x.html'>", "<a data-url='x.html'>", 1);
  cases.insert(cases.end(), {
      {"both, quoted or not", "<applet archive=/docs/a.jar data-url=\"/docs/d\">",
       "<applet archive=a.jar data-url=\"d\">", 2},
      {"in capitals", "<APPLET ARCHIVE='/docs/a.jar'>", "<APPLET ARCHIVE='a.jar'>", 1},
      {"the line without a classic end is the whole name", "<applet my-archive=/docs/a.jar archives=/docs/b>",
       "", 0},
      {"the line with one matches its end", "<a my-data-url=/a.html>", "<a my-data-url=../a.html>", 1},
  });
  CheckCases(cases, true);
}

// The checks, over lists that add a line that cannot work as written.
constexpr LinkAttribute kLongClassicEnd[] = {{"href", "href"}, {"background", "background"}};
constexpr LinkAttribute kSharedLastLetter[] = {{"codebase", "codebase"}, {"archive", "archive"}};
constexpr LinkAttribute kNotAnEnd[] = {{"poster", "post"}};
constexpr LinkAttribute kCapital[] = {{"Poster", nullptr}};
constexpr LinkAttribute kNotALetterLast[] = {{"data-url2", nullptr}};
constexpr LinkAttribute kTwice[] = {{"cite", nullptr}, {"cite", nullptr}};
constexpr LinkAttribute kFitting[] = {{"href", "href"}, {"background", "ckground"}, {"archive", nullptr}};

using link_attributes::ClassicEndsEndTheirNames;
using link_attributes::NamesAreWrittenAsNames;
using link_attributes::NamesDiffer;
using rewriter::attribute_patterns::ClassicEndsFitLookBehind;
using rewriter::attribute_patterns::ClassicLastLettersDiffer;

static_assert(!ClassicEndsFitLookBehind(kLongClassicEnd), "background=\" is longer than the look-behind");
static_assert(!ClassicLastLettersDiffer(kSharedLastLetter), "archive and codebase both end in e");
static_assert(!ClassicEndsEndTheirNames(kNotAnEnd), "post is not the end of poster");
static_assert(!NamesAreWrittenAsNames(kCapital), "a name is compared made small");
static_assert(!NamesAreWrittenAsNames(kNotALetterLast), "a name ends in a letter");
static_assert(!NamesDiffer(kTwice), "cite twice");
static_assert(ClassicEndsFitLookBehind(kFitting) && ClassicLastLettersDiffer(kFitting) &&
                  ClassicEndsEndTheirNames(kFitting) && NamesAreWrittenAsNames(kFitting) && NamesDiffer(kFitting),
              "lines that fit pass every check");

}  // namespace
