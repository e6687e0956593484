// The SHA-256 of a set file, by which the archive knows whether a set changed since it was
// archived.
#pragma once

#include <optional>
#include <string>

namespace vq {

// The digest of the bytes as 64 lower-case hex digits.
std::string Sha256Hex(const void* data, std::size_t length);

}  // namespace vq
