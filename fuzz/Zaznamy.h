#pragma once
// What the fuzz targets of the exchange share: a check that ends the run
// when it fails, the records of an address register in the view's order,
// and a scratch directory of the process for the files they write.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "RecordStore.h"

namespace fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline std::vector<std::vector<std::string>> records(store::RecordStore& s) {
  std::vector<std::vector<std::string>> out;
  store::WalkAndReturn walk(s);
  for (s.first(); !s.eof(); s.next()) {
    std::vector<std::string> v;
    for (int f = 0; f < 4; ++f) v.emplace_back(s.text(f));
    out.push_back(std::move(v));
  }
  return out;
}

// `bytes` written as the file `name` of the process's own directory.
inline std::filesystem::path file(std::string_view prefix, const char* name, std::string_view bytes) {
  static const std::filesystem::path dir = [&] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return dir / name;
}

}  // namespace fuzz
