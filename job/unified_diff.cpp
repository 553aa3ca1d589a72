// unified_diff.cpp: the shortest edit between two texts' lines by the O(ND) method, searched from
// both ends at once so that it needs memory linear in the lines, and its unified diff.
#include "job/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Beyond this many edits in one search the exact shortest edit is given up for a good one: a page
// whose every line changed would otherwise cost time quadratic in its lines.
constexpr int kCostLimit = 512;

struct Lines {
  std::vector<std::string_view> text;
  std::vector<uint64_t> hash;
};

Lines SplitLines(std::string_view whole) {
  Lines lines;
  size_t start = 0;
  while (start < whole.size()) {
    size_t end = whole.find('\n', start);
    end = end == std::string_view::npos ? whole.size() : end + 1;
    lines.text.push_back(whole.substr(start, end - start));
    lines.hash.push_back(std::hash<std::string_view>()(lines.text.back()));
    start = end;
  }
  return lines;
}

// The edit being searched: which lines of each text it removes or adds.
struct Edit {
  const Lines& a;
  const Lines& b;
  std::vector<char> removed;
  std::vector<char> added;
  bool Same(size_t i, size_t j) const { return a.hash[i] == b.hash[j] && a.text[i] == b.text[j]; }
};

void MarkAll(Edit& edit, size_t a0, size_t a1, size_t b0, size_t b1) {
  std::fill(edit.removed.begin() + static_cast<std::ptrdiff_t>(a0), edit.removed.begin() + static_cast<std::ptrdiff_t>(a1), 1);
  std::fill(edit.added.begin() + static_cast<std::ptrdiff_t>(b0), edit.added.begin() + static_cast<std::ptrdiff_t>(b1), 1);
}

// A point on a short edit of lines [a0, a1) into [b0, b1), strictly between its two corners, found
// where the forward and the backward searches meet (or, past the cost limit, the point the forward
// search got furthest to). The ranges differ in their first and in their last lines. False when no
// such point was found: the whole range is then taken as replaced.
bool MiddlePoint(const Edit& edit, size_t a0, size_t a1, size_t b0, size_t b1, size_t& split_a, size_t& split_b) {
  const int64_t n = static_cast<int64_t>(a1 - a0);
  const int64_t m = static_cast<int64_t>(b1 - b0);
  const int64_t max_d = std::min<int64_t>((n + m + 1) / 2, kCostLimit);
  const int64_t offset = max_d + 1;
  const int64_t length = 2 * max_d + 3;
  std::vector<int64_t> forward(static_cast<size_t>(length), -1);
  std::vector<int64_t> backward(static_cast<size_t>(length), -1);
  forward[static_cast<size_t>(offset + 1)] = 0;
  backward[static_cast<size_t>(offset + 1)] = 0;
  const int64_t delta = n - m;
  const bool odd = (delta % 2) != 0;
  // Diagonals that ran off the grid are not searched again.
  int64_t f_start = 0, f_end = 0, b_start = 0, b_end = 0;
  int64_t best_x = -1, best_y = -1;
  auto at = [&](std::vector<int64_t>& v, int64_t k) -> int64_t& { return v[static_cast<size_t>(offset + k)]; };

  for (int64_t d = 0; d < max_d; ++d) {
    best_x = -1;
    for (int64_t k = -d + f_start; k <= d - f_end; k += 2) {
      int64_t x = (k == -d || (k != d && at(forward, k - 1) < at(forward, k + 1))) ? at(forward, k + 1)
                                                                                  : at(forward, k - 1) + 1;
      int64_t y = x - k;
      while (x < n && y < m && edit.Same(a0 + static_cast<size_t>(x), b0 + static_cast<size_t>(y))) ++x, ++y;
      at(forward, k) = x;
      if (x > n) {
        f_end += 2;
      } else if (y > m) {
        f_start += 2;
      } else {
        if (x + y > best_x + best_y) best_x = x, best_y = y;
        const int64_t kb = delta - k;
        if (odd && kb >= -max_d - 1 && kb <= max_d + 1 && at(backward, kb) != -1 && x >= n - at(backward, kb)) {
          split_a = a0 + static_cast<size_t>(x);
          split_b = b0 + static_cast<size_t>(y);
          return true;
        }
      }
    }
    for (int64_t k = -d + b_start; k <= d - b_end; k += 2) {
      int64_t x = (k == -d || (k != d && at(backward, k - 1) < at(backward, k + 1))) ? at(backward, k + 1)
                                                                                     : at(backward, k - 1) + 1;
      int64_t y = x - k;
      while (x < n && y < m && edit.Same(a1 - 1 - static_cast<size_t>(x), b1 - 1 - static_cast<size_t>(y))) ++x, ++y;
      at(backward, k) = x;
      if (x > n) {
        b_end += 2;
      } else if (y > m) {
        b_start += 2;
      } else {
        const int64_t kf = delta - k;
        if (!odd && kf >= -max_d - 1 && kf <= max_d + 1 && at(forward, kf) != -1) {
          const int64_t fx = at(forward, kf);
          const int64_t fy = fx - kf;
          if (fx >= n - x) {
            split_a = a0 + static_cast<size_t>(fx);
            split_b = b0 + static_cast<size_t>(fy);
            return true;
          }
        }
      }
    }
  }
  // Past the limit: the furthest the forward search got to splits the range, when it lies inside.
  if (best_x < 0 || (best_x == 0 && best_y == 0) || (best_x == n && best_y == m)) return false;
  split_a = a0 + static_cast<size_t>(best_x);
  split_b = b0 + static_cast<size_t>(best_y);
  return true;
}

// Marks the lines an edit of [a0, a1) into [b0, b1) removes and adds. The ranges are split at a
// middle point until each side is plain; a stack instead of recursion keeps a deep split safe.
void Compare(Edit& edit, size_t a0, size_t a1, size_t b0, size_t b1) {
  struct Range {
    size_t a0, a1, b0, b1;
  };
  std::vector<Range> pending{{a0, a1, b0, b1}};
  while (!pending.empty()) {
    Range r = pending.back();
    pending.pop_back();
    while (r.a0 < r.a1 && r.b0 < r.b1 && edit.Same(r.a0, r.b0)) ++r.a0, ++r.b0;
    while (r.a0 < r.a1 && r.b0 < r.b1 && edit.Same(r.a1 - 1, r.b1 - 1)) --r.a1, --r.b1;
    if (r.a0 == r.a1 || r.b0 == r.b1) {
      MarkAll(edit, r.a0, r.a1, r.b0, r.b1);
      continue;
    }
    size_t split_a, split_b;
    if (!MiddlePoint(edit, r.a0, r.a1, r.b0, r.b1, split_a, split_b) ||
        (split_a == r.a0 && split_b == r.b0) || (split_a == r.a1 && split_b == r.b1)) {
      MarkAll(edit, r.a0, r.a1, r.b0, r.b1);
      continue;
    }
    pending.push_back({split_a, r.a1, split_b, r.b1});
    pending.push_back({r.a0, split_a, r.b0, split_b});
  }
}

// One run of removed and added lines between unchanged ones.
struct Change {
  size_t a, a_count, b, b_count;
};

std::vector<Change> Changes(const Edit& edit) {
  std::vector<Change> changes;
  size_t i = 0, j = 0;
  const size_t n = edit.removed.size(), m = edit.added.size();
  while (i < n || j < m) {
    if ((i < n && edit.removed[i]) || (j < m && edit.added[j])) {
      Change change{i, 0, j, 0};
      while (i < n && edit.removed[i]) ++i;
      while (j < m && edit.added[j]) ++j;
      change.a_count = i - change.a;
      change.b_count = j - change.b;
      changes.push_back(change);
    } else {
      ++i;
      ++j;
    }
  }
  return changes;
}

// "l,s" as a hunk header gives a range: the count left out when it is 1, and an empty range
// named by the line before it.
void AppendRange(std::string& out, size_t start, size_t count) {
  out += std::to_string(count == 0 ? start : start + 1);
  if (count != 1) out += "," + std::to_string(count);
}

void AppendLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out.append(line.data(), line.size());
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

// A byte that a name on a header line cannot hold as it is: a control byte, a quote or a backslash.
bool NeedsQuoting(unsigned char c) { return c < 0x20 || c == 0x7f || c == '"' || c == '\\'; }

// One header line's name: in C quotes with escapes when it holds a byte that needs them, followed
// by a tab when it holds a blank (patch then takes the name up to the tab), else as it stands.
void AppendHeaderName(std::string& out, const std::string& name) {
  bool quoted = false;
  for (char c : name) quoted = quoted || NeedsQuoting(static_cast<unsigned char>(c));
  if (!quoted) {
    out += name;
    if (name.find(' ') != std::string::npos) out += '\t';
    return;
  }
  static const char kEscapes[] = "\a\b\t\n\v\f\r";
  static const char kLetters[] = "abtnvfr";
  out += '"';
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const char* escape = byte != 0 ? strchr(kEscapes, c) : nullptr;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (escape) {
      out += '\\';
      out += kLetters[escape - kEscapes];
    } else if (NeedsQuoting(byte)) {
      char octal[5];
      snprintf(octal, sizeof octal, "\\%03o", byte);
      out += octal;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

void AppendUnifiedDiff(std::string_view before, std::string_view after, const std::string& path, std::string& out) {
  if (before == after) return;
  const Lines a = SplitLines(before);
  const Lines b = SplitLines(after);
  Edit edit{a, b, std::vector<char>(a.text.size(), 0), std::vector<char>(b.text.size(), 0)};
  Compare(edit, 0, a.text.size(), 0, b.text.size());
  const std::vector<Change> changes = Changes(edit);
  if (changes.empty()) return;

  out += "--- ";
  AppendHeaderName(out, "a/" + path);
  out += "\n+++ ";
  AppendHeaderName(out, "b/" + path);
  out += '\n';
  const size_t context = kDiffContext;
  for (size_t first = 0; first < changes.size();) {
    // The changes of one hunk: each one begins at most twice the context after the one before ends.
    size_t last = first;
    while (last + 1 < changes.size() &&
           changes[last + 1].a - (changes[last].a + changes[last].a_count) <= 2 * context)
      ++last;
    const Change& head = changes[first];
    const Change& tail = changes[last];
    const size_t lead = std::min(context, head.a);
    const size_t a_start = head.a - lead;
    const size_t b_start = head.b - lead;
    const size_t trail = std::min(context, a.text.size() - (tail.a + tail.a_count));
    const size_t a_end = tail.a + tail.a_count + trail;
    const size_t b_end = tail.b + tail.b_count + trail;

    out += "@@ -";
    AppendRange(out, a_start, a_end - a_start);
    out += " +";
    AppendRange(out, b_start, b_end - b_start);
    out += " @@\n";
    size_t i = a_start;
    for (size_t c = first; c <= last; ++c) {
      for (; i < changes[c].a; ++i) AppendLine(out, ' ', a.text[i]);
      for (size_t r = 0; r < changes[c].a_count; ++r) AppendLine(out, '-', a.text[changes[c].a + r]);
      for (size_t r = 0; r < changes[c].b_count; ++r) AppendLine(out, '+', b.text[changes[c].b + r]);
      i = changes[c].a + changes[c].a_count;
    }
    for (; i < a_end; ++i) AppendLine(out, ' ', a.text[i]);
    first = last + 1;
  }
}
