// live_settings.cpp: the job's live reads, forwarded to the front end's reader of its settings.
#include "job/live_settings.h"

#include <atomic>

namespace {
// Set on the window thread before the worker starts, read by both threads during the run.
std::atomic<LiveSettingsReader> live_reader{nullptr};
}  // namespace

void UseLiveSettings(LiveSettingsReader reader) { live_reader.store(reader); }

LiveSettings ReadLiveSettings() {
  LiveSettingsReader reader = live_reader.load();
  return reader ? reader() : LiveSettings{};
}

int LiveMakeBaks() { return ReadLiveSettings().make_baks; }
int LiveResultsRedirection() { return ReadLiveSettings().results_redirection; }
int LiveCopyOtherFiles() { return ReadLiveSettings().copy_other_files; }
std::string LiveRedirectionDirectory() { return ReadLiveSettings().redirection_directory; }
int LiveLogging() { return ReadLiveSettings().logging; }
int LiveCorruptFilesAction() { return ReadLiveSettings().corrupt_files_action; }
int LiveLongWorkBeep() { return ReadLiveSettings().long_work_beep; }
