// unified_diff_test.cpp: the unified diff, applied back to the text it came from, and beside what
// the system's own diff -u writes for the same two texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "job/unified_diff.h"
#include "tests/support/temp_dir.h"

namespace {

// Applies a diff as AppendUnifiedDiff writes it to before, checking every context and removed line
// against the text: what a patch program does, without being one to look for.
bool ApplyDiff(const std::string& before, const std::string& diff, std::string& after) {
  std::vector<std::string> lines;  // before's lines, each with its '\n' if it has one
  for (size_t start = 0; start < before.size();) {
    size_t end = before.find('\n', start);
    end = end == std::string::npos ? before.size() : end + 1;
    lines.push_back(before.substr(start, end - start));
    start = end;
  }
  std::vector<std::string> diff_lines;
  for (size_t start = 0; start < diff.size();) {
    size_t end = diff.find('\n', start);
    if (end == std::string::npos) return false;  // every line of a diff ends in '\n'
    diff_lines.push_back(diff.substr(start, end - start));
    start = end + 1;
  }
  if (diff_lines.size() < 3 || diff_lines[0].rfind("--- a/", 0) != 0 || diff_lines[1].rfind("+++ b/", 0) != 0)
    return false;
  after.clear();
  size_t next = 0;  // the first line of before not yet taken
  for (size_t d = 2; d < diff_lines.size(); ++d) {
    const std::string& line = diff_lines[d];
    if (line.rfind("@@ -", 0) == 0) {
      size_t start = std::stoul(line.substr(4));
      size_t count = 1;
      const size_t comma = line.find(',');
      if (comma != std::string::npos && comma < line.find(' ', 4)) count = std::stoul(line.substr(comma + 1));
      const size_t first = count == 0 ? start : start - 1;
      if (first < next || first > lines.size()) return false;
      for (; next < first; ++next) after += lines[next];
      continue;
    }
    // A line without '\n' is shown with one and marked on the line after it.
    const bool marked = d + 1 < diff_lines.size() && diff_lines[d + 1] == "\\ No newline at end of file";
    if (line.empty() || (line[0] != ' ' && line[0] != '-' && line[0] != '+')) return false;
    const std::string body = line.substr(1) + (marked ? "" : "\n");
    if (line[0] != '+') {
      if (next >= lines.size() || lines[next] != body) return false;
      ++next;
    }
    if (line[0] != '-') after += body;
    if (marked) ++d;
  }
  for (; next < lines.size(); ++next) after += lines[next];
  return true;
}

std::string Diff(const std::string& before, const std::string& after) {
  std::string out;
  AppendUnifiedDiff(before, after, "docs/x.html", out);
  return out;
}

std::string Numbered(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// before with the lines named (1-based) replaced by "changed N".
std::string Changed(int count, std::vector<int> changed) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    bool hit = false;
    for (int c : changed) hit = hit || c == i;
    text += (hit ? "changed " : "line ") + std::to_string(i) + "\n";
  }
  return text;
}

struct DiffCase {
  const char* name;
  std::string before;
  std::string after;
  // The edit has one shortest form, so the hunks must be those of diff -u byte for byte.
  bool unique;
};

std::vector<DiffCase> Cases() {
  return {
      {"one_line", Numbered(1, 20), Changed(20, {10}), true},
      {"first_line", Numbered(1, 20), Changed(20, {1}), true},
      {"last_line", Numbered(1, 20), Changed(20, {20}), true},
      {"no_newline_at_end_of_after", Numbered(1, 5), Numbered(1, 4) + "line 5", true},
      {"no_newline_at_end_of_before", Numbered(1, 4) + "line 5", Numbered(1, 5), true},
      {"no_newline_at_end_of_both", Numbered(1, 9) + "line 10", Changed(9, {2}) + "line 10", true},
      {"crlf_lines", "a\r\nb\r\nc\r\nd\r\n", "a\r\nB\r\nc\r\nd\r\n", true},
      {"many_hunks", Numbered(1, 60), Changed(60, {5, 20, 35, 50}), true},
      {"merged_within_six", Numbered(1, 30), Changed(30, {10, 17}), true},
      {"apart_by_seven", Numbered(1, 30), Changed(30, {10, 18}), true},
      {"inserted_lines", Numbered(1, 10), Numbered(1, 4) + "new\nnew too\n" + Numbered(5, 10), true},
      {"removed_lines", Numbered(1, 10), Numbered(1, 3) + Numbered(7, 10), true},
      {"from_empty", "", "only\n", true},
      {"to_empty", "only\n", "", true},
      {"short_texts", "a\nb\n", "a\nc\n", true},
      {"everything_different", "a\nb\nc\nd\n", "e\nf\ng\n", false},
      {"repeated_lines", "x\nx\ny\nx\nx\n", "x\ny\nx\ny\nx\n", false},
  };
}

class UnifiedDiffTest : public testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffTest, AppliesBackToTheNewText) {
  const DiffCase& c = GetParam();
  const std::string diff = Diff(c.before, c.after);
  ASSERT_FALSE(diff.empty());
  std::string applied;
  ASSERT_TRUE(ApplyDiff(c.before, diff, applied)) << diff;
  EXPECT_EQ(applied, c.after) << diff;
}

#ifndef _WIN32
// The system's diff -u, with the same labels, so that no time stamp follows the names.
std::string SystemDiff(const std::string& before, const std::string& after) {
  TempDir dir;
  dir.Write("old", before);
  dir.Write("new", after);
  const std::string command =
      "diff -u --label a/docs/x.html --label b/docs/x.html '" + dir.Join("old") + "' '" + dir.Join("new") + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "(diff could not be run)";
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

TEST_P(UnifiedDiffTest, MatchesTheSystemsDiffWhereTheEditIsUnique) {
  const DiffCase& c = GetParam();
  if (!c.unique) GTEST_SKIP() << "more than one shortest edit";
  if (std::system("diff --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no diff on this system";
  EXPECT_EQ(Diff(c.before, c.after), SystemDiff(c.before, c.after));
}

// Every case, unique or not, as the system's patch takes it.
TEST_P(UnifiedDiffTest, SystemsPatchAppliesIt) {
  const DiffCase& c = GetParam();
  if (std::system("patch --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no patch on this system";
  TempDir dir;
  dir.Write("page", c.before);
  dir.Write("page.diff", Diff(c.before, c.after));
  const std::string command = "patch -s --binary -o '" + dir.Join("patched") + "' '" + dir.Join("page") + "' < '" +
                              dir.Join("page.diff") + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.Read("patched"), c.after);
}
#endif

INSTANTIATE_TEST_SUITE_P(Cases, UnifiedDiffTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

TEST(UnifiedDiff, EqualTextsGiveNothing) {
  EXPECT_EQ(Diff("", ""), "");
  EXPECT_EQ(Diff(Numbered(1, 9), Numbered(1, 9)), "");
}

// The form itself, where no system diff is at hand to compare with (the Windows build).
TEST(UnifiedDiff, WritesHeaderHunkAndNoNewlineMark) {
  EXPECT_EQ(Diff("a\nb\nc\n", "a\nB\nc"),
            "--- a/docs/x.html\n+++ b/docs/x.html\n@@ -1,3 +1,3 @@\n a\n-b\n-c\n+B\n+c\n\\ No newline at end of file\n");
  EXPECT_EQ(Diff("", "x"), "--- a/docs/x.html\n+++ b/docs/x.html\n@@ -0,0 +1 @@\n+x\n\\ No newline at end of file\n");
}

// Names that patch would cut or misread: a blank ends the name with a tab; a control byte, a quote
// or a backslash puts it in C quotes with escapes.
TEST(UnifiedDiff, HeaderNamesThatPatchReadsWhole) {
  const struct {
    std::string path;
    std::string header;  // the "---" line's name
  } cases[] = {
      {"docs/x.html", "a/docs/x.html"},
      {"my dir/a b.html", "a/my dir/a b.html\t"},
      {"say \"hi\".html", "\"a/say \\\"hi\\\".html\""},
      {"back\\slash.html", "\"a/back\\\\slash.html\""},
      {"tab\there.html", "\"a/tab\\there.html\""},
      {"line\nend\r.html", "\"a/line\\nend\\r.html\""},
      {std::string("bell\x01\x7f.html"), "\"a/bell\\001\\177.html\""},
      {"caf\xc3\xa9.html", "a/caf\xc3\xa9.html"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendUnifiedDiff("a\n", "b\n", c.path, out);
    std::string b_header = c.header;
    b_header[b_header[0] == '"' ? 1 : 0] = 'b';
    EXPECT_EQ(out.substr(0, out.find("@@")), "--- " + c.header + "\n+++ " + b_header + "\n") << c.path;
  }
}

// A big page with a few changed lines, and one whose every line changed: both diffs are found
// and apply (a search quadratic in the lines would not finish on these).
TEST(UnifiedDiff, BigTextsWithFewAndWithAllLinesChanged) {
  const int count = 200000;
  const std::string before = Numbered(1, count);
  const std::string few = Changed(count, {3, 100000, count - 1});
  std::string diff = Diff(before, few);
  EXPECT_EQ(std::count(diff.begin(), diff.end(), '@'), 3 * 4);
  std::string applied;
  ASSERT_TRUE(ApplyDiff(before, diff, applied));
  EXPECT_EQ(applied, few);

  std::string all;
  for (int i = 1; i <= 20000; ++i) all += "other " + std::to_string(i) + "\n";
  const std::string all_before = Numbered(1, 20000);
  diff = Diff(all_before, all);
  ASSERT_TRUE(ApplyDiff(all_before, diff, applied));
  EXPECT_EQ(applied, all);
}

}  // namespace
