// The enciphered container every shipped data file and every save uses:
//   [16-byte decimal L1][L1 bytes: header][16-byte decimal L2][L2 bytes: body]
// The header deciphers (header key) to the version in decimal; the version picks the
// body's key (0 and 1 have their own, any other the all-zero key). Writers always put 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace container {

constexpr int kWriteVersion = 1;
constexpr size_t kLengthField = 16;

// The 16-byte key of each role, from the build settings (data/store/DataConfig.h).
const uint8_t* headerKey();
const uint8_t* payloadKey(int version);

// Parses the decimal number at the start of a 16-byte length field: digits only, at most
// the field's width, stopped by the first other byte. Returns -1 when there is no digit.
int64_t parseLengthField(const uint8_t* field);

// Whole-file forms, no file access: encode a text as a version-1 container, and decode a
// container (false for anything damaged; never reads outside [bytes, bytes + size)).
std::vector<uint8_t> encode(const void* text, size_t len);
bool decode(const uint8_t* bytes, size_t size, std::string& text, int* version = nullptr);

}  // namespace container

// Reads a container through the engine's file access (search paths, then the name as given)
// and returns its zero-terminated plaintext, or null when missing, empty or damaged.
// *size receives the plaintext length (0 on failure); version may be null. mode is "rb".
std::unique_ptr<char[]> getFileData(const char* name, const char* mode, int* size, int* version = nullptr);
// The same into a string; false when missing or damaged.
bool getFileDataString(const std::string& name, std::string& text, int* version = nullptr);

// Enciphers text as a version-1 container at the full path. The new file is written beside
// the old one and renamed over it, so a failed or interrupted write leaves the previous
// file as it was. Returns whether the file was replaced (callers may ignore it).
bool localDataFileSave(const char* path, const char* text);
bool localDataFileSave(const std::string& path, const std::string& text);

// Copies a file byte for byte (unenciphered), also through a temporary file and rename.
// Nothing happens when the source cannot be opened or the destination cannot be written.
bool fileCopy(const char* from, const char* to);

// Writes bytes to path through a temporary file in the same folder and a rename.
// When a read of path found a damaged file (noteUnreadableFile), the damaged file is first
// kept as path + kDamagedFileSuffix (unless such a copy exists already), so replacing a
// save that could not be read never destroys its bytes.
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
