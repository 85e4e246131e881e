#include "core/output.hpp"

#include "support/format_number.hpp"
#include "support/line_text.hpp"

namespace tavrel {

void OutputItem::AppendTo(std::string& line) const {
  if (is_number_) {
    line += FormatNumber(number_);
  } else if (is_outside_) {
    AppendLineText(text_, line);
  } else {
    line += text_;
  }
}

std::string FormLineStart(Items items) {
  std::string line;
  for (const OutputItem& item : items) item.AppendTo(line);
  return line;
}

std::string FormLine(Items items) { return FormLineStart(items) + "\r\n"; }

void Output::ShowLine(Items items) {
  // A screen that cannot be written to (closed, a pipe nobody reads) is
  // skipped; the line still goes to the log where the caller asks for it.
  files_.Write(kStandardOutput, FormLine(items));
  EndRunIfStopped();
}

void Output::LogLine(Items items) {
  log_.Append(FormLine(items));
  EndRunIfStopped();
}

void Output::ReportLine(Items items) { Report(FormLine(items)); }

void Output::Report(std::string_view line) {
  files_.Write(kStandardOutput, line);
  log_.Append(line);
  EndRunIfStopped();
}

bool Output::StartLinesInPlace(Items first) {
  LineBlock& lines = log_.pending();
  const std::uint32_t start = lines.size();
  const std::string line = FormLine(first);
  if (lines.Append(line)) {
    unshown_ = start;
    return true;
  }
  Report(line);
  return false;
}

void Output::ShowFormedLines() {
  log_.pending().WriteLinesTo(kStandardOutput, *unshown_);
  unshown_.reset();
  EndRunIfStopped();
}

void Output::EntriesFound() {
  if (!log_.Due()) return;
  // The log never gets a line before the screen. The lines formed after
  // these start the block anew.
  if (unshown_) {
    log_.pending().WriteLinesTo(kStandardOutput, *unshown_);
    unshown_ = 0;
  }
  log_.Flush();
}

void Output::EndRunIfStopped() {
  if (!process_.BreakRequested()) return;
  log_.CloseLog();
  process_.EndProcess(kStoppedExitCode);
}

std::uint8_t EndRun(std::int16_t level) {
  return static_cast<std::uint8_t>(level & 0xFF);
}

}  // namespace tavrel
