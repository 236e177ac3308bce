/*
 * Writes and reads the binary data packet. writeBinary sends the header, field definitions, row
 * count and rows through Out, then a trailer holding the body length and the CRC that Out kept.
 * BinaryReader reads through Pieces one piece at a time, reading a piece again when it crosses the
 * window's end. It checks the trailer's length before reading, bounds every count by the bytes
 * left before the trailer, and feeds finished bytes into a running CRC-32C as the window moves.
 * The same reader counts the rows without storing them for checkBinary.
 */
#include "PacketBinary.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Crc32c.h"
#include "LittleEndian.h"
#include "PacketForm.h"
#include "PacketOutput.h"
#include "PacketSource.h"
#include "StoreError.h"

namespace store::packet {

namespace {

// The length that marks a missing value; a text of this length or longer cannot be written, since
// its length would read back as no value.
constexpr std::uint32_t kNoValue = 0xFFFFFFFFu;
constexpr std::size_t kTrailerSize = 12;  // body length u64 + CRC-32 u32
constexpr std::size_t kHeaderSize = 8;    // signature + version

[[noreturn]] void fail(const std::string& text) { throw StoreError(text); }

template <class O>
void put32(O& out, std::uint32_t v) {
  char* w = out.room(4);
  out.advance(store32(w, v));
}

template <class O>
void putBlock(O& out, std::string_view s) {
  if (s.size() >= kNoValue) fail("A text is too long for the binary data packet.");
  put32(out, static_cast<std::uint32_t>(s.size()));
  out.put(s);
}

class BinaryReader : Pieces<BinaryReader> {
  friend class Pieces<BinaryReader>;

 public:
  // Without `keep`, the rows are checked and counted but not stored.
  BinaryReader(Source& src, bool keep) : Pieces(src), keep_(keep) {}

  RecordTable read() {
    const std::uint64_t total = src_.totalSize();
    // limit_ is set first so that every later bound stops where the trailer begins.
    if (total < kHeaderSize + kTrailerSize) fail("The binary data packet is incomplete (it ends too early).");
    limit_ = total - kTrailerSize;
    // Starts the checksum at the window's first byte, so the signature is included in it.
    afterAdvance();
    std::uint32_t version = 0;
    piece([&] {
      need(kHeaderSize);
      // The signature's 4 bytes are skipped; the version is the u32 that follows them.
      version = load32(u(p_ + 4));
      p_ += kHeaderSize;
    });
    if (version != kBinaryVersion)
      fail("The binary data packet has the unknown version " + std::to_string(version) + ".");
    const std::string trailer = src_.bytesAt(total - kTrailerSize, kTrailerSize);
    // The stored length leaves out the header and the trailer: a 100-byte file must store 80.
    if (trailer.size() != kTrailerSize || load64(u(trailer.data())) != total - kHeaderSize - kTrailerSize)
      fail("The binary data packet is incomplete or damaged (its length does not match).");
    storedCrc_ = load32(u(trailer.data() + 8));

    std::vector<FieldDef> defs;
    std::uint32_t rows = 0;
    piece([&] {
      // The piece can be read again after the window moves, so definitions from a cut attempt are
      // dropped first.
      defs.clear();
      const std::uint32_t fieldCount = u32();
      // Each definition takes at least 16 bytes.
      if (fieldCount > remaining() / 16) damaged();
      defs.resize(fieldCount);
      for (FieldDef& d : defs) {
        d.name = std::string(block());
        d.type = std::string(block());
        const std::uint32_t width = u32();
        if (width > std::uint32_t(std::numeric_limits<int>::max())) damaged();
        d.width = static_cast<int>(width);
        d.required = (u32() & 1u) != 0;
      }
      rows = u32();
      // Each value takes at least its 4-byte length; rows of a packet
      // without fields take nothing, so their number is capped instead.
      if (fieldCount ? rows > remaining() / (4ull * fieldCount) : rows > (1u << 24)) damaged();
    });

    RecordTable table(std::move(defs));
    if (keep_) table.reserve(rows);
    rows_ = rows;
    const std::size_t fields = static_cast<std::size_t>(table.fieldCount());
    // One row's values, reused for every row; they view the window, which a later piece can move.
    std::vector<Value> values(fields);
    for (std::uint32_t r = 0; r < rows; ++r) {
      piece([&] {
        for (std::size_t f = 0; f < fields; ++f) {
          const std::uint32_t len = u32();
          if (len == kNoValue) {
            values[f] = std::nullopt;
            continue;
          }
          // A length running past the trailer is damage rather than a cut window, so it fails at
          // once.
          if (len > remaining()) damaged();
          need(len);
          std::string_view v(p_, len);
          p_ += len;
          const auto width = static_cast<std::size_t>(table.defs()[f].width);
          // A value longer than its field's width is cut to it: width 5 keeps the first 5 bytes of
          // a 7-byte text.
          values[f] = v.size() > width ? v.substr(0, width) : v;
        }
        // Appended only after the whole row has been read, so a row read again after NeedMore is
        // not added twice.
        if (keep_) table.append(values);
      });
    }
    // Every byte before the trailer must have been read; bytes left over count as damage.
    if (at(p_) != limit_) damaged();
    // The running CRC covers the bytes dropped with earlier windows; the bytes from crcFrom_ to p_
    // are added here.
    if (crc32c(std::string_view(crcFrom_, static_cast<std::size_t>(p_ - crcFrom_)), crc_) != storedCrc_)
      fail("The binary data packet is damaged (its checksum does not match).");
    return table;
  }

  std::uint32_t rows() const { return rows_; }

 private:
  static const unsigned char* u(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

  // The bytes before the piece being read are done: into the checksum.
  void beforeAdvance() {
    // Only the bytes before mark_ are added, since the window drops exactly those; the cut piece
    // is read again and counted later.
    crc_ = crc32c(std::string_view(crcFrom_, static_cast<std::size_t>(mark_ - crcFrom_)), crc_);
    crcFrom_ = mark_;
  }
  void afterAdvance() { crcFrom_ = begin_; }

  // The bytes left before the trailer, or 0 once reading has passed it.
  std::uint64_t remaining() const { return limit_ - std::min(limit_, at(p_)); }
  [[noreturn]] void damaged() const {
    fail("The binary data packet is damaged near byte " + std::to_string(at(p_)) + ".");
  }
  void need(std::size_t n) {
    if (n > remaining()) damaged();
    // Inside the packet but past the window: NeedMore lets piece move the window and read again,
    // unless the window already reaches the end of the file.
    if (n > left()) {
      if (src_.atEnd()) damaged();  // the file is shorter than it said
      throw NeedMore{};
    }
  }
  std::uint32_t u32() {
    need(4);
    const std::uint32_t v = load32(u(p_));
    p_ += 4;
    return v;
  }
  std::string_view block() {
    const std::uint32_t len = u32();
    need(len);
    std::string_view s(p_, len);
    p_ += len;
    return s;
  }

  const bool keep_;
  std::uint32_t rows_ = 0;
  std::uint64_t limit_ = 0;  // where the trailer begins
  std::uint32_t storedCrc_ = 0;
  std::uint32_t crc_ = 0;    // of the bytes before crcFrom_
  const char* crcFrom_ = nullptr;
};

}  // namespace

void writeBinary(const RecordTable& table, Out& out) {
  out.put(std::string_view(kBinarySignature, sizeof kBinarySignature));
  put32(out, kBinaryVersion);
  const auto& defs = table.defs();
  put32(out, static_cast<std::uint32_t>(defs.size()));
  for (const FieldDef& d : defs) {
    putBlock(out, d.name);
    putBlock(out, d.type);
    // A negative width is written as 0.
    put32(out, static_cast<std::uint32_t>(std::max(d.width, 0)));
    put32(out, d.required ? 1u : 0u);
  }
  if (table.liveCount() > std::numeric_limits<std::uint32_t>::max())
    fail("Too many records for the binary data packet.");
  put32(out, static_cast<std::uint32_t>(table.liveCount()));
  const int fields = table.fieldCount();
  out.putRecords(table, [&](Batch& batch, RecId from, RecId to) {
    for (RecId id = from; id < to; ++id) {
      if (!table.alive(id)) continue;
      for (int f = 0; f < fields; ++f) {
        const Value v = table.value(id, f);
        if (v)
          putBlock(batch, *v);
        else
          put32(batch, kNoValue);
      }
    }
  });
  out.flush();
  char trailer[kTrailerSize];
  // Taken after the flush so that length() counts every byte; subtracting the 8 header bytes gives
  // the length between the version and the trailer.
  store64(trailer, out.length() - kHeaderSize);
  store32(trailer + 8, out.crc());
  out.put(std::string_view(trailer, sizeof trailer));
  out.flush();
}

RecordTable readBinary(Source& src) { return BinaryReader(src, true).read(); }

std::uint64_t checkBinary(Source& src) {
  BinaryReader reader(src, false);
  reader.read();
  return reader.rows();
}

}  // namespace store::packet
