// failed_entries.cpp: the entries a run passed over after an error, and the end-of-run texts that
// name them.
#include "job/failed_entries.h"

#include <mutex>

namespace {
std::mutex failed_lock;
size_t failed_count = 0;
std::vector<std::string> first_failed;
}  // namespace

void ClearFailedEntries() {
  std::lock_guard<std::mutex> hold(failed_lock);
  failed_count = 0;
  first_failed.clear();
}

void RecordFailedEntry(const char* full_path) {
  std::lock_guard<std::mutex> hold(failed_lock);
  ++failed_count;
  if (first_failed.size() < kFailedNamesShown) first_failed.emplace_back(full_path ? full_path : "");
}

size_t FailedEntryCount() {
  std::lock_guard<std::mutex> hold(failed_lock);
  return failed_count;
}

std::vector<std::string> FirstFailedEntries() {
  std::lock_guard<std::mutex> hold(failed_lock);
  return first_failed;
}

std::string FilesFailedText(size_t count, const std::vector<std::string>& first, bool logging,
                            const std::string& log_file) {
  std::string text = "One or more files caused an error during processing.";
  if (count == 0) return text;
  text += "\n\n" + std::to_string(count) + (count == 1 ? " file was" : " files were") + " skipped after an error:";
  for (const std::string& name : first) text += "\n" + name;
  const bool more = count > first.size();
  if (logging)
    text += std::string("\n\n") + (more ? "The log file " + log_file + " names them all."
                                        : "The log file " + log_file + " has their errors.");
  else if (more)
    text += "\n\nTurn on \"Log all file activity\" in Options > Advanced Preferences to have every one named in the log.";
  return text;
}

std::string NoUrlsConvertedText(long long links_in_extended_forms) {
  std::string text = "No URLs were converted because no absolute URLs matching the given criteria were found.";
  if (links_in_extended_forms <= 0) return text;
  text += "\n\nThe pages hold " + std::to_string(links_in_extended_forms) +
          (links_in_extended_forms == 1 ? " link" : " links") +
          " to the site in the forms of today's pages (https:// or // links, single quotes or none, srcset, style "
          "sheets). To convert them, check \"Convert the extended link forms\" in Options > Link Types.";
  return text;
}
