// activity_log.h: the user's record of every run: start line, one line per file, errors, summary.
#ifndef ZOLVANE_JOB_ACTIVITY_LOG_H
#define ZOLVANE_JOB_ACTIVITY_LOG_H

#include <cstdint>
#include <string>

extern std::string log_path;  // fixed once at start-up by BuildLogPath; a run's request may name another

// The program's directory followed by "zolvane.log"; 0, or 1 when no memory could be had.
int BuildLogPath();
// BuildLogPath's rule applied to a given command line: the program's directory + "zolvane.log" into
// out; 0, or 1 when no memory could be had.
int LogPathFromCommandLine(const char* command_line, std::string* out);
// LogStart's result for a log that cannot be opened.
constexpr int kLogCannotOpen = 1;
// Opens the log for appending and writes the start line: 0; kLogCannotOpen when it cannot be
// opened; else the errno of the failed write.
int LogStart();
// The same with the log at path instead of log_path.
int LogStart(const std::string& path);
// A converted file; 0 or the errno of the failed write.
int LogFileLine(const char* full_path, int64_t bytes, int64_t url_count);
// A page a restore went through or left, with what became of it in words; 0 or the errno of the
// failed write.
int LogPageNote(const char* full_path, const char* note);
// A restore's counts, before the summary: pages restored and pages with a backup left as they
// are; 0 or the errno of the failed write.
int LogRestoreCounts(int32_t restored, int32_t left);
// A file error the user was told about; 0 or the errno of the failed write.
int LogFileError(const char* full_path, int error_number);
// The summary; closes the log; 0 or the errno of the failed write.
int LogStop(int reason, int32_t files_found, int64_t bytes_processed, int64_t urls_converted);
// A line that LogStop writes after the summary of this run (the link report's); from either thread.
void LogAfterSummary(const std::string& line);
// True while a run's log is open (between LogStart and LogStop).
bool LogIsOpen();
// The text of a runtime error number.
const char* ErrorText(int error_number);
// The log file's size in kilobytes, whether it exists, and its removal (Advanced Preferences).
long LogSizeK();
bool LogExists();
// The file name beside the log (the window's link report, zolvane-links.csv, lies there).
std::string FileBesideLog(const char* name);
int DeleteLog();

#endif
