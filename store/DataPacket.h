#pragma once
// The data packet: field definitions and rows, in one of three forms (XML in
// Windows-1250, XML in UTF-8, binary with a 4-byte signature). What the rest
// of the program reads and writes packets through; the forms themselves are
// in PacketXmlReader, PacketXmlWriter and PacketBinary.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "FileLayer.h"

#include "PacketForm.h"
#include "RecordTable.h"
#include "StoreError.h"

namespace store {

// The form `Default` resolves to for a file name.
PacketForm resolveForm(const std::filesystem::path& path, PacketForm form);

// Parses a whole packet held in memory. Throws StoreError with a clear text
// when the bytes are neither form or are damaged.
RecordTable parsePacket(std::string_view bytes);

// Reads and parses a file. Errors name the file.
RecordTable loadPacket(const std::filesystem::path& path);

// Reads a file as loadPacket does, every check included, and says how
// many records it holds; a binary packet's records are not kept on the way.
std::uint64_t checkPacket(const std::filesystem::path& path);

// A register read ahead on a thread of its own, started as soon as its file
// is known (while the windows are still being made), and handed over when
// it is wanted. The table handed over is always the file as it is then: a
// file replaced or written to since it was read, or one that could not be
// read, hands over nothing, and the caller reads the file itself, meeting
// its errors where it always did.
class PacketPreload {
 public:
  explicit PacketPreload(std::filesystem::path path);
  ~PacketPreload();  // waits for the reading to end
  PacketPreload(const PacketPreload&) = delete;
  PacketPreload& operator=(const PacketPreload&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Waits for the reading to end.
  void wait();
  // Waits for the reading to end; the table read when the file now at
  // `path` is the one that was read, else nothing. Hands the table over
  // once; later calls give nothing.
  std::optional<RecordTable> take(const std::filesystem::path& path);

 private:
  std::filesystem::path path_;
  std::optional<RecordTable> table_;
  files::FileStamp stamp_;
  std::thread thread_;
};

// Writes every live record of `table` in natural order in the given form
// (Default resolved from the path) through the file layer: a temporary file
// in the same directory, flushed, synced and renamed over `path`.
void savePacket(const RecordTable& table, const std::filesystem::path& path, PacketForm form);

// The packet as bytes (for tests and round trips).
std::string packetBytes(const RecordTable& table, PacketForm form);

}  // namespace store
