// store_run_request.cpp: a run's request as far as the settings record decides it.
#include "settings/store_run_request.h"

#include "settings/store_link_forms.h"

RunRequest StoreRunRequest(const SettingsStore& store) {
  RunRequest request;
  request.include_subdirs = store.include_subdirs != 0;
  // Fixed for the whole run: the Link Types dialog is not available while one goes on.
  request.link_forms = LinkFormsOf(store);
  request.read_settings = StoreLiveSettings;
  // Every core while the option is on (a hand-edited value other than 0 counts as on, as the
  // dialog shows it); else the pages are converted on the worker itself.
  request.jobs = store.parallel_processing != 0 ? 0 : 1;
  return request;
}
