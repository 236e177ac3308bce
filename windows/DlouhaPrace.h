#pragma once
// The main window while long work runs: it repaints, shows the busy cursor
// and, when the work takes longer, a progress bar in the bottom panel, but
// takes no commands.
#include <QElapsedTimer>
#include <QObject>
#include <memory>

#include "BusyCursor.h"
#include "LongWork.h"

class QProgressBar;
class QWidget;

// Input meant for the program is dropped, not kept for later, and no
// window can be closed: a record deleted or a sort started mid-work would
// spoil what the work does.
class BezPrikazu : public QObject {
 public:
  BezPrikazu();
  ~BezPrikazu() override;
  bool eventFilter(QObject*, QEvent* event) override;
};

// The record store's waiter for the main window: the first call blocks the
// commands and sets the busy cursor, every call lets the window repaint,
// and after 0.3 s a progress bar shows the share done; the end of the work
// takes all of it away.
class CekaniOkna : public store::Waiter {
 public:
  explicit CekaniOkna(QWidget* panel) : panel_(panel) {}
  ~CekaniOkna() override;
  void waiting(double share) override;
  void finished() override;

 private:
  QWidget* panel_;
  std::unique_ptr<BezPrikazu> bezPrikazu_;
  std::unique_ptr<KurzorCekani> kurzor_;
  QProgressBar* pruh_ = nullptr;
  QElapsedTimer cas_;
};
