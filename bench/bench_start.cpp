// odk_bench_start: the program's start as the user feels it, from launch to
// the main window showing the register. It lays out a program directory
// with the register Odkaznik.xml (1 000 000 records by default), then starts
// itself in fresh processes; each runs the program's own run (BehProgramu,
// as main() does) on that directory with the offscreen platform, and when
// the grid first paints with the register's rows it reports the time since
// its parent started it and its peak resident memory, and ends. Prints a
// Markdown table.
//
//   odk_bench_start [SIZE] [--dir DIR] [--keep] [--runs N] [--platform NAME]
//
// --platform xcb (with DISPLAY set) measures on a real X server instead.
// With --dir, a register DIR/register-SIZE.xml already there (odk_bench
// writes the same ones) is reused. Both sides read the monotonic clock.
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Aplikace.h"
#include "DataPacket.h"
#include "RegisterGenerator.h"

#if defined(__unix__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#define ODK_BENCH_CHILDREN 1
#else
#define ODK_BENCH_CHILDREN 0
#endif

namespace fs = std::filesystem;

namespace {

std::int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

#if ODK_BENCH_CHILDREN

// Watches the grid's viewport: the first paint with rows is the window
// showing the register.
class PrvniVykresleni : public QObject {
 public:
  PrvniVykresleni(QAbstractItemView* grid, std::int64_t startNs) : grid_(grid), startNs_(startNs) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !grid_->model() || grid_->model()->rowCount() == 0) return false;
    // The paint itself counts: it is done here, then the time is taken.
    watched->removeEventFilter(this);
    watched->event(event);
    const std::int64_t ns = monotonicNs() - startNs_;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%lld %ld %d\n", static_cast<long long>(ns), static_cast<long>(ru.ru_maxrss),
                grid_->model()->rowCount());
    std::fflush(stdout);
    std::_Exit(0);
  }

 private:
  QAbstractItemView* grid_;
  std::int64_t startNs_;
};

int child(int argc, char* argv[], const fs::path& dir, std::int64_t startNs, const char* platform) {
  setenv("QT_QPA_PLATFORM", platform, 1);
  PrvniVykresleni* watcher = nullptr;
  const int rc = BehProgramu(argc, argv, QString::fromStdString(dir.string()), [&](QMainWindow& window) {
    auto* grid = window.findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
    if (!grid) {
      std::fprintf(stderr, "odk_bench_start: the main window has no grid\n");
      std::_Exit(3);
    }
    watcher = new PrvniVykresleni(grid, startNs);
    grid->viewport()->installEventFilter(watcher);
  });
  std::fprintf(stderr, "odk_bench_start: the program ended before the grid painted its rows\n");
  return rc == 0 ? 4 : rc;
}

// Starts this program as the child for `dir` and returns what it printed,
// or "" when it failed.
std::string runChild(const fs::path& dir, const std::string& platform) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const std::int64_t start = monotonicNs();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::string self = "/proc/self/exe", flag = "--child", d = dir.string(), t = std::to_string(start), p = platform;
    char* argv[] = {self.data(), flag.data(), d.data(), t.data(), p.data(), nullptr};
    execv(self.c_str(), argv);
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

#endif

}  // namespace

int main(int argc, char* argv[]) {
#if !ODK_BENCH_CHILDREN
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "odk_bench_start: needs fork and exec\n");
  return 1;
#else
  if (argc == 5 && std::string(argv[1]) == "--child") return child(argc, argv, argv[2], std::atoll(argv[3]), argv[4]);

  std::size_t records = 1'000'000;
  fs::path dir;
  bool keep = false;
  int runs = 5;
  std::string platform = "offscreen";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--keep")
      keep = true;
    else if (a == "--platform" && i + 1 < argc)
      platform = argv[++i];
    else if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0])))
      records = std::stoul(a);
    else {
      std::fprintf(stderr, "usage: odk_bench_start [SIZE] [--dir DIR] [--keep] [--runs N] [--platform NAME]\n");
      return 2;
    }
  }
  try {
    const bool ownDir = dir.empty();
    if (ownDir) dir = fs::temp_directory_path() / ("odk-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path xml = dir / ("register-" + std::to_string(records) + ".xml");
    if (!fs::exists(xml)) {
      std::fprintf(stderr, "writing %zu records...\n", records);
      store::savePacket(bench::RegisterGenerator(records).table(records), xml, store::PacketForm::Xml);
    }
    // The program directory holds the register under the program's name
    // (the same file, linked where the file system allows).
    const fs::path program = dir / ("start-" + std::to_string(records));
    fs::remove_all(program);
    fs::create_directories(program);
    std::error_code ec;
    fs::create_hard_link(xml, program / "Odkaznik.xml", ec);
    if (ec) fs::copy_file(xml, program / "Odkaznik.xml");
    const double xmlMb = static_cast<double>(fs::file_size(xml)) / 1e6;

    std::vector<double> times, peaks;
    for (int r = 0; r < runs; ++r) {
      const std::string out = runChild(program, platform);
      long long ns = 0;
      long kib = 0;
      int rows = 0;
      if (out.empty() || std::sscanf(out.c_str(), "%lld %ld %d", &ns, &kib, &rows) != 3) {
        std::fprintf(stderr, "odk_bench_start: run %d failed\n", r + 1);
        return 1;
      }
      std::fprintf(stderr, "run %d: %.3f s, %.0f MB, %d rows\n", r + 1, ns / 1e9, kib * 1024 / 1e6, rows);
      times.push_back(ns / 1e9);
      peaks.push_back(kib * 1024 / 1e6);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double peak = *std::max_element(peaks.begin(), peaks.end());
    std::printf("| %zu records, XML %.1f MB, %s | |\n|---|---:|\n", records, xmlMb, platform.c_str());
    std::printf("| start to window, best of %d (s) | %.3f |\n", runs, sorted.front());
    std::printf("| start to window, median of %d (s) | %.3f |\n", runs, sorted[sorted.size() / 2]);
    std::printf("| peak memory at the window (MB) | %.0f |\n", peak);
    std::printf("| peak memory / XML file size | %.2f |\n", peak / xmlMb);
    fs::remove_all(program);
    if (ownDir && !keep) fs::remove_all(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "odk_bench_start: %s\n", e.what());
    return 1;
  }
  return 0;
#endif
}
