// libFuzzer target: the whole run on an arbitrary command tail, against the
// in-memory DOS machine. It covers splitting, the log-file location option,
// dispatch and every switch action with the text they take from their words
// or from the tail.
//
// Besides the sanitizers' findings it checks what must hold for any tail:
// the screen starts with the banner, every screen line ends in CR LF, the
// exit status agrees with the closing exit-level line, and, when no /O word
// moves the log, the log holds exactly the screen's lines after the banner
// (and after the usage text of an empty tail; "/?" alone logs nothing and
// shows the usage), and no text from the tail
// puts a control character into the screen but tabs and the CR LF that
// ends each line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/program_run.hpp"
#include "support/blanks.hpp"
#include "testing/banner.hpp"
#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

const std::string kBanner = BannerLine();
constexpr std::string_view kExitLine = "ERRORLEVEL set on exit is: ";

void Check(bool condition) {
  if (!condition) std::abort();
}

void SetUpMachine(FakeKernel& kernel) {
  kernel.SetCurrentDirectory('C', "\\WORK");
  kernel.AddFile("C:\\WORK\\NOTES.TXT", "notes");
  kernel.AddFile("C:\\WORK\\RUN.BAT", "@echo off");
  kernel.AddFile("C:\\WORK\\HIDDEN.SYS", "", {.attributes = kAttrHidden});
  kernel.AddFile("C:\\WORK\\BIG.DAT", "", {.size = 2147483647});
  kernel.AddDirectory("C:\\WORK\\SUB");
  kernel.AddDirectory("C:\\LOGS");
  kernel.AddFile("C:\\AUTOEXEC.BAT", "path c:\\dos");
  kernel.AddFile("D:\\DATA\\ONE.TXT", "1");
  kernel.SetFreeSpace('C', 4, 512, 500);
  // A child whose exit code depends on its argument text, so that the
  // fuzzer reaches every code; one that cannot be started; one that ends
  // with a wide host code.
  kernel.RegisterProgram(
      "C:\\WORK\\PROG.EXE", [](FakeKernel&, std::string_view arguments) {
        return static_cast<std::int64_t>(arguments.size() % 256);
      });
  kernel.RegisterProgram("C:\\WIDE.EXE", [](FakeKernel&, std::string_view) {
    return std::int64_t{-1073741819};
  });
  kernel.AddFile("C:\\NOMEM.EXE");
  kernel.SetExecError("C:\\NOMEM.EXE", DosError::kNotEnoughMemory);
}

bool IsBlankOnly(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// The usage text of an empty tail: the ten lines after the banner.
std::size_t UsageLength(std::string_view screen) {
  std::size_t end = 0;
  for (int line = 0; line < 10; ++line) {
    end = screen.find("\r\n", end);
    Check(end != std::string_view::npos);
    end += 2;
  }
  return end;
}

// Every CR is followed by LF and every LF follows a CR; no other control
// character but the tab stands anywhere.
bool OnlyWholeLines(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') return false;
      ++i;
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      return false;
    }
  }
  return true;
}

void CheckRun(const FakeKernel& kernel, std::string_view tail,
              std::uint8_t status) {
  const std::string_view screen = kernel.screen();
  Check(screen.substr(0, kBanner.size()) == kBanner);
  Check(screen.size() >= 2 && screen.substr(screen.size() - 2) == "\r\n");
  Check(OnlyWholeLines(screen));

  // A non-zero status is always announced by the last line.
  if (status != 0) {
    const std::size_t start = screen.rfind("\r\n", screen.size() - 3);
    const std::string_view last = screen.substr(start + 2);
    Check(last.substr(0, kExitLine.size()) == kExitLine);
    std::string_view number = last.substr(kExitLine.size());
    const bool negative = number[0] == '-';
    long value = 0;
    for (char c : number.substr(1)) {
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    Check(static_cast<std::uint8_t>(value & 0xFF) == status);
  }

  // The help switch alone: the usage text, and no log.
  if (TrimBlanks(tail) == "/?") {
    const std::string_view usage = screen.substr(kBanner.size());
    Check(status == 0 && UsageLength(usage) == usage.size());
    Check(!kernel.FileContent("C:\\WORK\\TAVREL.LOG").has_value());
    return;
  }

  if (tail.find("/O") != std::string_view::npos ||
      tail.find("/o") != std::string_view::npos) {
    return;
  }
  std::string_view lines = screen.substr(kBanner.size());
  if (IsBlankOnly(tail)) lines = lines.substr(UsageLength(lines));
  const std::optional<std::string> log =
      kernel.FileContent("C:\\WORK\\TAVREL.LOG");
  Check(log.has_value() && *log == lines);
}

}  // namespace
}  // namespace tavrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  tavrel::FakeKernel kernel;
  tavrel::SetUpMachine(kernel);
  const std::uint8_t status = tavrel::RunTavrel(kernel, tail);
  tavrel::CheckRun(kernel, tail, status);
  return 0;
}
