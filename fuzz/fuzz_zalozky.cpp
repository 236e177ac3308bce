// Browser bookmark files on any bytes. The records a file gives, written
// as a bookmark file and read again, come back the same (grouped by code,
// as the writer groups them).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "RecordStore.h"
#include "Zalozky.h"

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
  const vymena::PrecteneZalozky read = vymena::CtiZalozky(bytes);

  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("odk-fuzz-zalozky-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  {
    std::ofstream out(dir / "vstup.html", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  store::RecordStore first;
  first.createEmpty(store::addressFieldDefs());
  const vymena::VysledekImportu imported = vymena::ImportZalozek(first, dir / "vstup.html");
  check(imported.zaznamu == read.zalozky.size() && imported.nahrazeno == read.nahrazeno);
  // What the writer cannot give back: script and browser-query addresses,
  // and NUL, which a bookmark file cannot carry.
  first.setFilterPredicate([&] {
    for (int f = 0; f < 4; ++f)
      if (first.text(f).find('\0') != std::string_view::npos) return false;
    std::string_view a = first.text(1);
    while (!a.empty() && static_cast<unsigned char>(a.front()) <= 0x20) a.remove_prefix(1);
    std::string lower(a.substr(0, 11));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("place:", 0) != 0 && lower.rfind("javascript:", 0) != 0;
  });
  first.setFiltered(true);
  const auto kept = records(first);

  vymena::ExportZalozek(first, dir / "vystup.html");
  store::RecordStore second;
  second.createEmpty(store::addressFieldDefs());
  const vymena::VysledekImportu back = vymena::ImportZalozek(second, dir / "vystup.html");
  check(back.nahrazeno == 0);
  auto expected = kept;
  std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
    // Folders in the order codes first appear, records without a code last.
    auto place = [&](const std::string& code) {
      if (code.empty()) return kept.size();
      return static_cast<std::size_t>(
          std::find_if(kept.begin(), kept.end(), [&](const auto& r) { return r[2] == code; }) - kept.begin());
    };
    return place(a[2]) < place(b[2]);
  });
  check(records(second) == expected);
  return 0;
}
