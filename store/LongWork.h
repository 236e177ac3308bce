#pragma once
// Long work on a large register without a frozen window: the work runs on
// threads of its own (all of the machine's cores where it splits), while
// the thread that started it keeps calling a waiter, which lets the window
// repaint and show the progress. The work only reads what the window shows;
// its result takes effect on the starting thread once it is over.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace store {

// How far the work has got, set by the work from any thread.
class Progress {
 public:
  void setTotal(std::uint64_t total) { total_.store(total, std::memory_order_relaxed); }
  void add(std::uint64_t n) { done_.fetch_add(n, std::memory_order_relaxed); }
  void set(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
  // 0 to 1; below 0 while the total is not known.
  double share() const;

 private:
  std::atomic<std::uint64_t> done_{0}, total_{0};
};

// Called on the starting thread while the work runs elsewhere: first after
// a few hundredths of a second, then at least that often, to the end; and
// once when work it waited for has ended (the work's result is not in
// effect yet then).
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void waiting(double share) = 0;
  virtual void finished() {}
};

// Runs `work` on a thread of its own and calls `waiter` meanwhile; returns
// when the work is over and passes on its exception. Without a waiter, or
// when called from within long work, the work runs on the calling thread.
void runLong(Waiter* waiter, const std::function<void(Progress&)>& work);

// The threads worth starting for work that splits: the processor's cores.
unsigned workerCount();

// Calls body(from, to) over pieces of [0, n) on all cores, the calling
// thread included; pieces hold at least `grain` items. The first exception
// of a piece is passed on once every thread has ended.
void parallelFor(std::size_t n, const std::function<void(std::size_t, std::size_t)>& body,
                 std::size_t grain = 16384);

}  // namespace store
