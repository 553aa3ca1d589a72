// settings_store.cpp: the settings record, and the reader of it that the front ends hand a run.
#include "settings/settings_store.h"

SettingsStore settings_store;
std::mutex redir_dir_guard;

void ReplaceRedirectionHistory(HistoryList&& updated) {
  std::lock_guard<std::mutex> hold(redir_dir_guard);
  settings_store.redir_dir_history.entries.swap(updated.entries);
}

// The option fields are 32-bit values written on the window thread; the controls of all but
// results_redirection are disabled during a run, and results_redirection is read under the guard
// of the directory it goes with.
LiveSettings StoreLiveSettings() {
  LiveSettings live;
  live.logging = settings_store.logging;
  live.long_work_beep = settings_store.long_work_beep;
  live.make_baks = settings_store.make_baks;
  live.corrupt_files_action = settings_store.corrupt_files_action;
  std::lock_guard<std::mutex> hold(redir_dir_guard);
  live.results_redirection = settings_store.results_redirection;
  live.copy_other_files = settings_store.copy_other_files;
  const auto& entries = settings_store.redir_dir_history.entries;
  if (!entries.empty()) live.redirection_directory = entries.front();
  return live;
}
