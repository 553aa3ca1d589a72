// settings_store.h: the one process-wide record of the options and the input histories.
#ifndef ZOLVANE_SETTINGS_SETTINGS_STORE_H
#define ZOLVANE_SETTINGS_SETTINGS_STORE_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "job/run_request.h"

// An ordered list of texts, most recent first.
struct HistoryList {
  std::vector<std::string> entries;
};

struct SettingsStore {
  int32_t long_work_beep;
  int32_t make_baks;
  int32_t corrupt_files_action;
  int32_t logging;
  int32_t include_subdirs;
  int32_t results_redirection;
  int32_t copy_other_files;  // redirected runs copy the files they do not convert into the tree
  int32_t link_report;  // a run writes the link report beside the log
  int32_t parallel_processing;  // a run converts pages on every processor core
  HistoryList base_url_history;
  HistoryList filter_history;
  HistoryList web_root_history;
  HistoryList starting_dir_history;
  HistoryList redir_dir_history;  // entry 0 is the redirection directory in force
  // The extended link forms (the Link Types dialog), stored under a key of their own.
  int32_t extended_links;
  std::vector<std::string> site_aliases;
  int32_t append_index_file;
  std::string index_file_name;
};

extern SettingsStore settings_store;

// Guards redir_dir_history, which the window replaces while a running job reads entry 0.
// The window builds the new list apart and swaps it in with ReplaceRedirectionHistory.
extern std::mutex redir_dir_guard;
void ReplaceRedirectionHistory(HistoryList&& updated);

// The settings a run reads, taken from the store: the reader the front ends hand the job.
LiveSettings StoreLiveSettings();

#endif
