// Long work on threads of its own, with the starting thread kept waiting
// and called back, and work split over all cores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "LongWork.h"

using namespace store;

namespace {

// Waiter that counts its calls, remembers the last share reported, and notes whether every waiting
// call came on the thread given at construction.
class CountingWaiter : public Waiter {
 public:
  explicit CountingWaiter(std::thread::id starter) : starter_(starter) {}
  void waiting(double share) override {
    ++calls;
    // Once any call comes from another thread, onStarter stays false for good.
    onStarter = onStarter && std::this_thread::get_id() == starter_;
    lastShare = share;
  }
  void finished() override { ++finishedCalls; }
  int calls = 0;
  int finishedCalls = 0;
  bool onStarter = true;
  double lastShare = -2;

 private:
  std::thread::id starter_;
};

}  // namespace

TEST(LongWork, TheStarterWaitsAndHearsTheProgressWhileTheWorkRunsElsewhere) {
  CountingWaiter waiter(std::this_thread::get_id());
  std::thread::id workThread;
  std::atomic<bool> release{false};
  // The work spins until this thread sets release after 150 ms, so it runs long enough for the
  // starter to be called while waiting.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    release = true;
  });
  runLong(&waiter, [&](Progress& p) {
    workThread = std::this_thread::get_id();
    // With a total of 4 and 1 added, the share is 1 / 4 = 0.25. Nothing is added later, so that is
    // the last share the waiter must see.
    p.setTotal(4);
    p.add(1);
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  releaser.join();
  EXPECT_NE(workThread, std::this_thread::get_id());
  EXPECT_GT(waiter.calls, 0);
  EXPECT_TRUE(waiter.onStarter);
  EXPECT_DOUBLE_EQ(waiter.lastShare, 0.25);
  EXPECT_EQ(waiter.finishedCalls, 1);
}

TEST(LongWork, WithoutAWaiterAndFromWithinWorkTheWorkRunsInline) {
  const auto me = std::this_thread::get_id();
  std::thread::id seen;
  // With no waiter, the work must run on the calling thread itself.
  runLong(nullptr, [&](Progress&) { seen = std::this_thread::get_id(); });
  EXPECT_EQ(seen, me);

  CountingWaiter waiter(me);
  std::thread::id outer, inner;
  runLong(&waiter, [&](Progress&) {
    outer = std::this_thread::get_id();
    // A waiter must never be called off the starting thread.
    runLong(&waiter, [&](Progress&) { inner = std::this_thread::get_id(); });
  });
  EXPECT_EQ(inner, outer);
  EXPECT_TRUE(waiter.onStarter);
}

TEST(LongWork, AnErrorOfTheWorkReachesTheStarter) {
  CountingWaiter waiter(std::this_thread::get_id());
  // An exception thrown by the work is rethrown on the starter.
  EXPECT_THROW(runLong(&waiter, [](Progress&) { throw std::runtime_error("disk full"); }), std::runtime_error);
  // 100,000 items in pieces of 1000: every piece but the one starting at 0 throws, and the error
  // must reach the caller.
  EXPECT_THROW(parallelFor(100000, [](std::size_t from, std::size_t) {
                 if (from > 0) throw std::runtime_error("bad piece");
               }, 1000),
               std::runtime_error);
}

TEST(LongWork, ParallelForVisitsEveryItemOnce) {
  // The sizes cover zero items, one item, less than one piece of 1000, and a count that is no
  // multiple of 1000.
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{100003}}) {
    std::vector<std::atomic<int>> seen(n);
    parallelFor(n, [&](std::size_t from, std::size_t to) {
      // Every call must get a non-empty range.
      ASSERT_LT(from, to);
      for (std::size_t i = from; i < to; ++i) ++seen[i];
    }, 1000);
    // Each item must be counted exactly once: 0 means a gap and 2 an overlap.
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i], 1) << "item " << i << " of " << n;
  }
}
