// job_queue_test.cpp: posted and sent job messages reach the loop in order; a sender returns
// once its message is handled, or at once on the loop's own thread, or when the loop has gone.
#include "job/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(JobQueue, OrderAndTheSendersWait) {
  JobQueue queue;
  queue.Reset(nullptr);
  JobMessage taken;
  EXPECT_FALSE(queue.Take(&taken, 0));
  EXPECT_TRUE(queue.OnLoopThread());

  std::atomic<bool> send_returned{false};
  std::thread worker([&] {
    EXPECT_FALSE(queue.OnLoopThread());
    queue.Post(JobMessage{1, 10, 0});
    queue.Send(JobMessage{2, 20, 0});
    send_returned = true;
    queue.Post(JobMessage{3, 30, 0});
  });
  ASSERT_TRUE(queue.Take(&taken, 10000));
  EXPECT_EQ(taken.message, 1u);
  queue.Handled();
  ASSERT_TRUE(queue.Take(&taken, 10000));
  EXPECT_EQ(taken.message, 2u);
  EXPECT_EQ(taken.wparam, 20u);
  // The send is taken but not yet handled: its sender is still held, so nothing follows it.
  EXPECT_FALSE(send_returned.load());
  EXPECT_FALSE(queue.Take(&taken, 0));
  queue.Handled();
  ASSERT_TRUE(queue.Take(&taken, 10000));
  EXPECT_EQ(taken.message, 3u);
  queue.Handled();
  worker.join();
  EXPECT_TRUE(send_returned.load());
}

std::vector<unsigned> handled_on_loop;
void HandleOnLoop(const JobMessage& message) {
  EXPECT_TRUE(message.sent);
  handled_on_loop.push_back(message.message);
}

TEST(JobQueue, ASendFromTheLoopIsHandledAtOnceAndClosingLetsTheSendersGo) {
  handled_on_loop.clear();
  JobQueue queue;
  queue.Reset(HandleOnLoop);
  queue.Send(JobMessage{7, 0, 0});
  EXPECT_EQ(std::vector<unsigned>{7}, handled_on_loop);
  JobMessage taken;
  EXPECT_FALSE(queue.Take(&taken, 0)) << "nothing was queued for it";

  // A sender the loop never answers returns once the loop has gone.
  std::atomic<bool> send_returned{false};
  std::thread worker([&] {
    queue.Send(JobMessage{8, 0, 0});
    send_returned = true;
  });
  ASSERT_TRUE(queue.Take(&taken, 10000));
  EXPECT_EQ(8u, taken.message);
  EXPECT_TRUE(taken.sent);
  queue.Close();
  worker.join();
  EXPECT_TRUE(send_returned.load());
  // Closed, it takes nothing in until it is opened again.
  queue.Post(JobMessage{9, 0, 0});
  EXPECT_FALSE(queue.Take(&taken, 0));
  queue.Reset(nullptr);
  queue.Post(JobMessage{10, 0, 0});
  ASSERT_TRUE(queue.Take(&taken, 0));
  EXPECT_EQ(10u, taken.message);
  EXPECT_FALSE(taken.sent);
  queue.Handled();
}

}  // namespace
