/*
 * Reads and writes the data packet, the stored register, in binary or XML form, from memory or
 * from files. Each read looks at the first bytes: the binary signature selects the binary reader
 * and anything else goes to the XML reader. Each write goes through one Out over a sink, and the
 * form is picked by the caller or, for files, by the extension. PacketPreload reads a file on its
 * own thread. Its take() joins that thread and hands the table over only while the file's stamp
 * still matches the one seen when reading.
 */
#include "DataPacket.h"

#include <cstring>
#include <string>

#include "CodePage.h"
#include "FileLayer.h"
#include "PacketBinary.h"
#include "PacketOutput.h"
#include "PacketSource.h"
#include "PacketXmlReader.h"
#include "PacketXmlWriter.h"

namespace store {

namespace {

using packet::FileSink;
using packet::FileSource;
using packet::MemorySource;
using packet::Out;
using packet::Sink;
using packet::Source;
using packet::StringSink;

// Input shorter than the signature, or empty input, is parsed as XML.
RecordTable readPacket(Source& src) {
  if (src.size() >= sizeof kBinarySignature &&
      std::memcmp(src.data(), kBinarySignature, sizeof kBinarySignature) == 0)
    return packet::readBinary(src);
  return packet::readXml(src);
}

void writePacket(const RecordTable& table, Sink& sink, PacketForm form) {
  Out out(sink, form == PacketForm::Binary || form == PacketForm::Default);
  switch (form) {
    case PacketForm::Xml: packet::writeXml(table, out, false); break;
    case PacketForm::XmlUtf8: packet::writeXml(table, out, true); break;
    case PacketForm::Binary:
    case PacketForm::Default: packet::writeBinary(table, out); break;
  }
  // Pushes whatever Out still holds into the sink, before savePacket commits or packetBytes
  // returns the string.
  out.flush();
}

}  // namespace

// With Default, a ".xml" extension in any ASCII case gives Xml, and any other extension or none
// gives Binary. For example, "reg.XML" gives Xml and "reg.dat" gives Binary.
PacketForm resolveForm(const std::filesystem::path& path, PacketForm form) {
  if (form != PacketForm::Default) return form;
  return cp1250::equalsAsciiNoCase(files::utf8(path.extension()), ".xml") ? PacketForm::Xml : PacketForm::Binary;
}

RecordTable parsePacket(std::string_view bytes) {
  MemorySource src(bytes);
  return readPacket(src);
}

RecordTable loadPacket(const std::filesystem::path& path) {
  FileSource src(path);
  try {
    return readPacket(src);
  } catch (const StoreError& e) {
    throw StoreError("Cannot load file \"" + files::utf8(path) + "\". " + e.what());
  }
}

std::uint64_t checkPacket(const std::filesystem::path& path) {
  FileSource src(path);
  try {
    if (src.size() >= sizeof kBinarySignature &&
        std::memcmp(src.data(), kBinarySignature, sizeof kBinarySignature) == 0)
      return packet::checkBinary(src);
    // XML has no separate check, so the whole table is parsed and its live records are counted.
    return packet::readXml(src).liveCount();
  } catch (const StoreError& e) {
    throw StoreError("Cannot load file \"" + files::utf8(path) + "\". " + e.what());
  }
}

PacketPreload::PacketPreload(std::filesystem::path path) : path_(std::move(path)) {
  // The lambda captures this, and the destructor joins the thread, so the members outlive it. The
  // stamp is taken from the same open source that is read.
  thread_ = std::thread([this] {
    try {
      FileSource src(path_);
      stamp_ = src.stamp();
      table_.emplace(readPacket(src));
    } catch (...) {
      // Not read: whoever wants the register reads it and reports why not.
      table_.reset();
    }
  });
}

PacketPreload::~PacketPreload() { wait(); }

void PacketPreload::wait() {
  if (thread_.joinable()) thread_.join();
}

std::optional<RecordTable> PacketPreload::take(const std::filesystem::path& path) {
  wait();
  std::optional<RecordTable> table = std::move(table_);
  table_.reset();
  files::FileStamp now;
  // A table is dropped if the file's stamp cannot be read now or differs, meaning the file changed
  // after the preload read it. A second take() returns nothing.
  if (table && (!files::stampOf(path, now) || now != stamp_)) table.reset();
  return table;
}

void savePacket(const RecordTable& table, const std::filesystem::path& path, PacketForm form) {
  files::AtomicWriter writer(path);
  FileSink sink(writer);
  writePacket(table, sink, resolveForm(path, form));
  // Reached only when writing threw nothing.
  writer.commit();
}

std::string packetBytes(const RecordTable& table, PacketForm form) {
  std::string bytes;
  StringSink sink(bytes);
  writePacket(table, sink, form);
  return bytes;
}

}  // namespace store
