#include "actions/file_listing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_run.hpp"
#include "kernel/dos_date.hpp"
#include "support/line_block.hpp"
#include "testing/banner.hpp"
#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

FakeFileOptions Dated(std::uint16_t date, std::uint16_t time,
                      std::uint8_t attributes = kAttrArchive) {
  FakeFileOptions options;
  options.date = date;
  options.time = time;
  options.attributes = attributes;
  return options;
}

const std::string kBlankLine(37, ' ');
const std::string kNightly = "NIGHTLY.BAT        87 05-02-91 12:00p";
const std::string kBackup = "BACKUP.BAT       1234 06-14-91 11:05p";
const std::string kCleanup = "CLEANUP.BAT     15872 11-30-90 12:45a";

// A small DOS machine: the batch files of a nightly run, the system files
// of a boot disk with its label, and a few files beside them in the root,
// which is current and gets the log.
std::unique_ptr<FakeKernel> NightlyMachine() {
  auto kernel = std::make_unique<FakeKernel>();
  kernel->SetClock({1991, 6, 14, 23, 10, 42});
  kernel->AddVolumeLabel('C', "BOOTDISK");
  const FakeFileOptions system_file =
      Dated(FatDate(1991, 4, 9), FatTime(5, 0, 0),
            kAttrHidden | kAttrSystem | kAttrReadOnly);
  kernel->AddFile("C:\\IO.SYS", std::string(100, 'i'), system_file);
  kernel->AddFile("C:\\MSDOS.SYS", std::string(200, 'm'), system_file);
  kernel->AddFile("C:\\CONFIG.SYS", "FILES=20\r\n");
  kernel->AddFile("C:\\DOS\\FORMAT.COM", "MZ");
  kernel->AddFile("C:\\BATCH\\NIGHTLY.BAT", std::string(87, 'n'),
                  Dated(FatDate(1991, 5, 2), FatTime(12, 0, 0)));
  kernel->AddFile("C:\\BATCH\\BACKUP.BAT", std::string(1234, 'b'),
                  Dated(FatDate(1991, 6, 14), FatTime(23, 5, 0)));
  kernel->AddFile("C:\\BATCH\\CLEANUP.BAT", std::string(15872, 'c'),
                  Dated(FatDate(1990, 11, 30), FatTime(0, 45, 0)));
  kernel->AddFile("C:\\AB", "ab");
  kernel->AddFile("C:\\X.BAT", "x");
  return kernel;
}

// Runs the program and gives the lines of its log entry after the header;
// the screen shows the same lines.
std::vector<std::string> Listing(FakeKernel& kernel, std::string_view tail) {
  const WholeRun run = RunWhole(kernel, tail);
  EXPECT_EQ(run.screen, run.log) << tail;
  return run.log;
}

class FileListingTest : public ::testing::Test {
 protected:
  std::unique_ptr<FakeKernel> kernel_ = NightlyMachine();
};

TEST_F(FileListingTest, TheNightlyExampleByteForByte) {
  RunTavrel(*kernel_, "Nightly run /D:C:\\BATCH\\*.BAT");
  const std::string entry = std::string(79, '=') +
                            "\r\n"
                            "06-14-1991 23:10:42\r\n"
                            "Nightly run /D:C:\\BATCH\\*.BAT\r\n"
                            "Files matching :C:\\BATCH\\*.BAT\r\n" +
                            kNightly + "\r\n" + kBackup + "\r\n" + kCleanup +
                            "\r\n";
  EXPECT_EQ(kernel_->FileContent("C:\\TAVREL.LOG"), entry);
  EXPECT_EQ(kernel_->screen(), BannerLine() + entry);
}

struct ListingCase {
  std::string tail;
  std::vector<std::string> lines;
};

TEST_F(FileListingTest, HeadingAndEntries) {
  const std::vector<std::string> sys_files = {
      "IO.SYS            100 04-09-91 05:00a",
      "MSDOS.SYS         200 04-09-91 05:00a",
      "CONFIG.SYS         10 06-14-91 12:00p"};
  auto with_heading = [](std::string heading, std::vector<std::string> rest) {
    rest.insert(rest.begin(), heading);
    return rest;
  };
  const ListingCase cases[] = {
      {"/D:*.XYZ", {"Files matching :*.XYZ"}},
      {"/D:", {"Files matching :"}},
      {"/D:x", {"Files matching :"}},
      {"/D:AB",
       {"Files matching :AB", "AB                  2 06-14-91 12:00p"}},
      // The third character is dropped unseen.
      {"/D:C:\\*.SYS", with_heading("Files matching :C:\\*.SYS", sys_files)},
      {"/D=C:\\*.SYS", with_heading("Files matching :C:\\*.SYS", sys_files)},
      {"/D*.BAT", {"Files matching :.BAT"}},
      // The heading as typed, the names as the system gives them.
      {"/d:c:\\batch\\*.bat",
       {"Files matching :c:\\batch\\*.bat", kNightly, kBackup, kCleanup}},
      // Hidden and system files, never a directory nor the label.
      {"/D:C:\\*.*",
       with_heading("Files matching :C:\\*.*",
                    {sys_files[0], sys_files[1], sys_files[2],
                     "AB                  2 06-14-91 12:00p",
                     "X.BAT               1 06-14-91 12:00p",
                     // The log itself, as it was before this entry: the
                     // entry goes in whole, after the listing.
                     "TAVREL.LOG          0 06-14-91 11:10p"})},
      {"/D:C:\\DOS", {"Files matching :C:\\DOS"}},
      {"/D:C:\\" + std::string(62, 'L'),
       {"Files matching :C:\\" + std::string(62, 'L')}},
      // A drive with no medium: no question, just the heading.
      {"/D:A:\\*.*", {"Files matching :A:\\*.*"}},
      {"/D:Q:\\*.*", {"Files matching :Q:\\*.*"}},
      // Each /D word its own listing, in order.
      {"/D:*.BAT /d:C:\\BATCH\\B*.*",
       {"Files matching :*.BAT", "X.BAT               1 06-14-91 12:00p",
        "Files matching :C:\\BATCH\\B*.*", kBackup}},
  };
  for (const ListingCase& c : cases) {
    std::unique_ptr<FakeKernel> kernel = NightlyMachine();
    EXPECT_EQ(Listing(*kernel, c.tail), c.lines) << c.tail;
    EXPECT_EQ(kernel->system_prompts(), 0) << c.tail;
  }
}

TEST_F(FileListingTest, SizesDatesAndTimesAtTheirEdges) {
  FakeFileOptions big = Dated(FatDate(2000, 1, 1), FatTime(0, 0, 0));
  big.size = 99999999;
  kernel_->AddFile("C:\\EDGES\\ZERO.DAT", "",
                   Dated(FatDate(1991, 6, 14), FatTime(12, 0, 0)));
  kernel_->AddFile("C:\\EDGES\\BIG.DAT", "", big);
  kernel_->AddFile("C:\\EDGES\\Y2100.DAT", "1",
                   Dated(FatDate(2100, 12, 31), FatTime(12, 59, 58)));
  kernel_->AddFile("C:\\EDGES\\MORNING.DAT", "1",
                   Dated(FatDate(1980, 1, 1), FatTime(9, 5, 0)));
  EXPECT_EQ(
      Listing(*kernel_, "/D:C:\\EDGES\\*.*"),
      (std::vector<std::string>{"Files matching :C:\\EDGES\\*.*",
                                "ZERO.DAT            0 06-14-91 12:00p",
                                "BIG.DAT      99999999 01-01-00 12:00a",
                                "Y2100.DAT           1 12-31-00 12:59p",
                                "MORNING.DAT         1 01-01-80 09:05a"}));
}

TEST_F(FileListingTest, AFileDeletedBeforeTheListingLeavesABlankLine) {
  kernel_->SetFindFirstHook([this](int call) {
    if (call == 2) kernel_->Remove("C:\\BATCH\\BACKUP.BAT");
  });
  EXPECT_EQ(Listing(*kernel_, "/D:C:\\BATCH\\*.BAT"),
            (std::vector<std::string>{"Files matching :C:\\BATCH\\*.BAT",
                                      kNightly, kCleanup, kBlankLine}));
}

TEST_F(FileListingTest, AFileAddedBeforeTheListingIsNotListed) {
  kernel_->SetFindFirstHook([this](int call) {
    if (call == 2) kernel_->AddFile("C:\\BATCH\\LATE.BAT", "late");
  });
  EXPECT_EQ(Listing(*kernel_, "/D:C:\\BATCH\\*.BAT"),
            (std::vector<std::string>{"Files matching :C:\\BATCH\\*.BAT",
                                      kNightly, kBackup, kCleanup}));
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// The memory a pending block holds for these lines, each with its CR LF.
std::size_t BlockBytes(const std::vector<std::string>& lines) {
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + 2;
  return bytes;
}

// The memory the log's pending block holds when a run on `tail` comes to
// the first entry of C:\BATCH's listing: its head room, the header lines
// and the heading, as a run without a budget logs them.
std::size_t HeldBeforeTheEntries(std::string_view tail) {
  auto kernel = NightlyMachine();
  RunTavrel(*kernel, tail);
  const std::string log = kernel->FileContent("C:\\TAVREL.LOG").value_or("");
  const std::size_t first_entry = log.find(kNightly + "\r\n");
  EXPECT_NE(first_entry, std::string::npos) << tail;
  return LineBlock::kHeadRoom + first_entry;
}

// Memory for a listing comes within the kernel's budget: one too large
// shows the entries that fitted, in order, and says how many matches it
// left out; the run goes on and logs the same lines. A budget that holds
// the whole listing changes nothing.
TEST_F(FileListingTest, AListingPastTheMemoryBudgetSaysWhatItLeftOut) {
  const std::string tail = "/D:C:\\BATCH\\*.BAT /E:4";
  const std::string heading = "Files matching :C:\\BATCH\\*.BAT";
  const struct {
    std::size_t budget;
    std::vector<std::string> lines;
  } cases[] = {
      {std::size_t{1} << 20,
       {heading, kNightly, kBackup, kCleanup,
        "ERRORLEVEL set on exit is:  4 "}},
      // The pending block holds the header lines, the heading and the
      // entries; room for two entries after them.
      {HeldBeforeTheEntries(tail) + BlockBytes({kNightly, kBackup}),
       {heading, kNightly, kBackup, "Files not listed : 1 ",
        "ERRORLEVEL set on exit is:  4 "}},
      {0, {heading, "Files not listed : 3 ", "ERRORLEVEL set on exit is:  4 "}},
  };
  for (const auto& c : cases) {
    auto kernel = NightlyMachine();
    KernelLimits limits;
    limits.memory_budget = c.budget;
    kernel->SetLimits(limits);
    EXPECT_EQ(Listing(*kernel, tail), c.lines) << c.budget;
  }
}

// A listing slow enough for the log to write its block early still keeps
// the line that says what it left out in the same write as the entries
// (the budget holds that line, not a third entry).
TEST_F(FileListingTest, WhatASlowListingLeftOutGoesInTheSameLogWrite) {
  const std::string tail = "/D:C:\\BATCH\\*.BAT";
  auto kernel = NightlyMachine();
  KernelLimits limits;
  limits.memory_budget =
      HeldBeforeTheEntries(tail) +
      BlockBytes({kNightly, kBackup, "Files not listed : 1 "});
  kernel->SetLimits(limits);
  FakeKernel& machine = *kernel;
  machine.SetFindFirstHook([&machine](int) { machine.Pause(800); });
  RunWhole(machine, tail);
  int log_writes = 0;
  for (const FakeKernel::WriteEvent& write : machine.writes()) {
    if (write.destination == "screen") continue;
    ++log_writes;
    if (write.bytes.find("Files not listed : 1 ") != std::string::npos) {
      EXPECT_NE(write.bytes.find(kBackup + "\r\n"), std::string::npos);
    }
  }
  EXPECT_EQ(log_writes, 1);
}

}  // namespace
}  // namespace tavrel
