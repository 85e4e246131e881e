#include "core/output.hpp"

#include <algorithm>

#include "support/format_number.hpp"
#include "support/line_text.hpp"

namespace tavrel {

void OutputItem::AppendTo(ShortText& line) const {
  if (is_number_) {
    char text[kLongestNumberText];
    const char* end = WriteNumberText(number_, text);
    line.Append(std::string_view(text, static_cast<std::size_t>(end - text)));
    return;
  }
  char* at = line.Extend(text_.size());
  std::copy(text_.begin(), text_.end(), at);
  if (is_outside_) ShowControlCharacters(at, text_.size(), /*tab_kept=*/true);
}

void FormInto(Items items, bool line_end, ShortText& line) {
  for (const OutputItem& item : items) item.AppendTo(line);
  if (line_end) line.Append("\r\n");
}

std::string FormLineStart(Items items) {
  ShortText line;
  FormInto(items, false, line);
  return std::string(line.view());
}

std::string FormLine(Items items) {
  ShortText line;
  FormInto(items, true, line);
  return std::string(line.view());
}

void Output::ShowLine(Items items) {
  ShortText line;
  FormInto(items, true, line);
  // A screen that cannot be written to (closed, a pipe nobody reads) is
  // skipped; the line still goes to the log where the caller asks for it.
  files_.Write(kStandardOutput, line.view());
  EndRunIfStopped();
}

void Output::LogLine(Items items) {
  ShortText line;
  FormInto(items, true, line);
  log_.Append(line.view());
  EndRunIfStopped();
}

void Output::ReportLine(Items items) {
  ShortText line;
  FormInto(items, true, line);
  Report(line.view());
}

void Output::Report(std::string_view line) {
  files_.Write(kStandardOutput, line);
  log_.Append(line);
  EndRunIfStopped();
}

bool Output::StartLinesInPlace(Items first) {
  LineBlock& lines = log_.pending();
  const std::uint32_t start = lines.size();
  ShortText line;
  FormInto(first, true, line);
  if (lines.Append(line.view())) {
    unshown_ = start;
    return true;
  }
  Report(line.view());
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
