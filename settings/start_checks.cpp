// start_checks.cpp: the checks both front ends make before a job starts.
#include "settings/start_checks.h"

const char kNoRedirectionDirCaption[] = "No redirection directory";
const char kNoRedirectionDirText[] =
    "Results redirection is on, but no redirection directory is set. Please choose one in "
    "Options, Results Redirection.";

namespace {
std::string run_web_root_dir;
std::string run_current_dir;
}  // namespace

void RememberRunPlaces(const std::string& web_root_dir, const std::string& current_dir) {
  run_web_root_dir = web_root_dir;
  run_current_dir = current_dir;
}

const std::string& RunWebRootDirectory() { return run_web_root_dir; }
const std::string& RunCurrentDirectory() { return run_current_dir; }

bool RedirectionWithoutDirectory(const SettingsStore& store) {
  if (!store.results_redirection) return false;
  // A running job may be replacing the list; read it under its guard.
  std::lock_guard<std::mutex> hold(redir_dir_guard);
  const auto& entries = store.redir_dir_history.entries;
  return entries.empty() || entries.front().empty();
}
