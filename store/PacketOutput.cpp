#include "PacketOutput.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Crc32c.h"
#include "FileLayer.h"
#include "LongWork.h"

namespace store::packet {

namespace {
// Records per batch: a few megabytes of a register's packet.
constexpr RecId kBatchRecords = 16384;
}  // namespace

void FileSink::take(std::string_view bytes) { w_.write(bytes); }

void Batch::grow(std::size_t need) {
  const std::size_t cap = std::max({need, cap_ * 2, std::size_t(64) << 10});
  auto bigger = std::make_unique_for_overwrite<char[]>(cap);
  if (pos_) std::memcpy(bigger.get(), buf_.get(), pos_);
  buf_ = std::move(bigger);
  cap_ = cap;
}

void Out::hand(std::string_view s) {
  if (withCrc_) crc_ = crc32c(s, crc_);
  length_ += s.size();
  sink_.take(s);
}

void Out::putRecords(const RecordTable& table, const std::function<void(Batch&, RecId, RecId)>& encode) {
  const RecId limit = table.idLimit();
  const std::size_t batches = (std::size_t(limit) + kBatchRecords - 1) / kBatchRecords;
  const unsigned threads = workerCount();
  const auto alone = [&] {
    Batch batch;
    for (std::size_t k = 0; k < batches; ++k) {
      batch.clear();
      const RecId from = static_cast<RecId>(k * kBatchRecords);
      encode(batch, from, static_cast<RecId>(std::min<std::size_t>(limit, from + std::size_t(kBatchRecords))));
      if (!batch.bytes().empty()) put(batch.bytes());
    }
  };
  if (batches <= 1 || threads <= 1) return alone();

  // The encoders take the batches in turn, into slots the writer (this
  // thread) empties in order; a slot is taken again once its batch is
  // handed on, so that a few batches are held at a time.
  struct Slot {
    Batch batch;
    std::uint32_t crc = 0;  // of the batch alone
    bool ready = false;
  };
  const std::size_t slotCount = std::size_t(threads) * 2;
  std::vector<Slot> slots(slotCount);
  std::mutex m;
  std::condition_variable changed;
  std::size_t claimed = 0, written = 0;
  bool failed = false;
  std::exception_ptr error;
  auto fail = [&](std::exception_ptr e) {
    std::lock_guard lock(m);
    if (!error) error = std::move(e);
    failed = true;
    changed.notify_all();
  };

  auto encoder = [&] {
    for (;;) {
      std::size_t k;
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return failed || claimed >= batches || claimed < written + slotCount; });
        if (failed || claimed >= batches) return;
        k = claimed++;
      }
      Slot& slot = slots[k % slotCount];
      try {
        slot.batch.clear();
        const RecId from = static_cast<RecId>(k * kBatchRecords);
        encode(slot.batch, from, static_cast<RecId>(std::min<std::size_t>(limit, from + std::size_t(kBatchRecords))));
        if (withCrc_) slot.crc = crc32c(slot.batch.bytes());
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      std::lock_guard lock(m);
      slot.ready = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) helpers.emplace_back(encoder);
  } catch (const std::system_error&) {
    // Fewer threads than asked: those there do the work; none, this one.
    if (helpers.empty()) return alone();
  }

  for (std::size_t k = 0; k < batches; ++k) {
    Slot& slot = slots[k % slotCount];
    {
      std::unique_lock lock(m);
      changed.wait(lock, [&] { return failed || slot.ready; });
      if (failed) break;
    }
    try {
      // The batch's checksum was made with it; what is buffered before it
      // goes first.
      flush();
      const std::string_view bytes = slot.batch.bytes();
      if (withCrc_) crc_ = crc32cCombine(crc_, slot.crc, bytes.size());
      length_ += bytes.size();
      if (!bytes.empty()) sink_.take(bytes);
    } catch (...) {
      fail(std::current_exception());
      break;
    }
    std::lock_guard lock(m);
    slot.ready = false;
    written = k + 1;
    changed.notify_all();
  }
  for (std::thread& t : helpers) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace store::packet
