// store_run_request.h: the part of a run's request that the settings record decides.
#ifndef ZOLVANE_SETTINGS_STORE_RUN_REQUEST_H
#define ZOLVANE_SETTINGS_STORE_RUN_REQUEST_H

#include "job/run_request.h"
#include "settings/settings_store.h"

// A request without inputs: the subdirectories option, the link forms, the reader of the live
// settings and the threads that convert pages. The front end fills in the four inputs.
RunRequest StoreRunRequest(const SettingsStore& store);

#endif
