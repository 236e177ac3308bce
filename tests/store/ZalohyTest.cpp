// Dated backups: their names, the first save of a day, the fourteen kept,
// and the list with its counts and damage.
#include "Zalohy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DataPacket.h"
#include "FileLayer.h"
#include "PacketForm.h"

namespace fs = std::filesystem;

namespace {

// Builds a register of zaznamu records named "nazev i", each with the same URL, no value in the
// third field and an empty fourth.
store::RecordTable registr(int zaznamu, const std::string& nazev) {
  store::RecordTable t(store::addressFieldDefs());
  for (int i = 0; i < zaznamu; ++i) {
    const std::string n = nazev + " " + std::to_string(i);
    const store::Value v[] = {n, std::string_view("http://www.example.cz/"), std::nullopt, std::string_view("")};
    t.append(v);
  }
  return t;
}

class ZalohyTest : public ::testing::Test {
 protected:
  // Each test gets its own folder under the temporary directory, named after the test, so tests
  // never see each other's files.
  fs::path dir = fs::temp_directory_path() /
                 ("odk-zalohy-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::path registrXml = dir / "Odkaznik.xml";
  fs::path slozka = dir / "Zalohy";
  void SetUp() override {
    // Clears anything left by an earlier run before the folder is made again.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // Faults are cleared here too, so a fault injected by a failing test cannot reach the next
    // one.
    files::clearFaults();
    fs::remove_all(dir);
  }
  // Makes a one-byte file of that name in slozka, creating the folder. Its content is no packet,
  // so only the name counts.
  void touch(const std::string& jmeno) {
    fs::create_directories(slozka);
    std::ofstream(slozka / jmeno) << "x";
  }
};

TEST(JmenoZalohy, NamesAndTheirReading) {
  // The date is zero-padded as Odkaznik-YYYY-MM-DD.bak, and a time adds -HHMMSS: 9, 5, 7 gives
  // 090507.
  EXPECT_EQ(zalohy::JmenoZalohy({2026, 12, 3}), "Odkaznik-2026-12-03.bak");
  EXPECT_EQ(zalohy::JmenoZalohy({2026, 1, 31}, zalohy::Cas{9, 5, 7}), "Odkaznik-2026-01-31-090507.bak");
  zalohy::Datum d;
  std::optional<zalohy::Cas> c;
  ASSERT_TRUE(zalohy::CtiJmeno("Odkaznik-2026-01-31-090507.bak", d, c));
  EXPECT_EQ(d, (zalohy::Datum{2026, 1, 31}));
  EXPECT_EQ(c, (zalohy::Cas{9, 5, 7}));
  ASSERT_TRUE(zalohy::CtiJmeno("Odkaznik-2026-12-03.bak", d, c));
  EXPECT_FALSE(c);
  // Refused names: no date, month 13, another extension, a lower-case prefix, an unpadded day, a
  // one-digit time, letters in the year, and 246000 with hour 24 and minute 60.
  for (const char* jine : {"Odkaznik.bak", "Odkaznik-2026-13-01.bak", "Odkaznik-2026-12-03.xml", "odkaznik-2026-12-03.bak",
                           "Odkaznik-2026-12-3.bak", "Odkaznik-2026-12-03-1.bak", "Odkaznik-20x6-12-03.bak",
                           "Odkaznik-2026-12-03-246000.bak"})
    EXPECT_FALSE(zalohy::CtiJmeno(jine, d, c)) << jine;
}

TEST_F(ZalohyTest, TheFirstSaveOfADayKeepsTheRegisterAsItWas) {
  store::savePacket(registr(3, "Star\xFD"), registrXml, store::PacketForm::Xml);
  const auto prvni = zalohy::ZalohujPredUlozenim(registrXml, slozka, {2026, 12, 13});
  ASSERT_TRUE(prvni);
  EXPECT_EQ(*prvni, slozka / "Odkaznik-2026-12-13.bak");
  const std::string zaloha = files::readWholeFile(*prvni);
  // The register is saved as XML, but the backup holds the same records in the binary form.
  EXPECT_EQ(zaloha, store::packetBytes(registr(3, "Star\xFD"), store::PacketForm::Binary));

  // Later saves of the day leave it as it is.
  store::savePacket(registr(5, "Nov\xFD"), registrXml, store::PacketForm::Xml);
  // The day already has its backup, so none is made and the existing file keeps its bytes.
  EXPECT_FALSE(zalohy::ZalohujPredUlozenim(registrXml, slozka, {2026, 12, 13}));
  EXPECT_EQ(files::readWholeFile(*prvni), zaloha);
  // The next day gets its own.
  EXPECT_TRUE(zalohy::ZalohujPredUlozenim(registrXml, slozka, {2026, 12, 14}));
  // The new day's backup holds the 5 records saved last, not the 3 of the first.
  EXPECT_EQ(store::loadPacket(slozka / "Odkaznik-2026-12-14.bak").liveCount(), 5u);
  // No register file: nothing to keep.
  fs::remove(registrXml);
  EXPECT_FALSE(zalohy::ZalohujPredUlozenim(registrXml, slozka, {2026, 12, 15}));
}

TEST_F(ZalohyTest, ARegisterThatDoesNotReadIsKeptByteForByte) {
  // A truncated packet that cannot be parsed must still be copied unchanged into the backup.
  const std::string poskozeny = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIE";
  std::ofstream(registrXml, std::ios::binary) << poskozeny;
  ASSERT_TRUE(zalohy::ZalohujPredUlozenim(registrXml, slozka, {2026, 12, 13}));
  EXPECT_EQ(files::readWholeFile(slozka / "Odkaznik-2026-12-13.bak"), poskozeny);
}

TEST_F(ZalohyTest, AFailedBackupLeavesNoFileAndSaysWhy) {
  store::savePacket(registr(3, "a"), registrXml, store::PacketForm::Xml);
  // A write failing with ENOSPC must surface as FileError and leave no partial backup. After the
  // fault is cleared, the same day's backup succeeds.
  files::injectFault({files::Step::Write, 1, ENOSPC});
  EXPECT_THROW(zalohy::ZalohujPredUlozenim(registrXml, slozka, {2026, 12, 13}), files::FileError);
  EXPECT_FALSE(fs::exists(slozka / "Odkaznik-2026-12-13.bak"));
  files::clearFaults();
  EXPECT_TRUE(zalohy::ZalohujPredUlozenim(registrXml, slozka, {2026, 12, 13}));
}

TEST_F(ZalohyTest, TheNewestFourteenStay) {
  touch("Odkaznik-2026-11-01.bak");
  touch("Odkaznik-2026-11-01-120000.bak");  // a restore's, later that day
  for (int den = 2; den <= 14; ++den) touch(zalohy::JmenoZalohy({2026, 11, den}));
  touch("Odkaznik.bak");
  touch("poznamky.txt");
  store::savePacket(registr(1, "a"), registrXml, store::PacketForm::Xml);
  // Dated backups are 11-01, 11-01-120000, 11-02 to 11-14 (13) and the new 11-15, which makes 16.
  // Odkaznik.bak and poznamky.txt match no backup name and are never counted.
  ASSERT_TRUE(zalohy::ZalohujPredUlozenim(registrXml, slozka, {2026, 11, 15}));
  // 16 backups: the two oldest went, the other files stayed.
  EXPECT_FALSE(fs::exists(slozka / "Odkaznik-2026-11-01.bak"));
  EXPECT_FALSE(fs::exists(slozka / "Odkaznik-2026-11-01-120000.bak"));
  EXPECT_TRUE(fs::exists(slozka / "Odkaznik-2026-11-02.bak"));
  EXPECT_TRUE(fs::exists(slozka / "Odkaznik.bak"));
  EXPECT_TRUE(fs::exists(slozka / "poznamky.txt"));
  int zbyva = 0;
  // Counts every .bak file, Odkaznik.bak included.
  for (const auto& e : fs::directory_iterator(slozka)) zbyva += e.path().extension() == ".bak";
  EXPECT_EQ(zbyva, 15);  // 14 backups and Odkaznik.bak

  // A backup just restored stays, however old: fifteen then.
  touch("Odkaznik-2026-11-16.bak");
  // With 11-16 added, 11-02 to 11-16 make fifteen. Naming 11-02 as just restored keeps it although
  // it is the oldest, while the plain call after it trims back to fourteen by removing 11-02.
  zalohy::Prorezej(slozka, zalohy::kPonechat, slozka / "Odkaznik-2026-11-02.bak");
  EXPECT_TRUE(fs::exists(slozka / "Odkaznik-2026-11-02.bak"));
  zalohy::Prorezej(slozka);
  EXPECT_FALSE(fs::exists(slozka / "Odkaznik-2026-11-02.bak"));
  EXPECT_TRUE(fs::exists(slozka / "Odkaznik-2026-11-03.bak"));
}

TEST_F(ZalohyTest, TheListCountsAndFindsDamage) {
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(zalohy::SeznamZaloh(slozka).empty());  // no folder
  fs::create_directories(slozka);
  store::savePacket(registr(2, "a"), slozka / "Odkaznik-2026-12-01.bak", store::PacketForm::Binary);
  store::savePacket(registr(1000, "b"), slozka / "Odkaznik-2026-12-02.bak", store::PacketForm::Binary);
  store::savePacket(registr(7, "c"), slozka / "Odkaznik-2026-12-02-080000.bak", store::PacketForm::Xml);
  std::string bajty = store::packetBytes(registr(1000, "d"), store::PacketForm::Binary);
  // Changes one byte inside the value "d 500". The file stays complete but no longer matches its
  // checksum.
  bajty[bajty.find("d 500")] = 'D';  // one letter of one value
  std::ofstream(slozka / "Odkaznik-2026-12-03.bak", std::ios::binary) << bajty;
  // Only the first 100 bytes are written, so the packet is cut off.
  std::ofstream(slozka / "Odkaznik-2026-12-04.bak", std::ios::binary) << bajty.substr(0, 100);
  touch("Odkaznik.bak");

  const auto seznam = zalohy::SeznamZaloh(slozka);
  ASSERT_EQ(seznam.size(), 5u);
  const struct {
    const char* jmeno;
    std::uint64_t zaznamu;
    bool poskozena;
  } ocekavane[] = {{"Odkaznik-2026-12-04.bak", 0, true},
                   {"Odkaznik-2026-12-03.bak", 0, true},
                   {"Odkaznik-2026-12-02-080000.bak", 7, false},
                   {"Odkaznik-2026-12-02.bak", 1000, false},
                   {"Odkaznik-2026-12-01.bak", 2, false}};
  for (std::size_t i = 0; i < seznam.size(); ++i) {
    SCOPED_TRACE(ocekavane[i].jmeno);
    EXPECT_EQ(seznam[i].soubor.filename(), ocekavane[i].jmeno);
    EXPECT_EQ(seznam[i].chyba.empty(), !ocekavane[i].poskozena) << seznam[i].chyba;
    if (!ocekavane[i].poskozena) EXPECT_EQ(seznam[i].zaznamu, ocekavane[i].zaznamu);
  }
  // The checksum error must name its file, so the user can tell which backup is damaged.
  EXPECT_NE(seznam[1].chyba.find("checksum"), std::string::npos) << seznam[1].chyba;
  EXPECT_NE(seznam[1].chyba.find("Odkaznik-2026-12-03.bak"), std::string::npos);
}

}  // namespace
