/*
 * Builds a dialog listing the backups passed in, one row per backup with its date, record count
 * and file name, and shows damaged backups (non-empty chyba) in red with the error as a tooltip.
 * Both the Obnovit button and a double-click go through Tl_ObnovitClick inside Chranene, which
 * accepts only an undamaged selected backup. After acceptance the caller reads Vybrana() as an
 * index into the same vector.
 */
#include "ObnoveniZalohy_f.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include "Dialogy.h"
#include "FileLayer.h"
#include "KlavesyDialogu.h"
#include "Zpravy.h"

namespace {

// Damaged backups show "poškozená" instead of a count. Otherwise the Czech plural is chosen: 1
// gives "záznam", 2 to 4 give "záznamy", and 0 or 5 and up give "záznamů". The number is formatted
// with Czech digit grouping.
QString TextPoctu(const zalohy::Zaloha& z) {
  if (!z.chyba.empty()) return QStringLiteral("poškozená");
  const std::uint64_t n = z.zaznamu;
  const char* slovo = n == 1 ? "záznam" : (n >= 2 && n <= 4) ? "záznamy" : "záznamů";
  return QLocale(QLocale::Czech).toString(static_cast<qulonglong>(n)) + u' ' + QString::fromUtf8(slovo);
}

}  // namespace

QString TObnoveniZalohy::TextData(const zalohy::Zaloha& z) {
  // Day and month are not zero-padded. The time is appended only when present, with each field
  // padded to two digits, so 9:05:07 becomes "09:05:07".
  QString text = QStringLiteral("%1. %2. %3").arg(z.datum.den).arg(z.datum.mesic).arg(z.datum.rok);
  if (z.cas)
    text += QStringLiteral(" %1:%2:%3")
                .arg(z.cas->hodina, 2, 10, QLatin1Char('0'))
                .arg(z.cas->minuta, 2, 10, QLatin1Char('0'))
                .arg(z.cas->sekunda, 2, 10, QLatin1Char('0'));
  return text;
}

TObnoveniZalohy::TObnoveniZalohy(const std::vector<zalohy::Zaloha>& zalohy, QWidget* parent)
    : QDialog(parent), zalohy_(zalohy) {
  setObjectName(QStringLiteral("ObnoveniZalohy"));
  setWindowTitle(QStringLiteral("Obnovit ze zálohy"));
  NastavDialog(this, 520, 300);

  Popiska = new QLabel(QStringLiteral("Vyberte zálohu, kterou se má nahradit databáze. Současná databáze se "
                                      "nejprve uloží jako další záloha."),
                       this);
  Popiska->setObjectName(QStringLiteral("Popiska"));
  Popiska->setWordWrap(true);
  Popiska->setGeometry(8, 8, 504, 32);

  SeznamZaloh = new QTreeWidget(this);
  SeznamZaloh->setObjectName(QStringLiteral("SeznamZaloh"));
  SeznamZaloh->setGeometry(8, 44, 504, 212);
  SeznamZaloh->setRootIsDecorated(false);
  SeznamZaloh->setUniformRowHeights(true);
  SeznamZaloh->setHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Záznamů"), QStringLiteral("Soubor")});
  SeznamZaloh->header()->setSectionsMovable(false);
  // Rows are added in vector order, so each row's top-level index equals its backup's index, which
  // Vybrana and Tl_ObnovitClick rely on.
  for (const zalohy::Zaloha& z : zalohy_) {
    auto* radek = new QTreeWidgetItem(SeznamZaloh);
    radek->setText(0, TextData(z));
    radek->setText(1, TextPoctu(z));
    radek->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    radek->setText(2, QString::fromStdString(files::utf8(z.soubor.filename())));
    if (!z.chyba.empty()) {
      for (int c = 0; c < 3; ++c) {
        radek->setForeground(c, QColor(0xB0, 0x00, 0x00));
        radek->setToolTip(c, QString::fromUtf8(z.chyba));
      }
    }
  }
  SeznamZaloh->setColumnWidth(0, 150);
  SeznamZaloh->setColumnWidth(1, 120);
  // Preselecting the first row lets Restore start enabled whenever the list is non-empty.
  if (!zalohy_.empty()) SeznamZaloh->setCurrentItem(SeznamZaloh->topLevelItem(0));

  Tl_Obnovit = new QPushButton(QStringLiteral("Obnovit"), this);
  Tl_Obnovit->setObjectName(QStringLiteral("Tl_Obnovit"));
  Tl_Obnovit->setGeometry(356, 266, 75, 25);
  Tl_Storno = new QPushButton(QStringLiteral("Storno"), this);
  Tl_Storno->setObjectName(QStringLiteral("Tl_Storno"));
  Tl_Storno->setGeometry(437, 266, 75, 25);
  NastavTlacitkaDialogu(this, Tl_Obnovit);

  connect(Tl_Obnovit, &QPushButton::clicked, this, [this] { Chranene([this] { Tl_ObnovitClick(); }); });
  connect(Tl_Storno, &QPushButton::clicked, this, &QDialog::reject);
  connect(SeznamZaloh, &QTreeWidget::itemDoubleClicked, this, [this] { Chranene([this] { Tl_ObnovitClick(); }); });
  connect(SeznamZaloh, &QTreeWidget::currentItemChanged, this, [this] { Tl_Obnovit->setEnabled(Vybrana() >= 0); });
  // The currentItemChanged emitted by the preselection above fired before the connection existed,
  // so the initial enabled state is set here explicitly.
  Tl_Obnovit->setEnabled(Vybrana() >= 0);
  ZamerNaPrvni({SeznamZaloh, Tl_Obnovit, Tl_Storno});
}

int TObnoveniZalohy::Vybrana() const {
  const QTreeWidgetItem* radek = SeznamZaloh->currentItem();
  // indexOfTopLevelItem takes a non-const pointer, hence the const_cast.
  return radek ? SeznamZaloh->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(radek)) : -1;
}

void TObnoveniZalohy::Tl_ObnovitClick() {
  const int i = Vybrana();
  if (i < 0) return;
  const zalohy::Zaloha& z = zalohy_[static_cast<std::size_t>(i)];
  // A damaged backup is refused with a message that includes its error, and the dialog stays open.
  if (!z.chyba.empty()) {
    ZobrazZpravu(QStringLiteral("Záloha ze dne ") + TextData(z) +
                 QStringLiteral(" je poškozená a nelze z ní databázi obnovit.\n") + QString::fromUtf8(z.chyba));
    return;
  }
  accept();
}
