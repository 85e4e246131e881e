#include "actions/free_space_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

// C: with 1,024,000 bytes free and D: with 2,147,450,880.
void SetDisks(FakeKernel& kernel) {
  kernel.SetFreeSpace('C', 2, 512, 1000);
  kernel.SetFreeSpace('D', 64, 512, 65535);
}

TEST(FreeSpaceReportTest, OneLinePerWordWithTheDriveTextAsTyped) {
  struct Case {
    const char* tail;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"/A:C", {"Disk space : 1024000  bytes available on drive C"}},
      {"/a:c", {"Disk space : 1024000  bytes available on drive c"}},
      {"/A:C:\\", {"Disk space : 1024000  bytes available on drive C:\\"}},
      {"/A", {"Disk space : 1024000  bytes available on drive "}},
      {"/A:", {"Disk space : 1024000  bytes available on drive "}},
      {"/Abc", {"Disk space : 1024000  bytes available on drive c"}},
      {"/A:D", {"Disk space : 2147450880  bytes available on drive D"}},
      {"/A:Q", {"Disk space : 0  bytes available on drive Q"}},
      {"/A:A", {"Disk space : 0  bytes available on drive A"}},
      {"before /A:D middle /a:q after",
       {"Disk space : 2147450880  bytes available on drive D",
        "Disk space : 0  bytes available on drive q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeKernel kernel;
    SetDisks(kernel);
    const WholeRun run = RunWhole(kernel, c.tail);
    EXPECT_EQ(run.log, c.lines);
    EXPECT_EQ(run.screen, c.lines);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(kernel.system_prompts(), 0);
  }
}

TEST(FreeSpaceReportTest, FreeSpaceBeyondThirtyTwoBitsIsWrittenInFull) {
  FakeKernel kernel;
  kernel.SetFreeBytes('C', 4'398'046'511'104);  // 4 TiB
  const std::vector<std::string> line = {
      "Disk space : 4398046511104  bytes available on drive C"};
  EXPECT_EQ(RunWhole(kernel, "/A:C").log, line);
}

}  // namespace
}  // namespace tavrel
