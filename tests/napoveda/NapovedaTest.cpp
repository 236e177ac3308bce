// The help: its pages in help/ (every link and picture resolves, nothing is
// left out of the contents list), and what the build makes of them beside
// the program: Odkaznik.chm, read back with chmls, and the pages in
// Napoveda/.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Texty.h"

namespace fs = std::filesystem;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

namespace {

const fs::path kZdroje = ODK_HELP_DIR;
const fs::path kProgram = ODK_PROGRAM_DIR;

std::string precti(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

QString utf8(const fs::path& p) { return QString::fromUtf8(precti(p)); }

// The pages of obsah.txt in their order.
QStringList obsah() {
  QStringList stranky;
  for (const QString& radek : utf8(kZdroje / "obsah.txt").split(QLatin1Char('\n'))) {
    const QString s = radek.trimmed();
    if (!s.isEmpty() && !s.startsWith(QLatin1Char('#'))) stranky << s;
  }
  return stranky;
}

// Every capture `n` of `vzor` in `text`, in order.
QStringList vsechny(const QString& text, const QString& vzor, int n = 1) {
  QStringList out;
  for (auto it = QRegularExpression(vzor).globalMatch(text); it.hasNext();) out << it.next().captured(n);
  return out;
}

struct Odkaz {
  QString soubor, kotva;  // the file relative to help/ ("" for this page), the part after "#"
};

// The local links (href) and pictures (src) of a page; addresses with a
// scheme ("https:", "mailto:") are not the help's.
std::vector<Odkaz> odkazy(const QString& text) {
  std::vector<Odkaz> out;
  for (const QString& cil : vsechny(text, QStringLiteral(R"(\b(?:href|src)="([^"]*)\")"))) {
    if (QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:")).match(cil).hasMatch()) continue;
    const qsizetype mriz = cil.indexOf(QLatin1Char('#'));
    out.push_back({mriz < 0 ? cil : cil.left(mriz), mriz < 0 ? QString() : cil.mid(mriz + 1)});
  }
  return out;
}

std::set<QString> idStranky(const QString& text) {
  const QStringList ids = vsechny(text, QStringLiteral(R"(\bid="([^"]*)\")"));
  return {ids.begin(), ids.end()};
}

QString titulek(const QString& text) {
  return vsechny(text, QStringLiteral("<title>([^<]*)</title>")).value(0).simplified();
}

// `text` with its numeric character references ("&#8593;") as the characters.
QString bezOdkazuNaZnaky(QString text) {
  static const QRegularExpression odkaz(QStringLiteral("&#([0-9]+);"));
  for (auto m = odkaz.match(text); m.hasMatch(); m = odkaz.match(text, m.capturedStart())) {
    const char32_t znak = m.captured(1).toUInt();
    text.replace(m.capturedStart(), m.capturedLength(), QString::fromUcs4(&znak, 1));
  }
  return text;
}

// The help's sources: every page with its text.
std::map<QString, QString> zdrojoveStranky() {
  std::map<QString, QString> stranky;
  for (const auto& e : fs::directory_iterator(kZdroje))
    if (e.path().extension() == ".html")
      stranky[QString::fromStdString(e.path().filename().string())] = utf8(e.path());
  return stranky;
}

}  // namespace

TEST(NapovedaZdroje, EveryLinkAndPictureResolves) {
  const auto stranky = zdrojoveStranky();
  ASSERT_FALSE(stranky.empty());
  std::set<QString> obrazky;
  for (const auto& [jmeno, text] : stranky) {
    SCOPED_TRACE(jmeno.toStdString());
    // Every address quoted with double quotes, so that none escapes the check.
    EXPECT_FALSE(QRegularExpression(QStringLiteral(R"(\b(?:href|src)\s*=\s*[^"\s])")).match(text).hasMatch());
    EXPECT_FALSE(titulek(text).isEmpty());
    for (const Odkaz& o : odkazy(text)) {
      const QString cil = o.soubor.isEmpty() ? jmeno : o.soubor;
      SCOPED_TRACE((cil + QLatin1Char('#') + o.kotva).toStdString());
      const fs::path soubor = kZdroje / cil.toStdString();
      ASSERT_TRUE(fs::is_regular_file(soubor)) << "no such file";
      // Within the help, and no page outside the contents.
      EXPECT_EQ(fs::weakly_canonical(soubor).string().rfind(fs::weakly_canonical(kZdroje).string(), 0), 0u);
      if (cil.endsWith(QStringLiteral(".html"))) {
        EXPECT_TRUE(obsah().contains(cil)) << "not in obsah.txt";
        if (!o.kotva.isEmpty()) {
          EXPECT_TRUE(idStranky(stranky.at(cil)).count(o.kotva)) << "no such id";
        }
      } else if (cil.endsWith(QStringLiteral(".png"))) {
        EXPECT_EQ(precti(soubor).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << "not a PNG picture";
        obrazky.insert(cil);
      }
    }
  }
  // Nothing left over: every page is in the contents, every picture shown.
  for (const auto& [jmeno, text] : stranky) EXPECT_TRUE(obsah().contains(jmeno)) << jmeno.toStdString();
  for (const auto& e : fs::directory_iterator(kZdroje / "obrazky"))
    EXPECT_TRUE(obrazky.count(QStringLiteral("obrazky/") + QString::fromStdString(e.path().filename().string())))
        << e.path() << " is shown on no page";
}

class NapovedaSestavena : public ::testing::Test {
 protected:
  static QString chmls(const QStringList& argumenty) {
    const QString program = QStringLiteral(ODK_CHMLS);
    if (program.isEmpty()) ADD_FAILURE() << "chmls not found (install fp-utils-3.2.2)";
    QProcess p;
    p.start(program, argumenty);
    EXPECT_TRUE(p.waitForFinished(60'000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
  }
};

TEST_F(NapovedaSestavena, TheHelpFileHoldsEveryPageWithContentsAndIndex) {
  const fs::path chm = kProgram / "Odkaznik.chm";
  ASSERT_TRUE(fs::is_regular_file(chm)) << "the build made no " << chm;
  const QStringList stranky = obsah();
  const QString c = QString::fromStdString(chm.string());

  // The files of the archive: every page, with the pictures and the style
  // sheet it uses.
  const QStringList seznam = chmls({QStringLiteral("-n"), QStringLiteral("-p"), QStringLiteral("list"), c})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  std::set<QString> soubory;
  for (const QString& s : seznam) soubory.insert(s.trimmed());
  for (const QString& s : stranky) {
    EXPECT_TRUE(soubory.count(QLatin1Char('/') + s)) << s.toStdString();
    for (const Odkaz& o : odkazy(utf8(kZdroje / s.toStdString())))
      if (!o.soubor.isEmpty()) {
        EXPECT_TRUE(soubory.count(QLatin1Char('/') + o.soubor)) << o.soubor.toStdString();
      }
  }
  // The index as its file only: chmcmd's binary index garbles every letter
  // beyond ASCII, and a viewer would show that one.
  EXPECT_FALSE(soubory.count(QStringLiteral("/$WWKeywordLinks/BTree")));
  EXPECT_NE(chmls({QStringLiteral("printsystem"), c}).indexOf(QRegularExpression(QStringLiteral("LCID[^\n]*: 1029"))), -1)
      << "the help's language is not Czech";

  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const fs::path ven = tmp.path().toStdString();
  chmls({QStringLiteral("extractall"), c, tmp.path()});

  // The contents: every page in the order of obsah.txt, under its title.
  const QString hhc = zAnsi(precti(ven / "Odkaznik.hhc"));
  EXPECT_EQ(vsechny(hhc, QStringLiteral(R"(<param name="Local" value="([^"]*)\")")), stranky);
  QStringList titulky;
  for (const QString& s : stranky) titulky << titulek(utf8(kZdroje / s.toStdString()));
  EXPECT_EQ(vsechny(hhc, QStringLiteral(R"(<param name="Name" value="([^"]*)\")")), titulky);

  // The index: each entry leads to a place that is there, every page has one.
  const QString hhk = zAnsi(precti(ven / "Odkaznik.hhk"));
  const QStringList cile = vsechny(hhk, QStringLiteral(R"(<param name="Local" value="([^"]*)\")"));
  std::set<QString> indexovane;
  for (const QString& cil : cile) {
    SCOPED_TRACE(cil.toStdString());
    const QString soubor = cil.section(QLatin1Char('#'), 0, 0), kotva = cil.section(QLatin1Char('#'), 1);
    ASSERT_TRUE(stranky.contains(soubor));
    if (!kotva.isEmpty()) {
      EXPECT_TRUE(idStranky(utf8(kZdroje / soubor.toStdString())).count(kotva));
    }
    indexovane.insert(soubor);
  }
  for (const QString& s : stranky) EXPECT_TRUE(indexovane.count(s)) << s.toStdString() << " has no index entry";

  // The pages in the help's code page, which they name: the pages beside
  // the program letter for letter, a letter the code page lacks as a
  // character reference.
  for (const QString& s : stranky) {
    SCOPED_TRACE(s.toStdString());
    QString vedle = utf8(kProgram / "Napoveda" / s.toStdString());
    vedle.replace(QStringLiteral("charset=utf-8"), QStringLiteral("charset=windows-1250"));
    EXPECT_EQ(bezOdkazuNaZnaky(zAnsi(precti(ven / s.toStdString()))), bezOdkazuNaZnaky(vedle));
  }
}

TEST(NapovedaVedleProgramu, ThePagesAndPicturesAreTheSourcesWithTheContentsOnTheFirstPage) {
  const fs::path napoveda = kProgram / "Napoveda";
  const QStringList stranky = obsah();
  for (const QString& s : stranky) {
    SCOPED_TRACE(s.toStdString());
    const std::string text = precti(napoveda / s.toStdString());
    ASSERT_FALSE(text.empty()) << "not laid out";
    for (const Odkaz& o : odkazy(QString::fromUtf8(text)))
      if (!o.soubor.isEmpty() && !o.soubor.endsWith(QStringLiteral(".html"))) {
        EXPECT_EQ(precti(napoveda / o.soubor.toStdString()), precti(kZdroje / o.soubor.toStdString()))
            << o.soubor.toStdString();
      }
    if (s != QStringLiteral("index.html")) {
      EXPECT_EQ(text, precti(kZdroje / s.toStdString()));
    }
  }
  // The first page lists every other page, in the order of the contents:
  // the links it has beyond those of its source.
  auto odkazyNaStranky = [](const fs::path& p) {
    QStringList out;
    for (const Odkaz& o : odkazy(utf8(p)))
      if (o.soubor.endsWith(QStringLiteral(".html"))) out << o.soubor;
    return out;
  };
  QStringList pridane = odkazyNaStranky(napoveda / "index.html");
  for (const QString& s : odkazyNaStranky(kZdroje / "index.html")) pridane.removeOne(s);
  QStringList ostatni = stranky;
  ostatni.removeFirst();
  EXPECT_EQ(pridane, ostatni);
}
