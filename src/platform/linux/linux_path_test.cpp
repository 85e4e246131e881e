#include "platform/linux/linux_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavrel {
namespace {

struct HostPathCase {
  std::string dos_path;
  std::optional<std::string> host_path;
};

TEST(ToHostPathTest, MapsDrivesAndSeparators) {
  const HostPathCase cases[] = {
      {R"(C:\LOGS\RUN.LOG)", "/LOGS/RUN.LOG"},
      {R"(c:\logs\run.log)", "/logs/run.log"},
      {R"(C:LOGS\RUN.LOG)", "LOGS/RUN.LOG"},
      {"C:", "."},
      {"c:", "."},
      {R"(C:\)", "/"},
      {"C:/", "/"},
      {R"(LOGS\RUN.LOG)", "LOGS/RUN.LOG"},
      {R"(\LOGS\RUN.LOG)", "/LOGS/RUN.LOG"},
      {"/var/log/x.log", "/var/log/x.log"},
      {R"(C:\mixed/seps\)", "/mixed/seps/"},
      {"tavrel.log", "tavrel.log"},
      {"", ""},
      // Nothing else is touched.
      {R"(C:\A\..\.\B  )", "/A/.././B  "},
      {"C:\\\xE9t\xE9\\Run.Log", "/\xE9t\xE9/Run.Log"},
      {R"(C:\\x)", "//x"},
      // Only a letter and a colon at the very start make a drive.
      {R"(D:\LOGS)", std::nullopt},
      {"a:", std::nullopt},
      {"z:x", std::nullopt},
      {"1:x", "1:x"},
      {":x", ":x"},
      {"C", "C"},
      {R"(LOGS\C:x)", "LOGS/C:x"},
      {"C:D:x", "D:x"},
  };
  for (const HostPathCase& c : cases) {
    EXPECT_EQ(ToHostPath(c.dos_path), c.host_path)
        << "path [" << c.dos_path << "]";
  }
}

struct DosDirectoryCase {
  std::string host_cwd;
  std::string dos_directory;
};

TEST(ToDosDirectoryTest, GivesTheDosCurrentDirectoryForm) {
  const DosDirectoryCase cases[] = {
      {"/", ""},
      {"", ""},
      {"/home/ann/work", R"(home\ann\work)"},
      {"/tmp", "tmp"},
      {"/home/ann/", R"(home\ann)"},
      {"//home//ann", R"(home\ann)"},
      {"/My Files/\xE9t\xE9", "My Files\\\xE9t\xE9"},
      // A backslash in a host name cannot be told apart; it is kept.
      {R"(/odd\name)", R"(odd\name)"},
  };
  for (const DosDirectoryCase& c : cases) {
    EXPECT_EQ(ToDosDirectory(c.host_cwd), c.dos_directory)
        << "cwd [" << c.host_cwd << "]";
  }
}

}  // namespace
}  // namespace tavrel
