// failed_entries.h: the pages and directories a run passed over after an error, kept so that the
// run's closing box can say how many and name the first few.
#ifndef ZOLVANE_JOB_FAILED_ENTRIES_H
#define ZOLVANE_JOB_FAILED_ENTRIES_H

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// How many names the closing box shows; the log names the rest.
constexpr size_t kFailedNamesShown = 5;

// A run's own list: recorded by the window side as each failure is passed over, and by the walk
// for a directory it could not read. Safe from any thread.
class FailedEntries {
 public:
  void Record(const char* full_path);
  size_t Count() const;
  // The first kFailedNamesShown names, in the order they failed.
  std::vector<std::string> First() const;

 private:
  mutable std::mutex lock_;
  size_t count_ = 0;
  std::vector<std::string> first_;
};

// The closing box of a run with errors: its fixed first sentence, then how many failed, the first
// names, and where the rest are (the log when logging is on and open at log_file).
std::string FilesFailedText(size_t count, const std::vector<std::string>& first, bool logging, const std::string& log_file);

// The box of a run that converted no URL: its fixed sentence, and when the pages hold links of the
// site in the forms the extended link forms convert, how many and where to turn them on.
std::string NoUrlsConvertedText(long long links_in_extended_forms);

#endif
