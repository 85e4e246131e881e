// The files role: handles onto files, devices and pipes, and the bytes that
// go through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernel/dos_types.hpp"

namespace tavrel {

class Files {
 public:
  // Opens an existing file (function 3Dh).
  virtual DosResult<Handle> Open(std::string_view path, OpenMode mode) = 0;
  // Creates a new empty ordinary file and opens it; fails with kFileExists
  // when the name is taken (function 5Bh), so it never truncates a file.
  virtual DosResult<Handle> CreateNew(std::string_view path, OpenMode mode) = 0;
  virtual DosError Close(Handle handle) = 0;
  // Reads up to `size` bytes at the file position; 0 at the end of the file.
  virtual DosResult<std::size_t> Read(Handle handle, char* buffer,
                                      std::size_t size) = 0;
  // Writes the bytes in one call; the count written is less than the size
  // when the disk is full. An empty write writes nothing.
  virtual DosResult<std::size_t> Write(Handle handle,
                                       std::string_view bytes) = 0;
  // Writes `size` bytes of a block of the same kernel's memory blocks, from
  // `offset` on, as Write does (a DOS kernel may write it in several pieces:
  // DOS is single-tasking, so nothing comes between them).
  virtual DosResult<std::size_t> WriteFromBlock(Handle handle,
                                                MemoryBlock block,
                                                std::uint32_t offset,
                                                std::uint32_t size) = 0;
  // Moves the file position; gives the new position from the start.
  virtual DosResult<std::uint64_t> Seek(Handle handle, std::int64_t offset,
                                        SeekOrigin origin) = 0;
  // Cuts the file to `size` bytes.
  virtual DosError Truncate(Handle handle, std::uint64_t size) = 0;
  // What `path` names, following links; kFileNotFound (or kPathNotFound)
  // when there is nothing by that name. Opens nothing, so it never waits
  // and never disturbs a pipe's other end. kInvalidFunction from a kernel
  // that tells the kind only of an open handle, where opening never waits
  // (DOS: a device shows only in its handle's information word): the
  // caller opens the name and asks GetHandleKind.
  virtual DosResult<FileKind> GetFileKind(std::string_view path) = 0;
  // What an open handle is: an ordinary file or a device (never a
  // directory).
  virtual DosResult<FileKind> GetHandleKind(Handle handle) = 0;

 protected:
  ~Files() = default;
};

}  // namespace tavrel
