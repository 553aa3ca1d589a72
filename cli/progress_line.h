// progress_line.h: the live line of a run on a terminal: bar, files done of found, time, status.
#ifndef ZOLVANE_CLI_PROGRESS_LINE_H
#define ZOLVANE_CLI_PROGRESS_LINE_H

#include <string>

constexpr int kProgressBarCells = 20;

// found is the progress range (0 before the processing pass: no bar then); width is the
// terminal's, and the line is cut to one character less so that it never wraps, never inside a
// figure, and without the bar where the figures would not fit beside it.
std::string FormatProgressLine(long long done, long long found, long long elapsed_seconds,
                               const std::string& status, int width);
// Elapsed seconds as h:mm:ss.
std::string FormatElapsed(long long seconds);

#endif
