// The register's dated backups: the restore of one of them.
#include <QDialog>
#include <QMessageBox>
#include <optional>
#include <vector>

#include "BusyCursor.h"
#include "DataPacket.h"
#include "FileLayer.h"
#include "Hlavni_f.h"
#include "LongWork.h"
#include "ObnoveniZalohy_f.h"
#include "Texty.h"
#include "Zalohy.h"
#include "Zpravy.h"

void THlavni::Akce_ObnovitZeZalohyExecute() {
  const QString titulek = QStringLiteral("Obnovit ze zálohy");
  std::vector<zalohy::Zaloha> seznam;
  {
    KurzorCekani kurzor;
    store::runLong(ClientDataSet1.waiter(), [&](store::Progress&) { seznam = zalohy::SeznamZaloh(SlozkaZaloh()); });
  }
  if (seznam.empty()) {
    ZobrazZpravuTitulek(titulek, QStringLiteral("Ve složce Zalohy zatím není žádná záloha databáze. Záloha vzniká "
                                                "při prvním uložení databáze v každém dni."));
    return;
  }
  TObnoveniZalohy dialog(seznam, this);
  if (dialog.exec() != QDialog::Accepted || dialog.Vybrana() < 0) return;
  const zalohy::Zaloha& zaloha = seznam[static_cast<std::size_t>(dialog.Vybrana())];
  const QString den = TObnoveniZalohy::TextData(zaloha);
  if (ZobrazDotaz(titulek,
                  QStringLiteral("Databáze bude nahrazena zálohou ze dne ") + den +
                      QStringLiteral(". Současná databáze se nejprve uloží jako záloha. Chcete pokračovat?"),
                  DruhDotazu::AnoNe) != QMessageBox::Yes)
    return;

  std::filesystem::path puvodni;
  {
    KurzorCekani kurzor;
    // The backup is read first: one damaged since it was listed changes nothing.
    std::optional<store::RecordTable> tabulka;
    store::runLong(ClientDataSet1.waiter(),
                   [&](store::Progress&) { tabulka.emplace(store::loadPacket(zaloha.soubor)); });

    // The register it replaces is kept as it is now, unsaved changes
    // included; one that could not be read is kept byte for byte.
    const QDateTime ted = Ted();
    const zalohy::Datum datum{ted.date().year(), ted.date().month(), ted.date().day()};
    const zalohy::Cas cas{ted.time().hour(), ted.time().minute(), ted.time().second()};
    // The backup chosen stays among those kept, however old it is.
    std::error_code chyba;
    const bool otevreno = ClientDataSet1.active();
    if (otevreno) {
      puvodni = zalohy::NovaZaloha(SlozkaZaloh(), datum, cas);
      ClientDataSet1.saveToFile(puvodni, store::PacketForm::Binary);
      zalohy::Prorezej(SlozkaZaloh(), zalohy::kPonechat, zaloha.soubor);
    } else if (std::filesystem::exists(ClientDataSet1.fileName(), chyba)) {
      puvodni = zalohy::ZalohujSoubor(ClientDataSet1.fileName(), SlozkaZaloh(), datum, cas, zaloha.soubor);
    }

    ClientDataSet1.close();
    ClientDataSet1.open(*std::move(tabulka));
    StavPohledu.VychoziPoradi();
    StavPohledu.ZrusFiltr();
    // A register that did not open had no columns: they get their widths now.
    if (!otevreno) SirkaSloupcuExecute();
    UlozRegistr(true, zaloha.soubor);
  }
  QString zprava = QStringLiteral("Databáze byla obnovena ze zálohy ze dne ") + den + u'.';
  if (!puvodni.empty())
    zprava += QStringLiteral(" Předchozí databáze je uložena v záloze ") +
              QString::fromStdString(files::utf8(puvodni.filename())) + u'.';
  ZobrazZpravuTitulek(titulek, zprava);
}
