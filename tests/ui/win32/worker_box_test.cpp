// worker_box_test.cpp: the worker's closing boxes are active and take Return and Esc.
#include <windows.h>

#include <string>

#include "job/job_state.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

namespace {
bool StartsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares as different, so an empty status line gives false.
  return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

TEST_F(MainWindowTest, TheWorkersClosingBoxesAreActiveAndTakeReturnAndEsc) {
  char saved_dir[1024];
  // A run moves the process's current directory into the site, so the place to return to is noted
  // once for all rows.
  GetCurrentDirectoryA(sizeof saved_dir, saved_dir);
  ASSERT_EQ(StartWindow(), 0);
  const struct {
    const char* caption;
    bool file_error;  // else: pages without links
    WORD key;
    const char* final_status;
  } kCases[] = {
      {"No URLs converted", false, VK_RETURN, "Finished processing ("},
      {"No URLs converted", false, VK_ESCAPE, "Finished processing ("},
      {"Processing is finished", true, VK_RETURN, "Stopped processing ("},
      {"Processing is finished", true, VK_ESCAPE, "Stopped processing ("},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.caption) + (c.key == VK_RETURN ? ", Return" : ", Esc"));
    // Each row has its own site, removed at the end of the pass.
    TempDir site;
    site.Write("a.html", "<p>no links</p>\n");
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.file_error) {
      // Another program holds this page open: a file error, skipped without a question.
      site.Write("locked.html", "<p>held</p>\n");
      // Share mode 0 keeps everyone else, the worker included, from opening the page until the
      // handle is closed.
      lock = CreateFileA(site.Join("locked.html").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    }
    settings_store.corrupt_files_action = kErrorsSkip;
    SetInputs("www.site.test", "*.html", site.path, site.path);
    boxes_->Clear();
    // The key must be lined up before Start, because the box opens and is answered inside
    // WaitForIdle.
    boxes_->TypeKeys({c.key});
    Command(kStartButtonId);
    // The result is kept and asserted only after the lock is closed and the directory restored. An
    // ASSERT here would leave the test at once and skip both, and the site could not be removed.
    bool idle = WaitForIdle();
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    SetCurrentDirectoryA(saved_dir);
    ASSERT_TRUE(idle) << "the box did not take the key";

    ASSERT_EQ(boxes_->seen().size(), 1u);
    const SeenBox& box = boxes_->seen()[0];
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.icon, BoxIcon::kInformation);
    EXPECT_TRUE(box.owned_by_main);
    EXPECT_TRUE(box.active);
    EXPECT_EQ(box.key, c.key);
    // Only the beginning is compared, as the text goes on after the bracket. One skipped page is
    // enough to turn "Finished" into "Stopped".
    EXPECT_TRUE(StartsWith(TextOf(kStatusLineId), c.final_status)) << TextOf(kStatusLineId);
  }
}
