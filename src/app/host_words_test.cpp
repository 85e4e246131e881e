#include "app/host_words.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.hpp"

namespace tavrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    EXPECT_NE(end, std::string_view::npos) << "an unfinished line: " << text;
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The GNU form that programs and people read: the name and the version
// (after the last blank), a copyright line of the release's year, the
// licence in one line and the warranty.
TEST(HostWordsTest, VersionHasTheGnuForm) {
  const std::vector<std::string> lines = Lines(HostWordsFor({}).version);
  EXPECT_THAT(
      lines,
      ElementsAre("tavrel " + std::string(RunState::Version),
                  "Copyright (C) " TAVREL_RELEASE_YEAR " The TAVREL developers",
                  StartsWith("License MIT "),
                  "There is NO WARRANTY, to the extent permitted by law."));
}

TEST(HostWordsTest, HelpNamesItsWordsAndWhereToReportBugs) {
  const std::string help(HostWordsFor({}).help);
  EXPECT_THAT(help, HasSubstr("--help"));
  EXPECT_THAT(help, HasSubstr("--version"));
  EXPECT_THAT(help, HasSubstr("Report bugs to: "));
}

// Where paths begin with "/", the help says how a switch is written there;
// elsewhere the usage text says it all.
TEST(HostWordsTest, TheSwitchFormIsToldWherePathsBeginWithASlash) {
  KernelLimits posix;
  posix.paths_begin_with_slash = true;
  EXPECT_THAT(Lines(HostWordsFor(posix).switch_form),
              ElementsAre(HasSubstr("/X:")));
  EXPECT_EQ(HostWordsFor({}).switch_form, "");
}

}  // namespace
}  // namespace tavrel
