// The enciphered container on disk: whole-file reads through the engine's file access and
// whole-file writes through the saves' atomic writer (data/store/AtomicFile.h).
#pragma once

#include <memory>
#include <string>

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
