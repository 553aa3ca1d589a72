// status_text_test.cpp: the worker's status texts reach the window whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "job/job_state.h"
#include "job/status_text.h"
#include "tests/support/scripted_host.h"

TEST(StatusText, PostedAndSentTextsAreCopiedForTheWindow) {
  ResetScriptedHost();
  // The largest 32-bit int prints ten digits in both places, giving the longest text that counts
  // from zero up can produce.
  PostStatusText("Processing files... (file %d of %d)...", 2147483647, 2147483647);
  SendStatusText("Starting up...");
  auto posted = HostCallsOf("post");
  auto sent = HostCallsOf("send");
  ASSERT_EQ(1u, posted.size());
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(WM_JOB_STATUS, posted[0].message);
  EXPECT_EQ(WM_JOB_STATUS, sent[0].message);

  char out[kStatusTextSize];
  // Read only after the later send, so this also shows that the second text did not overwrite the
  // first.
  ReadStatusText(posted[0].wparam, out, sizeof out);
  EXPECT_STREQ("Processing files... (file 2147483647 of 2147483647)...", out) << "the longest text fits";
  ReadStatusText(sent[0].wparam, out, sizeof out);
  EXPECT_STREQ("Starting up...", out);
  // Six bytes hold five characters and the terminator, so "Starting up..." is cut to "Start".
  char small[6];
  ReadStatusText(sent[0].wparam, small, sizeof small);
  EXPECT_STREQ("Start", small) << "a short window buffer is never overrun";
}

TEST(StatusText, WindowNeverReadsAHalfWrittenText) {
  ResetScriptedHost();
  PostStatusText("Processing files... (file %d of %d)...", 1, 1);
  // Taken once before the worker starts; the loop below keeps reading through this same value
  // while newer texts are posted.
  uintptr_t buffer = HostCallsOf("post").at(0).wparam;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Texts of different lengths, so that a torn read would show.
    for (int i = 0; i < 20000; ++i) PostStatusText("Processing files... (file %d of %d)...", i % 2 ? 7 : 1234567, 9);
    done = true;
  });
  // "1 of 1" is the text posted before the thread starts; the worker's own end in 9.
  std::regex whole(R"(Processing files\.\.\. \(file (1|7|1234567) of (1|9)\)\.\.\.)");
  int reads = 0;
  // The second condition forces one read even if the worker finishes first.
  while (!done || reads == 0) {
    char out[kStatusTextSize];
    ReadStatusText(buffer, out, sizeof out);
    ASSERT_TRUE(std::regex_match(out, whole)) << out;
    ++reads;
  }
  worker.join();
  ResetScriptedHost();
}
