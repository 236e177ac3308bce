/*
 * Runs long work off the starting thread and splits work that divides across the cores. runLong
 * starts one worker thread and polls it every 20 ms, calling the waiter between polls, then joins
 * it and passes on the work's exception ahead of the waiter's. parallelFor hands out pieces from a
 * shared atomic counter to helper threads and to the calling thread. A thread-local flag, set by
 * InsideLongWork for the span of any work, makes runLong called from inside work run inline rather
 * than start another thread.
 */
#include "LongWork.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace store {

namespace {

// Set on the threads of long work: work started from there runs inline.
thread_local bool insideLongWork = false;

// Sets the flag for its scope and restores the earlier value on exit, so nested scopes leave it
// set until the outermost one ends.
class InsideLongWork {
 public:
  InsideLongWork() : was_(insideLongWork) { insideLongWork = true; }
  ~InsideLongWork() { insideLongWork = was_; }
  InsideLongWork(const InsideLongWork&) = delete;
  InsideLongWork& operator=(const InsideLongWork&) = delete;

 private:
  bool was_;
};

constexpr auto kWaitStep = std::chrono::milliseconds(20);

}  // namespace

double Progress::share() const {
  const std::uint64_t total = total_.load(std::memory_order_relaxed);
  // A total of 0 means the total is not yet known: done 5 with total 0 gives -1, and done 5 of 10
  // gives 0.5; done past the total is capped at 1.
  if (total == 0) return -1;
  return std::min(1.0, static_cast<double>(done_.load(std::memory_order_relaxed)) / static_cast<double>(total));
}

void runLong(Waiter* waiter, const std::function<void(Progress&)>& work) {
  Progress progress;
  // Runs inline without a waiter or when already inside long work; the flag is still set, so work
  // started from within it also runs inline.
  if (!waiter || insideLongWork) {
    InsideLongWork inside;
    work(progress);
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      InsideLongWork inside;
      work(progress);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(m);
    done = true;
    cv.notify_all();
  });
  std::exception_ptr waiterError;
  bool waited = false;
  for (;;) {
    {
      std::unique_lock lock(m);
      // The predicate is checked under the lock, so a done set before the wait began is still
      // seen; a false return after 20 ms leads to a call of the waiter.
      if (cv.wait_for(lock, kWaitStep, [&] { return done; })) break;
    }
    // Once the waiter has thrown it is not called again, but the loop keeps waiting for the work
    // to end.
    if (waiterError) continue;
    try {
      waited = true;
      waiter->waiting(progress.share());
    } catch (...) {
      // The work goes on to its end; the waiter's error comes after it.
      waiterError = std::current_exception();
    }
  }
  worker.join();
  // finished is called only if waiting was called at least once, so work that ends within the
  // first 20 ms gives the waiter no calls at all.
  if (waited) {
    try {
      waiter->finished();
    } catch (...) {
      if (!waiterError) waiterError = std::current_exception();
    }
  }
  // The work's exception is passed on ahead of the waiter's.
  if (error) std::rethrow_exception(error);
  if (waiterError) std::rethrow_exception(waiterError);
}

unsigned workerCount() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency gives 0 when the count is unknown; the clamp turns that into 1.
  return std::clamp(n, 1u, 64u);
}

void parallelFor(std::size_t n, const std::function<void(std::size_t, std::size_t)>& body, std::size_t grain) {
  if (n == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  // For example, n 40000 with grain 16384 gives 3 pieces, so no more than 3 threads are used.
  const std::size_t pieces = (n + grain - 1) / grain;
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(workerCount(), pieces));
  if (threads <= 1) {
    body(0, n);
    return;
  }
  // Smaller pieces than the threads strictly need, so that a thread slowed
  // by the rest of the machine does not hold up the others.
  const std::size_t piece = std::max(grain, n / (threads * 8) + 1);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto run = [&] {
    InsideLongWork inside;
    for (;;) {
      // Once a piece has thrown, threads take no new pieces; pieces already running go on to their
      // end.
      if (failed.load(std::memory_order_relaxed)) return;
      // The counter can pass n by up to one piece per thread; the check below then ends that
      // thread.
      const std::size_t from = next.fetch_add(piece);
      if (from >= n) return;
      try {
        body(from, std::min(n, from + piece));
      } catch (...) {
        std::lock_guard lock(errorLock);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(run);
  // The calling thread works as well, which is why threads - 1 helpers are started.
  run();
  for (std::thread& t : helpers) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace store
