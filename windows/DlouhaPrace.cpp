/*
 * Blocks input for the duration of long work and shows that work's progress. While a BezPrikazu
 * exists, an application-wide filter drops user input and refuses window closes. The first
 * waiting() call on CekaniOkna creates that filter, the busy cursor and the timer. finished()
 * removes all three, along with any bar, so the next waiting() starts afresh.
 */
#include "DlouhaPrace.h"

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QWidget>

BezPrikazu::BezPrikazu() { qApp->installEventFilter(this); }
BezPrikazu::~BezPrikazu() { qApp->removeEventFilter(this); }

bool BezPrikazu::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    // Ignoring the event and consuming it means no window can be closed while the filter is
    // installed.
    case QEvent::Close:
      event->ignore();
      return true;
    default:
      return false;
  }
}

CekaniOkna::~CekaniOkna() { delete pruh_; }

void CekaniOkna::waiting(double share) {
  if (!bezPrikazu_) {
    bezPrikazu_ = std::make_unique<BezPrikazu>();
    kurzor_ = std::make_unique<KurzorCekani>();
    cas_.start();
  }
  // The bar appears only once 300 ms have passed since the first call, and only if a panel was
  // given.
  if (!pruh_ && cas_.elapsed() >= 300 && panel_) {
    pruh_ = new QProgressBar(panel_);
    pruh_->setObjectName(QStringLiteral("PrubehPrace"));
    pruh_->setGeometry(panel_->width() - 248, 3, 240, panel_->height() - 6);
    pruh_->setRange(0, 1000);
    pruh_->setFormat(QStringLiteral("%p %"));
    pruh_->show();
  }
  if (pruh_) {
    if (share < 0) {
      pruh_->setRange(0, 0);  // how far is not known: the bar runs to and fro
    } else {
      pruh_->setRange(0, 1000);
      // A share of 0.5, for example, sets the bar to 500 of 1000.
      pruh_->setValue(static_cast<int>(share * 1000));
    }
  }
  // Paint events get through here, while the filter drops any input.
  QCoreApplication::processEvents();
}

void CekaniOkna::finished() {
  delete pruh_;
  pruh_ = nullptr;
  kurzor_.reset();
  bezPrikazu_.reset();
}
