// progress_line.cpp: the text of the live progress line.
#include "cli/progress_line.h"

#include <cctype>
#include <cstdio>

namespace {

bool HasDigit(const std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (isdigit(static_cast<unsigned char>(text[i]))) return true;
  return false;
}

// The line cut to at most room characters. A cut inside a word that holds a figure (a count, a
// time, "12/40") takes the whole word away: half a number reads as a different number.
std::string CutLine(std::string line, size_t room) {
  if (line.size() <= room) return line;
  size_t cut = room;
  if (line[cut] != ' ' && cut > 0 && line[cut - 1] != ' ') {
    size_t word_start = line.rfind(' ', cut - 1);
    word_start = word_start == std::string::npos ? 0 : word_start + 1;
    size_t word_end = line.find(' ', cut);
    if (word_end == std::string::npos) word_end = line.size();
    if (HasDigit(line, word_start, word_end)) cut = word_start;
  }
  line.resize(cut);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string FormatElapsed(long long seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string FormatProgressLine(long long done, long long found, long long elapsed_seconds,
                               const std::string& status, int width) {
  if (width < 2) width = 80;
  const size_t room = static_cast<size_t>(width - 1);
  std::string bar, counts;
  if (found > 0) {
    long long shown = done < 0 ? 0 : (done > found ? found : done);
    // 64-bit arithmetic: the count may pass 65,535 and more, and shown * cells must not wrap.
    long long filled = shown * kProgressBarCells / found;
    bar += '[';
    bar.append(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kProgressBarCells - filled), '-');
    bar += "] ";
    counts = std::to_string(shown) + "/" + std::to_string(found) + " ";
  }
  std::string figures = counts + FormatElapsed(elapsed_seconds);
  // On a narrow terminal the figures matter more than the bar that draws them.
  std::string line = (bar.size() + figures.size() <= room ? bar : std::string()) + figures;
  if (!status.empty()) line += "  " + status;
  return CutLine(line, room);
}
