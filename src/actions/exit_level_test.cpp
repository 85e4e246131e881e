#include "actions/exit_level.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct LevelCase {
  std::string tail;
  int level;  // the exit level the run ends with
};

// Whole runs: the level the exit-level words leave, the closing line that
// shows it (only when it is not 0) and the exit status.
TEST(ExitLevelTest, WholeRunsEndWithTheLevelTheWordsSet) {
  const LevelCase cases[] = {
      {"/E:5", 5},
      {"/e:200", 200},
      {"/E:+5", 5},
      {"/E:007", 7},
      {"Nightly run /E:9 done", 9},
      // The number starts at the fourth character; the third is skipped
      // whatever it is.
      {"/E", 0},
      {"/E:", 0},
      {"/E5", 0},
      {"/Ex12", 12},
      {"/E=12", 12},
      {"/E:12abc", 12},
      {"/E:abc", 0},
      {"/E:&H10", 0},
      {"/E: 7", 0},
      {"/E:3.5", 4},
      {"/E:2.5", 2},
      {"/E:254.5", 254},
      {"/E:-0.4", 0},
      {"/E:255", 255},
      {"/E:1e2", 100},
      {"/E:1D2", 100},
      {"/E:25e-1", 2},
      {"/E:1E400", 1},
      // Out of range: the level of the words before stays, never wrapped.
      {"/E:-1", 0},
      {"/E:9 /E:-1", 9},
      {"/E:9 /E:256", 9},
      {"/E:9 /E:255.5", 9},
      {"/E:5 /E:300", 5},
      {"/E:9 /E:65541", 9},
      {"/E:9 /E:99999", 9},
      // The last word in range wins, 0 included.
      {"/E:5 /E:x", 0},
      {"/E:7 /E:0", 0},
      {"/E:7 /e:8", 8},
      {"/E:9 /E:" + std::string(18, '0') + "7", 0},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeKernel kernel;
    const WholeRun run = RunWhole(kernel, c.tail);
    EXPECT_EQ(run.exit_code, c.level);
    if (c.level == 0) {
      EXPECT_THAT(run.log, IsEmpty());
    } else {
      const std::string closing =
          "ERRORLEVEL set on exit is:  " + std::to_string(c.level) + " ";
      EXPECT_THAT(run.log, ElementsAre(closing));
    }
    EXPECT_EQ(run.screen, run.log);
  }
}

}  // namespace
}  // namespace tavrel
