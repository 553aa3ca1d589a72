// job_queue_test.cpp: posted and sent job messages reach the loop in order; a sender returns
// once its message is handled.
#include "job/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(JobQueue, OrderAndTheSendersWait) {
  QueueReset(nullptr);
  JobMessage taken;
  EXPECT_FALSE(QueueTake(&taken, 0));
  EXPECT_TRUE(QueueOnLoopThread());

  std::atomic<bool> send_returned{false};
  std::thread worker([&] {
    EXPECT_FALSE(QueueOnLoopThread());
    QueuePost(JobMessage{1, 10, 0});
    QueueSend(JobMessage{2, 20, 0});
    send_returned = true;
    QueuePost(JobMessage{3, 30, 0});
  });
  ASSERT_TRUE(QueueTake(&taken, 10000));
  EXPECT_EQ(taken.message, 1u);
  QueueHandled();
  ASSERT_TRUE(QueueTake(&taken, 10000));
  EXPECT_EQ(taken.message, 2u);
  EXPECT_EQ(taken.wparam, 20u);
  // The send is taken but not yet handled: its sender is still held, so nothing follows it.
  EXPECT_FALSE(send_returned.load());
  EXPECT_FALSE(QueueTake(&taken, 0));
  QueueHandled();
  ASSERT_TRUE(QueueTake(&taken, 10000));
  EXPECT_EQ(taken.message, 3u);
  QueueHandled();
  worker.join();
  EXPECT_TRUE(send_returned.load());
}

}  // namespace
