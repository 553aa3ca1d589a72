// failed_entries.cpp: the entries a run passed over after an error, and the end-of-run texts that
// name them.
#include "job/failed_entries.h"

#include <mutex>

void FailedEntries::Record(const char* full_path) {
  std::lock_guard<std::mutex> hold(lock_);
  ++count_;
  if (first_.size() < kFailedNamesShown) first_.emplace_back(full_path ? full_path : "");
}

size_t FailedEntries::Count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return count_;
}

std::vector<std::string> FailedEntries::First() const {
  std::lock_guard<std::mutex> hold(lock_);
  return first_;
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
