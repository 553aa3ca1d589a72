// concurrent_pages_test.cpp: pages converted on several threads at once come out byte for byte as
// they do one by one, with the same URL counts and link listings, in both passes.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/page_listing.h"
#include "engine/page_rewriter.h"
#include "engine/pass_helpers.h"
#include "platform/fault_point.h"
#include "platform/faults.h"
#include "tests/engine/page_values.h"
#include "tests/engine/random_pages.h"
#include "tests/engine/rewrite_streams.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 4;

// What converting one page gives.
struct Converted {
  RewriteOutcome outcome = kRewriteReadFailed;
  std::string output;
  int64_t urls = 0;
  int64_t bytes = 0;
  std::vector<std::pair<std::string, uint32_t>> listed;  // each value's text and line

  bool operator==(const Converted& other) const {
    return outcome == other.outcome && output == other.output && urls == other.urls && bytes == other.bytes &&
           listed == other.listed;
  }
};

// One page of the set: its file and the place in the site it is converted for. The directories
// differ from page to page, so that a directory remembered from another thread's page would show.
struct Page {
  std::string file;
  PageValues values;
  bool listed;
};

class ConcurrentPages : public ::testing::Test {
 protected:
  void SetUp() override {
    forms_.extended = true;
    forms_.aliases = {"example.com"};
    const char* const dirs[] = {"\\", "\\docs\\", "\\docs\\sub\\", "\\img\\", "\\a\\b\\c\\d\\"};
    const char* const base_urls[] = {"www.example.com", "www.example.com/docs"};
    std::mt19937 random(15u);
    for (int i = 0; i < 16; ++i) {
      // From a few bytes to pages of several blocks, whose patterns straddle the block edges.
      const size_t size = i % 4 == 0 ? 200 + random() % 3000 : kRewriteBlockSize * (i % 3) + random() % 90000;
      Page page;
      page.file = "p" + std::to_string(i) + ".htm";
      page.values.base_url = base_urls[i % 2];
      page.values.relative_dir = page.values.tree_dir = dirs[i % 5];
      page.listed = i % 3 == 1;  // the longest pages unlisted, which may go on in segments
      dir_.Write(page.file, RandomPage(random, size));
      pages_.push_back(page);
    }
  }

  // The page through the double-quoted pass or the extended one; to_stream writes it to the
  // file out_name and reads it back, else the pass writes into memory.
  Converted Convert(const Page& page, bool extended, bool to_stream, const std::string& out_name) const {
    Converted result;
    PageValues values = page.values;
    values.link_forms = extended ? &forms_ : nullptr;
    PageContext context = values.Context();
    PageListing listing;
    if (page.listed) context.listing = &listing;
    // Written to a stream, a long page may take helpers, which the threads' pages share.
    if (to_stream) context.pass_helpers = &spare_;
    FILE* input = fopen(dir_.Join(page.file).c_str(), "rb");
    if (!input) return result;
    if (to_stream) {
      FILE* output = fopen(dir_.Join(out_name).c_str(), "w+b");
      if (output) {
        result.outcome = RewritePage(context, input, output, result.urls, result.bytes);
        result.output = ReadBack(output);
        fclose(output);
      }
    } else {
      result.outcome = RewritePageToText(context, input, &result.output, result.urls, result.bytes);
    }
    fclose(input);
    for (const ListedValue& value : listing.values()) result.listed.emplace_back(listing.TextOf(value), value.line);
    return result;
  }

  // Converts every page one by one, then each thread its own share of them, round after round,
  // and names every page whose result differed.
  void CheckPass(bool extended) {
    // Pages of two blocks or more go on in segments past their first block, on helpers that the
    // threads take from one run's spares; the results alone are made in memory, without them.
    RewriteSetSegments(kRewriteBlockSize, 5000);
    std::vector<Converted> alone;
    for (const Page& page : pages_) alone.push_back(Convert(page, extended, false, ""));
    int converted_pages = 0;
    for (const Converted& c : alone) {
      ASSERT_EQ(kRewriteEndReached, c.outcome);
      converted_pages += c.urls > 0 ? 1 : 0;
    }
    ASSERT_GT(converted_pages, 8) << "the pages must give the passes work";

    std::vector<std::vector<std::string>> differences(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([this, t, extended, &alone, &differences] {
        const std::string out_name = "out" + std::to_string(t) + ".htm";
        for (int round = 0; round < kRounds; ++round) {
          for (size_t i = static_cast<size_t>(t); i < pages_.size(); i += kThreads) {
            const bool to_stream = (round + static_cast<int>(i)) % 2 == 1;
            if (!(Convert(pages_[i], extended, to_stream, out_name) == alone[i]))
              differences[t].push_back(pages_[i].file + " in round " + std::to_string(round) +
                                       (to_stream ? " (stream)" : " (memory)"));
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
      for (const std::string& page : differences[t]) ADD_FAILURE() << "thread " << t << ": " << page << " differs";
    EXPECT_EQ(3, spare_.Take(4)) << "every helper taken is given back";
  }

  void TearDown() override { RewriteSetSegments(size_t{2} << 20, size_t{256} << 10); }

  TempDir dir_;
  LinkForms forms_;
  std::vector<Page> pages_;
  mutable PassHelpers spare_{3};
};

TEST_F(ConcurrentPages, DoubleQuotedPassGivesWhatItGivesAlone) { CheckPass(false); }

TEST_F(ConcurrentPages, ExtendedPassGivesWhatItGivesAlone) { CheckPass(true); }

// The fault injector under calls from several threads at once: every call is counted, and the
// armed one fails once, whichever thread makes it, wherever it falls in the count.
TEST(ConcurrentFaults, TheArmedCallFailsOnceWhicheverThreadMakesIt) {
  constexpr long kCallsEach = 20000;
  for (long armed : {1L, 2L, 777L, kThreads * kCallsEach / 2, kThreads * kCallsEach}) {
    SCOPED_TRACE("armed call " + std::to_string(armed));
    PlatFaultArm(armed, EIO);
    std::atomic<int> failures{0};
    std::atomic<int> wrong_errors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (long i = 0; i < kCallsEach; ++i) {
          const int error = PlatFaultNext();
          if (error == EIO) ++failures;
          else if (error != 0) ++wrong_errors;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(kThreads * kCallsEach, PlatFaultCallCount());
    EXPECT_EQ(1, failures.load());
    EXPECT_EQ(0, wrong_errors.load());
    EXPECT_TRUE(PlatFaultFired());
  }
  PlatFaultDisarm();
}

}  // namespace
