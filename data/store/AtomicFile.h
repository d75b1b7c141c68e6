// The saves' atomic writes: the engine's one atomic writer (eng::writeFileAtomically), with
// the damaged file a read found kept aside before its replacement goes in.
#pragma once

#include <cstddef>
#include <string>

// Writes bytes to path through a temporary file in the same folder and a rename.
// When a read of path found a damaged file (noteUnreadableFile), the damaged file is first
// kept as path + kDamagedFileSuffix (unless such a copy exists already), so replacing a
// save that could not be read never destroys its bytes. Temporary files that an interrupted
// write of path left behind are removed first.
bool writeFileAtomically(const std::string& path, const void* data, size_t len);

constexpr const char* kDamagedFileSuffix = ".damaged";
// Remembers that the file at path exists but could not be read (the container readers call
// it for a damaged container; a parser may call it for text that does not parse).
void noteUnreadableFile(const std::string& path);

namespace container_testing {
// Makes the next atomic writes fail after `bytes` bytes (as a crash or a full disk
// would), -1 turns it off. For tests only.
void failWritesAfter(long bytes);
}  // namespace container_testing
