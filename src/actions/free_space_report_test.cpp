#include "actions/free_space_report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/program_run.hpp"
#include "testing/fake_kernel.hpp"

namespace tavrel {
namespace {

const std::string kEntryStart =
    std::string(79, '=') + "\r\n02-03-1992 09:05:07\r\n";

class FreeSpaceReportTest : public ::testing::Test {
 protected:
  FreeSpaceReportTest() {
    kernel_.SetCurrentDirectory('C', "\\WORK");
    kernel_.SetClock({1992, 2, 3, 9, 5, 7});
    kernel_.SetFreeSpace('C', 2, 512, 1000);
    kernel_.SetFreeSpace('D', 64, 512, 65535);
  }

  // Runs the tail; the entry's lines after the header, as logged, once
  // the screen is checked to show the same.
  std::string ReportedLines(const std::string& tail) {
    RunTavrel(kernel_, tail);
    const std::string log =
        kernel_.FileContent("C:\\WORK\\TAVREL.LOG").value_or("<none>");
    const std::string header = kEntryStart + tail + "\r\n";
    EXPECT_EQ(log.substr(0, header.size()), header);
    EXPECT_TRUE(kernel_.screen().ends_with(log)) << kernel_.screen();
    return log.substr(std::min(header.size(), log.size()));
  }

  FakeKernel kernel_;
};

TEST_F(FreeSpaceReportTest, OneLinePerWordWithTheDriveTextAsTyped) {
  struct Case {
    const char* tail;
    const char* lines;
  };
  const Case cases[] = {
      {"/A:C", "Disk space : 1024000  bytes available on drive C\r\n"},
      {"/a:c", "Disk space : 1024000  bytes available on drive c\r\n"},
      {"/A:C:\\", "Disk space : 1024000  bytes available on drive C:\\\r\n"},
      {"/A", "Disk space : 1024000  bytes available on drive \r\n"},
      {"/A:", "Disk space : 1024000  bytes available on drive \r\n"},
      {"/Abc", "Disk space : 1024000  bytes available on drive c\r\n"},
      {"/A:D", "Disk space : 2147450880  bytes available on drive D\r\n"},
      {"/A:Q", "Disk space : 0  bytes available on drive Q\r\n"},
      {"/A:A", "Disk space : 0  bytes available on drive A\r\n"},
      {"before /A:D middle /a:q after",
       "Disk space : 2147450880  bytes available on drive D\r\n"
       "Disk space : 0  bytes available on drive q\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    kernel_.Remove("C:\\WORK\\TAVREL.LOG");
    EXPECT_EQ(ReportedLines(c.tail), c.lines);
  }
  EXPECT_EQ(kernel_.system_prompts(), 0);
}

TEST_F(FreeSpaceReportTest, FreeSpaceBeyondThirtyTwoBitsIsWrittenInFull) {
  kernel_.SetFreeBytes('C', 4'398'046'511'104);  // 4 TiB
  EXPECT_EQ(ReportedLines("/A:C"),
            "Disk space : 4398046511104  bytes available on drive C\r\n");
}

}  // namespace
}  // namespace tavrel
