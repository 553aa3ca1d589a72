// run_result.cpp: the status bar's line of what a run did, with numbers grouped by the user's locale.
#include "ui/run_result.h"

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "job/job_messages.h"
#include "job/run_results.h"
#include "ui/main_window.h"

namespace {

// Keeps what the window must remember about the current run and words its result for the status
// bar. NoteRunLaunched records the kind and start time and clears the two page tallies,
// TallyPageDone raises them while pages go through, and ShowRunResult joins them with the job's
// own statistics at the end. The tallies are atomic because the worker adds to them while the
// window thread resets and reads them. A launch has to be noted before its first page is tallied,
// or that page is lost from the count.
RunKind launched_kind = kRunConvert;
ULONGLONG launched_at = 0;
std::atomic<long long> pages_converted{0};
std::atomic<long long> pages_unchanged{0};

std::string LocaleText(LCTYPE type, const char* fallback) {
  char text[16];
  return GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) > 0 ? text : fallback;
}

// The locale's "3;0" (threes, repeated) is NUMBERFMT's 3 and "3;2;0" its 32; a grouping without
// the closing ";0" does not repeat its last group, which NUMBERFMT says with a 0 after it.
UINT GroupingOf(const std::string& grouping) {
  // With "3;2;0" the closing ";0" is cut off and the digits 3 and 2 build 32; with a plain "3"
  // nothing is cut and the result is 30, one group of three and no more. An empty text gives 0, no
  // grouping.
  const bool repeats = grouping.size() >= 2 && grouping.compare(grouping.size() - 2, 2, ";0") == 0;
  UINT value = 0;
  for (size_t i = 0; i < grouping.size() - (repeats ? 2 : 0); ++i)
    if (grouping[i] >= '0' && grouping[i] <= '9') value = value * 10 + static_cast<UINT>(grouping[i] - '0');
  return repeats ? value : value * 10;
}

std::string Formatted(const std::string& digits, UINT decimals) {
  // These two strings must stay alive until GetNumberFormatA returns, since the format holds
  // pointers into them.
  std::string decimal = LocaleText(LOCALE_SDECIMAL, ".");
  std::string thousand = LocaleText(LOCALE_STHOUSAND, ",");
  NUMBERFMTA format = {};
  format.NumDigits = decimals;
  format.LeadingZero = 1;
  format.Grouping = GroupingOf(LocaleText(LOCALE_SGROUPING, "3;0"));
  format.lpDecimalSep = &decimal[0];
  format.lpThousandSep = &thousand[0];
  format.NegativeOrder = 1;
  char out[64];
  if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits.c_str(), &format, out, sizeof out) > 0) return out;
  // When the system cannot format the number, it is shown ungrouped.
  return digits;
}

std::string Plural(long long count, const char* one, const char* many) {
  return GroupedNumber(count) + " " + (count == 1 ? one : many);
}

// The words that tell a run which did not go to its end.
const char* EndingPrefix(int reason) {
  switch (reason) {
    case kFinishStoppedByUser: return "Stopped: ";
    case kFinishStoppedAutomatically: return "Aborted: ";
    case kFinishFailed: return "Failed: ";
    default: return "";
  }
}

}  // namespace

std::string GroupedNumber(long long value) { return Formatted(std::to_string(value), 0); }

std::string GroupedTenths(long long tenths) {
  // The sign is taken apart first because integer division drops it: -5 tenths gives 0 and 5, and
  // only the kept sign makes it "-0.5".
  const char* sign = tenths < 0 ? "-" : "";
  long long magnitude = llabs(tenths);
  return Formatted(sign + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10), 1);
}

void NoteRunLaunched(RunKind kind) {
  launched_kind = kind;
  launched_at = GetTickCount64();
  pages_converted.store(0);
  pages_unchanged.store(0);
  HWND status_bar = ControlHandle(kStatusBarId);
  if (status_bar) SendMessageA(status_bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
}

// The conditional picks the counter itself, so the increment is one atomic step on it.
void TallyPageDone(int64_t url_count) { ++(url_count > 0 ? pages_converted : pages_unchanged); }

std::string RunResultLine(RunKind kind, int reason, const RunCounts& counts) {
  if (reason == kFinishNoFiles) return "No files matching the filter found";
  // Adding 50 rounds to the nearest tenth: 2149 ms gives 21, shown as 2.1, and 2150 ms gives 22.
  const std::string seconds = "; " + GroupedTenths(static_cast<long long>((counts.elapsed_ms + 50) / 100)) + " s";
  const std::string failed = GroupedNumber(counts.failed) + " failed";
  std::string line = EndingPrefix(reason);
  switch (kind) {
    case kRunRestore:
      return line + "Restored " + Plural(counts.restored, "page", "pages") + " from their backups; " +
             GroupedNumber(counts.left) + " left as they are, " + failed + seconds;
    case kRunPreview:
      line += "Preview: " + Plural(counts.converted, "page", "pages") + " would change, " +
              GroupedNumber(counts.unchanged) + " unchanged, " + failed;
      break;
    case kRunConvert:
      line += Plural(counts.pages, "page", "pages") + ": " + GroupedNumber(counts.converted) + " converted, " +
              GroupedNumber(counts.unchanged) + " unchanged, " + failed;
      break;
  }
  line += "; " + Plural(counts.urls, "URL", "URLs");
  if (counts.backups_replaced > 0) line += "; " + Plural(counts.backups_replaced, "backup", "backups") + " replaced";
  return line + seconds;
}

void ShowRunResult(const RunResults& results) {
  const JobStatistics& statistics = results.counts;
  RunCounts counts;
  counts.pages = statistics.files_processed;
  counts.converted = pages_converted.load();
  counts.unchanged = pages_unchanged.load();
  counts.failed = static_cast<long long>(results.entries_failed);
  counts.urls = statistics.urls_converted;
  counts.restored = statistics.pages_restored;
  counts.left = statistics.pages_left;
  counts.backups_replaced = statistics.backups_replaced;
  // Time is taken here, before AfterJobMessage opens its boxes, so waiting on them is not counted.
  counts.elapsed_ms = GetTickCount64() - launched_at;
  const std::string line = RunResultLine(launched_kind, results.reason, counts);
  HWND status_bar = ControlHandle(kStatusBarId);
  // The bar may be missing, as start-up goes on without it. The text is sent, not posted, because
  // the line ends with this function.
  if (status_bar) SendMessageA(status_bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(line.c_str()));
}
