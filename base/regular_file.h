// Files the program reads or rewrites in place are regular files: a FIFO, a device or a folder
// put in their place must not hang the program or be written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vq {

// Opens `path` for reading when it is a regular file, else nullptr (errno set). The open never
// waits (O_NONBLOCK: a FIFO without a writer would block it) and fstat decides what the file is;
// the stream then reads normally.
std::FILE* OpenRegularFile(const std::string& path);

// The whole regular file, at most `limit` bytes (false when it is longer, not a regular file or
// cannot be read).
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::size_t limit = SIZE_MAX);

// Opens `path` for writing, created when missing and emptied, when it is (or becomes) a regular
// file; a FIFO, device or folder there gives nullptr without writing anything.
std::FILE* CreateRegularFile(const std::string& path);

}  // namespace vq
