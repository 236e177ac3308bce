// Export and import commands driven offscreen through the seam.
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "DataPacket.h"
#include "FakeInteraction.h"
#include "FileLayer.h"
#include "Registr.h"
#include "Hlavni_f.h"

namespace fs = std::filesystem;

namespace {

// This fixture does not derive from Registr, so it has its own file reader.
std::string readFile(const fs::path& p) { return nactiSoubor(p); }

class VymenaTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  fs::path dir{tmp.path().toStdString()};
  FakeInteraction person;

  // The register is written without codes, which is why the code column of exports comes out
  // empty.
  std::unique_ptr<THlavni> start(int n) {
    zapisRegistr(dir, n, false);
    return spustHlavni(tmp);
  }

  QString path(const fs::path& p) const { return QString::fromStdString(p.string()); }
};

// Types 1 to 8 follow the export filter list, whose index is one less than the type. 1 and 8 give
// html, 2 and 3 give xml, 4 gives xls, 5 gives cds, and 6 and 7 give csv. Only the last extension
// of the file name is replaced, and a matching one is kept in any case. Dots in the folder are
// ignored, and type 9 changes nothing.
TEST(OpravPriponu, TheTypeDecidesTheExtension) {
  const struct {
    const char* jmeno;
    int typ;
    const char* vysledek;
  } pripady[] = {
      {"/d/seznam", 6, "/d/seznam.csv"},
      {"/d/seznam.txt", 1, "/d/seznam.html"},
      {"/d/seznam.", 1, "/d/seznam.html"},
      {"/d/SEZNAM.HTML", 1, "/d/SEZNAM.HTML"},
      {"/d/Nový soubor", 2, "/d/Nový soubor.xml"},
      {"/d/data.xml", 3, "/d/data.xml"},
      {"/d/data.Xml", 2, "/d/data.Xml"},
      {"/d/data.xml", 5, "/d/data.cds"},
      {"/d.v1/seznam", 4, "/d.v1/seznam.xls"},
      {"/d/seznam.csv.bak", 6, "/d/seznam.csv.csv"},
      {"/d/seznam.txt", 7, "/d/seznam.csv"},
      {"/d/zalozky", 8, "/d/zalozky.html"},
      {"/d/seznam", 9, "/d/seznam"},
  };
  for (const auto& p : pripady)
    EXPECT_EQ(THlavni::OpravPriponu(QString::fromUtf8(p.jmeno), p.typ).toStdString(), p.vysledek) << p.jmeno;
}

TEST_F(VymenaTest, SaveDialogKeepsTheTypeChosenLast) {
  auto w = start(2);
  // The first export is written as type 6, a semicolon CSV. The second request is cancelled, and
  // it only shows that the dialog reopens on index 5.
  person.fileAnswers = {{path(dir / "seznam"), 5}, {"", 0}};
  ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  ASSERT_EQ(person.fileRequests.size(), 2u);
  const seam::FileRequest& r = person.fileRequests[0];
  EXPECT_EQ(r.caption, "Uložit databázi do souboru ...");
  EXPECT_EQ(r.fileName, "Nový soubor");
  EXPECT_EQ(r.filters, (QStringList{"Document HTML (*.html)", "Document XML (*.xml)", "Document XML (UTF8) (*.xml)",
                                    "Document MS Excel (*.xls)", "Database CDS (*.cds)", "Database CSV (*.csv)",
                                    "CSV (UTF-8) (*.csv)", "Záložky prohlížeče (*.html)"}));
  EXPECT_EQ(r.filterIndex, 0);
  EXPECT_EQ(person.fileRequests[1].filterIndex, 5);
  // The name becomes seznam.csv. The CSV is written with semicolons, a trailing separator on each
  // line and CR LF. The name keeps its Windows-1250 byte, and the empty code and description
  // fields appear as empty columns.
  EXPECT_EQ(readFile(dir / "seznam.csv"),
            "Nazev;Http;Kod;Popis;\r\nZ\xE1znam 1;http://www.example.cz/1;;;\r\nZ\xE1znam 2;http://www.example.cz/2;;;\r\n");
  EXPECT_TRUE(person.messages.empty());
}

// The packet types write the whole register in natural order, whatever the
// grid shows (here two records, sorted and filtered), and leave the view as
// it was.
TEST_F(VymenaTest, PacketTypesShareXmlAndTheNumberDecides) {
  auto w = start(3);
  auto& s = w->ClientDataSet1;
  s.append();
  s.setText("nazev", "Adam");
  s.setText("http", "http://www.example.cz/13");
  s.post();
  // The filter on column 1 for "3" keeps Záznam 3 and Adam, whose address ends in 13.
  w->StavPohledu.Filtruj(1, "3");  // Záznam 3 and Adam
  w->StavPohledu.Setrid(0);        // Adam first
  ASSERT_EQ(s.recordCount(), 2);
  // With Adam sorted first, the last row is Záznam 3. The checks after the exports show the cursor
  // is still on it.
  s.last();
  // Filter indexes 1, 2 and 4 are types 2, 3 and 5. The name c.xml is changed to c.cds, while
  // b.XML already fits its type.
  person.fileAnswers = {{path(dir / "a"), 1}, {path(dir / "b.XML"), 2}, {path(dir / "c.xml"), 4}};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  const std::string a = readFile(dir / "a.xml"), b = readFile(dir / "b.XML"), c = readFile(dir / "c.cds");
  // Type 2 has no encoding declaration and keeps the raw Windows-1250 byte. Type 3 declares UTF-8
  // and writes the letter as two bytes.
  EXPECT_EQ(a.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>", 0), 0u);
  EXPECT_NE(a.find("Nazev=\"Z\xE1znam 1\""), std::string::npos);
  EXPECT_EQ(b.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u);
  EXPECT_NE(b.find("Nazev=\"Z\xC3\xA1znam 1\""), std::string::npos);
  EXPECT_EQ(c.substr(0, 4), std::string(store::kBinarySignature, 4));
  EXPECT_FALSE(fs::exists(dir / "c.xml"));
  for (const std::string* packet : {&a, &b, &c}) {
    const store::RecordTable t = store::parsePacket(*packet);
    std::vector<std::string> names;
    // A null name shows as "-", so it cannot pass silently as an empty one.
    t.forEachLive([&](store::RecId id) { names.emplace_back(t.value(id, 0).value_or("-")); });
    EXPECT_EQ(names, (std::vector<std::string>{"Z\xE1znam 1", "Z\xE1znam 2", "Z\xE1znam 3", "Adam"}));
  }
  EXPECT_EQ(s.recordCount(), 2);
  EXPECT_EQ(s.recNo(), 2);
  EXPECT_EQ(s.text("nazev"), "Z\xE1znam 3");
}

TEST_F(VymenaTest, OverwriteQuestion) {
  auto w = start(1);
  std::ofstream(dir / "stary.html", std::ios::binary) << "puvodni";
  person.fileAnswers = {{path(dir / "stary.html"), 0}, {path(dir / "stary.html"), 0}};
  // No leaves the existing file untouched. The second export, answered Yes, overwrites it with the
  // HTML list.
  person.answers = {QMessageBox::No, QMessageBox::Yes};
  ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  EXPECT_EQ(readFile(dir / "stary.html"), "puvodni");
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_EQ(person.messages[0].caption, "Uložit databázi do souboru ...");
  EXPECT_EQ(person.messages[0].text, "Soubor \"" + path(dir / "stary.html") + "\" již existuje. Chcete jej přepsat?");
  EXPECT_EQ(person.messages[0].icon, QMessageBox::Warning);
  EXPECT_EQ(person.messages[0].defaultButton, QMessageBox::No);

  ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  EXPECT_NE(readFile(dir / "stary.html").find("<a href=\"http://www.example.cz/1\">"), std::string::npos);
}

TEST_F(VymenaTest, TableExportErrorNamesTheFileAndKeepsTheRecord) {
  auto w = start(3);
  // The export targets a folder that does not exist. A Critical box names the file, while the
  // current record, the record counter and the busy cursor all end as they were.
  w->ClientDataSet1.setRecNo(2);
  const fs::path chybi = dir / "chybi" / "a.csv";
  person.fileAnswers = {{path(chybi), 5}};
  ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_EQ(person.messages[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(person.messages[0].text.startsWith("Cannot create file \"" + path(chybi) + "\"."));
  EXPECT_EQ(w->ClientDataSet1.recNo(), 2);
  EXPECT_EQ(w->CisloZaznamu->text(), "2 z 3");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Every export type meeting a file it cannot write: a fault injected at a step
// of the file layer (the data packets), a full disk (the table writers write
// in place, so here the disk is a link to /dev/full) and a name that is a
// directory. The error names the file, the register stays in memory as it
// was, and the data packets leave the previous file whole.
TEST_F(VymenaTest, ExportFaultsNameTheFileAndKeepTheRegister) {
  auto w = start(3);
  auto& s = w->ClientDataSet1;
  // A changed code is posted before the exports. The test records the on-disk register and whether
  // a save on close is pending, so it can check that no failed export changes either.
  s.setRecNo(2);
  s.edit();
  s.setText("kod", "ZMENA");
  s.post();
  const std::string databaze = readFile(dir / "Odkaznik.xml");
  const bool ulozit = s.needsSaveOnClose();
  fs::create_directory(dir / "slozka.xml");
  fs::create_directory(dir / "slozka.csv");
  // The symlinks make writes to these names fail with ENOSPC from /dev/full.
  for (const char* plny : {"plny.html", "plny.xls", "plny.csv"}) fs::create_symlink("/dev/full", dir / plny);

  const struct {
    int typ;
    const char* jmeno;
    files::Step krok;  // injected when `vlozena` is set
    bool vlozena;
    int chyba;         // the errno injected
    const char* text;  // the message, with the full stop the message box adds
  } pripady[] = {
      {2, "a.xml", files::Step::Create, true, EACCES, "Cannot create file \"%1\". Permission denied."},
      {2, "a.xml", files::Step::Write, true, ENOSPC, "Cannot create file \"%1\". No space left on device."},
      {3, "b.xml", files::Step::Flush, true, ENOSPC, "Cannot create file \"%1\". No space left on device."},
      {3, "b.xml", files::Step::Sync, true, EIO, "Cannot create file \"%1\". Input/output error."},
      {5, "c.cds", files::Step::Rename, true, EROFS, "Cannot create file \"%1\". Read-only file system."},
      {5, "c.cds", files::Step::Write, true, EFBIG, "Cannot create file \"%1\". File too large."},
      {2, "slozka.xml", {}, false, 0, "Cannot create file \"%1\". Is a directory."},
      {6, "slozka.csv", {}, false, 0, "Cannot create file \"%1\". Is a directory."},
      {1, "plny.html", {}, false, 0, "Unable to write to \"%1\". No space left on device."},
      {4, "plny.xls", {}, false, 0, "Unable to write to \"%1\". No space left on device."},
      {6, "plny.csv", {}, false, 0, "Unable to write to \"%1\". No space left on device."},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(std::string(p.jmeno) + " step " + std::to_string(static_cast<int>(p.krok)));
    const fs::path cil = dir / p.jmeno;
    // The packet targets are given prior content so the test can check that a failed write leaves
    // it whole.
    if (p.vlozena) zapisSoubor(cil, "predchozi");
    person.messages.clear();
    person.fileAnswers = {{path(cil), p.typ - 1}};
    // Every target exists, including the folders and links, so the overwrite question always comes
    // first.
    person.answers = {QMessageBox::Yes};  // overwrite
    if (p.vlozena) files::injectFault({p.krok, 1, p.chyba});
    // Refused in place too.
    if (p.vlozena && p.krok == files::Step::Create) files::injectFault({p.krok, 2, p.chyba});
    ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
    // Faults are cleared inside the loop, because this fixture has no TearDown that would clear
    // them.
    files::clearFaults();

    ASSERT_EQ(person.messages.size(), 2u);  // the question, then the error
    EXPECT_EQ(person.messages[1].icon, QMessageBox::Critical);
    EXPECT_EQ(person.messages[1].text, QString::fromUtf8(p.text).arg(path(cil)));
    if (p.vlozena) {
      EXPECT_EQ(readFile(cil), "predchozi");
    }
    EXPECT_EQ(s.recordCount(), 3);
    EXPECT_EQ(s.recNo(), 2);
    EXPECT_EQ(s.text("kod"), "ZMENA");
    EXPECT_EQ(s.needsSaveOnClose(), ulozit);
    EXPECT_EQ(readFile(dir / "Odkaznik.xml"), databaze);
  }
  // No temporary file of the file layer is left after any failed packet write.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_FALSE(files::isTemporaryName(e.path())) << e.path();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

#ifndef _WIN32  // a limit on the size of files is a POSIX matter
// Files of this process may grow to `bytes` and no further while it lives: a
// write beyond fails with EFBIG once the bytes below the limit are in the
// file, as a disk that fills up fails midway.
class MezVelikosti {
 public:
  // Lowers the soft limit on file size and ignores SIGXFSZ, so a write past the limit fails with
  // EFBIG instead of ending the process. The destructor puts back both the limit and the handler.
  explicit MezVelikosti(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &puvodni_);
    rlimit mez = puvodni_;
    mez.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &mez), 0);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);  // the error, not the end of the process
  }
  ~MezVelikosti() {
    ::setrlimit(RLIMIT_FSIZE, &puvodni_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit puvodni_{};
  // The handler that was in place before, restored on destruction.
  void (*signal_)(int) = SIG_DFL;
};

// A table export over an existing file, after "Yes", writes over it in
// place: an error while writing is shown, and the file stays on disk as far
// as it was written, the old content gone. The record and the cursor are
// back as they were.
TEST_F(VymenaTest, TableExportOverAFileThatFailsWhileWritingLeavesThePartWritten) {
  // 3000 records make each table export larger than the limit. For each type, a full export to
  // another name without a limit first serves as the reference.
  auto w = start(3000);
  w->ClientDataSet1.setRecNo(2);
  constexpr std::size_t kMez = 100'000;  // past the first buffers, short of the whole export
  for (const auto& [typ, jmeno] : {std::pair{1, "a.html"}, std::pair{4, "a.xls"}, std::pair{6, "a.csv"}}) {
    SCOPED_TRACE(jmeno);
    const fs::path cela = dir / (std::string("cela-") + jmeno), cil = dir / jmeno;
    person.fileAnswers = {{path(cela), typ - 1}};
    ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
    const std::string celyExport = readFile(cela);
    ASSERT_GT(celyExport.size(), kMez);

    // The old content is twice the limit. The target ending equal to the first kMez bytes of the
    // reference therefore shows that it was truncated and then written up to the limit.
    zapisSoubor(cil, std::string(2 * kMez, 'S'));
    person.messages.clear();
    person.fileAnswers = {{path(cil), typ - 1}};
    person.answers = {QMessageBox::Yes};
    {
      // The limit holds only inside this block, so reading the result afterwards is not limited.
      MezVelikosti mez(kMez);
      ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
    }
    ASSERT_EQ(person.texts().size(), 2);  // the question, then the error
    EXPECT_EQ(person.messages[1].text, "Unable to write to \"" + path(cil) + "\". File too large.");
    EXPECT_EQ(person.messages[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(readFile(cil) == celyExport.substr(0, kMez));
    EXPECT_EQ(w->ClientDataSet1.recNo(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

#endif

TEST_F(VymenaTest, WorksheetTooLongIsRefusedWithAMessage) {
  auto w = start(0);
  auto& s = w->ClientDataSet1;
  // Notifications are held while 65536 empty records are added, so the window does not update for
  // each one.
  s.freezeNotifications();
  for (int i = 0; i < 65536; ++i) {
    s.append();
    s.post();
  }
  s.releaseNotifications();
  // Type 4, the worksheet. The 65536 records plus a header need 65537 rows, one over the limit
  // named in the message. The export is refused with an Information box, and no file is made.
  person.fileAnswers = {{path(dir / "list"), 3}};
  ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  EXPECT_EQ(person.texts(), QStringList{"Sešit pojme nejvýše 65 536 řádků včetně záhlaví, export by jich "
                                        "potřeboval 65537. Soubor nebyl vytvořen."});
  EXPECT_EQ(person.messages[0].icon, QMessageBox::Information);
  EXPECT_FALSE(fs::exists(dir / "list.xls"));
}

TEST_F(VymenaTest, ImportThroughTheOpenDialog) {
  auto w = start(1);
  std::ofstream(dir / "vstup.csv", std::ios::binary) << "a;b;c;d;\r\nposledni;;;x\r\n";
  // The first request is cancelled and changes nothing. With the first filter, the second reads
  // both lines, the header included, as records by field position, and says nothing.
  person.fileAnswers = {{"", 0}, {path(dir / "vstup.csv"), 0}};
  ASSERT_TRUE(THlavni::Spust(w->Akce_ImportDat));  // cancelled
  EXPECT_EQ(w->ClientDataSet1.recordCount(), 1);
  ASSERT_TRUE(THlavni::Spust(w->Akce_ImportDat));
  const seam::FileRequest& r = person.fileRequests[0];
  EXPECT_EQ(r.caption, "Otevřít soubor csv");
  EXPECT_EQ(r.filters, (QStringList{"Databáze csv (*.csv)", "CSV (UTF-8) (*.csv)", "Záložky prohlížeče (*.html *.htm)"}));
  EXPECT_TRUE(r.fileName.isEmpty());
  EXPECT_EQ(w->CisloZaznamu->text(), "3 z 3");
  EXPECT_EQ(w->ClientDataSet1.text("nazev"), "posledni");
  EXPECT_TRUE(person.messages.empty());

  person.fileAnswers = {{path(dir / "chybi.csv"), 0}};
  ASSERT_TRUE(THlavni::Spust(w->Akce_ImportDat));
  ASSERT_EQ(person.messages.size(), 1u);
  // A missing file gives a "Cannot open file" message and adds no record.
  EXPECT_TRUE(person.messages[0].text.startsWith("Cannot open file \"" + path(dir / "chybi.csv") + "\"."));
  EXPECT_EQ(w->ClientDataSet1.recordCount(), 3);
}

TEST_F(VymenaTest, SpreadsheetAndBookmarkTypesThereAndBack) {
  auto w = start(2);
  w->ClientDataSet1.setRecNo(2);
  // Type 7 writes comma-separated UTF-8 with a byte order mark and no trailing separator. Type 8
  // writes bookmark entries in UTF-8.
  person.fileAnswers = {{path(dir / "tabulka.txt"), 6}, {path(dir / "zalozky"), 7}};
  ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  ASSERT_TRUE(THlavni::Spust(w->Akce_ExportDat));
  EXPECT_TRUE(person.messages.empty());
  EXPECT_EQ(readFile(dir / "tabulka.csv"),
            "\xEF\xBB\xBFNazev,Http,Kod,Popis\r\nZ\xC3\xA1znam 1,http://www.example.cz/1,,\r\n"
            "Z\xC3\xA1znam 2,http://www.example.cz/2,,\r\n");
  EXPECT_NE(readFile(dir / "zalozky.html").find("<DT><A HREF=\"http://www.example.cz/2\">Z\xC3\xA1znam 2</A>"),
            std::string::npos);
  EXPECT_EQ(w->ClientDataSet1.recNo(), 2);

  // Imported back: each type says what it read.
  person.fileAnswers = {{path(dir / "tabulka.csv"), 1}, {path(dir / "zalozky.html"), 2}};
  ASSERT_TRUE(THlavni::Spust(w->Akce_ImportDat));
  ASSERT_TRUE(THlavni::Spust(w->Akce_ImportDat));
  EXPECT_EQ(person.texts(), (QStringList{"Načteny 2 záznamy.", "Načteny 2 záložky."}));
  EXPECT_EQ(w->CisloZaznamu->text(), "6 z 6");
  EXPECT_EQ(w->ClientDataSet1.text("nazev"), "Z\xE1znam 2");
}

TEST_F(VymenaTest, ImportMessagesCountInCzech) {
  auto w = start(0);
  std::string zalozky = "<DL>";
  // 1234 emoji plus one final letter give 1235 bookmarks. Each of those characters counts as one
  // replaced character, since that is the count the message reports.
  for (int i = 0; i < 1234; ++i) zalozky += "<DT><A HREF=\"u\">\xF0\x9F\x98\x80</A>";  // an emoji each
  std::ofstream(dir / "z.html", std::ios::binary) << zalozky + "<DT><A HREF=\"v\">\xC3\x85</A></DL>";
  std::ofstream(dir / "jeden.html", std::ios::binary) << "<DL><DT><A HREF=\"v\">\xC3\x85\xC3\x85</A></DL>";
  std::ofstream(dir / "bez.csv", std::ios::binary) << "a,b\r\n1,2\r\n";
  std::ofstream(dir / "jeden.csv", std::ios::binary) << "Nazev\r\nx\r\n";
  person.fileAnswers = {{path(dir / "z.html"), 2}, {path(dir / "jeden.html"), 2}, {path(dir / "bez.csv"), 1},
                        {path(dir / "jeden.csv"), 1}};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(THlavni::Spust(w->Akce_ImportDat));
  // Counts are grouped with a no-break space. The wording takes the Czech form for 1, for 2 and
  // for 1235. A header naming no field loads nothing, while a header naming Nazev loads its one
  // row. That totals 1235 + 1 + 0 + 1 records.
  EXPECT_EQ(person.texts(),
            (QStringList{"Načteno 1\u00A0235 záložek, 1\u00A0235 znaků nahrazeno.",
                         "Načtena 1 záložka, 2 znaky nahrazeny.",
                         "První řádek souboru nejmenuje žádné pole databáze (Nazev, Http, Kod a Popis). Nebyl "
                         "načten žádný záznam.",
                         "Načten 1 záznam."}));
  EXPECT_EQ(person.messages[2].icon, QMessageBox::Information);
  EXPECT_EQ(w->ClientDataSet1.recordCount(), 1237);
}

}  // namespace
