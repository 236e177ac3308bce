/*
 * Tests the settings file reader and writer on a real file in a fresh temporary directory. Values
 * are written as CR LF lines under bracketed section headers and read back by section and key
 * without regard to case. They are parsed as decimal or hex integers and as booleans. Each test
 * writes raw bytes with put and checks the exact bytes with content(), so line order, line breaks
 * and untouched lines are all compared. Write failures are forced through the file layer's
 * injected faults.
 */
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "FileLayer.h"

namespace fs = std::filesystem;

namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // A random number names the directory, and the loop draws again until create_directory makes a
    // new one, so a directory left by an earlier or concurrent run is never reused.
    do dir_ = fs::temp_directory_path() / ("odk-ini-" + std::to_string(random()));
    while (!fs::create_directory(dir_));
    path_ = dir_ / "Odkaznik.ini";
  }
  void TearDown() override {
    // Faults left armed by a test that failed early would otherwise fire on the next test's
    // writes.
    files::clearFaults();
    std::error_code ec;
    // The error_code form keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // Read in binary mode so CR LF pairs and NUL bytes reach the comparison unchanged; a missing
  // file gives an empty string.
  std::string content() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Truncates and rewrites the whole file on each call, so cases run in one loop never see each
  // other's lines.
  void put(std::string_view bytes) const {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  fs::path path_;
};

// The first writes create the file. A later key of an existing section (UkladatPozici) goes after
// that section's last key, while a new section is added at the end.
TEST_F(SettingsFileTest, FirstCloseThenTheSettingsDialogGiveTheExampleFile) {
  settings::SettingsFile ini(path_);
  ini.writeInteger("Formular", "Zleva", 154);
  ini.writeInteger("Formular", "Zhora", 130);
  ini.writeInteger("Formular", "Sirka", 716);
  ini.writeInteger("Formular", "Vyska", 507);
  EXPECT_EQ(content(), "[Formular]\r\nZleva=154\r\nZhora=130\r\nSirka=716\r\nVyska=507\r\n");

  ini.writeBool("Nastaveni", "ZobrazDialogUloz", true);
  ini.writeBool("Formular", "UkladatPozici", true);
  EXPECT_EQ(content(),
            "[Formular]\r\nZleva=154\r\nZhora=130\r\nSirka=716\r\nVyska=507\r\nUkladatPozici=1\r\n"
            "[Nastaveni]\r\nZobrazDialogUloz=1\r\n");

  EXPECT_EQ(ini.readInteger("Formular", "Sirka", 0), 716);
  EXPECT_TRUE(ini.readBool("Nastaveni", "ZobrazDialogUloz", false));
}

TEST_F(SettingsFileTest, IntegersAreWrittenInDecimal) {
  settings::SettingsFile ini(path_);
  ini.writeInteger("Formular", "Zleva", -8);
  // Spelled as -2147483647 - 1 so the expression stays an int, since the literal 2147483648 does
  // not fit one.
  ini.writeInteger("Formular", "Zhora", -2147483647 - 1);
  ini.writeBool("Formular", "UkladatPozici", false);
  EXPECT_EQ(content(), "[Formular]\r\nZleva=-8\r\nZhora=-2147483648\r\nUkladatPozici=0\r\n");
  EXPECT_EQ(ini.readInteger("Formular", "Zhora", 0), -2147483647 - 1);
}

TEST_F(SettingsFileTest, IntegerValues) {
  struct Case {
    const char* value;
    std::optional<int> expected;  // nullopt: the default is used
  };
  // Hex values are read as 32-bit patterns, so "0xFFFFFFFF" gives -1 and "$80000000" gives the int
  // minimum. Decimal values outside the int range, hex longer than eight digits and any trailing
  // junk fall back to the default.
  const Case cases[] = {
      {"12", 12},
      {"-7", -7},
      {"+5", 5},
      {"007", 7},
      {"0x20", 32},
      {"0X1f", 31},
      {"$10", 16},
      {"$aB", 171},
      {"-$10", -16},
      {"0x7FFFFFFF", 2147483647},
      {"0xFFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"\t 42  ", 42},  // the value is trimmed
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"0x1G", std::nullopt},
      {"0x100000000", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999", std::nullopt},
      {"1e3", std::nullopt},
      {"--1", std::nullopt},
  };
  settings::SettingsFile ini(path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.value << '"');
    put(std::string("[Formular]\r\nSirka=") + c.value + "\r\n");
    // 716 is the default, so it is also what every case that does not parse must give.
    EXPECT_EQ(ini.readInteger("Formular", "Sirka", 716), c.expected.value_or(716));
    int parsed = 0;
    // parseInteger is checked on the text readString gives, so both ways of reading must agree on
    // which values parse.
    const std::string trimmed = ini.readString("Formular", "Sirka", "");
    EXPECT_EQ(settings::parseInteger(trimmed, parsed), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(parsed, *c.expected);
    }
  }
}

TEST_F(SettingsFileTest, BooleanValues) {
  struct Case {
    const char* file;
    bool whenDefaultOn, whenDefaultOff;
  };
  // A value that parses as an integer is true unless it is zero ("$0" included). A value that does
  // not parse, an empty value or a missing key gives the default, and the two columns tell these
  // apart.
  const Case cases[] = {
      {"[Formular]\r\nUkladatPozici=1\r\n", true, true},
      {"[Formular]\r\nUkladatPozici=2\r\n", true, true},
      {"[Formular]\r\nUkladatPozici=-1\r\n", true, true},
      {"[Formular]\r\nUkladatPozici=0\r\n", false, false},
      {"[Formular]\r\nUkladatPozici=$0\r\n", false, false},
      {"[Formular]\r\nUkladatPozici=ano\r\n", true, false},
      {"[Formular]\r\nUkladatPozici=\r\n", true, false},
      {"[Formular]\r\nZleva=0\r\n", true, false},
      // The key means nothing in the other section.
      {"[Nastaveni]\r\nUkladatPozici=0\r\n", true, false},
      {"[Nastaveni]\r\nUkladatPozici=1\r\n[Formular]\r\n", true, false},
  };
  settings::SettingsFile ini(path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file);
    EXPECT_EQ(ini.readBool("Formular", "UkladatPozici", true), c.whenDefaultOn);
    EXPECT_EQ(ini.readBool("Formular", "UkladatPozici", false), c.whenDefaultOff);
  }
}

// Reading goes only through defaults here; the final check makes sure no read creates the file.
TEST_F(SettingsFileTest, AMissingFileGivesDefaultsAndIsNotCreatedByReading) {
  settings::SettingsFile ini(path_);
  EXPECT_EQ(ini.readString("Formular", "Sirka", "def"), "def");
  EXPECT_EQ(ini.readInteger("Formular", "Sirka", 716), 716);
  EXPECT_TRUE(ini.readBool("Nastaveni", "ZobrazDialogUloz", true));
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SettingsFileTest, ReadingFindsLinesByTheFileRules) {
  struct Case {
    const char* file;
    const char* expected;  // value of Formular/Sirka, "def" when absent
  };
  // CR, LF or CR LF end a line, and a last line without a break still counts. Spaces and tabs
  // around brackets, names and '=' are trimmed. One matching pair of quotes is stripped, but an
  // unmatched quote stays. The first '=' splits the line, and the first match wins even across a
  // repeated section. Comments, lines without '=', unclosed headers and keys before any header are
  // skipped.
  const Case cases[] = {
      {"[Formular]\r\nSirka=800\r\n", "800"},
      {"[Formular]\nSirka=800\n", "800"},
      {"[Formular]\rSirka=800\r", "800"},
      {"[Formular]\r\nSirka=800", "800"},
      {"  [ Formular ]  \r\n  Sirka \t=\t 800  \r\n", "800"},
      {"[formular]\r\nSIRKA=800\r\n", "800"},
      {"[Formular]\r\nSirka=\"a b \"\r\n", "a b "},
      {"[Formular]\r\nSirka='x'\r\n", "x"},
      {"[Formular]\r\nSirka=\"x\r\n", "\"x"},
      {"[Formular]\r\nSirka=\"x'\r\n", "\"x'"},
      {"[Formular]\r\nSirka=a=b\r\n", "a=b"},
      {"[Formular]\r\nSirka=\r\n", ""},
      {"[Formular]\r\nSirka=1\r\nSirka=2\r\n", "1"},
      {"[Formular]\r\nSirka=1\r\n[Formular]\r\nSirka=2\r\n", "1"},
      {"[Formular]\r\n;Sirka=1\r\n", "def"},
      {"[Formular]\r\nSirka 800\r\n", "def"},
      {"[Formular\r\nSirka=800\r\n", "def"},
      {"Sirka=800\r\n[Formular]\r\n", "def"},
      {"[Formular]\r\n[Nastaveni]\r\nSirka=800\r\n", "def"},
      {"[Formulare]\r\nSirka=800\r\n", "def"},
  };
  settings::SettingsFile ini(path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file);
    EXPECT_EQ(ini.readString("Formular", "Sirka", "def"), c.expected);
  }
}

TEST_F(SettingsFileTest, ATextAfterANulByteIsNotRead) {
  // The length is given because the literal holds a NUL that would otherwise end the string: 12
  // bytes of header, 9 of Zleva, 1 NUL and 11 of Sirka make 33.
  put(std::string("[Formular]\r\nZleva=1\r\n\0Sirka=800\r\n", 33));
  settings::SettingsFile ini(path_);
  EXPECT_EQ(ini.readInteger("Formular", "Zleva", 0), 1);
  EXPECT_EQ(ini.readInteger("Formular", "Sirka", 716), 716);
}

TEST_F(SettingsFileTest, NamesMatchWithoutRegardToCaseInWindows1250) {
  // "[ČÁST]" / "Žluť=1" in Windows-1250, asked for as "část" / "žLUŤ".
  put("[\xC8\xC1ST]\r\n\x8Elu\x9D=1\r\n");
  settings::SettingsFile ini(path_);
  // The letters are matched by Windows-1250 case folding, where upper and lower case differ in
  // byte value; the same word without diacritics does not match.
  EXPECT_EQ(ini.readString("\xE8\xE1st", "\x9ELU\x8D", "def"), "1");
  EXPECT_EQ(ini.readString("\xE8\xE1st", "Zlut", "def"), "def");
}

TEST_F(SettingsFileTest, AValueIsSeenUpTo2047Characters) {
  std::string value;
  // 3000 letters cycling through the alphabet; only the first 2047 come back.
  for (int i = 0; i < 3000; ++i) value += static_cast<char>('a' + i % 26);
  put("[Formular]\r\nPopis=" + value + "\r\n");
  settings::SettingsFile ini(path_);
  EXPECT_EQ(ini.readString("Formular", "Popis", ""), value.substr(0, 2047));
}

TEST_F(SettingsFileTest, WritesKeepEveryOtherLine) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* after;
  };
  const Case cases[] = {
      // Replaced in place, with the caller's spelling of the key.
      {"; geometrie\r\n[formular]\r\nzleva = 1\r\nCizi=x\r\n\r\n  ; konec\r\nnesmysl\r\n[Nastaveni]\r\nZleva=5\r\n",
       "Formular", "Zleva",
       "; geometrie\r\n[formular]\r\nZleva=99\r\nCizi=x\r\n\r\n  ; konec\r\nnesmysl\r\n[Nastaveni]\r\nZleva=5\r\n"},
      // Only the first of two equal keys.
      {"[Formular]\r\nZleva=1\r\nZleva=2\r\n", "Formular", "Zleva", "[Formular]\r\nZleva=99\r\nZleva=2\r\n"},
      // A new key goes after the last key of its section, before the blank
      // lines and comments that close it.
      {"[Formular]\r\nZhora=1\r\n; poznamka\r\nSirka=2\r\n\r\n; dalsi\r\n\r\n[Nastaveni]\r\nX=1\r\n", "Formular",
       "Zleva",
       "[Formular]\r\nZhora=1\r\n; poznamka\r\nSirka=2\r\nZleva=99\r\n\r\n; dalsi\r\n\r\n[Nastaveni]\r\nX=1\r\n"},
      // A section without keys gets the key right after its header.
      {"[Formular]\r\n\r\n[Nastaveni]\r\n", "Formular", "Zleva", "[Formular]\r\nZleva=99\r\n\r\n[Nastaveni]\r\n"},
      // The key in another section is not the key.
      {"[Nastaveni]\r\nZleva=1\r\n", "Formular", "Zleva", "[Nastaveni]\r\nZleva=1\r\n[Formular]\r\nZleva=99\r\n"},
      // Any line break is read; every line is written with CR LF, the last
      // one too.
      {"[Formular]\nZhora=1\rx\r\n[A]", "Formular", "Zleva", "[Formular]\r\nZhora=1\r\nZleva=99\r\nx\r\n[A]\r\n"},
      {"; jen komentar", "Formular", "Zleva", "; jen komentar\r\n[Formular]\r\nZleva=99\r\n"},
      {"", "Formular", "Zleva", "[Formular]\r\nZleva=99\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    put(c.before);
    // Each case writes through a new SettingsFile to the bytes put just wrote, and the whole
    // result is compared byte for byte.
    settings::SettingsFile(path_).writeInteger(c.section, c.key, 99);
    EXPECT_EQ(content(), c.after);
  }
}

TEST_F(SettingsFileTest, ARefusedWriteThrowsAndLeavesTheFile) {
  const std::string before = "[Formular]\r\nZleva=1\r\n";
  // The error text names the path but carries no system reason, unlike the file layer's own
  // errors.
  const std::string message = "Unable to write to " + path_.string();
  for (const files::Step step : {files::Step::Create, files::Step::Write, files::Step::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    put(before);
    files::injectFault({step, 1, EACCES});
    // The directory refusing the temporary file, and the file refusing to
    // be written in place.
    if (step == files::Step::Create) files::injectFault({step, 2, EACCES});
    try {
      settings::SettingsFile(path_).writeBool("Formular", "UkladatPozici", false);
      ADD_FAILURE() << "the write went through";
    } catch (const settings::SettingsWriteError& e) {
      EXPECT_EQ(e.what(), message);
    }
    files::clearFaults();
    // Whatever step was refused, the file keeps its old bytes.
    EXPECT_EQ(content(), before);
  }

  // With no file present, a failed rename must leave neither the target nor a temporary file
  // behind, so the directory ends up empty.
  fs::remove(path_);
  files::injectFault({files::Step::Rename, 1, EACCES});
  EXPECT_THROW(settings::SettingsFile(path_).writeInteger("Formular", "Zleva", 1), settings::SettingsWriteError);
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

// A directory at the path reads as a missing file, so the default comes back. Writing throws and
// leaves the directory empty.
TEST_F(SettingsFileTest, ASettingsPathThatIsADirectoryCannotBeWritten) {
  fs::create_directory(path_);
  settings::SettingsFile ini(path_);
  EXPECT_EQ(ini.readInteger("Formular", "Zleva", 3), 3);
  EXPECT_THROW(ini.writeInteger("Formular", "Zleva", 1), settings::SettingsWriteError);
  EXPECT_TRUE(fs::is_empty(path_));
}

}  // namespace
