// odk_bench_okno: the main window's own commands on a large register
// (1 000 000 records by default), as the person at the screen meets them.
// Every command runs in a fresh process that starts the window on a program
// directory holding the register as Odkaznik.xml, shown offscreen, with the
// grid attached: a first sort pays for all the fresh process has not yet
// touched. For each command it prints the wall-clock seconds and the
// longest time the window's event loop went without a turn (so without a
// repaint) while it ran.
//
//   odk_bench_okno [SIZE] [--dir DIR] [--keep]
//
// Times are the best of three processes.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Aplikace.h"
#include "DataPacket.h"
#include "Export1.h"
#include "Hlavni_f.h"
#include "RegisterGenerator.h"
#include "Seam.h"
#include "Texty.h"

#if defined(__unix__)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// No person at the screen: every box is answered at once.
class BezObsluhy : public seam::Interaction {
 public:
  QMessageBox::StandardButton message(QWidget*, const seam::MessageRequest& r) override {
    return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
  }
  std::optional<QString> input(QWidget*, const seam::InputRequest&) override { return std::nullopt; }
  QString openFileName(QWidget*, seam::FileRequest&) override { return {}; }
  QString saveFileName(QWidget*, seam::FileRequest&) override { return {}; }
  bool openUrl(const QUrl&) override { return false; }
  void setClipboardText(const QString&) override {}
  QRect primaryScreen() override { return {0, 0, 1024, 768}; }
};

// The longest stretch without a turn of the event loop while `f` runs: a
// timer asks for a turn every 2 ms, and the gaps between its ticks (from
// the start, to the end) are measured.
struct Mereni {
  double sekundy = 0, mezera = 0;
};

Mereni Zmer(const std::function<void()>& f) {
  Clock::time_point posledni = Clock::now();
  double mezera = 0;
  QTimer tikani;
  tikani.setInterval(2);
  QObject::connect(&tikani, &QTimer::timeout, [&] {
    const auto ted = Clock::now();
    mezera = std::max(mezera, std::chrono::duration<double>(ted - posledni).count());
    posledni = ted;
  });
  tikani.start();
  const auto zacatek = Clock::now();
  posledni = zacatek;
  f();
  const auto konec = Clock::now();
  mezera = std::max(mezera, std::chrono::duration<double>(konec - posledni).count());
  return {std::chrono::duration<double>(konec - zacatek).count(), mezera};
}

const char* const kPole[] = {"Nazev", "Http", "Kod", "Popis"};

// The commands, each measured in a process of its own; a command may
// measure more than one row.
using Radky = std::vector<std::pair<std::string, Mereni>>;
using Prikaz = std::function<Radky(THlavni&, const fs::path& data)>;

std::map<std::string, Prikaz> Prikazy() {
  std::map<std::string, Prikaz> p;
  for (int k = 0; k < 4; ++k) {
    p[std::string("sort-") + kPole[k]] = [k](THlavni& w, const fs::path&) {
      Radky r;
      r.emplace_back(std::string("first sort by ") + kPole[k] + " (title click)",
                     Zmer([&] { w.DBGrid1TitleClick(k); }));
      // Another column first, so that the click below sorts: a click on the
      // column the grid is sorted by changes nothing. No record changed, so
      // the column's order is kept from its first sort and taken again.
      const int jiny = k == 0 ? 1 : 0;
      w.DBGrid1TitleClick(jiny);
      r.emplace_back(std::string("back to ") + kPole[k] + " after a sort by " + kPole[jiny],
                     Zmer([&] { w.DBGrid1TitleClick(k); }));
      return r;
    };
    p[std::string("search-") + kPole[k]] = [k](THlavni& w, const fs::path&) {
      w.ClientDataSet1.first();
      return Radky{{std::string("search that finds nothing in ") + kPole[k],
                    Zmer([&] { w.NajdiZaznam(kPole[k], "neexistuje", false); })}};
    };
  }
  p["search-sorted"] = [](THlavni& w, const fs::path&) {
    w.DBGrid1TitleClick(0);
    w.ClientDataSet1.first();
    return Radky{{"search that finds nothing in Popis, sorted by Nazev",
                  Zmer([&] { w.NajdiZaznam("Popis", "neexistuje", false); })}};
  };
  p["filter"] = [](THlavni& w, const fs::path&) {
    return Radky{{"filter on (Nazev contains \"praha\")", Zmer([&] { w.StavPohledu.Filtruj(0, "praha"); })}};
  };
  p["import"] = [](THlavni& w, const fs::path& data) {
    return Radky{{"import of the register's lines", Zmer([&] { w.ImportZCSV(TextCesty(data / "import.csv")); })}};
  };
  p["import-sorted"] = [](THlavni& w, const fs::path& data) {
    w.DBGrid1TitleClick(0);
    return Radky{{"import of the register's lines, sorted by Nazev",
                  Zmer([&] { w.ImportZCSV(TextCesty(data / "import.csv")); })}};
  };
  p["save"] = [](THlavni& w, const fs::path&) {
    Radky r;
    r.emplace_back("save (XML)", Zmer([&] { w.Akce_UlozitSouborExecute(); }));
    r.emplace_back("save as binary", Zmer([&] {
                     w.ClientDataSet1.saveToFile(w.AdresarProgramu / "kopie.bin", store::PacketForm::Binary);
                   }));
    return r;
  };
  return p;
}

// --- the child: one command in a fresh window -----------------------------------

int Dite(int argc, char** argv, const std::string& nazev, const fs::path& data) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NastavAplikaci(app);
  BezObsluhy obsluha;
  seam::install(&obsluha);
  // A program directory of its own, the register in it as a link: saving
  // replaces the link, not the register.
  const fs::path program = data / ("program-" + nazev);
  fs::remove_all(program);
  fs::create_directories(program);
  fs::create_hard_link(data / "Odkaznik.xml", program / "Odkaznik.xml");
  Radky radky;
  {
    THlavni w(TextCesty(program));
    w.show();
    QApplication::processEvents();
    radky = Prikazy().at(nazev)(w, data);
    w.ClientDataSet1.setLogChanges(false);
    w.ClientDataSet1.close();  // no save at the end
  }
  seam::install(nullptr);
  fs::remove_all(program);
  for (const auto& [co, m] : radky) std::printf("%s\t%.4f\t%.4f\n", co.c_str(), m.sekundy, m.mezera);
  return 0;
}

std::string Spust(const std::vector<std::string>& args) {
#if defined(__unix__)
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    // Qt's notes about the offscreen platform would drown the table.
    if (const int nic = open("/dev/null", O_WRONLY); nic >= 0) dup2(nic, 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
#else
  (void)args;
  return {};
#endif
}

int Priprav(std::size_t pocet, const fs::path& data) {
  store::RecordStore s;
  s.open(bench::RegisterGenerator(pocet).table(pocet));
  s.saveToFile(data / "Odkaznik.xml", store::PacketForm::Xml);
  vymena::ExportDoCSV(s, false, false, ';', data / "import.csv");
  std::printf("ok\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "--prikaz") return Dite(argc, argv, args[1], args[2]);
    if (args.size() == 3 && args[0] == "--priprav") return Priprav(std::stoul(args[1]), args[2]);
    std::size_t pocet = 1'000'000;
    fs::path data;
    bool nechat = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--dir" && i + 1 < args.size())
        data = args[++i];
      else if (args[i] == "--keep")
        nechat = true;
      else
        pocet = std::stoul(args[i]);
    }
    const bool vlastni = data.empty();
    if (vlastni) data = fs::temp_directory_path() / ("odk-bench-okno-" + std::to_string(std::random_device{}()));
    data /= "okno-" + std::to_string(pocet);
    fs::create_directories(data);
    if (!fs::exists(data / "Odkaznik.xml") || !fs::exists(data / "import.csv")) {
      std::fprintf(stderr, "writing the register of %zu records...\n", pocet);
      if (Spust({"--priprav", std::to_string(pocet), data.string()}).empty()) throw std::runtime_error("no register");
    }
    std::printf("| What the user does (%zu records, fresh process each) | Seconds | Longest without a repaint (s) |\n",
                pocet);
    std::printf("|---|---:|---:|\n");
    for (const auto& [nazev, prikaz] : Prikazy()) {
      (void)prikaz;
      std::map<std::string, Mereni> nejlepsi;
      std::vector<std::string> poradi;
      for (int beh = 0; beh < 3; ++beh) {
        const std::string out = Spust({"--prikaz", nazev, data.string()});
        if (out.empty()) throw std::runtime_error("the command " + nazev + " failed");
        std::size_t p = 0;
        while (p < out.size()) {
          const std::size_t e = out.find('\n', p);
          const std::string radek = out.substr(p, e - p);
          p = e == std::string::npos ? out.size() : e + 1;
          const std::size_t t1 = radek.find('\t'), t2 = radek.find('\t', t1 + 1);
          if (t1 == std::string::npos || t2 == std::string::npos) continue;
          const std::string co = radek.substr(0, t1);
          const Mereni m{std::stod(radek.substr(t1 + 1, t2 - t1 - 1)), std::stod(radek.substr(t2 + 1))};
          if (!nejlepsi.count(co)) {
            poradi.push_back(co);
            nejlepsi[co] = m;
          } else if (m.sekundy < nejlepsi[co].sekundy) {
            nejlepsi[co] = m;
          }
        }
      }
      for (const std::string& co : poradi)
        std::printf("| %s | %.3f | %.3f |\n", co.c_str(), nejlepsi[co].sekundy, nejlepsi[co].mezera);
      std::fflush(stdout);
    }
    if (vlastni && !nechat) fs::remove_all(data.parent_path());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "odk_bench_okno: %s\n", e.what());
    return 1;
  }
  return 0;
}
