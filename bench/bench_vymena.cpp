// odk_bench_vymena: how fast the register is exchanged with other programs.
// Exports 1 000 000 records to delimited text and to the HTML page, 65 535
// records (the most a worksheet holds with its header) to a worksheet, and
// imports a delimited text file of 1 000 000 lines; the same for spreadsheet
// CSV (UTF-8) and browser bookmarks. Prints a Markdown table.
//
//   odk_bench_vymena [RECORDS] [--dir DIR]
//
// Every record has all four fields filled with Czech text; Popis is about
// 100 characters. Times are wall-clock seconds, the best of three runs; the
// exports pass a progress callback as the program does. The table exports
// are not synced (the program does not sync them), so their times are to
// the page cache, not to the disk.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "CsvUtf8.h"
#include "Export1.h"
#include "ImportCSV.h"
#include "RecordStore.h"
#include "RegisterGenerator.h"
#include "Zalozky.h"

namespace fs = std::filesystem;

namespace {

double best(int runs, const std::function<void()>& setup, const std::function<void()>& work) {
  double result = 1e9;
  for (int i = 0; i < runs; ++i) {
    if (setup) setup();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    result = std::min(result, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return result;
}

double megabytes(const fs::path& p) { return static_cast<double>(fs::file_size(p)) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  std::size_t records = 1000000;
  fs::path dir = fs::temp_directory_path() / "odk-bench-vymena";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else
      records = std::strtoull(argv[i], nullptr, 10);
  }
  fs::create_directories(dir);

  store::RecordStore s;
  s.open(bench::RegisterGenerator(1).table(records));
  s.setRecNo(static_cast<int>(records / 2));
  vymena::Prubeh prubeh;
  long ticks = 0;
  prubeh.zpravy = [&] { ++ticks; };
  prubeh.postup = [](std::int64_t, std::int64_t) {};

  const fs::path csv = dir / "export.csv", html = dir / "export.html", xls = dir / "export.xls";
  const double tCsv = best(3, {}, [&] { vymena::ExportDoCSV(s, true, true, ';', csv, prubeh); });
  const double tHtml = best(3, {}, [&] {
    vymena::ExportDoHTML(s, "Odkaznik", "http://www.odkaznik.example", html, prubeh);
  });

  store::RecordStore list;
  list.open(bench::RegisterGenerator(2).table(65535));
  const double tXls = best(3, {}, [&] { vymena::ExportDoXLS(list, true, xls, prubeh); });

  // The import reads the delimited text written above: the header line and
  // one line per record.
  store::RecordStore cil;
  const double tImport = best(3, [&] { cil.close(); cil.createEmpty(store::addressFieldDefs()); },
                              [&] { vymena::ImportZCSV(cil, csv); });

  const fs::path csvUtf8 = dir / "export-utf8.csv", zalozky = dir / "zalozky.html";
  const double tCsvUtf8 = best(3, {}, [&] { vymena::ExportDoCSVUtf8(s, csvUtf8, prubeh); });
  const double tZalozky = best(3, {}, [&] { vymena::ExportZalozek(s, zalozky, prubeh); });
  store::RecordStore cilUtf8, cilZalozky;
  const double tImportUtf8 =
      best(3, [&] { cilUtf8.close(); cilUtf8.createEmpty(store::addressFieldDefs()); },
           [&] { vymena::ImportZCSVUtf8(cilUtf8, csvUtf8); });
  const double tImportZalozek =
      best(3, [&] { cilZalozky.close(); cilZalozky.createEmpty(store::addressFieldDefs()); },
           [&] { vymena::ImportZalozek(cilZalozky, zalozky); });

  std::printf("| Operation | Records | File (MB) | Time (s) |\n|---|---:|---:|---:|\n");
  std::printf("| delimited text export | %zu | %.1f | %.3f |\n", records, megabytes(csv), tCsv);
  std::printf("| HTML export | %zu | %.1f | %.3f |\n", records, megabytes(html), tHtml);
  std::printf("| worksheet export | 65535 | %.1f | %.3f |\n", megabytes(xls), tXls);
  std::printf("| delimited text import | %d | %.1f | %.3f |\n", cil.recordCount(), megabytes(csv), tImport);
  std::printf("| CSV (UTF-8) export | %zu | %.1f | %.3f |\n", records, megabytes(csvUtf8), tCsvUtf8);
  std::printf("| CSV (UTF-8) import | %d | %.1f | %.3f |\n", cilUtf8.recordCount(), megabytes(csvUtf8), tImportUtf8);
  std::printf("| bookmarks export | %zu | %.1f | %.3f |\n", records, megabytes(zalozky), tZalozky);
  std::printf("| bookmarks import | %d | %.1f | %.3f |\n", cilZalozky.recordCount(), megabytes(zalozky),
              tImportZalozek);
  std::printf("\n(%ld calls to let messages through over all runs)\n", ticks);
  fs::remove_all(dir);
  return 0;
}
