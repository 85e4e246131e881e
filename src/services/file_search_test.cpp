#include "services/file_search.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/dos_date.hpp"
#include "services/match_list.hpp"
#include "services/service_layer.hpp"
#include "testing/block_lines.hpp"
#include "testing/fake_kernel.hpp"

namespace tavrel {
namespace {

struct EntryCase {
  std::string name;
  std::int64_t size;
  std::uint16_t date;
  std::uint16_t time;
  std::optional<std::uint16_t> host_year;
  std::string entry;
};

std::uint16_t RawDate(unsigned year_bits, unsigned month, unsigned day) {
  return static_cast<std::uint16_t>(year_bits << 9 | month << 5 | day);
}
std::uint16_t RawTime(unsigned hour, unsigned minute) {
  return static_cast<std::uint16_t>(hour << 11 | minute << 5);
}

TEST(MatchEntryTest, FillsTheColumnsFromTheRawFields) {
  const std::uint16_t june14 = FatDate(1991, 6, 14);
  const std::uint16_t noon = FatTime(12, 0, 0);
  const EntryCase cases[] = {
      {"BACKUP.BAT",
       1234,
       june14,
       FatTime(23, 5, 0),
       {},
       "BACKUP.BAT       1234 06-14-91 11:05p"},
      {"CLEANUP.BAT",
       15872,
       FatDate(1990, 11, 30),
       FatTime(0, 45, 10),
       {},
       "CLEANUP.BAT     15872 11-30-90 12:45a"},
      {"NIGHTLY.BAT",
       87,
       FatDate(1991, 5, 2),
       noon,
       {},
       "NIGHTLY.BAT        87 05-02-91 12:00p"},
      {"EMPTY",
       0,
       june14,
       FatTime(9, 7, 58),
       {},
       "EMPTY               0 06-14-91 09:07a"},
      {"FULL.DAT",
       99999999,
       june14,
       noon,
       {},
       "FULL.DAT     99999999 06-14-91 12:00p"},
      {"TWELVECHAR.X",
       1,
       june14,
       noon,
       {},
       "TWELVECHAR.X        1 06-14-91 12:00p"},
      // The bit fields as they are: no range check.
      {"RAW",
       1,
       RawDate(11, 0, 0),
       RawTime(11, 60),
       {},
       "RAW                 1 00-00-91 11:60a"},
      {"RAW",
       1,
       RawDate(11, 15, 31),
       RawTime(31, 63),
       {},
       "RAW                 1 15-31-91 19:63p"},
      {"Y2K",
       1,
       FatDate(2000, 1, 1),
       FatTime(0, 0, 0),
       {},
       "Y2K                 1 01-01-00 12:00a"},
      {"Y2100",
       1,
       FatDate(2100, 2, 28),
       noon,
       {},
       "Y2100               1 02-28-00 12:00p"},
      {"Y2107",
       1,
       FatDate(2107, 12, 31),
       FatTime(23, 59, 58),
       {},
       "Y2107               1 12-31-07 11:59p"},
      {"NEG", -5, june14, noon, {}, "NEG                -5 06-14-91 12:00p"},
      // Host years outside the date word.
      {"OLD", 1, FatDate(1980, 3, 4), noon, 1975,
       "OLD                 1 03-04-75 12:00p"},
      {"FUTURE", 1, FatDate(1980, 7, 8), noon, 2110,
       "FUTURE              1 07-08-10 12:00p"},
      // Host names and sizes wider than the columns are written whole.
      {"thirteen.char",
       5,
       june14,
       noon,
       {},
       "thirteen.char        5 06-14-91 12:00p"},
      {"a-much-longer-host-name.tar.gz",
       5,
       june14,
       noon,
       {},
       "a-much-longer-host-name.tar.gz        5 06-14-91 12:00p"},
      {"BIG.IMG",
       123456789,
       june14,
       noon,
       {},
       "BIG.IMG      123456789 06-14-91 12:00p"},
      {"HUGE.IMG",
       std::int64_t{5} << 40,
       june14,
       noon,
       {},
       "HUGE.IMG     5497558138880 06-14-91 12:00p"},
      {"long-name-and.size",
       1234567890,
       june14,
       noon,
       {},
       "long-name-and.size 1234567890 06-14-91 12:00p"},
      // A host name with control characters cannot break the line.
      {"a\r\nb\x1b.txt",
       1,
       june14,
       noon,
       {},
       "a??b?.txt           1 06-14-91 12:00p"},
  };
  for (const EntryCase& c : cases) {
    SearchRecord record;
    record.name = c.name;
    record.size = c.size;
    record.date = c.date;
    record.time = c.time;
    record.host_year = c.host_year;
    std::string entry;
    AppendMatchEntry(record, entry);
    EXPECT_EQ(entry, c.entry) << c.name;
  }
}

class FileSearchTest : public ::testing::Test {
 protected:
  FileSearchTest() {
    kernel_.AddFile("C:\\BATCH\\NIGHTLY.BAT", std::string(87, 'n'));
    kernel_.AddFile("C:\\BATCH\\BACKUP.BAT", std::string(1234, 'b'));
    kernel_.AddFile("C:\\BATCH\\README.TXT", "r");
  }

  // The slots of a listing of `spec` into `count` slots made of
  // `slot_text`.
  std::vector<std::string> List(std::string_view spec, std::uint32_t count,
                                std::string_view slot_text = kBlankSlot) {
    LineBlock lines(kernel_, kernel_, kernel_);
    MatchList list(lines);
    list.Make(spec, count, slot_text);
    ListMatches(services_, list);
    // The slots not written become lines of the slot text.
    list.Finish();
    return BlockLines(lines);
  }

  FakeKernel kernel_;
  ServiceLayer services_{kernel_.Roles()};
};

const std::string kNightly = "NIGHTLY.BAT        87 06-14-91 12:00p";
const std::string kBackup = "BACKUP.BAT       1234 06-14-91 12:00p";

TEST_F(FileSearchTest, CountsAndListsInDirectoryOrder) {
  EXPECT_EQ(CountMatches(services_, "C:\\BATCH\\*.BAT"), 2u);
  EXPECT_EQ(List("C:\\BATCH\\*.BAT", 2),
            (std::vector<std::string>{kNightly, kBackup}));
  EXPECT_EQ(CountMatches(services_, "c:\\batch\\*.*"), 3u);
}

TEST_F(FileSearchTest, TheSlotRules) {
  const std::string blank(kBlankSlot);
  // Fewer files than slots: the rest keep what they held.
  EXPECT_EQ(List("C:\\BATCH\\*.BAT", 3),
            (std::vector<std::string>{kNightly, kBackup, blank}));
  // More files than slots: nothing beyond the last one.
  EXPECT_EQ(List("C:\\BATCH\\*.BAT", 1), (std::vector<std::string>{kNightly}));
  // Characters after the 37th stay; a slot too short stops the listing.
  EXPECT_EQ(
      List("C:\\BATCH\\*.BAT", 2, blank + "<tail>"),
      (std::vector<std::string>{kNightly + "<tail>", kBackup + "<tail>"}));
  const std::string short_slot(36, '.');
  EXPECT_EQ(List("C:\\BATCH\\*.BAT", 2, short_slot),
            (std::vector<std::string>{short_slot, short_slot}));
}

TEST_F(FileSearchTest, FailuresCountNothingAndWriteNothing) {
  // A path of exactly the system's limit is searched; one longer is not.
  const std::string at_limit = "C:\\" + std::string(55, 'D') + "\\X.BAT";
  ASSERT_EQ(at_limit.size(), 64u);
  kernel_.AddFile(at_limit, "x");
  EXPECT_EQ(CountMatches(services_, at_limit), 1u);
  EXPECT_EQ(List(at_limit, 1)[0].substr(0, 13), "X.BAT        ");

  const std::string blank(kBlankSlot);
  for (const std::string& spec :
       {std::string(), at_limit + "X", std::string("C:\\BATCH\\*.XYZ"),
        std::string("C:\\NOWHERE\\*.*"), std::string("Q:\\*.*"),
        std::string("C:\\BATCH"), std::string("C:\\BATCH\\")}) {
    EXPECT_EQ(CountMatches(services_, spec), 0u) << spec;
    EXPECT_EQ(List(spec, 1), std::vector<std::string>{blank}) << spec;
  }
}

TEST_F(FileSearchTest, ADriveWithNoMediumNeverAsksTheUser) {
  EXPECT_EQ(CountMatches(services_, "A:\\*.*"), 0u);
  EXPECT_EQ(List("A:\\*.*", 1),
            std::vector<std::string>{std::string(kBlankSlot)});
  EXPECT_EQ(kernel_.system_prompts(), 0);
  EXPECT_EQ(kernel_.critical_error_vector().handler, nullptr)
      << "the system's own handler is back";
}

TEST_F(FileSearchTest, HiddenAndSystemFilesButNeverTheLabel) {
  kernel_.AddVolumeLabel('C', "BOOTDISK");
  FakeFileOptions system_file;
  system_file.attributes = kAttrHidden | kAttrSystem | kAttrReadOnly;
  kernel_.AddFile("C:\\IO.SYS", "", system_file);
  kernel_.AddFile("C:\\COMMAND.COM", "");
  kernel_.AddDirectory("C:\\DOS");
  const std::vector<std::string> slots = List("C:\\*.*", 3);
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0].substr(0, 13), "IO.SYS       ");
  EXPECT_EQ(slots[1].substr(0, 13), "COMMAND.COM  ");
  EXPECT_EQ(slots[2], std::string(kBlankSlot));
  EXPECT_EQ(CountMatches(services_, "C:\\*.*"), 2u);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// The medium goes away part-way through a search: the count is 0, and a
// listing keeps the entries it wrote before the error. (The fake's find
// first takes its entry through find next, so each search's first find
// next call is its find first.)
class VanishingKernel : public FakeKernel {
 public:
  DosError FindNext(SearchRecord& record) override {
    if (++finds_next_ == fail_at) {
      const CriticalErrorVector vector = GetCriticalErrorVector();
      if (vector.handler != nullptr) vector.handler(vector.context);
      return DosError::kNotReady;
    }
    return FakeKernel::FindNext(record);
  }

  int fail_at = 0;

 private:
  int finds_next_ = 0;
};

TEST(FileSearchCriticalErrorTest, ASearchBrokenOffCountsNothing) {
  VanishingKernel kernel;
  for (const char* name : {"C:\\A.TXT", "C:\\B.TXT", "C:\\C.TXT"}) {
    kernel.AddFile(name, "x");
  }
  ServiceLayer services(kernel.Roles());
  kernel.fail_at = 2;
  EXPECT_EQ(CountMatches(services, "C:\\*.TXT"), 0u);

  kernel.fail_at = 4;  // the listing's first find next after its first
  LineBlock lines(kernel, kernel, kernel);
  MatchList list(lines);
  list.Make("C:\\*.TXT", 3);
  ListMatches(services, list);
  EXPECT_EQ(list.WrittenCount(), 1u);
  EXPECT_EQ(BlockLines(lines).at(0).substr(0, 6), "A.TXT ");
  EXPECT_EQ(kernel.system_prompts(), 0);
}

}  // namespace
}  // namespace tavrel
