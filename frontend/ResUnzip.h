// Unpacking the store's expansion archive (a zip whose entries are paths relative to the
// writable folder) on a worker thread. The worker publishes only three atomic integers in a
// progress record that the screen shares with it, so the record outlives whichever of the
// two ends first. Entry names are outside input: a first pass refuses the whole archive,
// before anything is written, when one name is not a plain relative path, is longer than
// 512 bytes, or names a save file of the writable folder. Folders are made 0755 and files
// 0644; the modes and links stored in the archive are ignored.
#pragma once

#include <atomic>
#include <string>

enum UnzipState {
    kUnzipNotStarted = 0,
    kUnzipRunning = 1,
    kUnzipFailed = 2,
    kUnzipFinished = 3,
    kUnzipHandled = 99999,
};

struct UnzipProgress {
    std::atomic<int> entryCount{-1};  // set before the state becomes 1
    std::atomic<int> entriesDone{0};  // set before the state becomes 3
    std::atomic<int> state{kUnzipNotStarted};
};

// The longest entry name accepted, in bytes.
constexpr size_t kMaxArchiveEntryName = 512;
// The size of the copy chunks.
constexpr size_t kUnzipChunkBytes = 8192;

// True for an entry name the unpacker writes: plain relative (no "..", not absolute, no
// backslash), at most 512 bytes, no empty or "." step, and not a save file (or a kept or
// temporary copy of one) at the top of the writable folder.
bool isAcceptedArchiveEntryName(const std::string& name);

// Unpacks the archive into destRoot (a folder path ending in "/"). Ends with state 3 when
// every entry was written and checked (CRC and close), 2 otherwise; an archive without
// entries fails. Runs on any thread and touches nothing but the files and the record.
void unzipProgress(const std::string& archivePath, const std::string& destRoot, UnzipProgress& progress);
