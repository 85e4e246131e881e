#include "support/line_block.hpp"

#include <algorithm>

namespace tavrel {
namespace {

// The first block, and the steps a block grows by once doubling is
// refused, before it takes no more than it needs.
constexpr std::uint32_t kFirstBlock = std::uint32_t{4} << 10;
constexpr std::uint32_t kGrowthStep = std::uint32_t{64} << 10;
constexpr std::uint32_t kLastStep = std::uint32_t{4} << 10;
// What a screen piece of a listing holds at most (a DOS write takes at
// most 32 KiB from far memory).
constexpr std::uint32_t kScreenPiece = std::uint32_t{32} << 10;

constexpr std::uint32_t kMaxBytes = 0xFFFFFFFFu;

}  // namespace

LineBlock::~LineBlock() { memory_.FreeBlock(block_); }

bool LineBlock::Reserve(std::uint32_t needed) {
  const std::uint32_t used = kHeadRoom + size_;
  if (needed > kMaxBytes - used) return false;
  const std::uint32_t wanted = used + needed;
  if (wanted <= capacity_) return true;
  // Double while the system gives it; then grow by steps while it does.
  const std::uint32_t doubled =
      capacity_ > kMaxBytes / 2 ? kMaxBytes : capacity_ * 2;
  auto past_wanted = [wanted](std::uint32_t step) {
    return wanted > kMaxBytes - step ? kMaxBytes : wanted + step;
  };
  for (std::uint32_t size :
       {std::max(doubled, std::max(wanted, kFirstBlock)),
        past_wanted(kGrowthStep), past_wanted(kLastStep), wanted}) {
    if (size < wanted) continue;
    const MemoryBlock grown = memory_.ResizeBlock(block_, size);
    if (grown != kNoBlock) {
      block_ = grown;
      capacity_ = size;
      return true;
    }
  }
  return false;
}

bool LineBlock::Append(std::string_view bytes) {
  if (bytes.size() > kMaxBytes ||
      !Reserve(static_cast<std::uint32_t>(bytes.size()))) {
    return false;
  }
  memory_.CopyToBlock(block_, kHeadRoom + size_, bytes);
  size_ += static_cast<std::uint32_t>(bytes.size());
  return true;
}

void LineBlock::Clear() {
  // Given back whole, however small: on DOS it is memory that a child
  // started next could not have.
  size_ = 0;
  memory_.FreeBlock(block_);
  block_ = kNoBlock;
  capacity_ = 0;
}

DosResult<std::size_t> LineBlock::WriteTo(Handle handle,
                                          std::string_view prefix,
                                          std::uint32_t from,
                                          std::uint32_t end) {
  prefix = prefix.substr(0, kHeadRoom);
  const std::uint32_t start =
      kHeadRoom + from - static_cast<std::uint32_t>(prefix.size());
  if (block_ == kNoBlock) return {DosError::kNone, 0};
  memory_.CopyToBlock(block_, start, prefix);
  return files_.WriteFromBlock(
      handle, block_, start,
      end - from + static_cast<std::uint32_t>(prefix.size()));
}

std::uint32_t LineBlock::LastLineEnd(std::uint32_t start,
                                     std::uint32_t end) const {
  char probe[kLineEndProbe];
  const std::uint32_t probed = std::min(kLineEndProbe, end - start);
  memory_.CopyFromBlock(block_, kHeadRoom + end - probed, probe, probed);
  for (std::uint32_t at = probed; at > 0; --at) {
    if (probe[at - 1] == '\n') return end - probed + at;
  }
  return 0;
}

std::uint32_t LineBlock::LinesEnd(std::uint32_t from,
                                  std::uint32_t most) const {
  if (size_ - from <= most) return size_;
  const std::uint32_t found = LastLineEnd(from, from + most);
  return found != 0 ? found : size_;
}

void LineBlock::WriteLinesTo(Handle handle, std::uint32_t from) {
  // A stop the user asked for ends the copy at a line boundary.
  while (from < size_ && !process_.BreakRequested()) {
    std::uint32_t length = std::min(kScreenPiece, size_ - from);
    if (from + length < size_) {
      // End the piece after the last line feed near its end; a piece that
      // has none there (a very long line) goes as it is.
      const std::uint32_t found = LastLineEnd(from, from + length);
      if (found != 0) length = found - from;
    }
    files_.WriteFromBlock(handle, block_, kHeadRoom + from, length);
    from += length;
  }
}

std::string LineBlock::Text(std::uint32_t from, std::uint32_t size) const {
  if (from >= size_) return {};
  size = std::min(size, size_ - from);
  std::string text(size, '\0');
  memory_.CopyFromBlock(block_, kHeadRoom + from, text.data(), size);
  return text;
}

}  // namespace tavrel
