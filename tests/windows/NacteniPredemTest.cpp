// The register read ahead while the program starts: the main window shows it
// only when it is still the file's content, and otherwise starts exactly as
// without it.
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

#include "Aplikace.h"
#include "FileLayer.h"
#include "Hlavni_f.h"
#include "Registr.h"

namespace fs = std::filesystem;

namespace {

class NacteniPredem : public Registr {
 protected:
  fs::path soubor() const { return dir / "Odkaznik.xml"; }
  void TearDown() override {
    (void)PrevezmiRegistrNactenyPredem(soubor());  // none left for the next test
    Registr::TearDown();
  }
  // The main window's first record's name, or "" when the register is closed.
  std::string prvni() {
    if (!w->ClientDataSet1.active() || w->ClientDataSet1.recordCount() == 0) return {};
    w->ClientDataSet1.first();
    return current("Nazev");
  }
};

TEST_F(NacteniPredem, TheWindowShowsTheRegisterReadAhead) {
  writeRegister(3);
  ZacniNacitatRegistrPredem(soubor());
  start();
  EXPECT_TRUE(person.messages.empty());
  EXPECT_EQ(w->ClientDataSet1.recordCount(), 3);
  EXPECT_EQ(prvni(), "Z\xE1znam 1");
  EXPECT_FALSE(PrevezmiRegistrNactenyPredem(soubor())) << "taken once";
}

// A register saved over the file after it was read ahead (another copy of
// the program closing, say): the window shows the file as it is, whichever
// of the two the reading ahead met.
TEST_F(NacteniPredem, ARegisterSavedSinceIsTheOneShown) {
  writeRegister(3);
  ZacniNacitatRegistrPredem(soubor());
  zapisRegistr(dir, 5, true);  // renamed over the file by the file layer
  start();
  EXPECT_EQ(w->ClientDataSet1.recordCount(), 5);
}

// A damaged file gives the same error box at the same step with or without
// reading ahead, and the window starts with the register closed.
TEST_F(NacteniPredem, ADamagedFileGivesTheSameErrorAsWithout) {
  writeFile(soubor(), "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIE");
  w = spustHlavni(tmp);
  const auto bez = person.messages;
  EXPECT_FALSE(w->ClientDataSet1.active());
  w.reset();
  person.messages.clear();

  ZacniNacitatRegistrPredem(soubor());
  w = spustHlavni(tmp);
  ASSERT_EQ(bez.size(), 1u);
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_EQ(person.messages[0].icon, bez[0].icon);
  EXPECT_EQ(person.messages[0].caption, bez[0].caption);
  EXPECT_EQ(person.messages[0].text, bez[0].text);
  EXPECT_FALSE(w->ClientDataSet1.active());
}

// A missing file is reported and created as without reading ahead.
TEST_F(NacteniPredem, AMissingFileIsCreatedAsWithout) {
  ZacniNacitatRegistrPredem(soubor());
  w = spustHlavni(tmp);
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_EQ(person.messages[0].text.toStdString(), "Nebyl nalezen soubor databáze Odkaznik.xml, bude založen nový.");
  EXPECT_TRUE(w->ClientDataSet1.active());
  EXPECT_EQ(w->ClientDataSet1.recordCount(), 0);
  EXPECT_TRUE(fs::exists(soubor()));
}

}  // namespace
