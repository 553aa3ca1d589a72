// box_words.cpp: the job's boxes, questions and end-of-run states in zolvane-cli's words.
#include "cli/box_words.h"

#include <cerrno>
#include <cctype>
#include <cstring>

#include "cli/error_words.h"
#include "job/job_messages.h"

namespace {
// Rewords the job's boxes, questions and results as single prefixed lines, keeping no state
// between calls. BoxLine picks its wording by the caption alone and uses the text only when no
// caption matches. About adds a path to the reason and Plain does not, while OneLine flattens
// texts taken over from a box. An empty result means there is no line to show.
const char kProgram[] = "zolvane-cli: ";

std::string About(const std::string& path, const std::string& reason) { return kProgram + path + ": " + reason; }
std::string Plain(const std::string& reason) { return kProgram + reason; }

// A box's text on one line, its first letter small as the rest of a message's reason.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      // A run of newlines gives one space, and leading newlines give none: "Disk
      // full.\r\n\r\nRetry?" becomes "disk full. Retry?".
      if (!line.empty() && line.back() != ' ') line += ' ';
      continue;
    }
    line += c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // The second letter is tested so that a word in capitals such as "URL" keeps its first one; a
  // text of one character stays as it is.
  if (line.size() > 1 && isupper(static_cast<unsigned char>(line[0])) &&
      !isupper(static_cast<unsigned char>(line[1])))
    line[0] = static_cast<char>(tolower(static_cast<unsigned char>(line[0])));
  return line;
}

// The match is exact, case included, so a caption reworded in the job falls through to the general
// line at the end of BoxLine.
bool Is(const char* caption, const char* name) { return strcmp(caption, name) == 0; }
}  // namespace

std::string BoxLine(const char* text, const char* caption, const BoxPlaces& places) {
  const std::string log = places.log_path.empty() ? "the log" : places.log_path;
  if (Is(caption, "No files found"))
    return About(places.starting_dir, "no file matches the filter \"" + places.filter + "\"");
  if (Is(caption, "Processing is finished")) return "";
  if (Is(caption, "No URLs converted"))
    return Plain("no URL converted: no absolute URL of the pages matches the Base URL");
  if (Is(caption, "Out of disk space"))
    return About(log, "the log (--log) cannot be written: " + ErrorInWords(ENOSPC));
  if (Is(caption, "Failed to open the log file")) return About(log, "the log (--log) cannot be opened");
  if (Is(caption, "Failed to close the log file"))
    return About(log, "the log (--log) could not be closed; its last lines may be missing");
  // Without a report path there is nothing to name, so the box falls through to its own words; an
  // error of 0 is worded as EIO so that a reason still appears.
  if (Is(caption, "Link report not written") && !places.report_path.empty())
    return About(places.report_path, "the link report (--report) cannot be written: " +
                                         ErrorInWords(places.report_error != 0 ? places.report_error : EIO) +
                                         "; the conversion itself is not affected");
  if (Is(caption, "Startup failure"))
    return About(places.starting_dir, "the directories could not all be read; nothing was converted");
  if (Is(caption, "Processing aborted")) return Plain("the run was aborted after an error");
  // Any other box, in its own words on one line.
  return Plain(OneLine(caption) + ": " + OneLine(text));
}

std::string QuestionLine(const char* text) {
  std::string question = text ? text : "";
  // Searching from the end finds the last blank line: "Cannot read a.htm.\n\nSkip it?" leaves
  // "Skip it?". A text without one is asked whole.
  const size_t paragraph = question.rfind("\n\n");
  if (paragraph != std::string::npos) question = question.substr(paragraph + 2);
  return Plain(OneLine(question));
}

bool IsPhaseStatus(const std::string& status) {
  // Only the beginning is compared, so a status with more text after the phase still counts.
  for (const char* phase : {"Starting up...", "Scanning directories...", "Processing files..."})
    if (status.compare(0, strlen(phase), phase) == 0) return true;
  return false;
}

std::string EndOfRunLine(int worker_result) {
  switch (worker_result) {
    case kWorkerStopped: return Plain("stopped before the end; the pages not reached are as they were");
    case kWorkerStoppedAutomatically:
      return Plain("stopped at the first failure (--on-error stop); the pages not reached are as they were");
    default: return "";
  }
}
