/*
 * Checks the system calls that tell a program about itself and that split or quote its command
 * line. The directory tests change the real working directory and compare what the calls report
 * with std::filesystem. The argument tests run in both directions: known text is split into
 * expected pieces, then awkward pieces are quoted, joined with blanks and split again. Buffer
 * tests sit exactly on the limit, where one byte or one slot decides between success and
 * ERROR_BUFFER_OVERFLOW.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os2/os2.h"
#include "tempdir.h"

namespace {

// The program's rule for its working directory: the drive letter and ':' when
// there is a drive, '/' unless the directory already starts with one, the
// directory, '/' unless it already ends in one.
std::string WorkDir() {
  // Neither start value is a plausible answer, so a call that left disk alone would show up as a
  // strange drive letter.
  ULONG disk = 99, map = 99;
  EXPECT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  BYTE dir[256];
  ULONG cb = 255;
  EXPECT_EQ(DosQueryCurrentDir(disk, dir, &cb), NO_ERROR);
  std::string text = reinterpret_cast<char *>(dir), out;
  // Drive numbers start at 1, so 3 becomes "C:"; 0 means there is no drive and adds nothing.
  if (disk != 0) out += static_cast<char>('A' + disk - 1), out += ':';
  if (text.empty() || text[0] != '/') out += '/';
  out += text;
  // For the root the slash added above is already last, so an empty directory gives "/" and not
  // "//".
  if (out.back() != '/') out += '/';
  return out;
}

// The working directory belongs to the whole process. Restoring it in the destructor keeps later
// tests unaffected even when an assertion leaves the test early.
struct CwdGuard {
  std::string saved = std::filesystem::current_path().string();
  ~CwdGuard() { std::filesystem::current_path(saved); }
};

// The arguments are copied into std::string because the local buffers end with this call. One of
// the 16 slots is needed for the closing null pointer, which is checked, so a text may hold at
// most 15 arguments.
std::vector<std::string> Split(const char *text) {
  char buf[256];
  PSZ argv[16];
  ULONG c = 0;
  EXPECT_EQ(DosSplitArguments(text, argv, 16, buf, sizeof buf, &c), NO_ERROR) << text;
  std::vector<std::string> out(argv, argv + c);
  EXPECT_EQ(argv[c], nullptr);
  return out;
}

}  // namespace

TEST(DosInfo, WorkingDirectoryComesOutWithAFinalSlash) {
  CwdGuard guard;
  TempDir dir;
  std::string nested = dir.Path() + "/with blanks & $hell";
  std::filesystem::create_directory(nested);
  struct Row {
    std::string cwd, expected;
  } rows[] = {{"/", "/"}, {dir.Path(), dir.Path() + "/"}, {nested, nested + "/"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.cwd);
    std::filesystem::current_path(row.cwd);
    EXPECT_EQ(WorkDir(), row.expected);
  }
}

TEST(DosInfo, CurrentDirReportsTheSizeItNeeds) {
  BYTE small[2];
  ULONG cb = sizeof small;
  std::string cwd = std::filesystem::current_path().string();
  // The needed size counts the NUL. With "/" as the directory that is 2 bytes, which fits, so
  // there would be no overflow to observe.
  if (cwd.size() + 1 <= sizeof small) GTEST_SKIP();
  EXPECT_EQ(DosQueryCurrentDir(0, small, &cb), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(cb, cwd.size() + 1);
}

TEST(DosInfo, ProcessBlockHoldsThePid) {
  PTIB ptib = nullptr;
  PPIB ppib = nullptr;
  ASSERT_EQ(DosGetInfoBlocks(&ptib, &ppib), NO_ERROR);
  EXPECT_EQ(ppib->pib_ulpid, static_cast<ULONG>(getpid()));
  ASSERT_NE(ptib, nullptr);
  EXPECT_EQ(ptib->tib_ptib2->tib2_ultid, 1u);  // the process's first thread
}

// The program finds its pictures from the executable's path.
TEST(DosInfo, ModuleNameOfTheExecutableIsItsFullPath) {
  char szName[4096];
  ASSERT_EQ(DosQueryModuleName(NULLHANDLE, sizeof szName, szName), NO_ERROR);
  EXPECT_EQ(std::filesystem::path(szName), std::filesystem::canonical("/proc/self/exe"));
  // The exact size includes the NUL: this many bytes must succeed and one fewer must fail.
  const ULONG cbExact = static_cast<ULONG>(strlen(szName) + 1);
  std::vector<char> exact(cbExact);
  EXPECT_EQ(DosQueryModuleName(NULLHANDLE, cbExact, exact.data()), NO_ERROR);
  EXPECT_EQ(DosQueryModuleName(NULLHANDLE, cbExact - 1, exact.data()), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQueryModuleName(12345, sizeof szName, szName), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosQueryModuleName(NULLHANDLE, sizeof szName, nullptr), ERROR_INVALID_PARAMETER);
}

// Quotes group characters without ending an argument, so they may open and close in mid-word. An
// empty pair still makes an empty argument, while blanks alone make none, and an unclosed quote
// runs to the end of the text.
TEST(DosArguments, SplitRule) {
  struct Row {
    const char *text;
    std::vector<std::string> args;
  } rows[] = {
      {"", {}},
      {"   ", {}},
      {"?D   /w/1A.$$I   /w/1A.$$O", {"?D", "/w/1A.$$I", "/w/1A.$$O"}},
      {"a\tb", {"a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"pre\"fix mid\"post", {"prefix midpost"}},
      {"\"\"", {""}},
      {"a\\b c\\\\d", {"a\\b", "c\\\\d"}},            // backslashes alone are literal
      {"\\\"q\\\"", {"\"q\""}},                       // \" is a literal quote
      {"\"a\\\\\" b", {"a\\", "b"}},                  // \\" is a backslash, then the quote ends
      {"\"a\\\\\\\"b\"", {"a\\\"b"}},                 // \\\" is a backslash and a quote
      {"\"unterminated  blanks", {"unterminated  blanks"}},
  };
  for (const Row &row : rows) EXPECT_EQ(Split(row.text), row.args) << "text: " << row.text;
}

TEST(DosArguments, QuotingGivesEachArgumentBackUnchanged) {
  // The last backslash of an argument that needs quotes is the delicate case: "trail space\" must
  // have it doubled, or it would turn the closing quote into a literal one and swallow the next
  // argument.
  const char *args[] = {"plain", "", "two words", "tab\there", "quote\"inside", "trail\\",
                        "trail space\\", "\\\"", "a\\\\\"b", "/w/с пробелом/1A.$$I", "\"",
                        "\\\\server\\share dir\\"};
  std::string line;
  for (const char *a : args) {
    char q[128];
    ASSERT_EQ(DosQuoteArgument(a, q, sizeof q), NO_ERROR) << a;
    line += line.empty() ? "" : " ";
    line += q;
  }
  std::vector<std::string> expected(std::begin(args), std::end(args));
  EXPECT_EQ(Split(line.c_str()), expected) << line;
  char q[8];
  EXPECT_EQ(DosQuoteArgument("plain", q, sizeof q), NO_ERROR);
  EXPECT_STREQ(q, "plain");  // quoted only when needed
}

TEST(DosArguments, TooSmallBuffersFailCleanly) {
  char buf[8];
  PSZ argv[3];
  ULONG c = 7;
  // Three arguments need four slots with the null pointer, so argv is what overflows here; the
  // text itself takes 6 of the 8 bytes.
  EXPECT_EQ(DosSplitArguments("a b c", argv, 3, buf, sizeof buf, &c), ERROR_BUFFER_OVERFLOW);
  // The count started at 7, so this zero was written by the failing call.
  EXPECT_EQ(c, 0u);
  // Eight characters and a NUL need 9 bytes; the seven below need exactly 8.
  EXPECT_EQ(DosSplitArguments("abcdefgh", argv, 3, buf, sizeof buf, &c), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosSplitArguments("abcdefg", argv, 3, buf, sizeof buf, &c), NO_ERROR);
  // With its two quotes the result has 5 characters, so 6 bytes are the least that will do.
  EXPECT_EQ(DosQuoteArgument("a b", buf, 5), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQuoteArgument("a b", buf, 6), NO_ERROR);
  EXPECT_STREQ(buf, "\"a b\"");
}
