// link_report_test.cpp: whole runs with a link report: each problem the report names, what it
// leaves out, the line of a link under every line end, CSV quoting, page names in UTF-8, and the
// web root looked at in redirection mode.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/extended/extended_pass.h"
#include "job/job_run.h"
#include "job/job_state.h"
#include "job/link_report.h"
#include "job/run_record.h"
#include "job/run_request.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/job_window.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {
// Runs whole jobs over small scratch trees and compares the CSV link report with the exact text
// expected. A test writes its pages to a TempDir and calls Run, which builds the request, starts
// the worker, handles its messages until the end and returns the text of links.csv. The report
// goes to the fixture's own report_dir, outside the tree, so it never mixes with the pages. Tests
// also read the globals link_report_written and link_report_rows, which describe the latest run,
// so they must be checked before another run starts.
constexpr long kBound = 10000;  // only keeps a broken run from hanging
// Expected texts are this header followed by the rows, each closed by CR LF, the last one too.
const char kHeader[] = "page,line,link,problem\r\n";

struct Options {
  std::string base_url = "www.example.com";
  std::string filter = "*.htm";
  bool extended = false;
  std::string index_file;
  bool report = true;
  int jobs = 1;
};

class ReportRun : public testing::Test {
 protected:
  void SetUp() override {
    OpenJobWindow();
    ResetSettings();
  }
  void TearDown() override {
    CloseJobWindow();
    PlatWaitThread(worker_thread, kBound);
    ResetSettings();
  }
  // A run over tree with the report written to report_dir; the report's text ("" when none).
  std::string Run(const TempDir& tree, const Options& options = Options()) {
    OpenJobWindow();
    RunRequest request;
    request.filter = options.filter;
    request.web_root_dir = request.starting_dir = tree.path + kPlatSeparator;
    request.base_url = options.base_url;
    request.link_forms.extended = options.extended;
    request.link_forms.index_file = options.index_file;
    request.read_settings = StoreLiveSettings;
    request.jobs = options.jobs;
    if (options.report) request.report_path = report_dir.Join("links.csv");
    job_start_time = PlatNow();
    job_running = 1;
    EXPECT_EQ(0, StartJob(request));
    EXPECT_TRUE(PumpUntilFinished(kBound)) << "the run did not end";
    EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, kBound));
    return report_dir.Read("links.csv");
  }
  KeepCurrentDir kept;
  TempDir report_dir;
};

using Files = std::map<std::string, std::string>;

// One row of the table test: the tree to write, by path relative to the web root, and the report
// rows it must give. Options come last with a default, so that a case names them only when it
// needs them.
struct Case {
  const char* name;
  Files files;
  std::string rows;  // after the header
  Options options = Options();
};

Options WithIndex(const char* index_file) {
  Options options;
  options.index_file = index_file;
  return options;
}
Options Extended() {
  Options options;
  options.extended = true;
  return options;
}
// Builds long stretches of line ends: Times("x\r\n", 150) is 450 characters and 150 lines. A count
// of zero gives an empty string.
std::string Times(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}
}  // namespace

TEST_F(ReportRun, EachProblemAndWhatIsNoRow) {
  const std::string too_long = "http://www.example.com/" + std::string(1030, 'x') + ".htm";
  const Case cases[] = {
      {"missing page, converted from absolute and root-relative",
       {{"index.htm", "<a href=\"http://www.example.com/gone.htm\">\n<a href=\"/here.htm\">"}, {"here.htm", ""}},
       "index.htm,1,gone.htm,missing\r\n"},
      {"missing image from a subfolder, dot segments above the root dropped",
       {{"sub/p.htm", "<img src=\"/img/none.png\"><img src=\"../../../img/ok.png\">"}, {"img/ok.png", ""}},
       "sub/p.htm,1,../img/none.png,missing\r\n"},
      {"%xx decoded, query and fragment split off",
       {{"p.htm", "<a href=\"my%20page.htm?x=1#\"><a href=\"my%2Fpage.htm\">"}, {"my page.htm", ""}},
       "p.htm,1,my%2Fpage.htm,missing\r\n"},
      {"folder without an index file name: the folder is enough",
       {{"p.htm", "<a href=\"/docs/\"><a href=\"/none/\"><a href=\"/docs\">"}, {"docs/x.txt", ""}},
       "p.htm,1,none/,missing\r\n"},
      {"folder with an index file name: that file in it",
       {{"p.htm", "<a href=\"/docs/\"><a href=\"/bare/\">"}, {"docs/index.htm", ""}, {"bare/x.txt", ""}},
       "p.htm,1,bare/,missing\r\n",
       WithIndex("index.htm")},
      {"anchor by id and by name (of an <a>, or a <map> for usemap), and on the page itself",
       {{"p.htm", "<a href=\"/t.htm#top\"><a href=\"/t.htm#old\"><a href=\"/t.htm#nope\"><a href=\"#me\"><b id=me>"
                  "<a href=\"#gone\"><a href=\"/t.htm#%74op\"><img usemap=\"#m\"><MAP NAME=\"m\"></MAP><img usemap=\"#n\">"},
        {"t.htm", "<h2 class=x id=\"top\">T</h2><a name='old'></a><p name=\"nope\">"}},
       "p.htm,1,t.htm#nope,anchor\r\np.htm,1,#gone,anchor\r\np.htm,1,#n,anchor\r\n"},
      {"pages of one folder: shared links each get their row, a page's own anchors are its own",
       {{"a.htm", "<a href=\"/gone.htm\"><a href=\"#x\"><b id=x>"}, {"b.htm", "<a href=\"/gone.htm\"><a href=\"#x\">"}},
       "a.htm,1,gone.htm,missing\r\nb.htm,1,gone.htm,missing\r\nb.htm,1,#x,anchor\r\n"},
      {"a fragment of a file outside the filter is not looked for",
       {{"p.htm", "<a href=\"/pic.png#x\">"}, {"pic.png", ""}},
       ""},
      {"site URLs left absolute: a form not converted, and too long",
       {{"p.htm", "<a href=\"https://www.example.com/a.htm\">\n<a href=\"" + too_long + "\">"}, {"a.htm", ""}},
       "p.htm,1,https://www.example.com/a.htm,absolute\r\np.htm,2," + too_long + ",absolute\r\n"},
      {"other hosts and other schemes are no rows",
       {{"p.htm", "<a href=\"http://other.org/x.htm\"><a href=\"mailto:a@b.c\"><a href=\"javascript:go()\">"
                  "<img src=\"data:image/png;base64,AA\"><a href=\"\">"}},
       ""},
      {"under a base in the site, links resolve against it",
       {{"sub/p.htm", "<base href=\"/other/\"><a href=\"x.htm\"><a href=\"y.htm\"><a href=\"#top\">"},
        {"other/x.htm", ""}},
       "sub/p.htm,1,y.htm,missing\r\n"},
      // The converted base ("sub/") is the page's link to its folder, not a link below itself.
      {"a base of the site's own address, its href resolved against the page and the links against it",
       {{"p.htm", "<base href=\"http://www.example.com/sub/\"><a href='http://www.example.com/sub/a.htm'>"
                  "<a href=\"b.htm\"><a href=\"c.htm\">"},
        {"sub/a.htm", ""}, {"sub/b.htm", ""}},
       "p.htm,1,c.htm,missing\r\n",
       Extended()},
      {"under a base of another host, relative links lead there",
       {{"p.htm", "<base href=\"http://cdn.example.net/\"><a href=\"z.htm\"><a href=\"/gone.htm\">"}},
       ""},
      {"a base in a template, a comment or a script is not the page's",
       {{"sub/p.htm", "<template><base href=\"/other/\"></template><!--<base href=\"/other/\">-->"
                      "<script>'<base href=\"/other/\">'</script><a href=\"x.htm\">"},
        {"sub/x.htm", ""},
        {"other/y.htm", ""}},
       ""},
      {"links to another host in a browser's other spellings of \"//\" are no rows, nor under such a base",
       {{"p.htm", "<a href=\"/&#47;cdn.other.net/x.htm\"><a href=\"/\\cdn.other.net/y.htm\">"},
        {"q.htm", "<base href=\"/&sol;cdn.other.net/\"><a href=\"z.htm\">"}},
       ""},
      {"a link led by ./ is a path of the copy, not a scheme",
       {{"wiki/p.htm", "<a href=\"/wiki/Category:Maps\">"}},
       "wiki/p.htm,1,./Category:Maps,missing\r\n"},
      {"a name differing only in letter case",
       {{"p.htm", "<img src=\"/Img/photo.png\"><img src=\"/img/Photo.PNG\">"}, {"img/Photo.PNG", ""}},
       "p.htm,1,Img/photo.png,case\r\n"},
      {"the line of a link, under CR LF, CR and LF",
       {{"p.htm", "a\r\nb\rc\nd\r\r\n<a href=\"/x.htm\">\n\n<a\nhref=\"/y.htm\">"}},
       "p.htm,6,x.htm,missing\r\np.htm,9,y.htm,missing\r\n"},
      {"the line of a link after many line ends of each kind, CR LF across long stretches of text",
       {{"p.htm", Times("\n", 100) + Times("x\r\n", 150) + Times("\r", 100) + "<a href=\"/x.htm\">" +
                      Times("\r\n", 300) + "<a href=\"/y.htm\">"}},
       "p.htm,351,x.htm,missing\r\np.htm,651,y.htm,missing\r\n"},
      {"CSV quoting of a link with a comma or a quote",
       {{"p.htm", "<a href='/say\"hi\".htm'><a href=\"/a,b.htm\"><a href=\"/plain.htm\">"}},
       "p.htm,1,\"say\"\"hi\"\".htm\",missing\r\np.htm,1,\"a,b.htm\",missing\r\np.htm,1,plain.htm,missing\r\n",
       Extended()},
      {"with the extension: unquoted values, srcset and CSS, canonical left out",
       {{"p.htm", "<img src=/a.png srcset=\"/b.png 2x\"><link rel=canonical href=\"http://www.example.com/gone\">"
                  "<script src=\"//cdn.example.net/x.js\"></script>"},
        {"s.css", "body { background: url(/c.png) }"},
        {"b.png", ""}},
       "p.htm,1,a.png,missing\r\ns.css,1,c.png,missing\r\n",
       Extended()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tree;
    for (const auto& file : c.files) tree.Write(file.first, file.second);
    EXPECT_EQ(kHeader + c.rows, Run(tree, c.options));
    EXPECT_TRUE(job_window_results.report.written);
    size_t lines = 0;
    for (size_t at = c.rows.find("\r\n"); at != std::string::npos; at = c.rows.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, job_window_results.report.rows);
  }
}

// Pages many times the pass's block and the extended window, with more links than the listing
// holds at once: the listing hands its links over as the text streams out, and the report is the
// one a page read whole gives, on the walk's thread and beside it. Lines run on across every
// piece's edge, anchors stand at the page's end after the links that name them, in tags longer
// than a piece's tail, long values go out as they are read, and a base late in a page has every
// link of it, those before it too, resolve against it (its fragments then name its folder, which
// the copy lacks).
TEST_F(ReportRun, PagesLongerThanEveryWindow) {
  const std::string filler = Times("text ", 40);
  const std::string title = std::string(1000, 't');
  const std::string long_name = "/" + std::string(1500, 'y') + ".htm";
  std::string page, based, anchors, rows, based_rows;
  for (int i = 0; i < 4500; ++i) {
    const std::string n = std::to_string(i);
    const std::string line = std::to_string(1 + 3 * i);
    std::string chunk;
    if (i % 500 == 7) {
      chunk += "<a href=\"" + long_name + "\">";
      rows += "p.htm," + line + "," + long_name + ",missing\r\n";
      based_rows += "b.htm," + line + "," + long_name + ",missing\r\n";
    }
    if (i == 3000) {
      based += "<base href=\"/sub/\">";
      based_rows += "b.htm," + line + ",sub/,missing\r\n";
    }
    chunk += "<a href=\"/gone" + n + ".htm\">\r\n<a href=\"#x" + n + "\">\r" + filler + "\n";
    page += chunk;
    based += chunk;
    rows += "p.htm," + line + ",gone" + n + ".htm,missing\r\n";
    based_rows += "b.htm," + line + ",gone" + n + ".htm,missing\r\n";
    based_rows += "b.htm," + std::to_string(2 + 3 * i) + ",#x" + n + ",missing\r\n";
    if (i % 2 == 1) rows += "p.htm," + std::to_string(2 + 3 * i) + ",#x" + n + ",anchor\r\n";
    if (i % 2 == 0) anchors += "<b title=\"" + title + "\" id=x" + n + ">";
  }
  TempDir tree;
  tree.Write("p.htm", page + anchors);
  tree.Write("b.htm", based + anchors);
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Options options;
    options.jobs = jobs;
    EXPECT_EQ(kHeader + based_rows + rows, Run(tree, options));

    // The extended pass through a window of 4 KiB against the pages read whole.
    options.extended = true;
    const std::string whole = Run(tree, options);
    EXPECT_GT(whole.size(), rows.size() / 2);
    RewriteSetExtendedWindow(4096);
    const std::string windowed = Run(tree, options);
    RewriteSetExtendedWindow(0);
    EXPECT_EQ(whole, windowed);
  }
}

// The web root stands for /docs on the site, so "/docs/a.htm" is a.htm in the tree and gives no
// row. The link "../c.htm" leads above the web root and keeps its dots in the row, unlike the
// surplus dot segments dropped when the base URL has no path.
TEST_F(ReportRun, BaseUrlWithPath) {
  TempDir tree;
  tree.Write("p.htm", "<a href=\"/docs/a.htm\"><a href=\"/other/b.htm\"><a href=\"../c.htm\">");
  tree.Write("a.htm", "");
  Options options;
  options.base_url = "www.example.com/docs";
  EXPECT_EQ(std::string(kHeader) + "p.htm,1,other/b.htm,missing\r\np.htm,1,../c.htm,missing\r\n", Run(tree, options));
}

TEST_F(ReportRun, PageNameInUtf8) {
  TempDir tree;
#ifdef _WIN32
  // The program's names are in the ANSI code page, whichever the system's locale makes it.
  char ansi[16];
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, 0, L"caf\u00e9", -1, ansi, sizeof ansi, nullptr, &lossy);
  if (length <= 0 || lossy) GTEST_SKIP() << "the ANSI code page has no \u00e9";
  const std::string folder = ansi;
#else
  const std::string folder = "caf\xC3\xA9";
#endif
  // A link asks for the name in UTF-8, escaped or not, as a browser does.
  tree.Write(folder + "/p.htm", "<a href=\"/gone.htm\"><a href=\"../caf%C3%A9/p.htm\"><a href=\"/caf\xC3\xA9/\">");
  EXPECT_EQ(std::string(kHeader) + "caf\xC3\xA9/p.htm,1,../gone.htm,missing\r\n", Run(tree));
}

#ifndef _WIN32
// A name that is not UTF-8 (Latin-1 bytes, as an old copy may have) is written with its bytes
// escaped, so that the report stays UTF-8; a '%' of such a name is escaped too, to tell it apart.
TEST_F(ReportRun, PageNameNotInUtf8IsEscaped) {
  TempDir tree;
  tree.Write("caf\xE9/100%\xA0p.htm", "<a href=\"/gone.htm\">");
  tree.Write("ok/100%.htm", "<a href=\"/gone.htm\">");
  const std::string report = Run(tree);
  EXPECT_NE(std::string::npos, report.find("caf%E9/100%25%A0p.htm,1,../gone.htm,missing\r\n")) << report;
  EXPECT_NE(std::string::npos, report.find("ok/100%.htm,1,../gone.htm,missing\r\n")) << report;
}
#endif

// In redirection mode the converted pages go elsewhere; their links still lead into the web root.
TEST_F(ReportRun, RedirectionLooksInTheWebRoot) {
  TempDir tree;
  TempDir out;
  // The mode and its target folder are set before Run, which has the request read the live
  // settings.
  settings_store.results_redirection = 1;
  HistoryList history;
  history.entries.push_back(out.path + kPlatSeparator);
  ReplaceRedirectionHistory(std::move(history));
  tree.Write("sub/p.htm", "<a href=\"/here.htm\"><a href=\"/gone.htm\">");
  tree.Write("here.htm", "");
  // here.htm exists in the web root, so a row for it would show that links were looked up
  // elsewhere.
  EXPECT_EQ(std::string(kHeader) + "sub/p.htm,1,../gone.htm,missing\r\n", Run(tree));
  // Shows that redirection was really in effect, without which the row above would prove little.
  EXPECT_TRUE(out.Exists("sub/p.htm"));
}

// A report that cannot take its place is said, and nothing half-written is left.
TEST_F(ReportRun, ReportThatCannotBeWrittenIsSaid) {
  TempDir tree;
  tree.Write("p.htm", "<a href=\"/gone.htm\">");
  report_dir.Write("links.csv/keep.txt", "a folder in the report's place");
  EXPECT_EQ("", Run(tree));
  bool said = false;
  for (const auto& box : HostCallsOf("box")) said = said || box.caption == "Link report not written";
  EXPECT_TRUE(said);
  EXPECT_FALSE(job_window_results.report.written);
  EXPECT_EQ((std::map<std::string, std::string>{{"links.csv/keep.txt", "a folder in the report's place"}}),
            report_dir.Tree());
}

// A run that finds no page still leaves the report it was asked for: no link leads nowhere.
TEST_F(ReportRun, RunWithoutPagesWritesAnEmptyReport) {
  TempDir tree;
  tree.Write("notes.txt", "<a href=\"/gone.htm\">");
  EXPECT_EQ(kHeader, Run(tree));
  EXPECT_EQ(kFinishNoFiles, job_window_finish_reason);
  EXPECT_TRUE(job_window_results.report.written);
  EXPECT_EQ(0u, job_window_results.report.rows);
}

TEST_F(ReportRun, NoReportAskedNoneWritten) {
  TempDir tree;
  tree.Write("p.htm", "<a href=\"/gone.htm\">");
  Options options;
  options.report = false;
  Run(tree, options);
  EXPECT_EQ("<a href=\"gone.htm\">", tree.Read("p.htm"));
  EXPECT_FALSE(run_in_hand->report.Active());
  EXPECT_FALSE(job_window_results.report.written);
  EXPECT_TRUE(report_dir.Tree().empty());
}

// A field is quoted when it holds a comma, a quote, a CR or an LF, and quotes inside it are
// doubled; an empty field stays bare. This calls CsvField directly and needs no run, hence no
// fixture.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const struct {
    const char* text;
    const char* field;
  } cases[] = {{"plain.htm", "plain.htm"}, {"a,b", "\"a,b\""}, {"say \"x\"", "\"say \"\"x\"\"\""},
               {"line\nend", "\"line\nend\""}, {"cr\rend", "\"cr\rend\""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(c.field, CsvField(c.text)) << c.text;
}
