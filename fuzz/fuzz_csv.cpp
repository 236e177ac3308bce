// Spreadsheet CSV on any bytes: the rows and values the reader finds, and
// an import that, exported and imported again, comes back the same.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "CsvUtf8.h"
#include "RecordStore.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::vector<std::string>> records(store::RecordStore& s) {
  std::vector<std::vector<std::string>> out;
  store::WalkAndReturn walk(s);
  for (s.first(); !s.eof(); s.next()) {
    std::vector<std::string> v;
    for (int f = 0; f < 4; ++f) v.emplace_back(s.text(f));
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char sep : {',', ';'}) {
    std::size_t rows = 0;
    vymena::ProjdiCSV(bytes, sep, [&](const std::vector<std::string_view>& values) {
      check(!values.empty());
      ++rows;
    });
    check(rows <= bytes.size());
  }

  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("odk-fuzz-csv-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  {
    std::ofstream out(dir / "vstup.csv", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  store::RecordStore first;
  first.createEmpty(store::addressFieldDefs());
  try {
    vymena::ImportZCSVUtf8(first, dir / "vstup.csv");
  } catch (const vymena::ChybaCSV&) {
    check(first.recordCount() == 0);
    return 0;
  }
  vymena::ExportDoCSVUtf8(first, dir / "vystup.csv");
  store::RecordStore second;
  second.createEmpty(store::addressFieldDefs());
  const vymena::VysledekImportu back = vymena::ImportZCSVUtf8(second, dir / "vystup.csv");
  check(back.nahrazeno == 0);
  check(records(second) == records(first));
  return 0;
}
