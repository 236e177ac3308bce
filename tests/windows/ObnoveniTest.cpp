// Dated backups from the main window: the first save of a day, and the
// restore command with its list, question and refusals.
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

#include "DataPacket.h"
#include "FileLayer.h"
#include "Mrizka.h"
#include "ObnoveniZalohy_f.h"
#include "Registr.h"
#include "Zalohy.h"

namespace fs = std::filesystem;

namespace {

// Fixture for dated backups and restoring from them. It replaces the window's clock, so every
// backup name the tests expect follows from `ted` and not from the real time.
class ObnoveniTest : public Registr {
 protected:
  // The clock the window reads once startNa has installed it. The installed lambda reads this
  // member through `this`, so a test moving `ted` with addDays changes the day seen by a window
  // that is already running.
  QDateTime ted{QDate(2026, 12, 13), QTime(10, 0, 0)};

  // Starts the window through Registr::start, which also forgets the message about a created
  // register, and then installs the clock. Tests that restart the window call this again.
  THlavni& startNa() {
    start();
    w->Ted = [this] { return ted; };
    return *w;
  }
  fs::path zalohy() const { return dir / "Zalohy"; }
  // Counts the live records of a packet file as the store loads it. The same helper checks both
  // the register and the backups.
  std::size_t zaznamu(const fs::path& p) const { return store::loadPacket(p).liveCount(); }
  // Writes a binary packet of `n` address records under the given name in the backup folder,
  // creating the folder first. Records are named by their index from 0, which is the name the
  // restore test later expects on the current record.
  void zaloha(const std::string& jmeno, int n) {
    fs::create_directories(zalohy());
    store::RecordTable t(store::addressFieldDefs());
    for (int i = 0; i < n; ++i) {
      const std::string nazev = "Ze z\xE1lohy " + std::to_string(i);
      // Values in the order of addressFieldDefs: name, address, code, and an empty fourth field.
      const store::Value v[] = {nazev, std::string_view("http://zaloha.cz/"), std::string_view("Z"), std::nullopt};
      t.append(v);
    }
    store::savePacket(t, zalohy() / jmeno, store::PacketForm::Binary);
  }
  // File names in the backup folder, or none when the folder does not exist. Sorting makes the
  // comparison independent of the directory's iteration order.
  std::vector<std::string> soubory() const {
    std::vector<std::string> out;
    if (fs::exists(zalohy()))
      for (const auto& e : fs::directory_iterator(zalohy())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ObnoveniTest, TheFirstSaveOfEachDayKeepsTheRegisterAsItWas) {
  // The register file holds 3 records and memory holds 2 after the deletion. The day's first save
  // therefore backs up the 3 from disk and then writes the 2.
  writeRegister(3);
  startNa();
  w->ClientDataSet1.deleteRecord();
  ASSERT_TRUE(THlavni::Spust(w->Akce_UlozitSoubor));
  EXPECT_EQ(zaznamu(zalohy() / "Odkaznik-2026-12-13.bak"), 3u);
  EXPECT_EQ(zaznamu(dir / "Odkaznik.xml"), 2u);

  // A second save on the same day writes the register but leaves the day's backup at 3.
  w->ClientDataSet1.deleteRecord();
  ASSERT_TRUE(THlavni::Spust(w->Akce_UlozitSoubor));
  EXPECT_EQ(zaznamu(zalohy() / "Odkaznik-2026-12-13.bak"), 3u);  // one a day

  // The next day, the save at closing (and one without closing) keeps its day too.
  ted = ted.addDays(1);
  // Memory drops to 0 records while the file still holds 1 from the last save. Closing on the next
  // day backs up that 1 and writes 0.
  w->ClientDataSet1.deleteRecord();
  EXPECT_TRUE(w->close());
  EXPECT_EQ(zaznamu(zalohy() / "Odkaznik-2026-12-14.bak"), 1u);
  EXPECT_EQ(zaznamu(dir / "Odkaznik.xml"), 0u);
  w.reset();

  // The day is moved after the restart, so the save made when the window is destroyed is that
  // day's first. Its backup holds the empty file, and the file gets the new record.
  startNa();
  ted = ted.addDays(1);
  w->ClientDataSet1.append();
  w->ClientDataSet1.setText("nazev", "nový");
  w->ClientDataSet1.post();
  w.reset();  // the window goes without close()
  EXPECT_EQ(zaznamu(zalohy() / "Odkaznik-2026-12-15.bak"), 0u);
  EXPECT_EQ(zaznamu(dir / "Odkaznik.xml"), 1u);
  // None of these saves or backups shows a message.
  EXPECT_TRUE(person.messages.empty());
}

TEST_F(ObnoveniTest, ABackupThatCannotBeMadeIsReportedAndTheSaveGoesOn) {
  writeRegister(2);
  startNa();
  w->ClientDataSet1.deleteRecord();
  // The first sync of the save, which belongs to the backup, fails with EIO. The message names the
  // folder and the error and says the save goes on. No backup file is left behind, and the
  // register is still written.
  files::injectFault({files::Step::Sync, 1, EIO});  // the backup's
  ASSERT_TRUE(THlavni::Spust(w->Akce_UlozitSoubor));
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_TRUE(person.messages[0].text.startsWith("Denní zálohu databáze ve složce Zalohy se nepodařilo vytvořit:\n"))
      << person.messages[0].text.toStdString();
  EXPECT_TRUE(person.messages[0].text.endsWith("Input/output error\nDatabáze se přesto uloží."));
  EXPECT_FALSE(fs::exists(zalohy() / "Odkaznik-2026-12-13.bak"));
  EXPECT_EQ(zaznamu(dir / "Odkaznik.xml"), 1u);
}

TEST_F(ObnoveniTest, RestoreListsReplacesAndKeepsWhatItReplaced) {
  writeRegister(3);
  zaloha("Odkaznik-2026-12-10.bak", 2);
  zaloha("Odkaznik-2026-12-11.bak", 4);
  // Cutting 5 bytes off the end makes this backup unreadable, so the list marks it damaged instead
  // of counting its records.
  std::string bajty = readFile(zalohy() / "Odkaznik-2026-12-11.bak");
  bajty.resize(bajty.size() - 5);
  writeFile(zalohy() / "Odkaznik-2026-12-11.bak", bajty);
  startNa();
  // An unsaved change, a sort and a filter.
  w->ClientDataSet1.deleteRecord();
  // A sort and a filter are set so the test can check that a restore clears both.
  w->StavPohledu.Setrid(0);
  w->StavPohledu.Filtruj(0, "z");

  // Answers are consumed in order: Ok closes the refusal of the damaged backup, and Yes confirms
  // the restore.
  person.answers = {QMessageBox::Ok, QMessageBox::Yes};  // the refusal, the question
  withDialog<TObnoveniZalohy>(w->Akce_ObnovitZeZalohy, [&](TObnoveniZalohy& d) {
    EXPECT_EQ(d.windowTitle(), "Obnovit ze zálohy");
    // The list shows the newest backup first, so the damaged one is at index 0 and is the current
    // item when the dialog opens.
    ASSERT_EQ(d.SeznamZaloh->topLevelItemCount(), 2);
    const QTreeWidgetItem* poskozena = d.SeznamZaloh->topLevelItem(0);
    const QTreeWidgetItem* cela = d.SeznamZaloh->topLevelItem(1);
    EXPECT_EQ(poskozena->text(0), "11. 12. 2026");
    EXPECT_EQ(poskozena->text(1), "poškozená");
    EXPECT_TRUE(poskozena->toolTip(1).contains("incomplete")) << poskozena->toolTip(1).toStdString();
    EXPECT_EQ(cela->text(0), "10. 12. 2026");
    EXPECT_EQ(cela->text(1), "2 záznamy");
    EXPECT_EQ(cela->text(2), "Odkaznik-2026-12-10.bak");

    // The damaged one is refused and the list stays.
    EXPECT_EQ(d.SeznamZaloh->currentItem(), poskozena);
    d.Tl_Obnovit->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_TRUE(person.messages[0].text.startsWith("Záloha ze dne 11. 12. 2026 je poškozená a nelze z ní databázi "
                                                   "obnovit.\n"));
    // Choosing the intact backup and confirming closes the dialog, so withDialog has nothing left
    // to reject.
    d.SeznamZaloh->setCurrentItem(d.SeznamZaloh->topLevelItem(1));
    d.Tl_Obnovit->click();
  });
  // Three messages: the refusal, the question (whose default is No), and the report. The report
  // names the backup of the replaced register: the day's name with the clock's hours, minutes and
  // seconds added.
  ASSERT_EQ(person.messages.size(), 3u);
  EXPECT_EQ(person.messages[1].caption, "Obnovit ze zálohy");
  EXPECT_EQ(person.messages[1].text,
            "Databáze bude nahrazena zálohou ze dne 10. 12. 2026. Současná databáze se nejprve uloží jako záloha. "
            "Chcete pokračovat?");
  EXPECT_EQ(person.messages[1].defaultButton, QMessageBox::No);
  EXPECT_EQ(person.messages[2].text,
            "Databáze byla obnovena ze zálohy ze dne 10. 12. 2026. Předchozí databáze je uložena v záloze "
            "Odkaznik-2026-12-13-100000.bak.");

  // The register is the backup's, natural order, no filter, and saved.
  EXPECT_EQ(w->CisloZaznamu->text(), "1 z 2");
  EXPECT_EQ(w->StavPohledu.SetridenoPodle(), -1);
  EXPECT_FALSE(w->ClientDataSet1.filtered());
  EXPECT_EQ(w->ParametrFiltru->text(), "Filtr : není zadán");
  EXPECT_EQ(current("nazev"), "Ze z\xE1lohy 0");
  EXPECT_EQ(zaznamu(dir / "Odkaznik.xml"), 2u);
  // What it replaced: as it was in memory (the deletion included), and the
  // day's backup of the file as it was.
  EXPECT_EQ(zaznamu(zalohy() / "Odkaznik-2026-12-13-100000.bak"), 2u);
  EXPECT_EQ(zaznamu(zalohy() / "Odkaznik-2026-12-13.bak"), 3u);
}

TEST_F(ObnoveniTest, CancelAndNoChangeNothing) {
  writeRegister(3);
  zaloha("Odkaznik-2026-12-10.bak", 2);
  startNa();
  const std::string registr = readFile(dir / "Odkaznik.xml");
  // Cancel closes the dialog without a question. The second run reaches the question and is
  // answered No.
  withDialog<TObnoveniZalohy>(w->Akce_ObnovitZeZalohy, [](TObnoveniZalohy& d) { d.Tl_Storno->click(); });
  person.answers = {QMessageBox::No};
  withDialog<TObnoveniZalohy>(w->Akce_ObnovitZeZalohy, [](TObnoveniZalohy& d) { d.Tl_Obnovit->click(); });
  // Declining leaves the register file unchanged byte for byte. It writes neither the day's backup
  // nor a backup of the replaced register, as the folder listing shows.
  ASSERT_EQ(person.messages.size(), 1u);  // the question only
  EXPECT_EQ(readFile(dir / "Odkaznik.xml"), registr);
  EXPECT_EQ(soubory(), std::vector<std::string>{"Odkaznik-2026-12-10.bak"});
  EXPECT_EQ(w->CisloZaznamu->text(), "1 z 3");
}

TEST_F(ObnoveniTest, NoBackupsYet) {
  writeRegister(1);
  startNa();
  // With no backup folder at all, the command only explains how backups arise and opens no dialog.
  ASSERT_TRUE(THlavni::Spust(w->Akce_ObnovitZeZalohy));
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_EQ(person.messages[0].text,
            "Ve složce Zalohy zatím není žádná záloha databáze. Záloha vzniká při prvním uložení databáze v každém "
            "dni.");
}

// A register that failed to open leaves the record set inactive, yet restore stays enabled. The
// register it replaces could not be loaded as a packet, so its bytes are kept exactly as they
// were.
TEST_F(ObnoveniTest, ARegisterThatDidNotOpenIsRestoredAndKeptByteForByte) {
  const std::string poskozeny = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIE";
  writeFile(dir / "Odkaznik.xml", poskozeny);
  zaloha("Odkaznik-2026-12-10.bak", 2);
  startNa();
  ASSERT_FALSE(w->ClientDataSet1.active());
  EXPECT_TRUE(w->Akce_ObnovitZeZalohy->isEnabled());
  person.answers = {QMessageBox::Yes};
  withDialog<TObnoveniZalohy>(w->Akce_ObnovitZeZalohy, [](TObnoveniZalohy& d) { d.Tl_Obnovit->click(); });
  EXPECT_TRUE(w->ClientDataSet1.active());
  EXPECT_TRUE(w->Akce_NovyZaznam->isEnabled());
  EXPECT_EQ(w->CisloZaznamu->text(), "1 z 2");
  EXPECT_EQ(zaznamu(dir / "Odkaznik.xml"), 2u);
  EXPECT_EQ(readFile(zalohy() / "Odkaznik-2026-12-13-100000.bak"), poskozeny);
  EXPECT_EQ(w->DBGrid1->columnWidth(0), 140);  // the columns the register did not have at start
  EXPECT_EQ(w->DBGrid1->columnWidth(1), 300);
}

TEST_F(ObnoveniTest, TheOldestBackupRestoredStaysInTheList) {
  writeRegister(1);
  // Fourteen backups on consecutive days, each holding as many records as its day number.
  // JmenoZalohy gives the same names the window makes.
  for (int den = 1; den <= 14; ++den) zaloha(zalohy::JmenoZalohy({2026, 11, den}), den);
  startNa();
  person.answers = {QMessageBox::Yes};
  withDialog<TObnoveniZalohy>(w->Akce_ObnovitZeZalohy, [](TObnoveniZalohy& d) {
    // Index 13 is the oldest backup, because the list runs newest first.
    d.SeznamZaloh->setCurrentItem(d.SeznamZaloh->topLevelItem(13));
    d.Tl_Obnovit->click();
  });
  EXPECT_EQ(w->CisloZaznamu->text(), "1 z 1");
  // The replaced register and the day's backup came, the oldest went but
  // the one restored.
  EXPECT_TRUE(fs::exists(zalohy() / "Odkaznik-2026-11-01.bak"));
  EXPECT_FALSE(fs::exists(zalohy() / "Odkaznik-2026-11-02.bak"));
  EXPECT_TRUE(fs::exists(zalohy() / "Odkaznik-2026-11-03.bak"));
  EXPECT_TRUE(fs::exists(zalohy() / "Odkaznik-2026-12-13-100000.bak"));
  EXPECT_TRUE(fs::exists(zalohy() / "Odkaznik-2026-12-13.bak"));
  EXPECT_EQ(soubory().size(), 15u);
}

}  // namespace
