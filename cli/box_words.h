// box_words.h: the job's message boxes and end-of-run states as zolvane-cli's one-line messages,
// "zolvane-cli: PATH: reason" or "zolvane-cli: reason"; the window keeps the boxes' own texts.
#ifndef ZOLVANE_CLI_BOX_WORDS_H
#define ZOLVANE_CLI_BOX_WORDS_H

#include <string>

// What the lines name: the places of the run and the reasons the job kept.
struct BoxPlaces {
  std::string starting_dir;  // full path
  std::string filter;
  std::string log_path;      // the log's full path, or empty
  std::string report_path;   // the link report's full path, or empty
  int report_error = 0;      // errno value of the report that could not be written
};

// The line for a box that is no question; empty for one whose news the run's own lines already
// give (the failed pages are each named, and the summary counts them).
std::string BoxLine(const char* text, const char* caption, const BoxPlaces& places);

// A question in one line: the failure it is about was named just before, so only its last
// paragraph, the question itself, is asked.
std::string QuestionLine(const char* text);

// The status texts of a run's phases ("Starting up...", "Scanning directories...", "Processing
// files..."), the only ones shown as lines of their own; the others (pausing, skipping, the end)
// belong to the window's status bar and to the live line on a terminal.
bool IsPhaseStatus(const std::string& status);

// The line that says how a run ended early, for a result of the job (a WorkerResult); empty for a
// run that ended otherwise, which the summary and the lines before it tell.
std::string EndOfRunLine(int worker_result);

#endif
