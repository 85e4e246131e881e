// The Linux kernel's answers to failing system calls, reached through its
// table of system calls: a device error (EIO and the like) in a search or
// a drive's call raises the critical-error vector in force and fails the
// call; any other error fails it alone, with the DOS code that fits; an
// interruption is tried again. Inside a guarded service the guard hears
// of the device error: the service fails, and nothing asks the user.
#include <errno.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/linux/linux_kernel.hpp"
#include "services/drive_services.hpp"
#include "services/file_search.hpp"
#include "services/free_space.hpp"
#include "services/service_layer.hpp"
#include "testing/linux/system_call_faults.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

constexpr std::uint8_t kFileMask = 0x27;

// A critical-error handler that counts the errors it hears of; standing
// for the system's own, it counts the times the user would be asked.
CriticalErrorAnswer Count(void* count) {
  ++*static_cast<int*>(count);
  return CriticalErrorAnswer::kFail;
}

class LinuxDeviceErrorTest : public ::testing::Test {
 protected:
  LinuxDeviceErrorTest() {
    dir_.WriteFile("a.txt", "a");
    kernel_.SetCriticalErrorVector({&Count, &raised_});
  }

  TempDir dir_;
  LinuxKernel kernel_;
  SystemCallFaults faults_;
  int raised_ = 0;
};

TEST_F(LinuxDeviceErrorTest, ADeviceErrorRaisesTheCriticalErrorAndFails) {
  const std::string spec = dir_.Path("*.txt");
  const std::function<DosError()> find_first = [&] {
    SearchRecord record;
    return kernel_.FindFirst(spec, kFileMask, record);
  };
  const std::function<DosError()> current_directory = [&] {
    return kernel_.GetCurrentDirectory(0).error;
  };
  const std::function<DosError()> free_space = [&] {
    return kernel_.GetFreeSpaceOfPath(dir_.path()).error;
  };
  struct Case {
    const char* call;
    const std::function<DosError()>& run;
    SystemCall failing;
    int error_number;
    DosError answer;
    bool critical;
  };
  const Case cases[] = {
      {"FindFirst", find_first, SystemCall::kOpen, EIO,
       DosError::kGeneralFailure, true},
      {"FindFirst", find_first, SystemCall::kOpen, ENOMEDIUM,
       DosError::kNotReady, true},
      {"FindFirst", find_first, SystemCall::kOpen, ENOENT,
       DosError::kPathNotFound, false},
      {"FindFirst", find_first, SystemCall::kOpen, EACCES,
       DosError::kAccessDenied, false},
      {"FindFirst", find_first, SystemCall::kOpen, EINTR, DosError::kNone,
       false},
      {"FindFirst", find_first, SystemCall::kReaddir, EIO,
       DosError::kGeneralFailure, true},
      {"FindFirst", find_first, SystemCall::kReaddir, EBADF,
       DosError::kInvalidHandle, false},
      {"FindFirst", find_first, SystemCall::kFstatat, ENXIO,
       DosError::kNotReady, true},
      // An entry removed since the directory was read is no entry.
      {"FindFirst", find_first, SystemCall::kFstatat, ENOENT,
       DosError::kFileNotFound, false},
      {"GetCurrentDirectory", current_directory, SystemCall::kGetcwd, EIO,
       DosError::kGeneralFailure, true},
      // The working directory was removed.
      {"GetCurrentDirectory", current_directory, SystemCall::kGetcwd, ENOENT,
       DosError::kFileNotFound, false},
      // A name longer than the buffer: it grows.
      {"GetCurrentDirectory", current_directory, SystemCall::kGetcwd, ERANGE,
       DosError::kNone, false},
      {"GetFreeSpaceOfPath", free_space, SystemCall::kStatvfs, EIO,
       DosError::kGeneralFailure, true},
      {"GetFreeSpaceOfPath", free_space, SystemCall::kStatvfs, ENOENT,
       DosError::kFileNotFound, false},
      {"GetFreeSpaceOfPath", free_space, SystemCall::kStatvfs, EINTR,
       DosError::kNone, false},
  };
  for (const Case& c : cases) {
    raised_ = 0;
    faults_.FailNext(c.failing, c.error_number);
    EXPECT_EQ(c.run(), c.answer) << c.call << " errno " << c.error_number;
    EXPECT_EQ(raised_, c.critical ? 1 : 0)
        << c.call << " errno " << c.error_number;
  }
  EXPECT_EQ(faults_.failures(), static_cast<int>(std::size(cases)));
}

// Each guarded service gives its failure result, and the handler in force
// around it (the system's own, which would ask the user) hears nothing.
TEST_F(LinuxDeviceErrorTest, AGuardedServiceFailsAndNothingAsks) {
  ServiceLayer services(kernel_.Roles());
  const std::string spec = dir_.Path("*.txt");
  ASSERT_NE(GetFreeSpace(services, "C"), 0);
  ASSERT_NE(GetCurrentDirectory(services, "C"), "");
  ASSERT_EQ(CountMatches(services, spec), 1u);

  faults_.FailNext(SystemCall::kStatvfs, EIO);
  EXPECT_EQ(GetFreeSpace(services, "C"), 0);
  faults_.FailNext(SystemCall::kGetcwd, ENOMEDIUM);
  EXPECT_EQ(GetCurrentDirectory(services, "C"), "");
  faults_.FailNext(SystemCall::kReaddir, EIO);
  EXPECT_EQ(CountMatches(services, spec), 0u);
  EXPECT_EQ(faults_.failures(), 3);
  EXPECT_EQ(raised_, 0);
  EXPECT_EQ(kernel_.GetCriticalErrorVector().handler, &Count);
}

}  // namespace
}  // namespace tavrel
