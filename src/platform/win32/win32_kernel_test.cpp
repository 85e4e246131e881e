#include "platform/win32/win32_kernel.hpp"

#include <gtest/gtest.h>
#include <windows.h>
// The kernel's own member names, not the system's ANSI/wide switches.
#undef GetCurrentDirectory
#undef GetDiskFreeSpace

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_run.hpp"
#include "core/log_channel.hpp"
#include "platform/host/log_trouble.hpp"
#include "services/service_layer.hpp"
#include "testing/log_trouble_record.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

constexpr std::uint8_t kFileSearch = 0x27;  // what a file listing asks for
constexpr OpenMode kAppend{.write = true, .append = true};

TEST(Win32CommandTail, SkipsTheProgramNameByTheRuntimeRules) {
  struct Case {
    const char* line;
    const char* tail;
  };
  const Case cases[] = {
      {"tavrel.exe Nightly backup", "Nightly backup"},
      {"\"C:\\Program Files\\tavrel.exe\" /E:5", "/E:5"},
      // Quotes only toggle: the name goes on after the closing quote.
      {"\"C:\\a b\"c.exe rest", "rest"},
      {"tavrel.exe \t  \"a  b\"  trailing  ", "\"a  b\"  trailing  "},
      {"tavrel.exe", ""},
      {"tavrel.exe   ", ""},
      {"\"unterminated name x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandTailAfterProgramName(c.line), c.tail) << c.line;
  }
}

TEST(Win32ChildCommandLine, QuotesOnlyANameThatNeedsIt) {
  EXPECT_EQ(ChildCommandLine(L"prog.exe", L"-100 -a"), L"prog.exe -100 -a");
  EXPECT_EQ(ChildCommandLine(L"prog.exe", L""), L"prog.exe ");
  EXPECT_EQ(ChildCommandLine(L"C:\\tab\there.exe", L" x  \"y\""),
            L"\"C:\\tab\there.exe\"  x  \"y\"");
  EXPECT_EQ(ChildCommandLine(L"C:\\a b\\p.exe", L"q"), L"\"C:\\a b\\p.exe\" q");
}

// Only exact characters of the code page: the rest, look-alikes included,
// become the one byte that names no file; each byte knows its character.
TEST(Win32Text, AnsiTextIsExactOrMarked) {
  std::vector<std::size_t> starts;
  const std::string ansi =
      AnsiFromWide(L"D:\\\u0142.txt \u65e5\u672c", &starts);
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the code page has every character";
  EXPECT_EQ(ansi, "D:\\\x1a.txt \x1a\x1a");
  ASSERT_EQ(starts.size(), ansi.size() + 1);
  EXPECT_EQ(starts[3], 3u);
  EXPECT_EQ(starts[9], 9u);
  EXPECT_EQ(starts.back(), 11u);
  EXPECT_EQ(WideFromAnsi("D:\\x.txt"), L"D:\\x.txt");
}

TEST(Win32BatchFiles, AreToldByTheirExtensionInAnyCase) {
  for (const char* name : {"job.bat", "JOB.BAT", "C:\\x\\run.Cmd", "job.bat.",
                           "job.bat . ", "dir.x/job.bat"}) {
    EXPECT_TRUE(IsBatchFileName(name)) << name;
  }
  for (const char* name :
       {"job.exe", "bat", "job.batch", "x.bat\\prog.exe", "C:bat", ".bat\\x"}) {
    EXPECT_FALSE(IsBatchFileName(name)) << name;
  }
}

TEST(Win32Errors, MapToTheDosCodes) {
  struct Case {
    DWORD win32;
    DosError dos;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, DosError::kNone},
      {ERROR_FILE_NOT_FOUND, DosError::kFileNotFound},
      {ERROR_PATH_NOT_FOUND, DosError::kPathNotFound},
      {ERROR_ACCESS_DENIED, DosError::kAccessDenied},
      {ERROR_SHARING_VIOLATION, DosError::kAccessDenied},
      {ERROR_NOT_ENOUGH_MEMORY, DosError::kNotEnoughMemory},
      {ERROR_OUTOFMEMORY, DosError::kNotEnoughMemory},
      {ERROR_BAD_EXE_FORMAT, DosError::kBadFormat},
      {ERROR_EXE_MACHINE_TYPE_MISMATCH, DosError::kBadFormat},
      {ERROR_FILE_EXISTS, DosError::kFileExists},
      {ERROR_ALREADY_EXISTS, DosError::kFileExists},
      {ERROR_NOT_READY, DosError::kNotReady},
      {ERROR_NO_MEDIA_IN_DRIVE, DosError::kNotReady},
      {ERROR_WRITE_PROTECT, DosError::kWriteProtected},
      {ERROR_NO_MORE_FILES, DosError::kNoMoreFiles},
      {ERROR_DISK_FULL, DosError::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, DosError::kDiskFull},
      {ERROR_FILENAME_EXCED_RANGE, DosError::kNameTooLong},
      {ERROR_TOO_MANY_OPEN_FILES, DosError::kTooManyOpenFiles},
      {ERROR_BROKEN_PIPE, DosError::kBrokenPipe},
      {ERROR_NO_DATA, DosError::kBrokenPipe},
      {ERROR_CRC, DosError::kGeneralFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromWin32(c.win32), c.dos) << c.win32;
  }
  // The reason the user reads of each, as on POSIX.
  struct Reason {
    DWORD win32;
    std::string_view reason;
  };
  const Reason reasons[] = {
      {ERROR_FILE_NOT_FOUND, "file not found"},
      {ERROR_PATH_NOT_FOUND, "path not found"},
      {ERROR_ACCESS_DENIED, "access denied"},
      {ERROR_DISK_FULL, "disk full"},
      {ERROR_FILENAME_EXCED_RANGE, "name too long"},
      {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
      {ERROR_BROKEN_PIPE, "no reader"},
      {ERROR_WRITE_PROTECT, "write protected"},
      {ERROR_BAD_EXE_FORMAT, "not a program"},
  };
  for (const Reason& r : reasons) {
    EXPECT_EQ(LogTroubleReason(DosErrorFromWin32(r.win32)), r.reason)
        << r.win32;
  }
}

TEST(Win32Errors, DeviceErrorsAreTheCriticalOnes) {
  for (DWORD error : {ERROR_NOT_READY, ERROR_NO_MEDIA_IN_DRIVE,
                      ERROR_WRITE_PROTECT, ERROR_CRC, ERROR_SECTOR_NOT_FOUND,
                      ERROR_GEN_FAILURE, ERROR_MEDIA_CHANGED}) {
    EXPECT_TRUE(IsWin32DeviceError(error)) << error;
  }
  for (DWORD error :
       {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
        ERROR_NO_MORE_FILES, ERROR_SHARING_VIOLATION}) {
    EXPECT_FALSE(IsWin32DeviceError(error)) << error;
  }
}

// The real kernel on a temporary directory; the process's current directory
// and error mode are put back after each test.
class Win32KernelTest : public ::testing::Test {
 protected:
  Win32KernelTest() {
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    saved_directory_ = buffer;
    saved_error_mode_ = GetErrorMode();
  }
  ~Win32KernelTest() override {
    SetCurrentDirectoryA(saved_directory_.c_str());
    SetErrorMode(saved_error_mode_);
  }

  // The drive (0 for A) that holds the temporary directory.
  std::uint8_t TempDrive() const {
    return static_cast<std::uint8_t>((dir_.path()[0] & ~0x20) - 'A');
  }
  // The temporary directory as GetCurrentDirectory gives it: no drive, no
  // leading "\".
  std::string DosForm(const std::string& path) const { return path.substr(3); }

  std::vector<std::string> Find(const std::string& spec,
                                std::uint8_t attributes) {
    std::vector<std::string> names;
    SearchRecord record;
    for (DosError error = kernel_.FindFirst(spec, attributes, record);
         error == DosError::kNone; error = kernel_.FindNext(record)) {
      names.push_back(record.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  void SetLocalWriteTime(const std::string& path, WORD year, WORD month,
                         WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME local{};
    local.wYear = year;
    local.wMonth = month;
    local.wDay = day;
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    SYSTEMTIME utc;
    FILETIME stamp;
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &stamp));
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
    CloseHandle(file);
  }

  TempDir dir_;
  Win32Kernel kernel_;
  LogTroubleRecord trouble_;
  std::string saved_directory_;
  UINT saved_error_mode_ = 0;
};

TEST_F(Win32KernelTest, AppendsOfTwoOpenersNeverOverwriteEachOther) {
  const std::string path = dir_.WriteFile("shared.log", "");
  const DosResult<Handle> first = kernel_.Open(path, kAppend);
  const DosResult<Handle> second = kernel_.Open(path, kAppend);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_NE(first.value, second.value);
  EXPECT_EQ(kernel_.Write(first.value, "one\r\n").value, 5u);
  EXPECT_EQ(kernel_.Write(second.value, "two\r\n").value, 5u);
  // Even from a position before the end, a write goes to the end.
  ASSERT_TRUE(kernel_.Seek(first.value, 0, SeekOrigin::kStart).ok());
  EXPECT_EQ(kernel_.Write(first.value, "three\n").value, 6u);
  // Readers may look at the log meanwhile.
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  EXPECT_EQ(kernel_.Close(first.value), DosError::kNone);
  EXPECT_EQ(kernel_.Close(second.value), DosError::kNone);
  // Bytes go to the file as they are: no LF becomes CR LF.
  EXPECT_EQ(dir_.ReadFile("shared.log"), "one\r\ntwo\r\nthree\n");
}

TEST_F(Win32KernelTest, LogChannelWritesOverTrailingCtrlZ) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"old\r\n\x1a", "old\r\nnew\r\n"},
      {"old\r\n\x1a\x1a\x1a", "old\r\nnew\r\n"},
      {"\x1a\x1a", "new\r\n"},
      // An unfinished last line gets a line end before the new one.
      {"a\x1a"
       "b",
       "a\x1a"
       "b\r\nnew\r\n"},
      {"", "new\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.WriteFile("run.log", c.before);
    LogChannel log(kernel_.Roles(), trouble_);
    log.OpenLog(path);
    ASSERT_TRUE(log.is_open());
    log.Append("new\r\n");
    log.CloseLog();
    EXPECT_EQ(dir_.ReadFile("run.log"), c.after) << c.before;
  }
}

// A file on a local disk appends atomically: its volume root, found from
// the handle's final path, is a fixed disk. A handle that names no file
// does not. (Wine shows no network drive; that side is tested on the fake
// machine.)
TEST_F(Win32KernelTest, AFileOnALocalDiskAppendsAtomically) {
  const std::string path = dir_.WriteFile("run.log", "");
  const Handle log = kernel_.Open(path, kAppend).value;
  EXPECT_TRUE(kernel_.AppendsAreAtomic(log));
  kernel_.Close(log);
  EXPECT_FALSE(kernel_.AppendsAreAtomic(log));
}

// The system's locks are mandatory: the log's lock, far past its end,
// keeps a second holder out at once (no waiting) and never blocks a write
// through another handle, such as that of a run that gave up waiting.
TEST_F(Win32KernelTest, TheLogLockIsExclusiveAndBlocksNoWrite) {
  const std::string path = dir_.WriteFile("run.log", "old\r\n");
  const Handle first = kernel_.Open(path, kAppend).value;
  const Handle second = kernel_.Open(path, kAppend).value;
  ASSERT_EQ(kernel_.LockRange(first, kLogLockOffset, kLogLockLength),
            DosError::kNone);
  EXPECT_EQ(kernel_.LockRange(second, kLogLockOffset, kLogLockLength),
            DosError::kLockViolation);
  EXPECT_EQ(kernel_.Write(second, "new\r\n").value, 5u);
  EXPECT_EQ(kernel_.UnlockRange(first, kLogLockOffset, kLogLockLength),
            DosError::kNone);
  EXPECT_EQ(kernel_.LockRange(second, kLogLockOffset, kLogLockLength),
            DosError::kNone);
  kernel_.Close(first);
  kernel_.Close(second);
  EXPECT_EQ(dir_.ReadFile("run.log"), "old\r\nnew\r\n");
}

TEST_F(Win32KernelTest, FileKinds) {
  const std::string file = dir_.WriteFile("there.txt", "x");
  dir_.MakeDirectory("sub");
  EXPECT_EQ(kernel_.GetFileKind(file).value, FileKind::kRegular);
  EXPECT_EQ(kernel_.GetFileKind(dir_.Path("sub")).value, FileKind::kDirectory);
  EXPECT_EQ(kernel_.GetFileKind("NUL").value, FileKind::kDevice);
  EXPECT_EQ(kernel_.GetFileKind("\\\\.\\pipe\\none").value, FileKind::kDevice);
  EXPECT_FALSE(kernel_.GetFileKind(dir_.Path("missing.txt")).ok());
  // An opened handle tells the same, and an unknown one is refused.
  const DosResult<Handle> opened = kernel_.Open(file, OpenMode{.write = false});
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(kernel_.GetHandleKind(opened.value).value, FileKind::kRegular);
  kernel_.Close(opened.value);
  const DosResult<Handle> device = kernel_.Open("NUL", OpenMode{.write = true});
  ASSERT_TRUE(device.ok());
  EXPECT_EQ(kernel_.GetHandleKind(device.value).value, FileKind::kDevice);
  kernel_.Close(device.value);
  EXPECT_FALSE(kernel_.GetHandleKind(99).ok());
}

TEST_F(Win32KernelTest, OpenAndCreateReportDosErrors) {
  const std::string file = dir_.WriteFile("there.txt", "x");
  dir_.MakeDirectory("sub");
  EXPECT_EQ(kernel_.CreateNew(file, kAppend).error, DosError::kFileExists);
  EXPECT_EQ(kernel_.Open(dir_.Path("missing.txt"), kAppend).error,
            DosError::kFileNotFound);
  EXPECT_EQ(kernel_.Open(dir_.Path("nodir\\x.txt"), kAppend).error,
            DosError::kPathNotFound);
  EXPECT_EQ(kernel_.Open(dir_.Path("sub"), kAppend).error,
            DosError::kAccessDenied);
  const DosResult<Handle> made = kernel_.CreateNew(dir_.Path("new.txt"), {});
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(kernel_.Close(made.value), DosError::kNone);
  EXPECT_EQ(kernel_.Close(made.value), DosError::kInvalidHandle);
  EXPECT_EQ(kernel_.Write(made.value, "x").error, DosError::kInvalidHandle);
  EXPECT_EQ(dir_.ReadFile("new.txt"), "");
}

TEST_F(Win32KernelTest, SearchMatchesWholeNamesWithTheDosAttributeRules) {
  dir_.WriteFile("BACKUP.BAT", std::string(1234, 'x'));
  dir_.WriteFile("secret.bat", "");
  dir_.WriteFile("io.sys", "");
  dir_.WriteFile("Long Report Name.text", "");
  dir_.WriteFile("readme.txt", "");
  dir_.MakeDirectory("SUB");
  SetFileAttributesA(dir_.Path("secret.bat").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA(dir_.Path("io.sys").c_str(),
                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  using Names = std::vector<std::string>;
  EXPECT_EQ(Find(dir_.Path("*.bat"), kFileSearch),
            (Names{"BACKUP.BAT", "secret.bat"}));
  EXPECT_EQ(Find(dir_.Path("*.bat"), 0), (Names{"BACKUP.BAT"}));
  EXPECT_EQ(Find(dir_.Path("*.SYS"), kFileSearch), (Names{"io.sys"}));
  EXPECT_EQ(Find(dir_.Path("*.TEXT"), kFileSearch),
            (Names{"Long Report Name.text"}));
  EXPECT_EQ(Find(dir_.Path("READM?.TXT"), kFileSearch), (Names{"readme.txt"}));
  // Directories only when asked for; "." and ".." are entries too.
  EXPECT_EQ(Find(dir_.Path("SUB"), kFileSearch), Names{});
  EXPECT_EQ(Find(dir_.Path("SUB"), 0x13), (Names{"SUB"}));
  EXPECT_EQ(Find(dir_.Path("SUB\\*.*"), 0x13), (Names{".", ".."}));

  SearchRecord record;
  ASSERT_EQ(kernel_.FindFirst(dir_.Path("B*.BAT"), kFileSearch, record),
            DosError::kNone);
  EXPECT_EQ(record.size, 1234);
  EXPECT_EQ(record.attribute & ~kAttrArchive, 0);
  ASSERT_EQ(kernel_.FindFirst(dir_.Path("io.*"), kFileSearch, record),
            DosError::kNone);
  EXPECT_EQ(record.attribute & ~kAttrArchive, kAttrSystem | kAttrReadOnly);
  ASSERT_EQ(kernel_.FindFirst(dir_.Path("sec*"), kFileSearch, record),
            DosError::kNone);
  EXPECT_EQ(record.attribute & ~kAttrArchive, kAttrHidden);
  EXPECT_EQ(kernel_.FindNext(record), DosError::kNoMoreFiles);
  EXPECT_EQ(kernel_.FindNext(record), DosError::kNoMoreFiles);
}

TEST_F(Win32KernelTest, SearchFailuresAreDosErrors) {
  dir_.WriteFile("a.txt", "");
  SearchRecord record;
  EXPECT_EQ(kernel_.FindFirst(dir_.Path("*.XYZ"), kFileSearch, record),
            DosError::kFileNotFound);
  EXPECT_EQ(kernel_.FindFirst(dir_.Path("nodir\\*.*"), kFileSearch, record),
            DosError::kPathNotFound);
  // A path that ends in a separator names no file.
  EXPECT_EQ(kernel_.FindFirst(dir_.path() + "\\", kFileSearch, record),
            DosError::kNoMoreFiles);
  EXPECT_EQ(kernel_.FindNext(record), DosError::kNoMoreFiles);
}

TEST_F(Win32KernelTest, SearchWithADriveAndNoDirectoryListsItsCurrentOne) {
  dir_.WriteFile("here.txt", "");
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
  const std::string drive = dir_.path().substr(0, 2);
  EXPECT_EQ(Find(drive + "*.TXT", kFileSearch),
            std::vector<std::string>{"here.txt"});
  EXPECT_EQ(Find("*.txt", kFileSearch), std::vector<std::string>{"here.txt"});
}

TEST_F(Win32KernelTest, SearchDatesAreTheLocalTimeAtTheFilesOwnDate) {
  struct Case {
    WORD year, month, day, hour, minute, second;
    std::uint16_t date;
    std::uint16_t time;
    std::optional<std::uint16_t> host_year;
  };
  // Summer and winter dates: one of them lies across a change of clocks
  // from today wherever clocks change.
  const Case cases[] = {
      {1991, 6, 14, 23, 5, 7, (11 << 9) | (6 << 5) | 14,
       (23 << 11) | (5 << 5) | 3, std::nullopt},
      {1990, 11, 30, 0, 45, 0, (10 << 9) | (11 << 5) | 30, 45 << 5,
       std::nullopt},
      {2107, 12, 31, 12, 0, 0, (127 << 9) | (12 << 5) | 31, 12 << 11,
       std::nullopt},
      {1975, 1, 2, 3, 4, 6, (1 << 5) | 2, (3 << 11) | (4 << 5) | 3, 1975},
      {2110, 7, 1, 8, 0, 0, (7 << 5) | 1, 8 << 11, 2110},
  };
  const std::string path = dir_.WriteFile("dated.txt", "");
  for (const Case& c : cases) {
    SetLocalWriteTime(path, c.year, c.month, c.day, c.hour, c.minute, c.second);
    SearchRecord record;
    ASSERT_EQ(kernel_.FindFirst(path, kFileSearch, record), DosError::kNone);
    EXPECT_EQ(record.date, c.date) << c.year << "-" << c.month;
    EXPECT_EQ(record.time, c.time) << c.year << "-" << c.month;
    EXPECT_EQ(record.host_year, c.host_year) << c.year;
  }
}

TEST_F(Win32KernelTest, CurrentDriveAndDirectoryAreTheProcesss) {
  dir_.MakeDirectory("WORK");
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.Path("WORK").c_str()));
  EXPECT_EQ(kernel_.CurrentDriveIndex(), TempDrive());
  const std::string expected = DosForm(dir_.Path("WORK"));
  for (std::uint8_t drive : {std::uint8_t{0}, std::uint8_t(TempDrive() + 1)}) {
    const DosResult<std::string> directory = kernel_.GetCurrentDirectory(drive);
    ASSERT_TRUE(directory.ok());
    EXPECT_EQ(directory.value, expected);
  }
  const DiskFreeSpace space = kernel_.GetDiskFreeSpace(TempDrive() + 1);
  EXPECT_EQ(space.sectors_per_cluster & 0x8000, 0);
  ASSERT_TRUE(space.available_bytes.has_value());
  EXPECT_GT(*space.available_bytes, 0u);
  EXPECT_TRUE(kernel_.GetDiskFreeSpace(0).available_bytes.has_value());
}

TEST_F(Win32KernelTest, AMissingDriveIsNeitherSelectedNorRead) {
  const DWORD drives = GetLogicalDrives();
  std::uint8_t missing = 25;
  while (missing > 0 && ((drives >> missing) & 1) != 0) --missing;
  ASSERT_EQ((drives >> missing) & 1, 0u) << "every letter is a drive";
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
  kernel_.SelectDrive(missing);
  EXPECT_EQ(kernel_.CurrentDriveIndex(), TempDrive());
  EXPECT_EQ(kernel_.GetCurrentDirectory(0).value, DosForm(dir_.path()));
  EXPECT_EQ(kernel_.GetCurrentDirectory(missing + 1).error,
            DosError::kInvalidDrive);
  const DiskFreeSpace space = kernel_.GetDiskFreeSpace(missing + 1);
  EXPECT_EQ(space.sectors_per_cluster, 0xFFFF);
  EXPECT_FALSE(space.available_bytes.has_value());
  kernel_.SelectDrive(26);
  EXPECT_EQ(kernel_.CurrentDriveIndex(), TempDrive());
}

TEST_F(Win32KernelTest, SelectingADriveAndBackLeavesTheProcessWhereItWas) {
  const DWORD drives = GetLogicalDrives();
  std::uint8_t other = 0;
  while (other < 26 &&
         (other == TempDrive() || ((drives >> other) & 1) == 0 ||
          GetDriveTypeA((std::string(1, 'A' + other) + ":\\").c_str()) !=
              DRIVE_FIXED)) {
    ++other;
  }
  if (other == 26) GTEST_SKIP() << "no second fixed drive";
  dir_.MakeDirectory("WORK");
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.Path("WORK").c_str()));
  kernel_.SelectDrive(other);
  EXPECT_EQ(kernel_.CurrentDriveIndex(), other);
  EXPECT_EQ(GetErrorMode(), saved_error_mode_);
  // The drive left behind keeps its directory.
  EXPECT_EQ(kernel_.GetCurrentDirectory(TempDrive() + 1).value,
            DosForm(dir_.Path("WORK")));
  kernel_.SelectDrive(TempDrive());
  EXPECT_EQ(kernel_.CurrentDriveIndex(), TempDrive());
  EXPECT_EQ(kernel_.GetCurrentDirectory(0).value, DosForm(dir_.Path("WORK")));
}

TEST_F(Win32KernelTest, PopupsAreOffExactlyWhileAHandlerIsInstalled) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  ServiceLayer services(kernel_.Roles());
  {
    ServiceGuard guard(services);
    EXPECT_EQ(GetErrorMode(), SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
  }
  EXPECT_EQ(GetErrorMode(), SEM_NOGPFAULTERRORBOX);
  {
    Win32Kernel left_installed;
    left_installed.SetCriticalErrorVector({&CriticalErrorHandler, &services});
    EXPECT_NE(GetErrorMode() & SEM_FAILCRITICALERRORS, 0u);
  }
  EXPECT_EQ(GetErrorMode(), SEM_NOGPFAULTERRORBOX);
}

TEST_F(Win32KernelTest, AMissingScreenLosesOnlyTheScreenCopies) {
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
  HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  EXPECT_EQ(kernel_.Write(kStandardOutput, "x").error,
            DosError::kInvalidHandle);
  const std::uint8_t status =
      RunTavrel(kernel_.Roles(), trouble_, "no screen /E:3");
  SetStdHandle(STD_OUTPUT_HANDLE, screen);
  EXPECT_EQ(status, 3);
  const std::string log = dir_.ReadFile("tavrel.log");
  const std::string separator(79, '=');
  // The date and time line stands between the separator and the tail.
  ASSERT_EQ(log.size(), 81 + 21 + 16 + 32) << log;
  EXPECT_EQ(log.substr(0, 81), separator + "\r\n");
  EXPECT_EQ(log.substr(102),
            "no screen /E:3\r\nERRORLEVEL set on exit is:  3 \r\n");
}

class Win32ExecTest : public Win32KernelTest {
 protected:
  std::string SystemProgram(const char* name) {
    char buffer[MAX_PATH];
    GetSystemDirectoryA(buffer, MAX_PATH);
    return std::string(buffer) + "\\" + name;
  }
};

TEST_F(Win32ExecTest, GivesTheChildsWholeExitCode) {
  const std::string cmd = SystemProgram("cmd.exe");
  for (std::int64_t code : {0, 7, 300, 65536}) {
    const DosResult<std::int64_t> result =
        kernel_.Exec(cmd, "/c exit " + std::to_string(code), "");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value, code);
  }
}

TEST_F(Win32ExecTest, StartFailuresAreDosErrors) {
  dir_.MakeDirectory("sub");
  dir_.WriteFile("text.exe", "not a program");
  // A batch file would be run by the command interpreter: it is refused.
  dir_.WriteFile("job.bat", "echo ran> ran.txt\r\n");
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
  struct Case {
    std::string name;
    DosError error;
  };
  const Case cases[] = {
      {"", DosError::kFileNotFound},
      {"nosuch.exe", DosError::kFileNotFound},
      {dir_.Path("nodir\\prog.exe"), DosError::kPathNotFound},
      {"sub", DosError::kAccessDenied},
      {"text.exe", DosError::kBadFormat},
      {"job.bat", DosError::kBadFormat},
      {"JOB.BAT.", DosError::kBadFormat},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kernel_.Exec(c.name, "", "").error, c.error) << c.name;
  }
  EXPECT_EQ(dir_.ReadFile("ran.txt"), "<missing>");
}

TEST_F(Win32ExecTest, NoDefaultExtensionAndNoSearchAlongThePath) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
  EXPECT_EQ(kernel_.Exec("cmd.exe", "/c exit 3", "").error,
            DosError::kFileNotFound);
  ASSERT_TRUE(SetCurrentDirectoryA(system));
  EXPECT_EQ(kernel_.Exec("cmd", "/c exit 3", "").error,
            DosError::kFileNotFound);
  EXPECT_EQ(kernel_.Exec("cmd.exe", "/c exit 3", "").value, 3);
}

}  // namespace
}  // namespace tavrel
