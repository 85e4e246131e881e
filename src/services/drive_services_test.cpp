#include "services/drive_services.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_kernel.hpp"

namespace tavrel {
namespace {

class DriveServicesTest : public ::testing::Test {
 protected:
  FakeKernel kernel_;
  ServiceLayer services_{kernel_.Roles()};
};

TEST_F(DriveServicesTest, CurrentDriveIsTheLetterCode) {
  EXPECT_EQ(GetCurrentDrive(services_), 67);
  kernel_.SetCurrentDrive('D');
  EXPECT_EQ(GetCurrentDrive(services_), 68);
}

TEST_F(DriveServicesTest, DriveExistsFoldsTheFirstCharacterAndKeepsTheDrive) {
  struct Case {
    const char* text;
    bool exists;
  };
  const Case cases[] = {
      {"c", true},     {"C", true},  {"C:\\LOGS", true},
      {"d", true},     {"A", true},  // selecting a drive reads no disk
      {"Q", false},    {"", false},  {"1", false},
      {"@", false},    {"{", false},  // 123 folds to 91, past Z
      {"\xE3", false},
  };
  for (char current : {'C', 'D'}) {
    kernel_.SetCurrentDrive(current);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(1, current) + " current, text \"" + c.text +
                   "\"");
      EXPECT_EQ(DriveExists(services_, c.text), c.exists);
      EXPECT_EQ(kernel_.CurrentDriveIndex(), current - 'A');
    }
  }
  EXPECT_EQ(kernel_.system_prompts(), 0);
}

TEST_F(DriveServicesTest, CurrentDirectoryOfADrive) {
  kernel_.SetCurrentDirectory('C', "\\WORK\\SUB");
  struct Case {
    const char* text;
    const char* directory;
  };
  const Case cases[] = {
      {"C", "\\WORK\\SUB"},
      {"c:\\x", "\\WORK\\SUB"},
      {"", "\\WORK\\SUB"},   // the current drive
      {"@", "\\WORK\\SUB"},  // code 64: drive number 0, the current drive
      {"D", "\\"},
      {"Q", ""},
      {"1", ""},
      {"A", ""},  // no medium: a critical error, and no question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GetCurrentDirectory(services_, c.text), c.directory);
  }
  kernel_.SetCurrentDrive('D');
  EXPECT_EQ(GetCurrentDirectory(services_, ""), "\\");
  EXPECT_EQ(kernel_.system_prompts(), 0);
}

class CountDirectoriesTest : public DriveServicesTest {
 protected:
  CountDirectoriesTest() {
    kernel_.AddDirectory("C:\\DOS");
    kernel_.AddDirectory("C:\\WORK\\SUB");
    kernel_.AddFile("C:\\WORK\\NOTES.TXT", "n");
    kernel_.AddFile("C:\\LOGS", "a file, not a directory");
    kernel_.AddFile("C:\\AUTOEXEC.BAT", "");
    kernel_.AddVolumeLabel('C', "DISK1");
    kernel_.AddFile("D:\\README.TXT", "files only in this root");
  }
};

TEST_F(CountDirectoriesTest, CountsMatchingSubdirectoriesOnly) {
  struct Case {
    const char* path;
    int count;
  };
  const Case cases[] = {
      {"C:\\DOS", 1},
      {"c:\\dos", 1},
      {"C:\\LOGS", 0},  // a file
      {"C:\\NONE", 0},
      {"C:\\*.*", 2},  // DOS and WORK; files and the label not counted
      {"D:\\*.*", 0},
      {"C:\\WORK\\*.*", 1},  // never "." or ".."
      {"C:\\WORK\\SUB\\*.*", 0},
      {"C:\\DOS\\", 0},  // a trailing separator finds nothing
      {"C:\\NOWHERE\\*.*", 0},
      {"Q:\\*.*", 0},
      {"A:\\*.*", 0},  // no medium
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CountDirectories(services_, c.path), c.count);
  }
  EXPECT_EQ(kernel_.system_prompts(), 0);
}

TEST_F(CountDirectoriesTest, AttributeMaskTakesHiddenAndReadOnlyButNotSystem) {
  kernel_.AddDirectory("C:\\HID");
  kernel_.SetAttributes("C:\\HID", kAttrDirectory | kAttrHidden);
  kernel_.AddDirectory("C:\\RO");
  kernel_.SetAttributes("C:\\RO", kAttrDirectory | kAttrReadOnly);
  kernel_.AddDirectory("C:\\SYS");
  kernel_.SetAttributes("C:\\SYS", kAttrDirectory | kAttrSystem);
  EXPECT_EQ(CountDirectories(services_, "C:\\HID"), 1);
  EXPECT_EQ(CountDirectories(services_, "C:\\RO"), 1);
  EXPECT_EQ(CountDirectories(services_, "C:\\SYS"), 0);
  EXPECT_EQ(CountDirectories(services_, "C:\\*.*"), 4);
}

TEST_F(CountDirectoriesTest, ADirectoryWhoseNameBeginsWithADotIsCounted) {
  // Host file systems hide such names; they are directories all the same.
  kernel_.AddDirectory("C:\\WORK\\.LOGS");
  EXPECT_EQ(CountDirectories(services_, "C:\\WORK\\.LOGS"), 1);
  EXPECT_EQ(CountDirectories(services_, "C:\\WORK\\*.*"), 2);
}

TEST_F(CountDirectoriesTest, SixtyFourCharactersAreSearchedSixtyFiveRefused) {
  std::string base = "C:";
  for (int i = 0; i < 6; ++i) base += "\\ABCDEFGH";  // 56 characters
  const std::string at_limit = base + "\\ABCDEFG";   // 64
  const std::string over = base + "\\ABCDEFGH";      // 65
  ASSERT_EQ(at_limit.size(), 64u);
  ASSERT_EQ(over.size(), 65u);
  kernel_.AddDirectory(at_limit);
  kernel_.AddDirectory(over);
  int searches = 0;
  kernel_.SetFindFirstHook([&searches](int) { ++searches; });
  EXPECT_EQ(CountDirectories(services_, at_limit), 1);
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(CountDirectories(services_, over), 0);
  EXPECT_EQ(searches, 1);  // refused without asking the system
}

// A drive that fails in the middle of a search.
class FailingMidSearchKernel : public FakeKernel {
 public:
  DosError FindNext(SearchRecord& record) override {
    const CriticalErrorVector vector = GetCriticalErrorVector();
    if (vector.handler != nullptr) vector.handler(vector.context);
    return FakeKernel::FindNext(record);
  }
};

TEST(CountDirectoriesFailureTest, ACriticalErrorDuringTheSearchCountsNothing) {
  FailingMidSearchKernel kernel;
  kernel.AddDirectory("C:\\ONE");
  kernel.AddDirectory("C:\\TWO");
  ServiceLayer services(kernel.Roles());
  EXPECT_EQ(CountDirectories(services, "C:\\*.*"), 0);
  EXPECT_EQ(kernel.critical_error_vector().handler, nullptr);
}

TEST_F(DriveServicesTest, ServicesChangeNoCurrentDriveOrDirectory) {
  kernel_.SetCurrentDirectory('C', "\\WORK");
  kernel_.SetCurrentDirectory('D', "\\DATA");
  DriveExists(services_, "D");
  GetCurrentDirectory(services_, "D");
  CountDirectories(services_, "D:\\*.*");
  CountDirectories(services_, "D:..");
  EXPECT_EQ(GetCurrentDrive(services_), 'C');
  EXPECT_EQ(GetCurrentDirectory(services_, "C"), "\\WORK");
  EXPECT_EQ(GetCurrentDirectory(services_, "D"), "\\DATA");
}

}  // namespace
}  // namespace tavrel
