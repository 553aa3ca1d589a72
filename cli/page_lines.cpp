// page_lines.cpp: the texts of the per-page lines on standard error.
#include "cli/page_lines.h"

namespace {
// Builds the text of one page's line from its path and outcome; each function goes through Line,
// which puts the program's name in front and adds no line break.
std::string Line(const std::string& path, const std::string& what) { return "zolvane-cli: " + path + ": " + what; }
}  // namespace

std::string PageDoneLine(const std::string& path, long long url_count) {
  if (url_count == 0) return Line(path, "unchanged (no URL to convert)");
  // A count of 1 gives "converted 1 URL", 3 gives "converted 3 URLs".
  return Line(path, "converted " + std::to_string(url_count) + (url_count == 1 ? " URL" : " URLs"));
}

std::string PageRestoredLine(const std::string& path) { return Line(path, "restored from its backup"); }

std::string PageFailedLine(const std::string& path, const std::string& reason) {
  return Line(path, "failed: " + reason);
}

std::string PageSkippedLine(const std::string& path, const std::string& reason) {
  return Line(path, "skipped: " + reason);
}
