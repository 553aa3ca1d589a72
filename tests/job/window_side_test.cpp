// window_side_test.cpp: the one window-side handler of the job's messages with a front end's own
// part around it, and the launch of a run as every front end makes it.
#include "job/window_side.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "job/host.h"
#include "job/job_control.h"
#include "job/job_state.h"
#include "job/status_text.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/job_window.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {
constexpr long kBound = 10000;  // only keeps a broken run from hanging the test

// What the front end's hooks saw, interleaved with the host calls the handlers made.
std::vector<std::string> hook_calls;
void Before(const JobMessage& message) { hook_calls.push_back("before " + std::to_string(message.message)); }
void After(const JobMessage& message) {
  hook_calls.push_back("after " + std::to_string(message.message));
  for (const std::string& line : HostSequence()) hook_calls.push_back("  " + line);
  ResetScriptedHost();
}
void OwnStatus(uintptr_t text) {
  char shown[64];
  ReadStatusText(text, shown, sizeof shown);
  hook_calls.push_back(std::string("own status ") + shown);
}

time_t FixedClock() { return LocalTime(15, 4); }

class WindowSideTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetScriptedHost();
    ResetSettings();
    ResetJobSignals();
    hook_calls.clear();
    job_waits = JobWaits{};
    // No worker: without its exit code the end of a run counts as a stop.
    PlatWaitThread(worker_thread, kBound);
    PlatCloseThread(worker_thread);
    worker_thread = nullptr;
  }
  void TearDown() override {
    PlatSetClock(nullptr);
    PlatWaitThread(worker_thread, kBound);
  }
};
}  // namespace

TEST_F(WindowSideTest, EachMessageGoesToItsHandlerBetweenTheFrontEndsHooks) {
  PlatSetClock(FixedClock);
  job_running = 1;
  const JobFrontEnd hooks = {nullptr, Before, After};
  static const char kText[] = "Scanning directories...";
  const uintptr_t text = reinterpret_cast<uintptr_t>(kText);
  const std::string status = std::to_string(WM_JOB_STATUS);
  const std::string finished = std::to_string(WM_JOB_FINISHED);
  const std::string file_error = std::to_string(WM_JOB_FILE_ERROR);

  EXPECT_FALSE(HandleJobMessage(JobMessage{WM_JOB_STATUS, text, 0, true}, hooks));
  // With the worker gone a question is left alone; the hooks still see it.
  EXPECT_FALSE(HandleJobMessage(JobMessage{WM_JOB_FILE_ERROR, text, 2, false}, hooks));
  EXPECT_FALSE(HandleJobMessage(JobMessage{4711, 0, 0, false}, hooks));
  EXPECT_TRUE(HandleJobMessage(JobMessage{WM_JOB_FINISHED, kFinishAllProcessed, 0, false}, hooks));
  EXPECT_EQ((std::vector<std::string>{"before " + status, "after " + status, "  " + StatusCall(kText),
                                      "before " + file_error, "after " + file_error,
                                      "before 4711", "after 4711",
                                      "before " + finished, "after " + finished,
                                      "  " + StatusCall("Stopped processing (03:04 PM)..."), "  reset", "  idle: 1"}),
            hook_calls);
  EXPECT_EQ(0, job_running);
}

TEST_F(WindowSideTest, FrontEndsOwnStatusDisplayReplacesTheStatusLine) {
  static const char kText[] = "Starting up...";
  const JobFrontEnd own = {OwnStatus, nullptr, nullptr};
  EXPECT_FALSE(HandleJobMessage(JobMessage{WM_JOB_STATUS, reinterpret_cast<uintptr_t>(kText), 0, true}, own));
  EXPECT_EQ(std::vector<std::string>{"own status Starting up..."}, hook_calls);
  EXPECT_EQ(std::vector<std::string>{}, HostSequence());
}

TEST_F(WindowSideTest, LaunchStartsTheRunInTheBusyLookOrTellsWhyNot) {
  KeepCurrentDir kept;
  TempDir dir;
  dir.Write("a.htm", "<a href=\"http://www.example.com/b.htm\">");
  RunRequest request;
  request.base_url = "www.example.com";
  request.filter = "*.htm";
  request.web_root_dir = dir.path + kPlatSeparator;
  request.starting_dir = request.web_root_dir;
  request.read_settings = StoreLiveSettings;

  OpenJobWindow();
  ASSERT_EQ(0, LaunchJob(request));
  EXPECT_EQ(1, job_running);
  ASSERT_TRUE(PumpUntilFinished(kBound));
  EXPECT_EQ("idle: 0", HostSequence().at(0));
  EXPECT_EQ("idle: 1", HostSequence().back());
  EXPECT_EQ(0, job_running);
  EXPECT_EQ("<a href=\"b.htm\">", dir.Read("a.htm"));
  CloseJobWindow();

  // A filter too long for the job's field: the run cannot start, and the window is idle again.
  ResetScriptedHost();
  request.filter = std::string(kFilterSize, '*');
  EXPECT_EQ(1, LaunchJob(request));
  EXPECT_EQ((std::vector<std::string>{"idle: 0", BoxCall("Failed to start processing", kBoxOk | kBoxIconError),
                                      "idle: 1"}),
            HostSequence());
  EXPECT_EQ(0, job_running);
}
