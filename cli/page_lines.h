// page_lines.h: the lines zolvane-cli writes on standard error about one page or directory, all
// in the one form "zolvane-cli: PATH: what happened", so that a script can split them on ": ".
#ifndef ZOLVANE_CLI_PAGE_LINES_H
#define ZOLVANE_CLI_PAGE_LINES_H

#include <string>

// A page the run went through: "converted 3 URLs", or "unchanged (no URL to convert)".
std::string PageDoneLine(const std::string& path, long long url_count);
// A page a restore gave its backup's text back: "restored from its backup".
std::string PageRestoredLine(const std::string& path);
// A page or directory that failed, with the reason in words.
std::string PageFailedLine(const std::string& path, const std::string& reason);
// An entry the walk left out on purpose, with why.
std::string PageSkippedLine(const std::string& path, const std::string& reason);

#endif
