#include "services/service_layer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "services/drive_services.hpp"
#include "services/free_space.hpp"
#include "testing/fake_kernel.hpp"

namespace tavrel {
namespace {

// A handler of the program that was there before the service: it must be
// back in place afterwards and must never see the service's errors.
int previous_handler_calls = 0;
CriticalErrorAnswer PreviousHandler(void*) {
  ++previous_handler_calls;
  return CriticalErrorAnswer::kFail;
}
int previous_context = 0;

class ServiceLayerTest : public ::testing::Test {
 protected:
  ServiceLayerTest() { previous_handler_calls = 0; }

  // A device error as the system raises it: the installed handler decides.
  CriticalErrorAnswer RaiseCriticalError() {
    const CriticalErrorVector vector = kernel_.GetCriticalErrorVector();
    return vector.handler(vector.context);
  }

  FakeKernel kernel_;
  ServiceLayer services_{kernel_.Roles()};
};

// A device error in a guarded call (drive A: has no medium) is the
// service's alone: nothing asks the user, the caller's handler never sees
// it, and the call gives no result, though the Ignore answered for it left
// the call looking like a success. Before the guard and after it, device
// errors are the caller's again: its own handler answers them, or, with
// none, the system asks.
TEST_F(ServiceLayerTest, ADeviceErrorInAGuardedCallIsTheServicesAlone) {
  for (const bool caller_has_a_handler : {true, false}) {
    SCOPED_TRACE(caller_has_a_handler ? "the caller's handler" : "none");
    FakeKernel kernel;
    ServiceLayer services(kernel.Roles());
    if (caller_has_a_handler) {
      kernel.SetCriticalErrorVector({&PreviousHandler, &previous_context});
    }
    previous_handler_calls = 0;
    // What the caller sees of one device error of its own: its handler's
    // answer (Fail: no figures) or the system's question.
    int errors_seen = 0;
    auto device_error_outside = [&] {
      EXPECT_EQ(kernel.GetDiskFreeSpace(1).sectors_per_cluster, 0xFFFF);
      ++errors_seen;
      EXPECT_EQ(caller_has_a_handler ? previous_handler_calls
                                     : kernel.system_prompts(),
                errors_seen);
    };

    device_error_outside();
    services.critical_error_signal = true;  // left over from before
    {
      ServiceGuard guard(services);
      EXPECT_EQ(guard.GuardedDosCall([] { return 7; }), 7)
          << "a signal from before the guard fails no call";
      const auto on_a =
          guard.GuardedDosCall([&] { return kernel.GetDiskFreeSpace(1); });
      EXPECT_FALSE(on_a.has_value());
      EXPECT_EQ(previous_handler_calls + kernel.system_prompts(), errors_seen);
      // The error was acted on: the next call is judged on its own.
      const auto on_c =
          guard.GuardedDosCall([&] { return kernel.GetDiskFreeSpace(3); });
      ASSERT_TRUE(on_c.has_value());
      EXPECT_NE(on_c->sectors_per_cluster, 0xFFFF);
    }
    device_error_outside();
  }
}

TEST_F(ServiceLayerTest, GuardedCallGivesNothingAfterACriticalError) {
  ServiceGuard guard(services_);
  // The call seems to succeed, as an ignored error may make it seem.
  const std::optional<int> failed = guard.GuardedDosCall([&] {
    RaiseCriticalError();
    return 42;
  });
  EXPECT_FALSE(failed.has_value());
  EXPECT_FALSE(services_.critical_error_signal);
  // The signal was acted on: the next call is judged on its own.
  const std::optional<int> next = guard.GuardedDosCall([] { return 7; });
  EXPECT_EQ(next, 7);
}

TEST_F(ServiceLayerTest, PathTextIsCopiedWholeOrRefused) {
  const std::string longest = "C:\\" + std::string(61, 'X');  // 64
  EXPECT_TRUE(ToPathText(services_, longest));
  EXPECT_EQ(services_.PathBuffer, longest);
  EXPECT_FALSE(ToPathText(services_, longest + "Y"));
  EXPECT_FALSE(ToPathText(services_, ""));
  EXPECT_EQ(services_.PathBuffer, longest);  // nothing copied when refused
  EXPECT_TRUE(ToPathText(services_, " c:\\Mixed Case\\*.* "));
  EXPECT_EQ(services_.PathBuffer, " c:\\Mixed Case\\*.* ");
}

TEST_F(ServiceLayerTest, HostWithoutPathLimitTakesLongPaths) {
  KernelLimits limits;
  limits.path_text = KernelLimits::kNoLimit;
  kernel_.SetLimits(limits);
  ServiceLayer host_services(kernel_.Roles());
  EXPECT_TRUE(ToPathText(host_services, std::string(300, 'p')));
}

// Every guarded service, on a readable drive and on the drive with no
// medium, where it must take its way out after the critical error.
struct GuardedCase {
  const char* name;
  std::function<void(ServiceLayer&)> service;
};

const GuardedCase kGuardedCases[] = {
    {"CurrentDirectoryOfC",
     [](ServiceLayer& s) { EXPECT_EQ(GetCurrentDirectory(s, "C"), "\\"); }},
    {"CurrentDirectoryOfA",
     [](ServiceLayer& s) { EXPECT_EQ(GetCurrentDirectory(s, "A"), ""); }},
    {"CountOnC",
     [](ServiceLayer& s) { EXPECT_EQ(CountDirectories(s, "C:\\*.*"), 1); }},
    {"CountOnA",
     [](ServiceLayer& s) { EXPECT_EQ(CountDirectories(s, "A:\\*.*"), 0); }},
    {"CountRefusedPath",
     [](ServiceLayer& s) { EXPECT_EQ(CountDirectories(s, ""), 0); }},
    {"FreeSpaceOfC",
     [](ServiceLayer& s) { EXPECT_GT(GetFreeSpace(s, "C"), 0); }},
    {"FreeSpaceOfA",
     [](ServiceLayer& s) { EXPECT_EQ(GetFreeSpace(s, "A"), 0); }},
    {"FreeSpaceOfPath",
     [](ServiceLayer& s) { EXPECT_EQ(GetFreeSpace(s, "/x"), 0); }},
};

TEST_F(ServiceLayerTest, EveryGuardedServiceRestoresTheHandlerAndNeverPrompts) {
  kernel_.AddDirectory("C:\\DOS");
  kernel_.SetFreeSpace('C', 2, 512, 1000);
  for (const GuardedCase& c : kGuardedCases) {
    SCOPED_TRACE(c.name);
    kernel_.SetCriticalErrorVector({&PreviousHandler, &previous_context});
    c.service(services_);
    EXPECT_EQ(kernel_.critical_error_vector().handler, &PreviousHandler);
    EXPECT_EQ(kernel_.critical_error_vector().context, &previous_context);
    EXPECT_EQ(previous_handler_calls, 0);

    // With no handler of the program's own, the system's would ask.
    kernel_.SetCriticalErrorVector({});
    c.service(services_);
    EXPECT_EQ(kernel_.critical_error_vector().handler, nullptr);
    EXPECT_EQ(kernel_.system_prompts(), 0);
    EXPECT_FALSE(services_.critical_error_signal);
  }
}

}  // namespace
}  // namespace tavrel
