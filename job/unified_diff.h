// unified_diff.h: the line-by-line difference of two texts, written as a unified diff.
#ifndef ZOLVANE_JOB_UNIFIED_DIFF_H
#define ZOLVANE_JOB_UNIFIED_DIFF_H

#include <string>
#include <string_view>

// Lines of unchanged text shown around each change; changes this close twice over share a hunk.
constexpr int kDiffContext = 3;

// Appends to out the unified diff that turns before into after: the file header "--- a/PATH" and
// "+++ b/PATH" (no time stamp after the name: the texts are not both files on disk; a name with a
// blank ends in a tab, and one with a control byte, a quote or a backslash is written in C quotes
// with escapes, "\t" or "\001", so that patch reads each name whole), then hunks with
// kDiffContext lines of context, "\ No newline at end of file" after a last line without one.
// Nothing is appended when the texts are equal. A line is everything up to and with its '\n', so a
// "\r" before it is part of the line. Time and memory are linear in the texts for a few changes.
void AppendUnifiedDiff(std::string_view before, std::string_view after, const std::string& path, std::string& out);

#endif
