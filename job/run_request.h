// run_request.h: everything a run is started with, handed in by the front end as one value: the
// inputs, and the function through which the job reads the settings while it runs.
#ifndef ZOLVANE_JOB_RUN_REQUEST_H
#define ZOLVANE_JOB_RUN_REQUEST_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/link_forms.h"

// The settings the job reads, as they stand at one moment. The window may change the redirection
// choice during a run (the other options are grayed then), so each read is taken afresh and
// shows the old or the new redirection, never a mix of the two.
struct LiveSettings {
  int32_t logging = 0;
  int32_t long_work_beep = 0;
  int32_t make_baks = 0;
  int32_t corrupt_files_action = 0;  // an ErrorHandlingMode
  int32_t results_redirection = 0;
  std::string redirection_directory;  // entry 0 of the redirection history; empty when there is none
  // Redirected: the files the run does not convert are copied into the tree too, so that it works
  // on its own.
  int32_t copy_other_files = 0;
};

// The front end's reader of its settings store; it must be callable from either thread.
using LiveSettingsReader = LiveSettings (*)();

// Receives the unified diff of one page that a preview found would change, one call a page, on the
// worker thread; context is the request's diff_context.
using DiffSink = void (*)(const char* text, size_t length, void* context);

// Receives the link report's text in parts, in order, on the worker thread; 0, or the errno value
// of a failure to take one (no more parts come then).
using ReportSink = int (*)(const char* text, size_t length, void* context);

struct RunRequest {
  std::string base_url;      // as typed
  std::string filter;
  std::string web_root_dir;  // full path ending in a separator
  std::string starting_dir;  // full path ending in a separator, at or below web_root_dir
  bool include_subdirs = true;
  // The link forms beyond the double-quoted pass; fixed for the whole run.
  LinkForms link_forms;
  // Restore: pages that are still their backup's conversion get the backup's text back, in place
  // only (a request that redirects results is refused).
  bool restore = false;
  // The log a run with logging on appends to; empty: the process's own (log_path, beside the
  // program).
  std::string log_path;
  // Read at the moments the job needs a setting: at the start of the run (logging), for every
  // page (redirection, backups, error handling), at a question, and at the end (the beep).
  LiveSettingsReader read_settings = nullptr;
  // A preview: the whole run with its questions, counts and end, writing nothing (no page, backup,
  // directory, working file or log).
  bool dry_run = false;
  // The diff of every page that would change goes here; a sink makes the run a preview, since a
  // diff beside a real run's writes could show what was not done. nullptr: no diff.
  DiffSink diff_sink = nullptr;
  void* diff_context = nullptr;
  // A preview's redirection directory does not exist yet: the front end makes it before a real
  // run, so the preview takes it as made.
  bool redirection_to_be_made = false;
  // Where the link report goes after the run (full path or relative to the current directory at
  // the start); empty for no report file.
  std::string report_path;
  // Without a path: the report's text goes here instead (the front end's standard output), and a
  // failure to take it is the front end's to tell.
  ReportSink report_sink = nullptr;
  void* report_context = nullptr;
  // Without a path or a sink: the report is gathered and checked all the same, for its figures
  // alone (link_report_missing), and written nowhere.
  bool report_checked = false;
  // The threads that convert pages: 1 converts them on the worker itself, as ever; 0 one for each
  // processor core; more, that many. What the user sees (the outputs, the log, the questions and
  // their order) is the same whichever it is.
  int jobs = 1;
};

#endif
