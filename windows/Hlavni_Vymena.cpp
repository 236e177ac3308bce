// Export of the register to its file types and the import of delimited
// text, spreadsheet CSV and browser bookmarks.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>
#include <QStringList>
#include <memory>

#include "Autor.h"
#include "BusyCursor.h"
#include "CsvUtf8.h"
#include "Export1.h"
#include "Hlavni_f.h"
#include "DlouhaPrace.h"
#include "ImportCSV.h"
#include "Seam.h"
#include "Texty.h"
#include "Zalozky.h"
#include "Zpravy.h"

namespace {

const QString kTitulekExportu = QStringLiteral("Uložit databázi do souboru ...");

// The frame of a table export on the window's side: busy cursor, no
// commands (a record deleted mid-walk would spoil the file), repaints while
// the writer walks, and a progress bar in the
// status panel once the export has taken half a second.
class BehExportu {
 public:
  explicit BehExportu(THlavni& okno) : okno_(okno) {
    cas_.start();
    prubeh.zpravy = [] { QCoreApplication::processEvents(); };
    prubeh.postup = [this](std::int64_t zapsano, std::int64_t celkem) { ukaz(zapsano, celkem); };
  }
  ~BehExportu() { delete pruh_; }
  BehExportu(const BehExportu&) = delete;
  BehExportu& operator=(const BehExportu&) = delete;

  vymena::Prubeh prubeh;

 private:
  void ukaz(std::int64_t zapsano, std::int64_t celkem) {
    if (!pruh_) {
      if (cas_.elapsed() < 500) return;
      QWidget* panel = okno_.SpodniNastrojPanel;
      pruh_ = new QProgressBar(panel);
      pruh_->setObjectName(QStringLiteral("PrubehExportu"));
      pruh_->setTextVisible(true);
      pruh_->setGeometry(panel->width() - 248, 3, 240, panel->height() - 6);
      pruh_->setRange(0, static_cast<int>(std::min<std::int64_t>(celkem, INT_MAX)));
      pruh_->setFormat(QStringLiteral("Zapsáno %v z %m záznamů"));
      pruh_->show();
    }
    pruh_->setValue(static_cast<int>(std::min<std::int64_t>(zapsano, INT_MAX)));
  }

  THlavni& okno_;
  QElapsedTimer cas_;
  KurzorCekani kurzor_;
  BezPrikazu bezPrikazu_;
  QProgressBar* pruh_ = nullptr;
};

// How each type is written. The three forms of the data packet hold the
// whole register; the three tables follow the grid's order and filter.
template <store::PacketForm forma>
void ZapisPaket(THlavni& okno, const QString& soubor) {
  okno.ClientDataSet1.saveToFile(CestaZTextu(soubor), forma);
}

void ZapisHTML(THlavni& okno, const QString& soubor) { okno.ExportDoHTML(soubor); }

void ZapisXLS(THlavni& okno, const QString& soubor) {
  try {
    BehExportu beh(okno);
    vymena::ExportDoXLS(okno.ClientDataSet1, true, CestaZTextu(soubor), beh.prubeh);
  } catch (const vymena::PrilisMnohoRadku& e) {
    ZobrazZpravu(QString::fromUtf8(e.what()));
  }
}

void ZapisCSV(THlavni& okno, const QString& soubor) {
  BehExportu beh(okno);
  vymena::ExportDoCSV(okno.ClientDataSet1, true, true, ';', CestaZTextu(soubor), beh.prubeh);
}

void ZapisCSVUtf8(THlavni& okno, const QString& soubor) {
  BehExportu beh(okno);
  vymena::ExportDoCSVUtf8(okno.ClientDataSet1, CestaZTextu(soubor), beh.prubeh);
}

void ZapisZalozky(THlavni& okno, const QString& soubor) {
  BehExportu beh(okno);
  vymena::ExportZalozek(okno.ClientDataSet1, CestaZTextu(soubor), beh.prubeh);
}

struct TTyp {
  const char* NazevTypu;  // UTF-8
  const char* Pripona;
  void (*Zapis)(THlavni& okno, const QString& soubor);
};

// The export types; a row's place (from 1) is the type's number and its
// index (from 0) in the save dialog's type list.
constexpr TTyp TypyExportu[] = {
    {"Document HTML", ".html", ZapisHTML},
    {"Document XML", ".xml", ZapisPaket<store::PacketForm::Xml>},
    {"Document XML (UTF8)", ".xml", ZapisPaket<store::PacketForm::XmlUtf8>},
    {"Document MS Excel", ".xls", ZapisXLS},
    {"Database CDS", ".cds", ZapisPaket<store::PacketForm::Binary>},
    {"Database CSV", ".csv", ZapisCSV},
    // Beyond the six: for spreadsheets and browsers.
    {"CSV (UTF-8)", ".csv", ZapisCSVUtf8},
    {"Záložky prohlížeče", ".html", ZapisZalozky},
};
constexpr int kPocetTypu = static_cast<int>(std::size(TypyExportu));

}  // namespace

QString THlavni::OpravPriponu(const QString& jmeno, int typ) {
  if (typ < 1 || typ > kPocetTypu) return jmeno;
  const QString pripona = QLatin1String(TypyExportu[typ - 1].Pripona);
  qsizetype oddelovac = jmeno.lastIndexOf(u'/');
#ifdef _WIN32
  oddelovac = std::max(oddelovac, jmeno.lastIndexOf(u'\\'));
#endif
  const qsizetype tecka = jmeno.lastIndexOf(u'.');
  if (tecka < 0 || tecka < oddelovac) return jmeno + pripona;
  QString stavajici = jmeno.mid(tecka);
  // Letters compared as ASCII: no other letter folds.
  for (QChar& c : stavajici)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  if (stavajici == pripona) return jmeno;
  return jmeno.left(tecka) + pripona;
}

void THlavni::Akce_ExportDatExecute() {
  seam::FileRequest dialog;
  dialog.caption = kTitulekExportu;
  dialog.directory = TextCesty(AdresarProgramu);
  dialog.fileName = QStringLiteral("Nový soubor");
  for (const TTyp& t : TypyExportu)
    dialog.filters << QString::fromUtf8(t.NazevTypu) + QStringLiteral(" (*") + QLatin1String(t.Pripona) +
                          QStringLiteral(")");
  dialog.filterIndex = TypExportu - 1;
  const QString zvoleno = seam::interaction().saveFileName(this, dialog);
  if (zvoleno.isEmpty()) return;
  const int typ = dialog.filterIndex + 1;
  if (typ >= 1 && typ <= kPocetTypu) TypExportu = typ;

  const QString soubor = OpravPriponu(zvoleno, typ);
  if (QFileInfo::exists(soubor) &&
      ZobrazDotaz(kTitulekExportu,
                  QStringLiteral("Soubor \"") + QDir::toNativeSeparators(soubor) +
                      QStringLiteral("\" již existuje. Chcete jej přepsat?"),
                  DruhDotazu::AnoNeVarovani) != QMessageBox::Yes)
    return;

  if (typ >= 1 && typ <= kPocetTypu) TypyExportu[typ - 1].Zapis(*this, soubor);
}

void THlavni::ExportDoHTML(const QString& soubor) {
  BehExportu beh(*this);
  vymena::ExportDoHTML(ClientDataSet1, doAnsi(TitulekAplikace()), kStrankyAutora, CestaZTextu(soubor), beh.prubeh);
}

namespace {

// The import types of the open dialog, in its order: the delimited text of
// the export first.
enum class TypImportu { CSV, CSVUtf8, Zalozky };
const struct {
  TypImportu typ;
  const char* filtr;  // UTF-8
} TypyImportu[] = {
    {TypImportu::CSV, "Databáze csv (*.csv)"},
    {TypImportu::CSVUtf8, "CSV (UTF-8) (*.csv)"},
    {TypImportu::Zalozky, "Záložky prohlížeče (*.html *.htm)"},
};

// A word in its three Czech forms after a number: 1, 2 to 4, and 0 or 5 on.
struct Tvary {
  const char* jeden;
  const char* dva;
  const char* pet;
  const char* pro(std::size_t n) const { return n == 1 ? jeden : (n >= 2 && n <= 4) ? dva : pet; }
};

QString Pocet(std::size_t n, const Tvary& slovo) {
  return QLocale(QLocale::Czech).toString(static_cast<qulonglong>(n)) + u' ' + QString::fromUtf8(slovo.pro(n));
}

// "Načteno 1 234 záložek, 3 znaky nahrazeny."
QString ZpravaImportu(const vymena::VysledekImportu& v, const Tvary& nacteno, const Tvary& co) {
  QString text = QString::fromUtf8(nacteno.pro(v.zaznamu)) + u' ' + Pocet(v.zaznamu, co);
  if (v.nahrazeno > 0)
    text += QStringLiteral(", ") + Pocet(v.nahrazeno, {"znak nahrazen", "znaky nahrazeny", "znaků nahrazeno"});
  return text + u'.';
}

}  // namespace

void THlavni::Akce_ImportDatExecute() {
  seam::FileRequest dialog;
  dialog.caption = QStringLiteral("Otevřít soubor csv");
  dialog.directory = TextCesty(AdresarProgramu);
  for (const auto& t : TypyImportu) dialog.filters << QString::fromUtf8(t.filtr);
  dialog.filterIndex = 0;
  const QString soubor = seam::interaction().openFileName(this, dialog);
  if (soubor.isEmpty()) return;
  const int index = dialog.filterIndex;
  switch (index >= 0 && index < static_cast<int>(std::size(TypyImportu)) ? TypyImportu[index].typ : TypImportu::CSV) {
    case TypImportu::CSV: ImportZCSV(soubor); break;
    case TypImportu::CSVUtf8: ImportZCSVUtf8(soubor); break;
    case TypImportu::Zalozky: ImportZalozek(soubor); break;
  }
}

void THlavni::ImportZCSV(const QString& soubor) {
  // The import lets no messages through: the window repaints once, at its end.
  KurzorCekani kurzor;
  vymena::ImportZCSV(ClientDataSet1, CestaZTextu(soubor));
}

void THlavni::ImportZCSVUtf8(const QString& soubor) {
  vymena::VysledekImportu vysledek;
  try {
    KurzorCekani kurzor;
    vysledek = vymena::ImportZCSVUtf8(ClientDataSet1, CestaZTextu(soubor));
  } catch (const vymena::ChybaCSV& e) {
    ZobrazZpravu(QString::fromUtf8(e.what()));
    return;
  }
  ZobrazZpravu(ZpravaImportu(vysledek, {"Načten", "Načteny", "Načteno"}, {"záznam", "záznamy", "záznamů"}));
}

void THlavni::ImportZalozek(const QString& soubor) {
  vymena::VysledekImportu vysledek;
  {
    KurzorCekani kurzor;
    vysledek = vymena::ImportZalozek(ClientDataSet1, CestaZTextu(soubor));
  }
  ZobrazZpravu(ZpravaImportu(vysledek, {"Načtena", "Načteny", "Načteno"}, {"záložka", "záložky", "záložek"}));
}
