// progress_line.cpp: the text of the live progress line.
#include "cli/progress_line.h"

#include <cstdio>

std::string FormatElapsed(long long seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string FormatProgressLine(long long done, long long found, long long elapsed_seconds,
                               const std::string& status, int width) {
  std::string line;
  if (found > 0) {
    long long shown = done < 0 ? 0 : (done > found ? found : done);
    // 64-bit arithmetic: the count may pass 65,535 and more, and shown * cells must not wrap.
    long long filled = shown * kProgressBarCells / found;
    line += '[';
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kProgressBarCells - filled), '-');
    line += "] ";
    line += std::to_string(shown) + "/" + std::to_string(found) + " ";
  }
  line += FormatElapsed(elapsed_seconds);
  if (!status.empty()) line += "  " + status;
  if (width < 2) width = 80;
  if (line.size() > static_cast<size_t>(width - 1)) line.resize(static_cast<size_t>(width - 1));
  return line;
}
