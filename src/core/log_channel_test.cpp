#include "core/log_channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_run.hpp"
#include "testing/fake_kernel.hpp"

namespace tavrel {
namespace {

// The fake machine, noting what the program does to handles other than the
// screen: "lock", "unlock", and each write's bytes. Locking can be made to
// fail, as on a system without file sharing.
class RecordingKernel : public FakeKernel {
 public:
  DosResult<std::size_t> Write(Handle handle, std::string_view bytes) override {
    if (handle != kStandardOutput) calls.push_back(std::string(bytes));
    return FakeKernel::Write(handle, bytes);
  }
  DosError LockRange(Handle handle, std::uint64_t offset,
                     std::uint64_t length) override {
    calls.push_back("lock");
    return lock_fails ? DosError::kInvalidFunction
                      : FakeKernel::LockRange(handle, offset, length);
  }
  DosError UnlockRange(Handle handle, std::uint64_t offset,
                       std::uint64_t length) override {
    calls.push_back("unlock");
    return FakeKernel::UnlockRange(handle, offset, length);
  }

  bool lock_fails = false;
  std::vector<std::string> calls;
};

// Another run may cut Ctrl-Z bytes off the end of a shared log at any
// time, holding the file while it does; each line must go in while this
// run holds the file, or the cut could take it away.
TEST(LogChannelTest, EachLineIsAppendedWhileTheFileIsHeld) {
  RecordingKernel kernel;
  RunTavrel(kernel, "held");
  const std::string separator = std::string(79, '=') + "\r\n";
  const std::string date = "03-02-1992 09:05:07\r\n";
  EXPECT_EQ(kernel.calls,
            (std::vector<std::string>{"lock", separator, "unlock",  //
                                      "lock", date, "unlock",       //
                                      "lock", "held\r\n", "unlock"}));
}

TEST(LogChannelTest, ALogThatCannotBeLockedIsStillWritten) {
  RecordingKernel kernel;
  kernel.lock_fails = true;
  RunTavrel(kernel, "unlocked");
  EXPECT_EQ(kernel.calls.size(), 6u);
  EXPECT_EQ(kernel.calls.back(), "unlocked\r\n");
  EXPECT_EQ(kernel.FileContent("C:\\TAVREL.LOG").value_or("<none>").substr(81),
            "03-02-1992 09:05:07\r\nunlocked\r\n");
}

}  // namespace
}  // namespace tavrel
