#include "FileLayer.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#ifdef __linux__
#include <dlfcn.h>
#endif

namespace fs = std::filesystem;

#ifdef __linux__
// The system's write, fsync and rename, replaced in this test program by
// versions that pass every call on and, while a test records, note the calls
// on the files of its directory: what the disk was really asked to do, which
// the file layer's own steps cannot tell.
namespace {

struct SystemCalls {
  fs::path dir;
  std::vector<std::string> log;  // "write temporary", "fsync directory", ...
  int failSyncOfTemporary = 0;   // an errno the temporary file's fsync fails with

  // "directory", "temporary" (a name of the layer's pattern), or the file's name;
  // empty for a file elsewhere.
  std::string nameOf(const fs::path& path) const {
    if (path == dir) return "directory";
    if (path.parent_path() != dir) return {};
    return files::isTemporaryName(path) ? "temporary" : path.filename().string();
  }
  std::string nameOf(int fd) const {
    std::error_code ec;
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? std::string() : nameOf(path);
  }
  void note(const std::string& call) {
    if (log.empty() || log.back() != call) log.push_back(call);  // writes in a row as one
  }
};
SystemCalls* recording = nullptr;

template <class F>
F* next(const char* name) {
  return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t size) {
  static auto* const real = next<ssize_t(int, const void*, size_t)>("write");
  if (recording)
    if (const std::string name = recording->nameOf(fd); !name.empty()) recording->note("write " + name);
  return real(fd, bytes, size);
}

int fsync(int fd) {
  static auto* const real = next<int(int)>("fsync");
  if (recording) {
    const std::string name = recording->nameOf(fd);
    if (!name.empty()) recording->note("fsync " + name);
    if (name == "temporary" && recording->failSyncOfTemporary) {
      errno = recording->failSyncOfTemporary;
      return -1;
    }
  }
  return real(fd);
}

int rename(const char* from, const char* to) {
  static auto* const real = next<int(const char*, const char*)>("rename");
  if (recording) {
    const std::string a = recording->nameOf(fs::path(from)), b = recording->nameOf(fs::path(to));
    if (!a.empty() || !b.empty()) recording->note("rename " + a + " " + b);
  }
  return real(from, to);
}

}  // extern "C"
#endif

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void put(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes that are not text: every value, NUL and line breaks included.
std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

// Whether file permissions bind this process: not the superuser's.
bool permissionsHold() {
#ifdef _WIN32
  return true;
#else
  return ::geteuid() != 0;
#endif
}

fs::perms permissionsOf(const fs::path& path) { return fs::status(path).permissions(); }

std::uint64_t fileNumberOf(const fs::path& path) {
  files::FileStamp stamp;
  EXPECT_TRUE(files::stampOf(path, stamp)) << path;
  return stamp.inode;
}

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do dir_ = fs::temp_directory_path() / ("odk-files-" + std::to_string(random()));
    while (!fs::create_directory(dir_));
    dir_ = fs::canonical(dir_);  // as the system names the files open in it
    target_ = dir_ / "Odkaznik.xml";
  }
  void TearDown() override {
    files::clearFaults();
    files::setStepObserver({});
    files::setSyncEnabled(true);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  fs::path target_;
};

TEST_F(FileLayerTest, CommitReplacesTheTargetWithAllPiecesInOrder) {
  put(target_, "old content that is longer than the new one");
  // Pieces below, at and above the buffer size, so that the buffer is
  // flushed between writes and large pieces go straight to the file.
  const std::vector<std::string> pieces = {"<?xml?>", noise(700 * 1024, 1), noise(3 * 1024 * 1024, 2), "",
                                           noise(1024 * 1024, 3), "</DATAPACKET>"};
  std::string expected;
  {
    files::AtomicWriter writer(target_);
    for (const auto& piece : pieces) {
      writer.write(piece);
      expected += piece;
    }
    writer.commit();
  }
  EXPECT_EQ(slurp(target_), expected);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.xml"});
}

TEST_F(FileLayerTest, CreatesAMissingTargetAndKeepsTheModeOfAnExistingOne) {
  files::writeFileAtomically(target_, "");
  EXPECT_TRUE(fs::exists(target_));
  EXPECT_EQ(slurp(target_), "");

  fs::permissions(target_, fs::perms{0640});
  files::writeFileAtomically(target_, "new");
  EXPECT_EQ(permissionsOf(target_), fs::perms{0640});
  EXPECT_EQ(slurp(target_), "new");
}

TEST_F(FileLayerTest, WritingThroughALinkUpdatesTheFileItNames) {
  const fs::path real = dir_ / "real.ini";
  const fs::path link = dir_ / "Odkaznik.ini";
  put(real, "old");
  fs::create_symlink(real, link);
  files::writeFileAtomically(link, "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(real), "new");
}

TEST_F(FileLayerTest, ADroppedWriterRemovesItsTemporaryAndLeavesTheTarget) {
  put(target_, "old");
  {
    files::AtomicWriter writer(target_);
    writer.write(noise(2 * 1024 * 1024, 4));
  }
  EXPECT_EQ(slurp(target_), "old");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.xml"});
}

// Each step of a write that fails: the old file stays whole, no temporary file
// remains, the error names the target, and the fault fires only once. With
// the sync switched off (tests, fuzzing) every step still runs and can fail.
TEST_F(FileLayerTest, AFailedStepLeavesTheOldTargetWhole) {
  struct Case {
    files::Step step;
    int occurrence;
    int error;
    const char* reason;  // the system's text for `error`
  };
  const Case cases[] = {
      {files::Step::Create, 1, EROFS, "Read-only file system"},
      {files::Step::Write, 1, ENOSPC, "No space left on device"},
      {files::Step::Write, 2, EIO, "Input/output error"},
      {files::Step::Write, 3, EFBIG, "File too large"},
      {files::Step::Flush, 1, ENOSPC, "No space left on device"},
      {files::Step::Sync, 1, EIO, "Input/output error"},
      {files::Step::Rename, 1, EXDEV, "Invalid cross-device link"},
  };
  const std::string old = noise(5000, 5);
  // Two low-level writes when the buffer overflows, a third at the commit.
  const std::string first = noise(900 * 1024, 6), second = noise(900 * 1024, 7), third = noise(900 * 1024, 8);
  for (const bool sync : {true, false})
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(c.step) << " #" << c.occurrence
                                      << (sync ? "" : " without sync"));
    files::setSyncEnabled(sync);
    put(target_, old);
    files::clearFaults();
    files::injectFault({c.step, c.occurrence, c.error});
    try {
      files::AtomicWriter writer(target_);
      writer.write(first);
      writer.write(second);
      writer.write(third);
      writer.commit();
      ADD_FAILURE() << "the write went through";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.what(), "Cannot create file \"" + target_.string() + "\". " + c.reason);
    }
    EXPECT_EQ(slurp(target_), old);
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.xml"});

    files::writeFileAtomically(target_, "after");
    EXPECT_EQ(slurp(target_), "after");
  }
}

TEST_F(FileLayerTest, AnInterruptedWriteIsRepeated) {
  files::injectFault({files::Step::Write, 1, EINTR});
  files::writeFileAtomically(target_, "whole");
  EXPECT_EQ(slurp(target_), "whole");
}

TEST_F(FileLayerTest, UntilTheRenameTheOldTargetStaysAndTheNewBytesAreInTheTemporary) {
  put(target_, "old");
  std::string targetAtRename, temporaryAtRename;
  files::setStepObserver([&](files::Step step) {
    if (step != files::Step::Rename) return;
    targetAtRename = slurp(target_);
    for (const auto& entry : fs::directory_iterator(dir_))
      if (files::isTemporaryName(entry.path())) temporaryAtRename = slurp(entry.path());
  });
  files::writeFileAtomically(target_, "new");
  EXPECT_EQ(targetAtRename, "old");
  EXPECT_EQ(temporaryAtRename, "new");
  EXPECT_EQ(slurp(target_), "new");
}

#ifdef __linux__
// What makes a save durable, in this order: the new bytes written to the
// temporary file and synced, the temporary renamed over the target, the
// directory synced so that the rename too survives a power cut. A sync that
// fails fails the save with its error, before the old file is touched. The
// layer's steps and the system calls it makes are recorded side by side.
TEST_F(FileLayerTest, ASaveWritesSyncsRenamesAndSyncsTheDirectoryInThatOrder) {
  const char* const stepNames[] = {"Create", "Write", "Flush", "Sync", "Rename", "SyncDirectory"};
  struct Case {
    int syncError;  // what the temporary file's fsync fails with
    std::vector<std::string> log;
    const char* error;
    const char* after;
  };
  const Case cases[] = {
      {0,
       {"step Create", "step Flush", "step Write", "write temporary", "step Sync", "fsync temporary", "step Rename",
        "rename temporary Odkaznik.xml", "step SyncDirectory", "fsync directory"},
       "",
       "new"},
      {EIO,
       {"step Create", "step Flush", "step Write", "write temporary", "step Sync", "fsync temporary"},
       "Input/output error",
       "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syncError);
    put(target_, "old");
    SystemCalls calls;
    calls.dir = dir_;
    calls.failSyncOfTemporary = c.syncError;
    files::setStepObserver([&](files::Step step) { calls.note(std::string("step ") + stepNames[int(step)]); });
    recording = &calls;
    std::string error;
    try {
      files::writeFileAtomically(target_, "new");
    } catch (const files::FileError& e) {
      error = e.what();
    }
    recording = nullptr;
    files::setStepObserver({});
    EXPECT_EQ(calls.log, c.log);
    EXPECT_EQ(error, *c.error ? "Cannot create file \"" + target_.string() + "\". " + c.error : "");
    EXPECT_EQ(slurp(target_), c.after);
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.xml"});
  }
}
#endif

TEST_F(FileLayerTest, TargetsThatCannotBeWrittenFailNamingTheTarget) {
  const fs::path directory = dir_ / "Odkaznik.ini";
  fs::create_directory(directory);
  const fs::path inMissingDirectory = dir_ / "missing" / "Odkaznik.xml";
  struct Case {
    fs::path target;
    const char* reason;
  };
  const Case cases[] = {{directory, "Is a directory"}, {inMissingDirectory, "No such file or directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    try {
      files::writeFileAtomically(c.target, "x");
      ADD_FAILURE() << "the write went through";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.what(), "Cannot create file \"" + c.target.string() + "\". " + c.reason);
    }
  }
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_TRUE(fs::is_empty(directory));
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.ini"});
}

TEST_F(FileLayerTest, AWriteProtectedTargetIsNotReplaced) {
  if (!permissionsHold()) GTEST_SKIP() << "write protection does not hold for the superuser";
  put(target_, "old");
  fs::permissions(target_, fs::perms{0444});
  EXPECT_THROW(files::writeFileAtomically(target_, "new"), files::FileError);
  EXPECT_EQ(slurp(target_), "old");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.xml"});
  fs::permissions(target_, fs::perms::owner_write, fs::perm_options::add);  // so that it can be removed
}

// A directory that refuses new files, with the target in it writable: the
// new content goes over the target in place, whole, in one go at the
// commit, whether it is longer or shorter than the old one.
TEST_F(FileLayerTest, ADirectoryThatRefusesNewFilesGetsTheTargetWrittenInPlace) {
  const std::string longer = noise(3 * 1024 * 1024, 11), shorter = "short";
  put(target_, noise(5000, 10));
  fs::permissions(target_, fs::perms{0640});
  const fs::perms mode = permissionsOf(target_);
  const std::uint64_t number = fileNumberOf(target_);
  for (const std::string* content : {&longer, &shorter}) {
    files::clearFaults();
    files::injectFault({files::Step::Create, 1, EACCES});
    std::string seenAtFlush;
    files::setStepObserver([&](files::Step step) {
      if (step == files::Step::Flush) seenAtFlush = slurp(target_);
    });
    const std::string old = slurp(target_);
    files::AtomicWriter writer(target_);
    EXPECT_TRUE(writer.inPlace());
    writer.write(std::string_view(*content).substr(0, content->size() / 2));
    writer.write(std::string_view(*content).substr(content->size() / 2));
    EXPECT_TRUE(slurp(target_) == old);  // nothing overwritten while the content comes
    writer.commit();
    files::setStepObserver({});
    // Room claimed first, the old content still there, then the new one.
    EXPECT_TRUE(seenAtFlush.compare(0, old.size(), old) == 0);
    EXPECT_TRUE(slurp(target_) == *content);
    EXPECT_EQ(fileNumberOf(target_), number);  // the same file, not a new one
    EXPECT_EQ(permissionsOf(target_), mode);
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.xml"});
  }

  // A target that is not there cannot be written in place; nor can one
  // refused by other errors than permission.
  files::clearFaults();
  files::injectFault({files::Step::Create, 1, EACCES});
  EXPECT_THROW(files::writeFileAtomically(dir_ / "Seznam.txt", "new"), files::FileError);
  EXPECT_FALSE(fs::exists(dir_ / "Seznam.txt"));
  files::injectFault({files::Step::Create, 1, EROFS});
  EXPECT_THROW(files::writeFileAtomically(target_, "new"), files::FileError);
  EXPECT_EQ(slurp(target_), shorter);

  // Opening the target refused too: the error names it, the file stays.
  files::clearFaults();
  files::injectFault({files::Step::Create, 1, EACCES});
  files::injectFault({files::Step::Create, 2, EACCES});
  try {
    files::writeFileAtomically(target_, "new");
    ADD_FAILURE() << "the write went through";
  } catch (const files::FileError& e) {
    EXPECT_EQ(e.what(), "Cannot create file \"" + target_.string() + "\". Permission denied");
  }
  EXPECT_EQ(slurp(target_), shorter);
}

// The real thing, for a user the permissions hold for.
TEST_F(FileLayerTest, AReadOnlyDirectorySavesItsWritableFilesInPlace) {
  if (!permissionsHold()) GTEST_SKIP() << "directory permissions do not hold for the superuser";
  put(target_, "old");
  fs::permissions(target_, fs::perms{0666});
  fs::permissions(dir_, fs::perms{0555});
  files::writeFileAtomically(target_, "new content");
  EXPECT_EQ(slurp(target_), "new content");
  EXPECT_THROW(files::writeFileAtomically(dir_ / "Seznam.txt", "x"), files::FileError);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.xml"});
}

// A save killed midway leaves its temporary file; the next start removes
// such files, and only those: other names stay, and so does the temporary
// file of a save that is still running.
TEST_F(FileLayerTest, LeftoverTemporaryFilesAreRemovedButNoneInUse) {
  put(target_, "register");
  put(dir_ / ".Odkaznik.xml.0123abcd.tmp", noise(100000, 12));
  put(dir_ / ".Odkaznik.ini.ffff0000.tmp", "x");
  put(dir_ / ".Odkaznik.xml.tmp", "not ours");
  put(dir_ / "poznamky.0123abcd.tmp", "not ours");
  fs::create_directory(dir_ / ".Seznam.txt.00000000.tmp");
  files::AtomicWriter running(dir_ / "Seznam.txt");
  running.write("in progress");
  EXPECT_EQ(files::removeLeftoverTemporaries(dir_), 2);
  std::vector<std::string> names = namesIn(dir_);
  ASSERT_EQ(names.size(), 5u);
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.rfind(".Seznam.txt.", 0) == 0 && n != ".Seznam.txt.00000000.tmp"; }),
              names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".Odkaznik.xml.tmp", ".Seznam.txt.00000000.tmp", "Odkaznik.xml",
                                             "poznamky.0123abcd.tmp"}));
  running.commit();
  EXPECT_EQ(slurp(dir_ / "Seznam.txt"), "in progress");
  EXPECT_EQ(files::removeLeftoverTemporaries(dir_ / "missing"), 0);
}

TEST_F(FileLayerTest, ReadWholeFileGivesEveryByteOrNamesTheFile) {
  const std::string bytes = noise(200 * 1024, 9);
  put(target_, bytes);
  EXPECT_EQ(files::readWholeFile(target_), bytes);

  const fs::path missing = dir_ / "Seznam.txt";
  try {
    files::readWholeFile(missing);
    ADD_FAILURE() << "a missing file was read";
  } catch (const files::FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + missing.string() + "\". No such file or directory");
  }
}

// The loader reads the register in windows and looks ahead (the binary
// form's trailer, the UTF-8 check) between them: a positioned read must not
// move where the next window starts.
TEST_F(FileLayerTest, AReaderReadsOnWhereItWasAfterAPositionedRead) {
  const std::string bytes = noise(300 * 1024, 10);
  put(target_, bytes);
  files::FileReader reader(target_);
  EXPECT_EQ(reader.size(), bytes.size());
  std::string sequential;
  std::string piece(64 * 1024, '\0');
  for (std::uint64_t at : {bytes.size() - 12, std::uint64_t{0}, std::uint64_t{150000}, bytes.size(),
                           bytes.size() + 10}) {
    const std::size_t got = reader.read(piece.data(), piece.size());
    sequential.append(piece, 0, got);
    std::string ahead(12, '\0');
    ahead.resize(reader.readAt(ahead.data(), ahead.size(), at));
    EXPECT_EQ(ahead, at < bytes.size() ? bytes.substr(at, 12) : std::string()) << at;
  }
  while (const std::size_t got = reader.read(piece.data(), piece.size())) sequential.append(piece, 0, got);
  EXPECT_EQ(sequential, bytes);
}

// The table exports write single characters and pieces of every size; the
// file holds them all in order, whatever the buffer did in between.
TEST_F(FileLayerTest, ADirectWriterWritesEveryPieceInOrder) {
  struct Piece {
    std::string bytes;
    bool byCharacter = false;  // written a character at a time
  };
  const std::vector<std::vector<Piece>> cases = {
      {},
      {{"a", true}, {""}, {"bc"}},
      {{noise(64 * 1024 - 1, 13)}, {"x", true}, {"y", true}, {noise(10, 14)}},
      {{noise(64 * 1024, 15)}, {"x", true}, {noise(200 * 1024, 16)}, {"z"}},
      {{std::string(70000, 'c'), true}, {noise(100, 17)}},
  };
  put(target_, "old content that is longer than the new one");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string expected;
    {
      files::DirectWriter writer(target_);
      for (const Piece& piece : cases[i]) {
        if (piece.byCharacter)
          for (char c : piece.bytes) writer.write(c);
        else
          writer.write(piece.bytes);
        expected += piece.bytes;
      }
      writer.close();
    }
    EXPECT_EQ(slurp(target_), expected) << "case " << i;
  }
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"Odkaznik.xml"});
}

TEST(FileLayerNames, TemporaryNamesAreToldApart) {
  const std::pair<const char*, bool> cases[] = {
      {".Odkaznik.xml.0123abcd.tmp", true}, {"/x/y/.Odkaznik.ini.ffffffff.tmp", true},
      {"Odkaznik.xml", false},             {".Odkaznik.xml", false},
      {"Odkaznik.xml.0123abcd.tmp", false}, {".Odkaznik.xml.0123abcg.tmp", false},
      {"..0123abcd.tmp", false},            {".Odkaznik.xml.0123abc.tmp", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(files::isTemporaryName(name), expected) << name;
}

}  // namespace
