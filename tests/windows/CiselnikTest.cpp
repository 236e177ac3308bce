// The code list dialog: the file read whole, long lines cut on Ok, the file
// rewritten with CR LF, and the file errors.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Ciselnik_f.h"
#include "FileLayer.h"
#include "Registr.h"

namespace {

using Ciselnik = Registr;

// Each case writes the code list, opens the dialog and presses Ok. The expected bytes show that
// lines longer than DelkaKodu are cut to it, that LF, CR and CR LF all come out as CR LF, that a
// final break appears only where the input had one, that duplicate lines and their order are kept,
// and that a NUL ends the text that is read. No case may raise a message.
TEST_F(Ciselnik, OkCutsLongLinesAndRewritesTheFile) {
  THlavni& h = start();
  // Twenty characters, the width the dialog reports below. dvacet + "abcde" has 25 characters and
  // loses the last five, so both lines of the first case come out equal.
  const std::string dvacet = "12345678901234567890";
  // One input file and the exact bytes the file must hold after Ok.
  struct Pripad {
    std::string before;
    std::string after;
  } pripady[] = {
      {dvacet + "abcde\r\n" + dvacet + "\r\n", dvacet + "\r\n" + dvacet + "\r\n"},  // 25 cut, 20 whole
      {"abc" + std::string(19, ' ') + "\r\nx", "abc" + std::string(17, ' ') + "\r\nx"},  // spaces count
      {"abc\n\nxyz", "abc\r\n\r\nxyz"},                                                   // no final break
      {"b\ra\rb\r", "b\r\na\r\nb\r\n"},                                                    // duplicates, order
      {"\r\n", "\r\n"},
      {std::string("ok\r\nk\xF8\xED\x9E\0tail\r\n", 14), "ok\r\nk\xF8\xED\x9E"},         // NUL ends the text
      {"", ""},
      {"a\x81" "b\x83\r\n\x88\x90\x98\r\n", "a\x81" "b\x83\r\n\x88\x90\x98\r\n"},  // bytes the code page leaves undefined
  };
  // The same main window serves every case, but each pass builds a new dialog, so the file is read
  // afresh each time.
  for (const Pripad& p : pripady) {
    SCOPED_TRACE(p.before);
    writeFile(dir / "Seznam.txt", p.before);
    TCiselnik d(h.ClientDataSet1, h.SouborSeznamu(), &h);
    d.show();
    // No register width is written in this test, so the width is 20.
    EXPECT_EQ(d.DelkaKodu, 20);
    EXPECT_TRUE(d.Tl_Ok->isEnabled());
    // A successful write also closes the dialog, which the next check relies on.
    d.Tl_Ok->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(readFile(dir / "Seznam.txt"), p.after);
  }
  EXPECT_TRUE(person.messages.empty());
}

// The file is read into the memo when the dialog is built. A line appended there is cut before the
// save is tried, so a failed save leaves the cut text in view, and the next Ok writes that same
// text.
TEST_F(Ciselnik, TheTextAreaShowsTheCutLines) {
  THlavni& h = start();
  writeFile(dir / "Seznam.txt", "k\xF8\xED\x9E\r\n");
  TCiselnik d(h.ClientDataSet1, h.SouborSeznamu(), &h);
  d.show();
  EXPECT_EQ(d.windowTitle(), "Správa číselníku pro pole Kód");
  EXPECT_EQ(d.La_Pouceni->text(), "Výrazy s počtem znaků nad 20 budou oříznuty!");
  EXPECT_EQ(d.Memo1->toPlainText(), "kříž\n");
  // The appended block has 26 letters, a no-break space and one emoji, so 28 characters. It is cut
  // to its first 20 letters. Because the memo already ended with an empty line, the result is the
  // old line, an empty line, then the cut line.
  d.Memo1->appendPlainText(QString::fromUtf8("ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00A0😀"));
  // Only the first rename is refused, so the second click below meets no fault.
  files::injectFault({files::Step::Rename, 1, EACCES});
  d.Tl_Ok->click();
  // The write failed: the dialog stays, with the line cut already.
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.Memo1->toPlainText(), "kříž\n\nABCDEFGHIJKLMNOPQRST");
  ASSERT_EQ(person.messages.size(), 1u);
  // Only the prefix with the quoted path is fixed, because the system's reason follows it.
  EXPECT_TRUE(person.messages[0].text.startsWith(
      QStringLiteral("Cannot create file \"%1\". ").arg(QString::fromStdString((dir / "Seznam.txt").string()))))
      << person.messages[0].text.toStdString();
  // The failed save left the earlier bytes in place.
  EXPECT_EQ(readFile(dir / "Seznam.txt"), "k\xF8\xED\x9E\r\n");
  d.Tl_Ok->click();
  // The three blocks are joined with CR LF. No break follows the last one, because its block ends
  // the text.
  EXPECT_EQ(readFile(dir / "Seznam.txt"), "k\xF8\xED\x9E\r\n\r\nABCDEFGHIJKLMNOPQRST");
}

TEST_F(Ciselnik, NoBreakSpaceStaysOne) {
  THlavni& h = start();
  TCiselnik d(h.ClientDataSet1, h.SouborSeznamu(), &h);
  // Set directly, without show(), since Ok writes whatever the memo holds.
  d.Memo1->setPlainText(QString::fromUtf8("a\u00A0b"));
  d.Tl_Ok->click();
  // The no-break space is written as the single byte 0xA0, not as a longer sequence.
  EXPECT_EQ(readFile(dir / "Seznam.txt"), "a\xA0" "b");
}

// Storno closes the dialog without writing, even though the memo changed. The LF breaks stay as
// they were, so the rewrite to CR LF happens only on Ok.
TEST_F(Ciselnik, StornoLeavesTheFileUntouched) {
  writeRegister(1);
  writeFile(dir / "Seznam.txt", "abc\nxyz\n");
  THlavni& h = start();
  // withDialog opens the dialog through the main window's Akce_Ciselnik command, and the lambda
  // drives that dialog.
  withDialog<TCiselnik>(h.Akce_Ciselnik, [&](TCiselnik& d) {
    d.Memo1->setPlainText(QStringLiteral("new"));
    d.Tl_Storno->click();
  });
  EXPECT_EQ(readFile(dir / "Seznam.txt"), "abc\nxyz\n");
}

// The file is removed after start, so the dialog itself must create it, empty, while it opens. Ok
// on an empty memo then keeps it at zero bytes.
TEST_F(Ciselnik, AMissingFileIsCreatedEmpty) {
  THlavni& h = start();
  std::filesystem::remove(dir / "Seznam.txt");
  withDialog<TCiselnik>(h.Akce_Ciselnik, [&](TCiselnik& d) {
    EXPECT_EQ(d.Memo1->toPlainText(), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "Seznam.txt"));
    EXPECT_EQ(std::filesystem::file_size(dir / "Seznam.txt"), 0u);
    d.Tl_Ok->click();
  });
  EXPECT_EQ(std::filesystem::file_size(dir / "Seznam.txt"), 0u);
  EXPECT_TRUE(person.messages.empty());
}

TEST_F(Ciselnik, TheWidthOfKodComesFromTheRegister) {
  // The register gives Kod a width of 10, so the 13 digits keep only their first 10 and the label
  // names 10.
  writeRegister(1, 10);
  writeFile(dir / "Seznam.txt", "1234567890123\r\n");
  THlavni& h = start();
  TCiselnik d(h.ClientDataSet1, h.SouborSeznamu(), &h);
  EXPECT_EQ(d.La_Pouceni->text(), "Výrazy s počtem znaků nad 10 budou oříznuty!");
  d.Tl_Ok->click();
  EXPECT_EQ(readFile(dir / "Seznam.txt"), "1234567890\r\n");
}

// A write that fails at any step of the file layer, or meets a directory of
// the file's name: the error names the file, the dialog stays open with the
// text, the previous file stays whole and the register is untouched.
TEST_F(Ciselnik, AFailedWriteNamesTheFileAndKeepsThePreviousOne) {
  writeRegister(2);
  THlavni& h = start();
  const std::filesystem::path seznam = dir / "Seznam.txt";
  const struct {
    files::Step krok;
    int chyba;
    const char* duvod;  // the system's text for `chyba`
  } pripady[] = {{files::Step::Create, EACCES, "Permission denied"},
                 {files::Step::Write, ENOSPC, "No space left on device"},
                 {files::Step::Sync, EIO, "Input/output error"},
                 {files::Step::Rename, EROFS, "Read-only file system"}};
  for (const auto& p : pripady) {
    // The step's number names the failing case in the output.
    SCOPED_TRACE(static_cast<int>(p.krok));
    writeFile(seznam, "stary\r\nseznam\r\n");
    // Cleared so that each pass counts only its own message.
    person.messages.clear();
    TCiselnik d(h.ClientDataSet1, h.SouborSeznamu(), &h);
    d.show();
    d.Memo1->setPlainText(QStringLiteral("novy"));
    // The fault hits the first call of this step during the click.
    files::injectFault({p.krok, 1, p.chyba});
    // Refused in place too.
    if (p.krok == files::Step::Create) files::injectFault({p.krok, 2, p.chyba});
    d.Tl_Ok->click();
    // Cleared at once, so that no unused fault is left for later file operations in this pass or
    // the next.
    files::clearFaults();
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_EQ(person.messages[0].text.toStdString(),
              "Cannot create file \"" + seznam.string() + "\". " + p.duvod + ".");
    EXPECT_EQ(person.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Memo1->toPlainText(), "novy");
    EXPECT_EQ(readFile(seznam), "stary\r\nseznam\r\n");
  }

  // A directory in the file's place fails the write without any injected fault, and the reason is
  // the system's text for it.
  std::filesystem::remove(seznam);
  std::filesystem::create_directory(seznam);
  TCiselnik d(h.ClientDataSet1, h.SouborSeznamu(), &h);
  d.show();
  person.messages.clear();
  d.Tl_Ok->click();
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_EQ(person.messages[0].text.toStdString(), "Cannot create file \"" + seznam.string() + "\". Is a directory.");
  EXPECT_TRUE(std::filesystem::is_directory(seznam));
  EXPECT_EQ(h.ClientDataSet1.recordCount(), 2);
}

// The file is read in the constructor, so its message comes before show(). The dialog is still
// built with an empty memo, the width label and an enabled Ok.
TEST_F(Ciselnik, AFileThatCannotBeReadIsReportedAndTheDialogOpens) {
  THlavni& h = start();
  std::filesystem::remove(dir / "Seznam.txt");
  std::filesystem::create_directory(dir / "Seznam.txt");
  TCiselnik d(h.ClientDataSet1, h.SouborSeznamu(), &h);
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_TRUE(person.messages[0].text.startsWith(
      QStringLiteral("Cannot open file \"%1\". ").arg(QString::fromStdString((dir / "Seznam.txt").string()))))
      << person.messages[0].text.toStdString();
  EXPECT_EQ(d.Memo1->toPlainText(), "");
  EXPECT_EQ(d.La_Pouceni->text(), "Výrazy s počtem znaků nad 20 budou oříznuty!");
  EXPECT_TRUE(d.Tl_Ok->isEnabled());
}

}  // namespace
