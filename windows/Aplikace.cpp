#include "Aplikace.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <system_error>

#include "DataPacket.h"
#include "Hlavni_f.h"
#include "SouboryProgramu.h"
#include "Texty.h"
#include "Zpravy.h"

namespace {

std::unique_ptr<store::PacketPreload> predem;

// The executable's directory, known before the application object is: the
// directory the main window takes its files from when it is given none.
std::filesystem::path AdresarSpustitelneho() {
#ifdef __linux__
  std::error_code ec;
  const std::filesystem::path sam = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return sam.parent_path();
#endif
  return {};
}

}  // namespace

void NastavAplikaci(QApplication& app) {
  QApplication::setApplicationName(TitulekAplikace());
  QApplication::setApplicationDisplayName(QString());
  // A narrow sans font of the classic 8-point desktop metrics.
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  QApplication::setFont(font);

  // The buttons of message boxes and the file dialogs speak Czech whatever
  // the system's language, as they would on a Czech desktop.
  auto* translator = new QTranslator(&app);
  const QString here = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
  if (translator->load(QStringLiteral("qtbase_cs"), here) ||
      translator->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  // Our own Czech for the texts Qt's catalogue lacks (the file dialogs'
  // "Složka"). Installed after it, so it is asked first.
  auto* vlastni = new QTranslator(&app);
  if (vlastni->load(QStringLiteral("odkaznik_cs"), here)) QCoreApplication::installTranslator(vlastni);
  QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
}

void ZacniNacitatRegistrPredem(const std::filesystem::path& soubor) {
  predem.reset();
  try {
    predem = std::make_unique<store::PacketPreload>(soubor);
  } catch (...) {
    // No thread to read on: the main window reads the register itself.
  }
}

std::optional<store::RecordTable> PrevezmiRegistrNactenyPredem(const std::filesystem::path& soubor) {
  if (!predem) return std::nullopt;
  std::optional<store::RecordTable> table = predem->take(soubor);
  predem.reset();
  return table;
}

int BehProgramu(int argc, char* argv[], const QString& adresarProgramu,
                const std::function<void(QMainWindow&)>& predZobrazenim) {
  // Reading a large register takes as long as starting Qt and making the
  // window: both at once.
  const std::filesystem::path adresar =
      adresarProgramu.isEmpty() ? AdresarSpustitelneho() : CestaZTextu(adresarProgramu);
  if (!adresar.empty()) ZacniNacitatRegistrPredem(program::Soubor(adresar, program::kDatabaze));
  int result;
  {
    QApplication app(argc, argv);
    NastavAplikaci(app);
    {
      THlavni hlavni(adresarProgramu);
      if (predZobrazenim) predZobrazenim(hlavni);
      hlavni.show();
      result = QApplication::exec();
    }
  }
  predem.reset();
  return result;
}
