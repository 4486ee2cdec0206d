#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "os2/os2.h"
#include "os2/os2fault.h"
#include "tempdir.h"

namespace {

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const ULONG kReadDenyWrite = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY;
const ULONG kReadWriteShared =
    OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE;

}  // namespace

// What DosOpen does with each open action, for a file that exists (holding
// "old") and for one that does not.
TEST(DosFiles, OpenActionsCreateReplaceOrRefuse) {
  struct Row {
    ULONG flags;
    bool exists;
    APIRET rc;
    ULONG action;
    const char *contentAfter;  // nullptr: no file
  } rows[] = {
      {OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, true, NO_ERROR, FILE_EXISTED, "old"},
      {OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, false, ERROR_OPEN_FAILED, 0, nullptr},
      {OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, true, NO_ERROR, FILE_TRUNCATED, ""},
      {OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, false, NO_ERROR, FILE_CREATED, ""},
      {OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, true, ERROR_OPEN_FAILED, 0, "old"},
      {OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, false, NO_ERROR, FILE_CREATED, ""},
      {OPEN_ACTION_X_CREATE_EXCLUSIVE, false, NO_ERROR, FILE_CREATED, ""},
      {OPEN_ACTION_X_CREATE_EXCLUSIVE, true, ERROR_FILE_EXISTS, 0, "old"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << row.flags << " exists " << row.exists);
    TempDir dir;
    std::string path = dir.File("f.txt");
    if (row.exists) WriteFile(path, "old");
    HFILE hf = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, row.flags, kReadWriteShared, nullptr),
              row.rc);
    if (row.rc == NO_ERROR) {
      EXPECT_EQ(action, row.action);
      EXPECT_EQ(DosClose(hf), NO_ERROR);
    }
    if (row.contentAfter == nullptr) EXPECT_FALSE(std::filesystem::exists(path));
    else EXPECT_EQ(ReadFile(path), row.contentAfter);
  }
}

TEST(DosFiles, WriteReadSizeAndDelete) {
  TempDir dir;
  std::string path = dir.File("cfg");
  HFILE hf;
  ULONG action, cb;
  ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, 0x0012, 0x2042, nullptr), NO_ERROR);
  const char text[] = "C:/ZT/ZT.EXE   ?D   <   >";
  ASSERT_EQ(DosWrite(hf, text, sizeof text - 1, &cb), NO_ERROR);
  EXPECT_EQ(cb, sizeof text - 1);
  EXPECT_EQ(DosClose(hf), NO_ERROR);

  ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, 0x0001, 0x2020, nullptr), NO_ERROR);
  FILESTATUS3 fs;
  ASSERT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
  EXPECT_EQ(fs.cbFile, sizeof text - 1);
  char buf[300] = {};
  ASSERT_EQ(DosRead(hf, buf, 255, &cb), NO_ERROR);
  EXPECT_EQ(cb, sizeof text - 1);  // a short file reads short
  EXPECT_STREQ(buf, text);
  EXPECT_EQ(DosWrite(hf, "x", 1, &cb), ERROR_ACCESS_DENIED);  // opened read-only
  EXPECT_EQ(DosClose(hf), NO_ERROR);

  EXPECT_EQ(DosDelete(path.c_str()), NO_ERROR);
  EXPECT_EQ(DosDelete(path.c_str()), ERROR_FILE_NOT_FOUND);
}

TEST(DosFiles, StaleHandlesFail) {
  TempDir dir;
  std::string path = dir.File("a");
  HFILE hf;
  ULONG action, cb;
  char c;
  ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, 0, 0x0012, kReadWriteShared, nullptr), NO_ERROR);
  ASSERT_EQ(DosClose(hf), NO_ERROR);
  EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosRead(hf, &c, 1, &cb), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosWrite(0, &c, 1, &cb), ERROR_INVALID_HANDLE);
}

// Deny-write holds between this process's opens, both ways round.
TEST(DosFiles, DenyWriteSharing) {
  TempDir dir;
  std::string path = dir.File("shared");
  WriteFile(path, "abc");
  HFILE reader, other;
  ULONG action;
  ASSERT_EQ(DosOpen(path.c_str(), &reader, &action, 0, 0, 0x0001, kReadDenyWrite, nullptr), NO_ERROR);
  EXPECT_EQ(DosOpen(path.c_str(), &other, &action, 0, 0, 0x0001, kReadWriteShared, nullptr),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DosOpen(path.c_str(), &other, &action, 0, 0, 0x0012, kReadWriteShared, nullptr),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadFile(path), "abc");  // the refused replace truncated nothing
  ASSERT_EQ(DosOpen(path.c_str(), &other, &action, 0, 0, 0x0001, kReadDenyWrite, nullptr), NO_ERROR);
  DosClose(other);
  DosClose(reader);

  HFILE writer;
  ASSERT_EQ(DosOpen(path.c_str(), &writer, &action, 0, 0, 0x0001, kReadWriteShared, nullptr), NO_ERROR);
  EXPECT_EQ(DosOpen(path.c_str(), &reader, &action, 0, 0, 0x0001, kReadDenyWrite, nullptr),
            ERROR_SHARING_VIOLATION);
  DosClose(writer);
  ASSERT_EQ(DosOpen(path.c_str(), &reader, &action, 0, 0, 0x0001, kReadDenyWrite, nullptr), NO_ERROR);
  DosClose(reader);
}

TEST(DosFiles, LinksAreRefusedWhereAsked) {
  TempDir dir;
  std::string target = dir.File("target"), link = dir.File("link");
  WriteFile(target, "secret");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  HFILE hf;
  ULONG action;
  EXPECT_EQ(DosOpen(link.c_str(), &hf, &action, 0, 0, OPEN_ACTION_X_CREATE_EXCLUSIVE,
                    kReadWriteShared, nullptr),
            ERROR_FILE_EXISTS);
  EXPECT_EQ(DosOpen(link.c_str(), &hf, &action, 0, 0, 0x0001 | OPEN_FLAGS_X_NOFOLLOW,
                    kReadWriteShared, nullptr),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(DosOpen(link.c_str(), &hf, &action, 0, 0, 0x0001, kReadDenyWrite, nullptr), NO_ERROR);
  DosClose(hf);
  EXPECT_EQ(ReadFile(target), "secret");
}

TEST(DosFiles, ExclusiveCreationIsPrivateAndEveryDescriptorClosesOnExec) {
  TempDir dir;
  std::string path = dir.File("tmp.$$I");
  HFILE hf;
  ULONG action;
  ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, 0, OPEN_ACTION_X_CREATE_EXCLUSIVE,
                    kReadWriteShared, nullptr),
            NO_ERROR);
  auto perms = std::filesystem::status(path).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Find our descriptor by what it names.
  bool found = false;
  for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto to = std::filesystem::read_symlink(e.path(), ec);
    if (ec || to != path) continue;
    int fd = std::stoi(e.path().filename().string());
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    found = true;
  }
  EXPECT_TRUE(found);
  DosClose(hf);
}

TEST(DosFiles, InjectedOpenFailure) {
  TempDir dir;
  std::string path = dir.File("x");
  HFILE hf;
  ULONG action;
  DosFaultOpens(1);
  EXPECT_EQ(DosOpen(path.c_str(), &hf, &action, 0, 0, 0x0012, kReadWriteShared, nullptr),
            ERROR_OPEN_FAILED);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, 0, 0x0012, kReadWriteShared, nullptr), NO_ERROR);
  DosClose(hf);
}

// Only regular files open, and a FIFO never makes the open wait for its other
// end, whatever the access.
TEST(DosFiles, AFifoOrADirectoryIsRefusedAtOnce) {
  TempDir dir;
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const ULONG modes[] = {kReadDenyWrite, kReadWriteShared,
                         OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY};
  for (ULONG mode : modes) {
    SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << mode);
    HFILE hf = 0;
    ULONG action;
    EXPECT_NE(DosOpen(fifo.c_str(), &hf, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, mode, nullptr), NO_ERROR);
    EXPECT_NE(DosOpen(dir.Path().c_str(), &hf, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, mode, nullptr),
              NO_ERROR);
  }
}

TEST(DosFiles, IdentityNamesTheFileAndItsLinks) {
  TempDir dir;
  std::string path = dir.File("f"), other = dir.File("g"), second = dir.File("f2");
  WriteFile(path, "x");
  WriteFile(other, "y");
  HFILE hf, hfOther;
  ULONG action;
  ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, 0, 0x0001, kReadWriteShared, nullptr), NO_ERROR);
  ASSERT_EQ(DosOpen(other.c_str(), &hfOther, &action, 0, 0, 0x0001, kReadWriteShared, nullptr), NO_ERROR);
  FILEIDENTITY id, idOther;
  ASSERT_EQ(DosQueryFileIdentity(hf, &id), NO_ERROR);
  ASSERT_EQ(DosQueryFileIdentity(hfOther, &idOther), NO_ERROR);
  EXPECT_TRUE(id.fOwnFile);
  EXPECT_EQ(id.cLinks, 1u);
  EXPECT_TRUE(id.ullDevice != idOther.ullDevice || id.ullInode != idOther.ullInode);
  ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
  ASSERT_EQ(DosQueryFileIdentity(hf, &id), NO_ERROR);
  EXPECT_EQ(id.cLinks, 2u);
  DosClose(hfOther);
  EXPECT_EQ(DosQueryFileIdentity(hfOther, &idOther), ERROR_INVALID_HANDLE);

  // The last write, set to a date long past, reads back as set.
  FILESTATUS3 fs{};
  fs.fdateLastWrite.day = 1;
  fs.fdateLastWrite.month = 1;
  ASSERT_EQ(DosSetFileInfo(hf, FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
  FILESTATUS3 fsBack{};
  ASSERT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fsBack, sizeof fsBack), NO_ERROR);
  EXPECT_EQ(fsBack.fdateLastWrite.year, 0u);
  EXPECT_EQ(fsBack.fdateLastWrite.month, 1u);
  EXPECT_EQ(fsBack.fdateLastWrite.day, 1u);
  EXPECT_EQ(fsBack.ftimeLastWrite.hours + fsBack.ftimeLastWrite.minutes + fsBack.ftimeLastWrite.twosecs, 0);
  DosClose(hf);
}

// Where a chain of links ends, each relative one read from its own
// directory; a dangling one ends at the name it gives; a loop is refused.
TEST(DosFiles, PathTargetFollowsLinksToTheirLastName) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("d"));
  WriteFile(dir.File("d/real"), "x");
  ASSERT_EQ(symlink("real", dir.File("d/inner").c_str()), 0);
  ASSERT_EQ(symlink("d/inner", dir.File("outer").c_str()), 0);
  ASSERT_EQ(symlink("gone", dir.File("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", dir.File("loop").c_str()), 0);
  struct Row {
    std::string name, target;
    APIRET rc;
  } rows[] = {
      {dir.File("outer"), dir.File("d/real"), NO_ERROR},
      {dir.File("d/real"), dir.File("d/real"), NO_ERROR},
      {dir.File("missing"), dir.File("missing"), NO_ERROR},
      {dir.File("dangling"), dir.File("gone"), NO_ERROR},
      {dir.File("loop"), "", ERROR_ACCESS_DENIED},
  };
  for (const Row &row : rows) {
    char target[1024] = "";
    EXPECT_EQ(DosQueryPathTarget(row.name.c_str(), target, sizeof target), row.rc) << row.name;
    if (row.rc == NO_ERROR) {
      EXPECT_EQ(target, row.target) << row.name;
    }
  }
  char small[4];
  EXPECT_EQ(DosQueryPathTarget(dir.File("outer").c_str(), small, sizeof small), ERROR_BUFFER_OVERFLOW);
}
