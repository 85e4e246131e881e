#include <gtest/gtest.h>

#include "run_binary.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

TEST(LogEntryEndToEnd, Placeholder) {
  TempDir dir;
  RunResult result = RunBinary(TavrelBinary(), {"hello"}, InDirectory(dir.path()));
  EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace tavrel
