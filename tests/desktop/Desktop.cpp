/*
 * Drives the built program on a private X display for GoogleTest tests. Display starts Xvfb and
 * waits for it to report a free display number. It then starts openbox and waits until openbox
 * claims the root window; its environment() and run() put every helper tool (xdotool, xprop,
 * xclip, xwininfo) on that display. DesktopTest builds a fresh program directory in SetUp, starts
 * the program with a generated xdg-open script first in PATH, and steers it by polling the focused
 * window and sending keys. Helpers report problems through fail(), which throws; TearDown saves a
 * screenshot and log tail on failure, then stops the program before the display.
 */
#include "Desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <sys/prctl.h>

#include "RecordStore.h"
#include "RecordTable.h"

namespace desktop {
namespace {

// Goes through the path's narrow string, the form Qt's process and file setters take here.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Children end with the test: a test killed at its timeout leaves no X
// server holding a display and no program behind.
void endWithTest(QProcess& p) {
  // The modifier runs in the forked child before exec, so the death signal is armed before the
  // tool's own code runs; the kernel sends SIGKILL when the thread that forked the child ends.
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// SIGTERM first so the process can exit by itself, SIGKILL after five seconds; a process that
// never started or has already ended is left alone.
void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(5000);
  }
}

std::string at(const std::source_location& where) {
  return fs::path(where.file_name()).filename().string() + ":" + std::to_string(where.line());
}

// Keeps the newest output: 10000 bytes become "..." followed by the last 6000.
std::string tail(const std::string& text, std::size_t n = 6000) {
  return text.size() <= n ? text : "..." + text.substr(text.size() - n);
}

}  // namespace

// The condition is checked before the limit, so it runs at least once even with a zero limit, and
// a state reached at the limit still counts.
bool waitUntil(const std::function<bool()>& ready, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (ready()) return true;
    if (clock.elapsed() > limitMs) return false;
    // Lets queued Qt events run, among them a QProcess noticing that its child ended, so state()
    // can change while the loop waits; polls come about every 50 ms.
    QCoreApplication::processEvents();
    QThread::msleep(50);
  }
}

// A missing or unreadable file gives an empty string, which callers take as "not written yet" or
// "gone".
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, const std::string& bytes) {
  // Binary mode and truncation keep the bytes exactly as given, including non-ASCII text and \r\n.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Each record is appended, filled field by field and posted before the next; the whole register is
// saved once at the end, through the same store code the program uses.
void writeRegister(const fs::path& dir, const std::vector<Record>& records) {
  store::RecordStore s;
  s.createEmpty(store::addressFieldDefs());
  for (const Record& r : records) {
    s.append();
    s.setText("nazev", r.nazev);
    s.setText("http", r.http);
    s.setText("kod", r.kod);
    s.setText("popis", r.popis);
    s.post();
  }
  s.saveToFile(dir / "Odkaznik.xml");
}

// Each field is quoted, and any byte outside printable ASCII or a backslash prints as \xNN. A byte
// 0xE1 shows as \xE1, so byte differences in a failed comparison are visible.
void PrintTo(const Record& r, std::ostream* os) {
  auto bytes = [os](const std::string& s) {
    *os << '"';
    for (unsigned char c : s) {
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        *os << c;
      } else {
        // The high nibble c >> 4 and the low nibble c & 15 index the digit table: for 0xE1 these
        // are hex[14] 'E' and hex[1] '1'.
        static const char hex[] = "0123456789ABCDEF";
        *os << "\\x" << hex[c >> 4] << hex[c & 15];
      }
    }
    *os << '"';
  };
  *os << '{';
  bytes(r.nazev);
  *os << ", ";
  bytes(r.http);
  *os << ", ";
  bytes(r.kod);
  *os << ", ";
  bytes(r.popis);
  *os << '}';
}

std::vector<Record> readRegister(const fs::path& dir) {
  store::RecordStore s;
  s.setFileName(dir / "Odkaznik.xml");
  s.open();
  std::vector<Record> records;
  // Record numbers run from 1 through recordCount; each field is copied into a std::string as it
  // is read, in file order.
  for (int i = 1; i <= s.recordCount(); ++i) {
    s.setRecNo(i);
    records.push_back({std::string(s.text("nazev")), std::string(s.text("http")), std::string(s.text("kod")),
                       std::string(s.text("popis"))});
  }
  return records;
}

// --- Display -------------------------------------------------------------------

Display::Display() {
  // Without the temporary directory there is no home, runtime directory or log location, so
  // construction stops here.
  if (!dir_.isValid()) throw std::runtime_error("no temporary directory for the display");
  const fs::path d = dir_.path().toStdString();
  home_ = d / "home";
  fs::create_directories(home_);
  fs::create_directories(d / "runtime");
  // The XDG base directory rules expect XDG_RUNTIME_DIR to be private to its owner (0700); replace
  // drops any bits the umask left.
  fs::permissions(d / "runtime", fs::perms::owner_all, fs::perm_options::replace);

  // Xvfb writes the number of the display it found free to its standard
  // output once it accepts connections.
  const fs::path number = d / "display";
  xvfb_.setStandardOutputFile(q(number));
  xvfb_.setStandardErrorFile(q(d / "xvfb.log"));
  endWithTest(xvfb_);
  // -displayfd 1 has Xvfb pick a free display and write its number to fd 1, redirected to
  // `number`. -nolisten tcp keeps it to local connections, and -noreset keeps it from resetting
  // when its last client leaves.
  xvfb_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
  if (!xvfb_.waitForStarted(30'000))
    throw std::runtime_error("Xvfb does not start (scripts/install-deps.sh installs it): " +
                             xvfb_.errorString().toStdString());
  std::string text;
  // The number counts only once a full line ending in a newline is there, so a half-written "9" is
  // not taken. Xvfb exiting also ends the wait, which the check below tells apart.
  waitUntil([&] {
    text = readFile(number);
    return (!text.empty() && text.back() == '\n') || xvfb_.state() == QProcess::NotRunning;
  }, kStartLimitMs);
  // No newline means Xvfb died or the start limit passed; the error carries the end of its log.
  if (text.empty() || text.back() != '\n')
    throw std::runtime_error("Xvfb gave no display: " + tail(readFile(d / "xvfb.log")));
  text.pop_back();
  // A file holding "99\n" gives the name ":99".
  name_ = QStringLiteral(":") + QString::fromStdString(text);

  // The window manager is up once it has claimed the screen.
  openbox_.setProcessEnvironment(environment());
  openbox_.setStandardOutputFile(q(d / "openbox.log"));
  // Standard output truncates the log and standard error appends to it, so both streams share one
  // file.
  openbox_.setStandardErrorFile(q(d / "openbox.log"), QIODevice::Append);
  endWithTest(openbox_);
  openbox_.start(QStringLiteral("openbox"), {});
  if (!openbox_.waitForStarted(30'000))
    throw std::runtime_error("openbox does not start (scripts/install-deps.sh installs it): " +
                             openbox_.errorString().toStdString());
  // An EWMH window manager sets _NET_SUPPORTING_WM_CHECK on the root window once it manages the
  // screen, and xprop prints "window id" only when the property is set. An exiting openbox also
  // ends the wait; the test after it separates the two cases.
  const bool managing = waitUntil([&] {
    if (openbox_.state() == QProcess::NotRunning) return true;
    return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).out.contains("window id");
  }, kStartLimitMs);
  if (!managing || openbox_.state() == QProcess::NotRunning)
    throw std::runtime_error("openbox did not take the screen: " + tail(readFile(d / "openbox.log")));
}

// The window manager, a client of the X server, goes before the server.
Display::~Display() {
  stop(openbox_);
  stop(xvfb_);
}

// Built from empty rather than from the test's environment, so only PATH comes from outside, with
// a fallback when it is unset. HOME is the fresh home, DISPLAY this server and LANG a fixed UTF-8
// locale.
QProcessEnvironment Display::environment() const {
  const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
  QProcessEnvironment env;
  env.insert(QStringLiteral("PATH"), outer.value(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin")));
  env.insert(QStringLiteral("HOME"), q(home_));
  env.insert(QStringLiteral("DISPLAY"), name_);
  env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
  return env;
}

// Standard input is the null device, so a tool that reads input sees end of file instead of
// waiting. limitMs applies to the start and to the end separately. code stays -1 when the tool
// cannot start, outlasts the limit (then it is killed and reaped) or crashes.
ToolResult Display::run(const QString& tool, const QStringList& args, int limitMs) const {
  QProcess p;
  p.setProcessEnvironment(environment());
  p.setStandardInputFile(QProcess::nullDevice());
  endWithTest(p);
  p.start(tool, args);
  ToolResult r;
  if (!p.waitForStarted(limitMs)) {
    r.err = (tool + QStringLiteral(" does not start: ") + p.errorString()).toUtf8();
    return r;
  }
  if (!p.waitForFinished(limitMs)) {
    p.kill();
    p.waitForFinished(5000);
    r.err = (tool + QStringLiteral(" did not end")).toUtf8();
    return r;
  }
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  // After a crash exitCode() carries no meaning, so -1 stands for it.
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

// ImageMagick's import is preferred and writes PNG; xwd is the fallback. The extension shows which
// tool ran, and true means it exited 0.
bool Display::screenshot(const fs::path& withoutExtension) const {
  if (!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
    return run(QStringLiteral("import"), {"-window", "root", q(withoutExtension) + ".png"}).code == 0;
  if (!QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty())
    return run(QStringLiteral("xwd"), {"-root", "-silent", "-out", q(withoutExtension) + ".xwd"}).code == 0;
  return false;
}

std::string Window::describe() const {
  if (id.isEmpty()) return "no window";
  return (dialog ? "the dialog \"" : "the main window \"") + title.toStdString() + "\"";
}

// --- DesktopTest ------------------------------------------------------------------

namespace {

// Where a failing test leaves the picture of its screen, without extension.
fs::path failurePicture() {
  // current_test_info() is null outside a running test, so this is only called from SetUp and
  // TearDown. The name is "Suite.Test" inside ODK_FAILURE_DIR, one place per test that each
  // failing run overwrites.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return fs::path(ODK_FAILURE_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
}

}  // namespace

void DesktopTest::SetUp() {
  // ASSERT_TRUE returns from SetUp on failure, before anything uses the root directory.
  ASSERT_TRUE(root_.isValid());
  // A picture from an earlier failure would tell about another run.
  for (const char* ext : {".png", ".xwd"}) {
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing.
    fs::remove(failurePicture().string() + ext, ec);
  }
  display = std::make_unique<Display>();

  // canonical removes symlinks from the root, so `dir` and `workDir` compare equal to fully
  // resolved paths.
  const fs::path r = fs::canonical(root_.path().toStdString());
  dir = r / "program";
  workDir = r / "work";
  openerDir_ = r / "opener";
  callsDir_ = r / "opener-calls";
  log_ = r / "program.log";
  for (const fs::path& d : {dir, workDir, openerDir_, callsDir_}) fs::create_directories(d);

  // A fresh copy of what the build lays out, without any files a run of the
  // built program left there.
  const fs::path built = ODK_PROGRAM_DIR;
  // copy_file refuses an existing target; `dir` was just created empty.
  fs::copy_file(built / "Odkaznik", dir / "Odkaznik");
  for (const char* sub : {"Ses", "translations"})
    if (fs::exists(built / sub)) fs::copy(built / sub, dir / sub, fs::copy_options::recursive);
  // Writes the xdg-open script with every address exiting 0, so it exists before the program can
  // run it.
  setOpenerExitCode(0);
}

void DesktopTest::TearDown() {
  // A picture and the log are kept only for a failing test that got as far as a display.
  if (HasFailure() && display) {
    const fs::path shot = failurePicture();
    fs::create_directories(shot.parent_path());
    if (display->screenshot(shot))
      std::cerr << "The screen at the failure: " << shot.string() << ".*\n";
    else
      std::cerr << "No picture of the screen: neither import (ImageMagick) nor xwd is installed.\n";
    std::cerr << "The program's output:\n" << logTail() << "\n";
  }
  // The program is stopped before the display that it draws on is taken down.
  stop(program);
  display.reset();
}

QProcessEnvironment DesktopTest::programEnvironment() const {
  QProcessEnvironment env = display->environment();
  const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
  // The opener directory comes first in PATH, so an xdg-open run by name resolves to the generated
  // script.
  env.insert(QStringLiteral("PATH"), q(openerDir_) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
  // Makes Qt use its X11 (xcb) backend on this display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // A sanitizer build reports as the rest of the suite asks it to; the
  // leaks of the desktop's own libraries at exit are not the program's.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (outer.contains(QLatin1String(name))) env.insert(QLatin1String(name), outer.value(QLatin1String(name)));
  // The suppressions join any LSAN_OPTIONS from outside with a colon: "verbosity=1" becomes
  // "verbosity=1:suppressions=…:print_suppressions=0".
  QString lsan = outer.value(QStringLiteral("LSAN_OPTIONS"));
  if (!lsan.isEmpty()) lsan += QLatin1Char(':');
  lsan += QStringLiteral("suppressions=" ODK_LSAN_SUPPRESSIONS ":print_suppressions=0");
  env.insert(QStringLiteral("LSAN_OPTIONS"), lsan);
  return env;
}

// No arguments; the working directory is `workDir`, away from the program directory.
void DesktopTest::start() { startProcess(q(dir / "Odkaznik"), {}, programEnvironment(), workDir); }

void DesktopTest::startProcess(const QString& executable, const QStringList& args, const QProcessEnvironment& env,
                               const fs::path& workingDirectory) {
  program.setProgram(executable);
  program.setArguments(args);
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(q(workingDirectory));
  program.setStandardInputFile(QProcess::nullDevice());
  // Both streams append to one log, so output from an earlier start in the same test is kept.
  program.setStandardOutputFile(q(log_), QIODevice::Append);
  program.setStandardErrorFile(q(log_), QIODevice::Append);
  endWithTest(program);
  program.start();
  // fail reports this line rather than the test's call, since no location is passed in.
  if (!program.waitForStarted(kLimitMs))
    fail(executable.toStdString() + " does not start: " + program.errorString().toStdString(),
         std::source_location::current());
}

std::string DesktopTest::logTail() const { return tail(readFile(log_)); }

void DesktopTest::waitForExit(int limitMs, const std::source_location& where) {
  // The result of the wait is not used; state() is read again so the same check covers a timeout.
  waitUntil([&] { return program.state() == QProcess::NotRunning; }, limitMs);
  if (program.state() != QProcess::NotRunning) fail("the program did not end", where);
  // Only a normal exit with code 0 passes; a crash and a nonzero code get different messages, each
  // followed by the log tail.
  if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
    fail((program.exitStatus() == QProcess::NormalExit ? "the program ended with exit code " +
                                                             std::to_string(program.exitCode())
                                                       : std::string("the program crashed")) +
             "; its output:\n" + logTail(),
         where);
}

void DesktopTest::quit(const std::source_location& where) {
  // Waiting for the main window to have the focus first makes Ctrl+Q reach it rather than a
  // dialog.
  waitForMainWindow(kLimitMs, where);
  key(QStringLiteral("ctrl+q"));
  waitForExit(kLimitMs, where);
}

Window DesktopTest::describeWindow(const QString& id) const {
  Window w;
  const ToolResult n = display->run(QStringLiteral("xdotool"), {"getwindowname", id});
  // getwindowname fails for an id that no longer exists; the empty id then means no window.
  if (n.code != 0) return w;  // gone
  w.id = id;
  w.title = QString::fromUtf8(n.out);
  // xdotool ends the name with a newline, which is not part of the title.
  if (w.title.endsWith(QLatin1Char('\n'))) w.title.chop(1);
  const ToolResult t = display->run(QStringLiteral("xprop"), {"-id", id, "-notype", "_NET_WM_WINDOW_TYPE"});
  // When xprop fails its output is empty, and the window counts as a main window.
  w.dialog = t.out.contains("_NET_WM_WINDOW_TYPE_DIALOG");
  return w;
}

Window DesktopTest::activeWindow() const {
  const ToolResult a = display->run(QStringLiteral("xdotool"), {"getactivewindow"});
  // Trimmed because xdotool prints the id followed by a newline.
  const QString id = QString::fromUtf8(a.out).trimmed();
  // 0, or a window that no longer exists: no window has the focus.
  if (a.code != 0 || id.isEmpty() || id == QLatin1String("0")) return {};
  return describeWindow(id);
}

std::optional<Window> DesktopTest::mainWindowAlone() const {
  // Lists every visible window of the program's process. Any dialog among them gives nullopt, even
  // after the main window was seen. A list without a window titled "Odkaznik" gives nullopt as
  // well.
  const ToolResult shown = display->run(QStringLiteral("xdotool"),
                                        {"search", "--onlyvisible", "--pid", QString::number(program.processId())});
  std::optional<Window> main;
  for (const QString& id : QString::fromUtf8(shown.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const Window w = describeWindow(id);
    if (w.dialog) return std::nullopt;
    if (w.title == QLatin1String("Odkaznik")) main = w;
  }
  return main;
}

void DesktopTest::FocusRecovery::noFocus(DesktopTest& test) {
  // When a message box and the dialog under it close at once, openbox can
  // leave no window with the focus for good. A person then clicks the
  // window that is left; so does the test, once, on its title bar. A moment
  // without focus while windows come and go is normal: only a second of it
  // counts.
  if (clicked) return;
  // The timer starts at the first poll without focus; focus() invalidates it, so only an unbroken
  // second counts.
  if (!lost.isValid()) lost.start();
  if (lost.elapsed() < 1000) return;
  // While a dialog is still shown no click is made; clicked stays false, so a later poll may still
  // click.
  if (const std::optional<Window> main = test.mainWindowAlone()) {
    clicked = true;
    std::cerr << "No window had the focus, the main window alone shown: a click on its title bar.\n";
    test.clickTitle(*main);
  }
}

Window DesktopTest::waitForWindow(const QString& title, bool dialog, int limitMs, const std::source_location& where) {
  Window w;
  bool ended = false;
  FocusRecovery recovery;
  // Each poll stops first if the program has ended. Otherwise it compares the focused window with
  // the wanted title and kind, and tries focus recovery only while waiting for a main window.
  const bool there = waitUntil([&] {
    ended = program.state() == QProcess::NotRunning;
    if (ended) return true;
    w = activeWindow();
    if (!w.id.isEmpty()) {
      recovery.focus();
      return w.title == title && w.dialog == dialog;
    }
    if (!dialog) recovery.noFocus(*this);
    return false;
  }, limitMs);
  // The placeholder id "?" only keeps describe() from saying "no window".
  Window wanted{QStringLiteral("?"), title, dialog};
  if (ended)
    fail("the program ended while the test waited for " + wanted.describe() + "; its output:\n" + logTail(), where);
  // `w` is the window that had the focus at the last poll, possibly none.
  if (!there) fail("the test waited for " + wanted.describe() + " to have the focus; " + w.describe() + " has it", where);
  return w;
}

Window DesktopTest::waitForMainWindow(int limitMs, const std::source_location& where) {
  return waitForWindow(QStringLiteral("Odkaznik"), false, limitMs, where);
}

// Returns the window that took the focus, or the last one seen when the program has ended; focus
// recovery runs here whatever window is awaited.
Window DesktopTest::waitUntilGone(const Window& gone, const std::source_location& where) {
  Window w;
  FocusRecovery recovery;
  const bool changed = waitUntil([&] {
    if (program.state() == QProcess::NotRunning) return true;
    w = activeWindow();
    if (w.id.isEmpty()) {
      recovery.noFocus(*this);
      return false;
    }
    recovery.focus();
    return w.id != gone.id;
  });
  if (!changed) fail(gone.describe() + " did not close", where);
  return w;
}

Message DesktopTest::readMessage(const std::source_location& where) {
  const Window box = activeWindow();
  if (!box.dialog) fail("no message box has the focus but " + box.describe(), where);
  // Emptied first, so the wait below sees only what this Ctrl+C copies and no earlier content.
  clearClipboard();
  key(QStringLiteral("ctrl+c"));
  QString copied;
  if (!waitUntil([&] { return !(copied = clipboard()).isEmpty(); }))
    fail("Ctrl+C in " + box.describe() + " put nothing on the clipboard", where);
  // ------\r\n caption \r\n ------\r\n text \r\n ------\r\n buttons \r\n ------\r\n
  const QStringList parts = copied.split(QStringLiteral("---------------------------\r\n"));
  auto line = [](QString s) {
    if (s.endsWith(QStringLiteral("\r\n"))) s.chop(2);
    return s;
  };
  if (parts.size() != 5 || !parts[0].isEmpty() || !parts[4].isEmpty())
    fail("Ctrl+C in " + box.describe() + " did not copy a message box: " + copied.toStdString(), where);
  return {line(parts[1]), line(parts[2]), line(parts[3])};
}

Window DesktopTest::answerFirstStart(int limitMs, const std::source_location& where) {
  waitForWindow(QStringLiteral("Odkaznik"), true, limitMs, where);
  const Message m = readMessage(where);
  // The message must match exactly; any other text means the program did not take this for a first
  // start.
  if (m.text != QStringLiteral("Nebyl nalezen soubor databáze Odkaznik.xml, bude založen nový."))
    fail("the first start said \"" + m.text.toStdString() + "\"", where);
  // Return presses the box's default button.
  key(QStringLiteral("Return"));
  return waitForMainWindow(kLimitMs, where);
}

Window DesktopTest::openCodeList(const std::source_location& where) {
  const Window main = waitForMainWindow(kLimitMs, where);
  // The first menu's title sits at the left end of the menu bar, the bar at
  // the top of the window.
  click(main, 24, 9);
  const QString pid = QString::number(program.processId());
  // Keys are sent only once a visible window of the program has a _NET_WM_WINDOW_TYPE containing
  // "_MENU". Before that, Right would not move through the menu bar.
  const bool open = waitUntil([&] {
    const ToolResult shown = display->run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid});
    for (const QString& id : QString::fromUtf8(shown.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (display->run(QStringLiteral("xprop"), {"-id", id, "-notype", "_NET_WM_WINDOW_TYPE"})
              .out.contains("_MENU"))
        return true;
    return false;
  });
  if (!open) fail("a click on the menu bar opened no menu", where);
  // Soubor, Úpravy, Data, Nástroje: three to the right; "Číselník" is the
  // last item of "Nástroje", and Up reaches the last item from the first
  // as well as from none.
  keys({"Right", "Right", "Right", "Up", "Return"});
  return waitForWindow(QStringLiteral("Správa číselníku pro pole Kód"), true, kLimitMs, where);
}

void DesktopTest::keys(const QStringList& names) {
  // "--" ends xdotool's options, so a key name starting with "-" is read as a key; 40 ms pass
  // between keys.
  const ToolResult r = display->run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "40", "--"} + names);
  // The reported location is this function, not the test's call.
  if (r.code != 0) fail("xdotool key " + names.join(' ').toStdString() + ": " + r.err.toStdString(),
                        std::source_location::current());
}

void DesktopTest::type(const QString& ascii) {
  const ToolResult r = display->run(QStringLiteral("xdotool"), {"type", "--delay", "40", "--", ascii});
  if (r.code != 0) fail("xdotool type: " + r.err.toStdString(), std::source_location::current());
}

void DesktopTest::click(const Window& w, int x, int y) {
  // Coordinates are relative to the window; --sync waits until the pointer has arrived before
  // clicking.
  const ToolResult r = display->run(QStringLiteral("xdotool"), {"mousemove", "--sync", "--window", w.id,
                                                                QString::number(x), QString::number(y), "click", "1"});
  if (r.code != 0) fail("xdotool click: " + r.err.toStdString(), std::source_location::current());
}

void DesktopTest::clickTitle(const Window& w) {
  // The client area's place on the screen; the title bar is just above it.
  const ToolResult info = display->run(QStringLiteral("xwininfo"), {"-id", w.id});
  int x = -1, y = -1, width = 0;
  // Reads the client area's absolute corner and width from lines such as "Absolute upper-left X:
  // 100".
  for (QString line : QString::fromUtf8(info.out).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    const QString value = line.section(QLatin1Char(':'), 1).trimmed();
    if (line.startsWith(QLatin1String("Absolute upper-left X:"))) x = value.toInt();
    if (line.startsWith(QLatin1String("Absolute upper-left Y:"))) y = value.toInt();
    if (line.startsWith(QLatin1String("Width:"))) width = value.toInt();
  }
  // y below 10 leaves no room for a title bar eight pixels higher. For a client area at (100, 40),
  // 600 wide, the click lands at (400, 32). The click's result is not checked.
  if (info.code != 0 || x < 0 || y < 10) return;
  display->run(QStringLiteral("xdotool"),
               {"mousemove", "--sync", QString::number(x + width / 2), QString::number(y - 8), "click", "1"});
}

void DesktopTest::clearClipboard() {
  // xclip stays in the background owning an empty clipboard until the
  // program takes it over (or the display ends).
  QProcess p;
  // Started directly rather than through run(), with every stream on the null device.
  p.setProcessEnvironment(display->environment());
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-i", "/dev/null"});
  if (!p.waitForFinished(30'000) || p.exitCode() != 0)
    fail("xclip could not empty the clipboard (scripts/install-deps.sh installs xclip)", std::source_location::current());
}

QString DesktopTest::clipboard() const {
  // Asks for the UTF8_STRING target; a failure, such as an empty clipboard, gives an empty string,
  // which the waits treat as "not copied yet".
  const ToolResult r = display->run(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"});
  return r.code == 0 ? QString::fromUtf8(r.out) : QString();
}

QString DesktopTest::copyRecord(const std::source_location& where) {
  waitForMainWindow(kLimitMs, where);
  // Emptied first so that old clipboard text cannot pass for this copy.
  clearClipboard();
  key(QStringLiteral("ctrl+c"));
  QString copied;
  if (!waitUntil([&] { return !(copied = clipboard()).isEmpty(); }))
    fail("Ctrl+C in the main window put nothing on the clipboard", where);
  return copied;
}

void DesktopTest::writeOpener() {
  const fs::path script = openerDir_ / "xdg-open";
  std::string codes = "case \"$1\" in\n";
  // Patterns go into the script unquoted, so they match as shell patterns in list order, the first
  // match deciding.
  for (const auto& [pattern, code] : openerCodes_) codes += "  " + pattern + ") exit " + std::to_string(code) + " ;;\n";
  codes += "esac\n";
  // The call is written to a dot-named file and then renamed to the opener's pid, so openerCalls,
  // which skips dot names, only sees complete records. An address no pattern matches exits 0, the
  // status of a case with no match.
  writeFile(script,
            "#!/bin/sh\n"
            "# Stands in for the desktop's opener: records how it was run, then exits\n"
            "# with the code the test chose for the address.\n"
            "calls='" + callsDir_.string() + "'\n"
            "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$calls/.$$\"\n"
            "mv \"$calls/.$$\" \"$calls/$$\"\n" +
                codes);
  // 0755, so a PATH lookup can run it.
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void DesktopTest::setOpenerExitCode(int code, const std::string& pattern) {
  // "*" drops every pattern and goes last; another pattern replaces its older entry and goes
  // first, so the newest specific pattern wins. set(3, "*.chm") after the default gives
  // [("*.chm",3), ("*",0)]; set(5) then leaves [("*",5)].
  if (pattern == "*") openerCodes_.clear();
  std::erase_if(openerCodes_, [&](const auto& c) { return c.first == pattern; });
  openerCodes_.insert(pattern == "*" ? openerCodes_.end() : openerCodes_.begin(), {pattern, code});
  writeOpener();
}

std::vector<OpenerCall> DesktopTest::openerCalls() const {
  std::vector<std::pair<fs::file_time_type, OpenerCall>> calls;
  for (const auto& entry : fs::directory_iterator(callsDir_)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    OpenerCall call;
    call.pid = std::stoll(name);
    // A record "2\na.chm\n-x\n" splits into "2", "a.chm", "-x", "". The trailing empty piece and
    // the count go, leaving the two arguments.
    QStringList lines = QString::fromUtf8(QByteArray::fromStdString(readFile(entry.path()))).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (!lines.isEmpty()) lines.removeFirst();  // the number of arguments
    call.args = lines;
    std::error_code ec;
    calls.emplace_back(entry.last_write_time(ec), call);
  }
  // The program runs the opener once at a time: the order of the records.
  std::sort(calls.begin(), calls.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second.pid < b.second.pid; });
  std::vector<OpenerCall> out;
  for (auto& c : calls) out.push_back(std::move(c.second));
  return out;
}

std::vector<OpenerCall> DesktopTest::waitForOpeners(std::size_t count, const std::source_location& where) {
  std::vector<OpenerCall> calls;
  // Waits for at least `count` runs; more may be returned.
  if (!waitUntil([&] { return (calls = openerCalls()).size() >= count; }))
    fail("the program ran the desktop's opener " + std::to_string(calls.size()) + " times, not " +
             std::to_string(count),
         where);
  for (const OpenerCall& call : calls) {
    // Ended: gone, or a zombie that nobody has reaped yet.
    const std::string stat = "/proc/" + std::to_string(call.pid) + "/stat";
    const bool ended = waitUntil([&] {
      const std::string s = readFile(stat);
      const auto close = s.rfind(')');
      // The state letter follows the ")" that closes the command name and a space. rfind finds the
      // last ")", as the name itself may contain one: "1234 (xdg-open) Z 1 …" has 'Z' two places
      // after it.
      return s.empty() || (close != std::string::npos && close + 2 < s.size() && s[close + 2] == 'Z');
    });
    if (!ended) fail("the desktop's opener did not end", where);
  }
  return calls;
}

OpenerCall DesktopTest::waitForOpener(const std::source_location& where) { return waitForOpeners(1, where).front(); }

// Throws instead of using a GoogleTest assertion, so it can stop helpers that return values;
// GoogleTest reports the uncaught exception as the test's failure. The focus is added only while a
// display exists, since reading it runs xdotool.
void DesktopTest::fail(const std::string& what, const std::source_location& where) const {
  std::string message = what + " (" + at(where) + ")";
  if (display) message += "; the focus: " + activeWindow().describe();
  throw std::runtime_error(message);
}

}  // namespace desktop

// Prints the text as UTF-8 in quotes when GoogleTest shows a QString in a failure.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
