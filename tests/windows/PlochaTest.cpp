// Desktop actions driven offscreen: opening the address, the clipboard text,
// the help command and the about box, answered through the seam.
#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

#include "FakeInteraction.h"
#include "Hlavni_f.h"
#include "Mrizka.h"
#include "OProgramu.h"
#include "Soubory.h"

namespace fs = std::filesystem;

// Readable failures for Qt's texts.
static void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
// gtest finds these overloads when it prints a failed comparison of a QStringList or QUrl, so the
// failure shows the text.
static void PrintTo(const QUrl& u, std::ostream* os) { *os << u.toString().toStdString(); }

namespace {

// One record's four text fields, handed to the store's setText as raw bytes.
struct Zaznam {
  std::string nazev, http, kod, popis;  // Windows-1250
};

// Creates a one-byte file along with its parent folders. It is used where only the file's
// existence matters.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << "x";
}

// Unlike the Registr fixture, this one writes a register with chosen field values and keeps the
// window in a local variable of each test.
class PlochaTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  fs::path dir{tmp.path().toStdString()};
  FakeInteraction person;

  // Saves the records in the given order as the program directory's register and shows a window
  // over it. Expecting no messages makes any start-up complaint fail the test.
  std::unique_ptr<THlavni> start(const std::vector<Zaznam>& zaznamy) {
    store::RecordStore s;
    s.createEmpty(store::addressFieldDefs());
    for (const Zaznam& z : zaznamy) {
      s.append();
      s.setText("nazev", z.nazev);
      s.setText("http", z.http);
      s.setText("kod", z.kod);
      s.setText("popis", z.popis);
      s.post();
    }
    s.saveToFile(dir / "Odkaznik.xml");
    auto w = std::make_unique<THlavni>(tmp.path());
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 2000));
    EXPECT_TRUE(person.messages.empty());
    return w;
  }

  QString path(const fs::path& p) const { return QString::fromStdString(p.string()); }
};

// In an empty register the run command reports that no address is given and hands nothing to the
// desktop. Copying gives the four labels with empty values, joined by CR LF.
TEST_F(PlochaTest, EmptyRegisterHasNoAddressAndCopiesTheLabels) {
  auto w = start({});
  ASSERT_TRUE(THlavni::Spust(w->Akce_Spustit));
  EXPECT_EQ(person.texts(), QStringList{"Není zadaná žádná adresa ..."});
  EXPECT_TRUE(person.urls.empty());

  ASSERT_TRUE(THlavni::Spust(w->Akce_KopirovatText));
  EXPECT_EQ(person.clipboard, "Název: \r\nHTTP: \r\nKód: \r\nPopis: ");
}

TEST_F(PlochaTest, ClipboardTextOfARecordWithCzechLetters) {
  // "Žluťoučký kůň", "ČŠ", "úpěl ďábelské ódy." in Windows-1250.
  auto w = start({{"\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2", "http://www.example.cz/", "\xC8\x8A",
                   "\xFAp\xECl \xEF\xE1\x62\x65lsk\xE9 \xF3\x64y."}});
  // The clipboard holds the record's text converted to Unicode, one labelled line per field.
  ASSERT_TRUE(THlavni::Spust(w->Akce_KopirovatText));
  EXPECT_EQ(person.clipboard.toStdString(),
            "Název: Žluťoučký kůň\r\nHTTP: http://www.example.cz/\r\nKód: ČŠ\r\nPopis: úpěl ďábelské ódy.");
  EXPECT_TRUE(person.messages.empty());
}

TEST_F(PlochaTest, AddressesHandedToTheDesktop) {
  touch(dir / "Moje dokumenty" / "cenik 2010.pdf");
  auto w = start({
      {"web", "http://www.example.cz/moje str\xE1nky/", "", ""},
      {"soubor", "Moje dokumenty/cenik 2010.pdf", "", ""},
      {"nic", "neexistuje.pdf", "", ""},
  });
  // A web address goes to the desktop with its spaces and letters decoded. A relative path is
  // resolved against the program directory and sent as a local file address.
  ASSERT_TRUE(THlavni::Spust(w->Akce_Spustit));
  ASSERT_EQ(person.urls.size(), 1u);
  EXPECT_EQ(person.urls[0].toString(), "http://www.example.cz/moje stránky/");

  w->ClientDataSet1.next();
  ASSERT_TRUE(THlavni::Spust(w->Akce_Spustit));
  ASSERT_EQ(person.urls.size(), 2u);
  EXPECT_EQ(person.urls[1].toString(), QUrl::fromLocalFile(path(dir / "Moje dokumenty" / "cenik 2010.pdf")).toString());
  EXPECT_TRUE(person.messages.empty());

  // The refused address: nothing goes to the desktop.
  w->ClientDataSet1.next();
  // A file that does not exist is refused before the desktop is asked: no address is added, and an
  // error box is shown.
  ASSERT_TRUE(THlavni::Spust(w->Akce_Spustit));
  EXPECT_EQ(person.urls.size(), 2u);
  EXPECT_EQ(person.texts(), QStringList{"Chyba při spuštění programu ..."});

  // The desktop refuses a web address.
  person.urlAccepted = false;
  // When the desktop refuses, the address still counts as handed over, and the same error box
  // follows.
  w->ClientDataSet1.first();
  ASSERT_TRUE(THlavni::Spust(w->Akce_Spustit));
  EXPECT_EQ(person.urls.size(), 3u);
  EXPECT_EQ(person.texts().size(), 2);
  EXPECT_EQ(person.texts().back(), "Chyba při spuštění programu ...");
}

TEST_F(PlochaTest, DoubleClickOpensTheRowsAddress) {
  auto w = start({{"a", "http://a.example/", "", ""}, {"b", "http://b.example/", "", ""}});
  QWidget* vp = w->DBGrid1->viewport();
  const QPoint row2 = w->DBGrid1->visualRect(w->DBGrid1->model()->index(1, 0)).center();
  // A plain click first makes row two current, then the double click on it opens that row's
  // address.
  QTest::mouseClick(vp, Qt::LeftButton, {}, row2);
  QTest::mouseDClick(vp, Qt::LeftButton, {}, row2);
  ASSERT_FALSE(person.urls.empty());
  EXPECT_EQ(person.urls.back(), QUrl("http://b.example/"));
}

TEST_F(PlochaTest, SpustitSouborReadsAddressesAsTheShellDoes) {
  touch(dir / "docs" / "navod.txt");
  // The working directory is moved to a folder holding a file found only there. This shows that
  // relative addresses are never looked up in it. The original directory is restored after the
  // loop.
  const fs::path cizi = fs::path(QDir::tempPath().toStdString()) / "odk-plocha-cwd";
  touch(cizi / "jen-v-pracovnim.txt");
  const QString puvodni = QDir::currentPath();
  QDir::setCurrent(path(cizi));

  struct Pripad {
    QString adresa;
    fs::path adresar;
    QString url;  // empty: refused
  } pripady[] = {
      {"http://www.example.cz/a b", dir, "http://www.example.cz/a b"},
      {"mailto:jan.novak@example.cz", dir, "mailto:jan.novak@example.cz"},
      {"file:///etc/hostname", dir, "file:///etc/hostname"},
      {"ms-settings:display", dir, "ms-settings:display"},
      {"www.example.cz/stranka", dir, "http://www.example.cz/stranka"},
      {"WWW.EXAMPLE.CZ", dir, "http://www.example.cz"},
      {"docs/navod.txt", dir, QUrl::fromLocalFile(path(dir / "docs" / "navod.txt")).toString()},
      {path(dir / "docs" / "navod.txt"), {}, QUrl::fromLocalFile(path(dir / "docs" / "navod.txt")).toString()},
      {"docs/navod.txt", {}, ""},        // relative, and no program directory
      {"jen-v-pracovnim.txt", dir, ""},  // the working directory is never used
      {"C:\\Dokumenty\\cenik.pdf", dir, ""},
      {"neexistuje", dir, ""},
      {"example.cz", dir, ""},
      {"", dir, ""},
  };
  for (const Pripad& p : pripady) {
    person.urls.clear();
    const bool ok = SpustitSoubor(p.adresa, QString(), p.adresar);
    // Each address either succeeds with exactly the one expected URL handed over, or fails with
    // none.
    EXPECT_EQ(ok, !p.url.isEmpty()) << p.adresa.toStdString();
    QStringList predano;
    for (const QUrl& u : person.urls) predano << u.toString();
    EXPECT_EQ(predano, p.url.isEmpty() ? QStringList() : QStringList{p.url}) << p.adresa.toStdString();
  }
  QDir::setCurrent(puvodni);
  fs::remove_all(cizi);
}

#ifndef _WIN32
// The real opener is the desktop's xdg-open, run as a process: its exit code
// tells whether it could open the address.
TEST_F(PlochaTest, TheDesktopsOpenerRunsAndItsExitCodeDecides) {
  // A stub opener put first on PATH. It appends its argument count and arguments to `args` and
  // exits with the code read from `rc`.
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  {
    std::ofstream stub(bin / "xdg-open", std::ios::binary);
    stub << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"$(dirname \"$0\")/args\"\nexit $(cat \"$(dirname \"$0\")/rc\")\n";
  }
  // owner_all makes the script executable for the shell that PATH lookup runs.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const QByteArray path0 = qgetenv("PATH");
  qputenv("PATH", QByteArray(bin.c_str()) + ":" + path0);
  // Sets the exit code the stub returns on its next run.
  auto kod = [&](const char* rc) { std::ofstream(bin / "rc") << rc; };

  struct Pripad {
    const char* rc;
    QUrl url;
    bool ok;
    std::string argument;
  } pripady[] = {
      {"0", QUrl("http://www.example.cz/a b"), true, "http://www.example.cz/a%20b"},
      {"3", QUrl("http://www.example.cz/"), false, "http://www.example.cz/"},
      {"0", QUrl::fromLocalFile("/tmp/moje dokumenty/cen\u00edk.pdf"), true, "file:///tmp/moje%20dokumenty/cen%C3%ADk.pdf"},
      {"4", QUrl("mailto:jan@example.cz"), false, "mailto:jan@example.cz"},
  };
  for (const Pripad& p : pripady) {
    SCOPED_TRACE(p.argument);
    kod(p.rc);
    // The stub appends, so the old log is removed to leave only this case's call.
    fs::remove(bin / "args");
    EXPECT_EQ(seam::real().openUrl(p.url), p.ok);
    // One argument, the address in its encoded form.
    std::ifstream in(bin / "args");
    // The first line is the count `$#`, which must be 1. The address arrives percent-encoded:
    // spaces as %20, other letters as their UTF-8 bytes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1\n" + p.argument + "\n");
  }
  // No opener at all: refused.
  qputenv("PATH", QByteArray(bin.parent_path().c_str()));
  EXPECT_FALSE(seam::real().openUrl(QUrl("http://www.example.cz/")));
  qputenv("PATH", path0);
  // seam::real goes to the desktop itself, so the fake records none of these addresses.
  EXPECT_TRUE(person.urls.empty());
}
#endif

// Both help locations are removed and recreated for each case, and the desktop's answers are
// queued per request. The help file is always tried first. The pages are tried only after a
// refused help file. An error names the help file if both are refused, or whichever single
// location was refused.
TEST_F(PlochaTest, HelpOpensTheHelpFileOrElseItsPages) {
  // The help file Odkaznik.chm and its pages Napoveda/index.html: which are
  // there, what the desktop answers each request, what it was asked to open
  // in order, and the message that follows.
  enum Co { Soubor, Stranky };
  const struct Pripad {
    const char* jmeno;
    bool soubor, stranky;
    std::deque<bool> odpovedi;
    std::vector<Co> otevreno;
    std::optional<Co> chyba;  // the message naming this one
  } pripady[] = {
      {"help file", true, false, {true}, {Soubor}, {}},
      {"help file refused", true, false, {false}, {Soubor}, Soubor},
      {"both, help file", true, true, {true}, {Soubor}, {}},
      {"both, help file refused", true, true, {false, true}, {Soubor, Stranky}, {}},
      {"both refused", true, true, {false, false}, {Soubor, Stranky}, Soubor},
      {"pages", false, true, {true}, {Stranky}, {}},
      {"pages refused", false, true, {false}, {Stranky}, Stranky},
  };
  const fs::path soubor = dir / "Odkaznik.chm", stranky = dir / "Napoveda" / "index.html";
  auto w = start({});
  for (const Pripad& p : pripady) {
    SCOPED_TRACE(p.jmeno);
    fs::remove(soubor);
    fs::remove_all(dir / "Napoveda");
    if (p.soubor) touch(soubor);
    if (p.stranky) touch(stranky);
    person.urls.clear();
    person.messages.clear();
    person.urlAnswers = p.odpovedi;
    ASSERT_TRUE(THlavni::Spust(w->Akce_Napoveda));
    // Each address a local file's: no host, the file's whole path.
    QStringList otevreno, ocekavano;
    // Joining scheme, host and path makes a stray host or a different scheme show in the
    // comparison.
    for (const QUrl& u : person.urls) otevreno << u.scheme() + u'|' + u.host() + u'|' + u.path();
    for (Co c : p.otevreno) ocekavano << QStringLiteral("file||") + path(c == Soubor ? soubor : stranky);
    EXPECT_EQ(otevreno, ocekavano);
    // An emptied answer queue together with the list of opened files shows the number of requests
    // was exactly as scripted.
    EXPECT_TRUE(person.urlAnswers.empty());
    if (p.chyba)
      EXPECT_EQ(person.texts(), QStringList{"Chyba při spuštění nápovědy - soubor \"" +
                                            path(*p.chyba == Soubor ? soubor : stranky) + "\"."});
    else
      EXPECT_TRUE(person.messages.empty());
  }
}

TEST_F(PlochaTest, HelpFileMissingAsksForTheMakersPage) {
  // A folder of pages without its first page is no help either.
  touch(dir / "Napoveda" / "obsah.html");
  auto w = start({});
  person.answers = {QMessageBox::No, QMessageBox::Yes};
  // The first answer, No, opens nothing.
  ASSERT_TRUE(THlavni::Spust(w->Akce_Napoveda));
  ASSERT_EQ(person.messages.size(), 1u);
  const auto& q = person.messages[0];
  EXPECT_EQ(q.caption, "Nápověda k programu");
  EXPECT_EQ(q.text, "Soubor nápovědy nebyl nalezen. Chcete vyhledat nápovědu na webových stránkách autora?");
  EXPECT_EQ(q.icon, QMessageBox::Question);
  EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(q.defaultButton, QMessageBox::No);
  EXPECT_TRUE(person.urls.empty());

  // The second run, answered Yes, opens the web page. A refusal there adds no message, so only the
  // two questions are counted.
  person.urlAccepted = false;  // the page failing to open says nothing
  ASSERT_TRUE(THlavni::Spust(w->Akce_Napoveda));
  EXPECT_EQ(person.messages.size(), 2u);
  ASSERT_EQ(person.urls.size(), 1u);
  EXPECT_EQ(person.urls[0], QUrl("http://www.odkaznik.example/ke-stazeni.html"));
  EXPECT_EQ(person.urls[0].host().section('.', -1), "example");
}

TEST_F(PlochaTest, AboutBoxShowsTheCompiledVersion) {
  auto w = start({});
  // The about box text is exactly what TextOProgramu builds from the program name, build string
  // and version.
  ASSERT_TRUE(THlavni::Spust(w->Akce_OProgramu));
  ASSERT_EQ(person.messages.size(), 1u);
  EXPECT_EQ(person.messages[0].caption, "O programu");
  EXPECT_EQ(person.messages[0].icon, QMessageBox::Information);
  EXPECT_EQ(person.messages[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(person.messages[0].text, TextOProgramu("Odkaznik", "2010-11-25", "1.3"));
  EXPECT_TRUE(person.messages[0].text.startsWith(
      "Název programu : Odkaznik\r\nVerze programu :  1.3\r\nSestavení :  2010-11-25\r\n\r\n"));
}

TEST(OProgramu, TextWithAndWithoutAVersion) {
  // The last line is 31 underscores followed by 7 spaces. The check runs both with a version and
  // with an empty one.
  const QString konec = QString(31, '_') + QString(7, ' ');
  for (const QString& verze : {QString("1.3"), QString()}) {
    const QString text = TextOProgramu("Odkaznik", "2010-11-25", verze);
    const QStringList radky = text.split("\r\n");
    ASSERT_GE(radky.size(), 6);
    EXPECT_EQ(radky[0], "Název programu : Odkaznik");
    EXPECT_EQ(radky[1], "Verze programu :  " + verze);
    EXPECT_EQ(radky[2], "Sestavení :  2010-11-25");
    EXPECT_EQ(radky[3], "");
    EXPECT_EQ(radky.back(), konec);
    // There is no blank line made of bare LFs, and every LF is part of a CR LF pair.
    EXPECT_FALSE(text.contains('\n' + QString('\n')));
    EXPECT_EQ(text.count('\n'), text.count("\r\n"));
  }
}

TEST(OProgramu, VersionTextFromTheBuildsVersion) {
  EXPECT_EQ(VerzeSestaveni(), "1.3.0.0");
  EXPECT_EQ(VerzeProgramu(), "1.3");
  // Two to four dot-separated numbers give the first two. An empty string, one part, an empty
  // part, letters, five parts, a first part of 65536, a trailing space or a sign all give an empty
  // text.
  const std::pair<const char*, const char*> pripady[] = {
      {"1.3.0.0", "1.3"}, {"2.10", "2.10"}, {"0.0.1", "0.0"}, {"65535.7.0.0", "65535.7"},
      {"", ""},         {"1", ""},         {"1..0", ""},     {"a.b", ""},
      {"1.3.0.0.0", ""}, {"65536.0", ""},  {"1.3 ", ""},     {"-1.3", ""},
  };
  for (auto [verze, text] : pripady) EXPECT_EQ(VerzeProgramu(verze), text) << verze;
}

}  // namespace
