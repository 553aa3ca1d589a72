// store_run_request_test.cpp: what a run's request takes from the settings record: the threads
// that convert pages from the parallel processing option, beside the options it always took.
#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "settings/store_run_request.h"

TEST(StoreRunRequest, ParallelProcessingGivesEveryCoreAndOffGivesTheWorkerAlone) {
  const struct {
    int32_t parallel_processing;
    int32_t include_subdirs;
    int jobs;
    bool subdirs;
  } kCases[] = {
      {1, 1, 0, true},
      {0, 1, 1, true},
      {1, 0, 0, false},
      {-3, 0, 0, false},  // edited by hand: on, as the dialog's box shows it
  };
  for (const auto& c : kCases) {
    SettingsStore store{};
    store.parallel_processing = c.parallel_processing;
    store.include_subdirs = c.include_subdirs;
    store.extended_links = 1;
    const RunRequest request = StoreRunRequest(store);
    EXPECT_EQ(request.jobs, c.jobs) << c.parallel_processing;
    EXPECT_EQ(request.include_subdirs, c.subdirs) << c.parallel_processing;
    EXPECT_TRUE(request.link_forms.extended) << c.parallel_processing;
    EXPECT_EQ(request.read_settings, &StoreLiveSettings) << c.parallel_processing;
    // Nothing of the inputs: the front end fills them in.
    EXPECT_TRUE(request.base_url.empty() && request.web_root_dir.empty()) << c.parallel_processing;
  }
}
