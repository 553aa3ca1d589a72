// settings_store.cpp: the settings record and the live reads that the job and the conversion make.
#include "settings/settings_store.h"

#include "job/live_settings.h"

SettingsStore settings_store;
std::mutex redir_dir_guard;

void ReplaceRedirectionHistory(HistoryList&& updated) {
  std::lock_guard<std::mutex> hold(redir_dir_guard);
  settings_store.redir_dir_history.entries.swap(updated.entries);
}

std::string LiveRedirectionDirectory() {
  std::lock_guard<std::mutex> hold(redir_dir_guard);
  const auto& entries = settings_store.redir_dir_history.entries;
  return entries.empty() ? std::string() : entries.front();
}

// The option fields are 32-bit values written on the window thread; the controls of all but
// results_redirection are disabled during a run, and results_redirection is a single aligned word.
int LiveMakeBaks() { return settings_store.make_baks; }
int LiveResultsRedirection() {
  std::lock_guard<std::mutex> hold(redir_dir_guard);
  return settings_store.results_redirection;
}
int LiveLogging() { return settings_store.logging; }
int LiveCorruptFilesAction() { return settings_store.corrupt_files_action; }
int LiveLongWorkBeep() { return settings_store.long_work_beep; }
