/*
 * Keeps the view settings laid over a RecordStore: the sort field, the filter field with its text,
 * and the search parameters. The sort and filter fields are kept as list positions and remapped
 * when fields move. Each change goes to the store first, then the kept state is updated, and every
 * listener registered here is called in the order it was added.
 */
#include "ViewState.h"

#include <algorithm>
#include <utility>

#include "CodePage.h"

namespace store {

namespace {

// Where a field at list position `p` stands after the field at `from` was
// moved to `to`; -1 (no field) stays.
int PoPresunu(int p, int from, int to) {
  if (p < 0) return p;
  if (p == from) return to;
  // Moving a field to the right shifts the fields in between one place left: from 1 to 3 turns
  // position 2 into 1 and 3 into 2, while 1 becomes 3.
  if (from < to && p > from && p <= to) return p - 1;
  if (from > to && p >= to && p < from) return p + 1;
  return p;
}

}  // namespace

std::string TextPozice(const RecordStore& data) {
  const int pocet = data.active() ? data.recordCount() : 0;
  int pozice = data.active() ? data.recNo() : 0;
  // recNo() is -1 while appending; that and an empty view both show as position 0.
  if (pozice < 0 || pocet == 0) pozice = 0;
  return std::to_string(pozice) + " z " + std::to_string(pocet);
}

// --- sorting ----------------------------------------------------------------------

std::string ViewState::NazevTrideni() const {
  if (setridenoPodle_ < 0 || !data_.active() || setridenoPodle_ >= data_.fieldCount()) return {};
  return data_.fieldName(setridenoPodle_);
}

void ViewState::Setrid(int pole) {
  // A negative field clears the index field names, which gives natural order.
  data_.setIndexFieldNames(pole < 0 ? std::string() : data_.fieldName(pole));
  setridenoPodle_ = pole;
  data_.first();
  zmena();
}

void ViewState::VychoziPoradi() {
  setridenoPodle_ = -1;
  zmena();
}

// --- filter -----------------------------------------------------------------------

bool ViewState::Vyhovuje() const {
  std::string hodnota;
  cp1250::lowerInto(hodnota, data_.text(filtrPole_));
  return hodnota.find(filtrVyraz_) != std::string::npos;
}

void ViewState::NastavFiltr(int pole, std::string_view podminka) {
  std::string vyraz = cp1250::lowered(podminka);
  data_.setContainsFilter(pole, vyraz);
  filtrPole_ = pole;
  filtrVyraz_ = std::move(vyraz);
  filtrText_ = podminka;
  zmena();
}

void ViewState::Filtruj(int pole, std::string_view podminka) {
  const int puvodniPole = filtrPole_;
  // The text is kept as typed, not lowered, so the restore below lowers it again through
  // NastavFiltr.
  const std::string puvodniText = filtrText_;
  NastavFiltr(pole, podminka);
  try {
    data_.setFiltered(true);
  } catch (...) {
    // When applying fails, the earlier field and text go back into the store's condition before
    // the error goes on to the caller.
    NastavFiltr(puvodniPole, puvodniText);
    throw;
  }
  zmena();
}

void ViewState::ZrusFiltr() {
  data_.setFiltered(false);
  zmena();
}

// --- search -------------------------------------------------------------------------

bool ViewState::NajdiZaznam(const std::string& nazevPole, const std::string& hledany, bool celeVyrazy) {
  // The release at scope exit sends the one notification, after findNext has stopped.
  FrozenNotifications zmrazeni(data_);
  // The record current at the start is never examined.
  return data_.findNext(data_.fieldByName(nazevPole), cp1250::lowered(hledany), celeVyrazy);
}

bool ViewState::Hledej(THledParam p) {
  hledParam_ = std::move(p);
  zmena();
  return HledejDalsi();
}

// --- fields ---------------------------------------------------------------------------

void ViewState::PresunPole(int from, int to) {
  data_.moveField(from, to);
  // The kept positions follow the moved field, so the sort and the filter still name the same
  // field.
  setridenoPodle_ = PoPresunu(setridenoPodle_, from, to);
  filtrPole_ = PoPresunu(filtrPole_, from, to);
  zmena();
}

// --- notification -----------------------------------------------------------------

int ViewState::addListener(std::function<void()> listener) {
  posluchaci_.push_back({dalsi_, std::move(listener)});
  // Ids grow from dalsi_ and are not handed out twice by this object.
  return dalsi_++;
}

void ViewState::removeListener(int id) {
  posluchaci_.erase(std::remove_if(posluchaci_.begin(), posluchaci_.end(), [id](const Posluchac& p) { return p.id == id; }),
                    posluchaci_.end());
}

void ViewState::zmena() {
  for (const Posluchac& p : posluchaci_) p.f();
}

}  // namespace store
