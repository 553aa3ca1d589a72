// run_result.h: what a run did, in the status bar's one line once it has ended, and the numbers of
// the window's own texts grouped by the user's locale.
#ifndef ZOLVANE_UI_RUN_RESULT_H
#define ZOLVANE_UI_RUN_RESULT_H

#include <cstdint>
#include <string>

// The kind of run the window launched.
enum RunKind { kRunConvert, kRunPreview, kRunRestore };

// The user's locale's digit grouping ("107,315" in English), no decimals.
std::string GroupedNumber(long long value);
// The same with one decimal ("2.1").
std::string GroupedTenths(long long tenths);

// When the window launches a run: its kind and start, the status bar emptied, the tally cleared.
void NoteRunLaunched(RunKind kind);
// The worker's page notes (any thread): a page went through, with url_count URLs converted in it.
void TallyPageDone(int64_t url_count);

// What the finished run's counts say, for the run's end reason (a FinishReason); elapsed in ms.
struct RunCounts {
  long long pages = 0;
  long long converted = 0;
  long long unchanged = 0;
  long long failed = 0;
  long long urls = 0;
  long long restored = 0;
  long long left = 0;
  long long backups_replaced = 0;
  unsigned long long elapsed_ms = 0;
};
std::string RunResultLine(RunKind kind, int reason, const RunCounts& counts);
struct RunResults;
// At the run's end: the line for the run the window launched, into the status bar.
void ShowRunResult(const RunResults& results);

#endif
