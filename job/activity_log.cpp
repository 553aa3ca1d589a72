// activity_log.cpp: the user's activity log beside the program: its place, its lines, its error texts.
#include "job/activity_log.h"

#include <errno.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <new>

#include "engine/placement_errors.h"
#include "platform/platform.h"

std::string log_path;

namespace {

// Separators that end the program's directory: Windows accepts '/' as well as '\'.
#ifdef _WIN32
constexpr const char* kPathSeparators = "\\/";
#else
constexpr const char* kPathSeparators = "/";
#endif

constexpr const char* kLogName = "zolvane.log";
constexpr const char* kLongTime = "%B %d, %Y  %I:%M:%S%p";
constexpr const char* kShortTime = "%H:%M:%S";

// The worker writes file lines while the window thread may write an error line or, after a
// 10-second wait that ran out, the summary and the close: the stream pointer and each line are
// guarded so that no write ever meets a closed stream and lines stay whole.
std::mutex log_lock;
std::string after_summary;  // written after the summary of the run, then forgotten
FILE* log_file = nullptr;
// The errno of the stream's first failure, reported again while the error state sticks.
int log_failure = 0;

char error_text_buffer[24];

const char* const kReasonTexts[] = {
    "Successful finish (all files processed)",
    "Successful finish (one or more file skipped)",
    "Stopped by user",
    "Automatically stopped because of an error",
    "Failed to start processing because of an error",
    "Didn't find any files to process",
};

bool LocalTime(time_t when, struct tm* parts) {
#ifdef _WIN32
  return localtime_s(parts, &when) == 0;
#else
  return localtime_r(&when, parts) != nullptr;
#endif
}

// The clock's current time in one of the two formats (strftime in the program's "C" locale).
void FormatNow(const char* format, char* out, size_t out_size) {
  struct tm parts;
  out[0] = '\0';
  if (LocalTime(PlatNow(), &parts) && strftime(out, out_size, format, &parts) == 0) out[0] = '\0';
}

// After a line's one formatted write: push it to the file, so that a full disk shows now and not
// at the close, and a run that never reaches its summary keeps every line written. Then ask the
// stream for its (sticky) error state.
int FinishWrite(FILE* file) {
  fflush(file);
  if (!ferror(file)) return 0;
  int error = errno;
  if (error == 0) error = log_failure != 0 ? log_failure : EIO;
  if (log_failure == 0) log_failure = error;
  return error;
}

}  // namespace

int LogPathFromCommandLine(const char* command_line, std::string* out) {
  try {
    // The program's path: the quoted text, or the text up to the first blank.
    std::string line = command_line ? command_line : "";
    std::string program;
    if (!line.empty() && line[0] == '"') {
      size_t close = line.find('"', 1);
      program = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
      program = line.substr(0, line.find(' '));
    }
    // Everything after the last separator becomes the log's name.
    size_t last = program.find_last_of(kPathSeparators);
    if (last == std::string::npos) {
      *out = kLogName;
    } else {
      *out = program.substr(0, last + 1) + kLogName;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int BuildLogPath() { return LogPathFromCommandLine(PlatCommandLine(), &log_path); }

int LogStart() { return LogStart(log_path); }

int LogStart(const std::string& path) {
  std::lock_guard<std::mutex> hold(log_lock);
  // A text with an inner zero would open a different file than the one named.
  if (path.empty() || path.find('\0') != std::string::npos) return kLogCannotOpen;
  if (log_file) {
    // An earlier run's log that never got its summary: close it rather than leak it.
    fclose(log_file);
    log_file = nullptr;
  }
  FILE* file = PlatOpenFile(path.c_str(), "a");
  if (!file) return kLogCannotOpen;
  log_file = file;
  log_failure = 0;
  char when[64];
  FormatNow(kLongTime, when, sizeof when);
  errno = 0;
  fprintf(file, "\nStarted processing: [%s]\n", when);
  return FinishWrite(file);
}

int LogFileLine(const char* full_path, int64_t bytes, int64_t url_count) {
  char when[32];
  FormatNow(kShortTime, when, sizeof when);
  std::lock_guard<std::mutex> hold(log_lock);
  if (!log_file) return EBADF;
  errno = 0;
  fprintf(log_file, "[%s] %s: \t%" PRId64 " bytes, %" PRId64 " %s\n", when, full_path ? full_path : "",
          bytes, url_count, url_count == 1 ? "URL" : "URLs");
  return FinishWrite(log_file);
}

int LogPageNote(const char* full_path, const char* note) {
  char when[32];
  FormatNow(kShortTime, when, sizeof when);
  std::lock_guard<std::mutex> hold(log_lock);
  if (!log_file) return EBADF;
  errno = 0;
  fprintf(log_file, "[%s] %s: \t%s\n", when, full_path ? full_path : "", note);
  return FinishWrite(log_file);
}

int LogRestoreCounts(int32_t restored, int32_t left) {
  char when[32];
  FormatNow(kShortTime, when, sizeof when);
  std::lock_guard<std::mutex> hold(log_lock);
  if (!log_file) return EBADF;
  errno = 0;
  fprintf(log_file, "[%s] Restored from their backups: %" PRId32 " %s; left as they are: %" PRId32 "\n", when,
          restored, restored == 1 ? "page" : "pages", left);
  return FinishWrite(log_file);
}

int LogFileError(const char* full_path, int error_number) {
  char when[32];
  FormatNow(kShortTime, when, sizeof when);
  const char* text = ErrorText(error_number);
  std::lock_guard<std::mutex> hold(log_lock);
  if (!log_file) return EBADF;
  errno = 0;
  fprintf(log_file, "[%s] Error: %s: %s\n", when, full_path ? full_path : "", text);
  return FinishWrite(log_file);
}

int LogStop(int reason, int32_t files_found, int64_t bytes_processed, int64_t urls_converted) {
  char when[64];
  FormatNow(kLongTime, when, sizeof when);
  char other_reason[24];
  const char* reason_text = other_reason;
  if (reason >= 0 && reason < static_cast<int>(sizeof kReasonTexts / sizeof kReasonTexts[0])) {
    reason_text = kReasonTexts[reason];
  } else {
    snprintf(other_reason, sizeof other_reason, "#%d", reason);
  }
  std::lock_guard<std::mutex> hold(log_lock);
  if (!log_file) return EBADF;
  errno = 0;
  fprintf(log_file,
          "Stopped processing: [%s] - %s\n"
          "                    Total files found:     %" PRId32 "\n"
          "                    Total bytes processed: %" PRId64 "\n"
          "                    Total URLs converted:  %" PRId64 "\n",
          when, reason_text, files_found, bytes_processed, urls_converted);
  if (!after_summary.empty()) fprintf(log_file, "%s\n", after_summary.c_str());
  after_summary.clear();
  int result = FinishWrite(log_file);
  // Closed in every case; a close that fails is a summary that may not have reached the disk.
  errno = 0;
  if (fclose(log_file) != 0 && result == 0) result = errno != 0 ? errno : EIO;
  log_file = nullptr;
  return result;
}

void LogAfterSummary(const std::string& line) {
  std::lock_guard<std::mutex> hold(log_lock);
  after_summary = line;
}

std::string FileBesideLog(const char* name) {
  const size_t separator = log_path.find_last_of("\\/");
  return (separator == std::string::npos ? std::string() : log_path.substr(0, separator + 1)) + name;
}

bool LogIsOpen() {
  std::lock_guard<std::mutex> hold(log_lock);
  return log_file != nullptr;
}

const char* ErrorText(int error_number) {
  switch (error_number) {
    case 2:
      return "File not found";
    case 5:
      return "I/O error";
    case 12:
      return "Not enough core memory";
    case 13:
      return "Access denied (file is already in use or write-protected)";
    case 23:
    case 24:
      return "Too many files open (very low on resources)";
    case 28:
      return "Out of disk space";
    case kErrorPageChanged:
      return "The page was changed by another program while it was converted";
    case kErrorLeftoverHolding:
      return "A file ~tempold.$$$ left by an interrupted run lies beside this page and may hold the only copy "
             "of a page; the pages of its folder are left alone until it is moved or removed";
    case kErrorLeftoverTemporary:
      return "A file ~tempfil.$$$ left by an interrupted run lies where this page is written and may hold the "
             "only copy of a converted page; the pages of its folder are left alone until it is moved or "
             "removed";
    case kErrorNoBackup:
      return "Its backup could not be made, so the page was left unchanged";
    case kErrorNameTooLong:
      return "The name of its backup (the name followed by .bak) is longer than a file name may be";
    case kErrorMarkupTooLong:
      return "A single tag, style sheet or comment with a server directive of this page is too long for the "
             "extended link forms to read at once (32 MiB or more), so the page was left unchanged";
    case kErrorTreeInWebRoot:
      return "Its copy would be written inside the web root; the redirection directory must lie outside it";
    default:
      break;
  }
  if (error_number > kErrorLeftoverOfThread && error_number < kErrorLeftoverOfThread + kLeftoverThreadLimit) {
    // Its own area: the window thread words the log's errors while a question's words are shown.
    thread_local char leftover_text[320];
    snprintf(leftover_text, sizeof leftover_text,
             "A file ~tempfil.%d.$$$ left by an interrupted run lies where this page is written and may hold the "
             "only copy of a converted page; the pages of its folder are left alone until it is moved or removed",
             error_number - kErrorLeftoverOfThread);
    return leftover_text;
  }
  // 91 is the number of the runtime the table was made for; this platform's own number says the same.
  if (error_number == 91 || error_number == ENAMETOOLONG) return "File or path name too long";
  snprintf(error_text_buffer, sizeof error_text_buffer, "#%d", error_number);
  return error_text_buffer;
}

long LogSizeK() {
  // A 64-bit position: a long is 32 bits on Windows, and a log past 2 GiB must not read as 1K.
  std::ifstream file(log_path, std::ios::binary);
  if (log_path.empty() || !file) return 0;
  file.seekg(0, std::ios::end);
  std::streamoff size = file.tellg();
  if (size < 0) return 0;
  if (size < 1024) size = 1024;
  return static_cast<long>(size / 1024);
}

bool LogExists() {
  if (log_path.empty()) return false;
  FILE* file = PlatOpenFile(log_path.c_str(), "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

int DeleteLog() {
  if (log_path.empty()) return 0;
  int error = PlatRemoveFile(log_path.c_str());
  // A log that was not there is gone all the same.
  return error == ENOENT ? 0 : error;
}
