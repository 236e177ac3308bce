#pragma once
// TObnoveniZalohy: the list of the register's dated backups, newest first,
// each with its date and the number of its records, a damaged one marked
// as such. "Obnovit" accepts the selected backup; a damaged one is refused
// with a message and the dialog stays open.
#include <QDialog>
#include <vector>

#include "Zalohy.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class TObnoveniZalohy : public QDialog {
  Q_OBJECT
 public:
  TObnoveniZalohy(const std::vector<zalohy::Zaloha>& zalohy, QWidget* parent);

  QLabel* Popiska = nullptr;
  QTreeWidget* SeznamZaloh = nullptr;
  QPushButton* Tl_Obnovit = nullptr;
  QPushButton* Tl_Storno = nullptr;

  // The index of the backup chosen (into the list given), -1 for none.
  int Vybrana() const;

  void Tl_ObnovitClick();

  // "13. 12. 2026", with the time "13. 12. 2026 10:15:30".
  static QString TextData(const zalohy::Zaloha& z);

 private:
  const std::vector<zalohy::Zaloha>& zalohy_;
};
