#include "services/free_space.hpp"

#include <algorithm>
#include <limits>

#include "services/drive_services.hpp"

namespace tavrel {
namespace {

std::int64_t ToByteCount(std::uint64_t bytes) {
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
}

// The free bytes from an answer in clusters.
std::int64_t FromClusters(const DiskFreeSpace& space) {
  const std::uint32_t sectors_per_cluster = space.sectors_per_cluster;
  const std::uint32_t bytes_per_cluster =
      sectors_per_cluster * space.bytes_per_sector;
  if (bytes_per_cluster > std::numeric_limits<std::uint16_t>::max()) {
    // Clusters of 64 KiB or more do not fit the 16-bit width the count is
    // made in; the true product is what the drive holds.
    return static_cast<std::int64_t>(bytes_per_cluster) *
           space.available_clusters;
  }
  const std::uint32_t free_bytes =
      static_cast<std::uint16_t>(bytes_per_cluster) *
      static_cast<std::uint32_t>(space.available_clusters);
  return free_bytes;
}

}  // namespace

std::int64_t GetFreeSpace(ServiceLayer& services, std::string_view drive_text) {
  ServiceGuard guard(services);
  // A system without host paths takes such a text as it takes any other
  // drive text.
  HostPaths* const host_paths = services.host_paths;
  if (host_paths != nullptr && !drive_text.empty() &&
      drive_text.front() == '/') {
    const auto answer = guard.GuardedDosCall(
        [&] { return host_paths->GetFreeSpaceOfPath(drive_text); });
    // A missing path has no free space.
    return answer && answer->ok() ? ToByteCount(answer->value) : 0;
  }
  const std::uint8_t drive = DriveNumberOf(drive_text);
  const auto space = guard.GuardedDosCall(
      [&] { return services.drives.GetDiskFreeSpace(drive); });
  if (!space) return 0;
  if (space->available_bytes) return ToByteCount(*space->available_bytes);
  // FFFFh (any value with the top bit set) marks a drive that is not valid.
  if ((space->sectors_per_cluster & 0x8000) != 0) return 0;
  return FromClusters(*space);
}

}  // namespace tavrel
