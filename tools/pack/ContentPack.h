// The content pack builder: turns the content sources (the repo's content/) into the Res/
// tree the game reads.
//
// Every file under the source folder goes to the same relative path under the output folder,
// either enciphered as a version-1 container (the files the game reads through
// getFileData) or copied byte for byte. Which one is decided by the rule table in the source
// folder's "pack_rules.txt" (see Rules below). "placeholders.txt" in the source folder names
// images to generate where none is committed (see Placeholder.h). Both control files are
// never copied themselves.
//
// The build is incremental: an output newer than its source is left alone, unless the rule
// table or the container keys changed since the last build (a fingerprint in the output's
// ".content_pack" file), which rebuilds everything. Every output is written to a temporary
// file and renamed into place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

namespace fs = std::filesystem;

inline constexpr const char* kRulesFile = "pack_rules.txt";
inline constexpr const char* kPlaceholdersFile = "placeholders.txt";
inline constexpr const char* kFingerprintFile = ".content_pack";

enum class Action { Copy, Cipher, Skip };
const char* actionName(Action a);

// Glob over '/'-separated relative paths: '*' matches any run of characters within one path
// segment, '?' one character other than '/', "**" any run including '/', and "**/" also
// matches nothing (so "a/**/b" matches "a/b"). Everything else matches itself.
bool globMatch(std::string_view pattern, std::string_view path);

struct Rule {
    Action action = Action::Copy;
    std::string pattern;
    int line = 0;
};

// The rule table. Text form, one rule a line, first matching rule wins, a path no rule
// matches is copied:
//   # comment
//   cipher  data/**
//   copy    map/*.tmx
//   skip    **/.*
class Rules {
public:
    // False with a message naming the line on a malformed line.
    static bool parse(const std::string& text, Rules* out, std::string* error);
    Action classify(std::string_view relPath) const;
    const std::vector<Rule>& rules() const { return rules_; }

private:
    std::vector<Rule> rules_;
};

struct BuildReport {
    int enciphered = 0;  // files written enciphered
    int copied = 0;      // files written as they are
    int generated = 0;   // placeholder images written
    int upToDate = 0;    // outputs left alone because they were newer than their source
    int skipped = 0;     // sources the rules skip (and placeholders a committed file replaces)
    bool fullRebuild = false;  // the rules or keys changed (or first build)
    std::vector<std::string> written;  // relative paths written, in order
    std::vector<std::string> errors;   // one clear message each

    std::string summary(const fs::path& out) const;
};

// Builds `out` from `src`. Returns false when anything failed (see report->errors); files that
// could be built are still written. Refuses an output folder inside the source or the other way
// round, symlinks that leave the source folder, symlink loops and special files.
bool buildContent(const fs::path& src, const fs::path& out, BuildReport* report);

// Writes a plain copy of a built tree: containers deciphered, everything else copied.
struct DecodeReport {
    int decoded = 0;
    int copied = 0;
    std::vector<std::string> errors;
};
bool decodeTree(const fs::path& in, const fs::path& dir, DecodeReport* report);

// Helpers shared with the tests.
bool readWholeFile(const fs::path& path, std::vector<uint8_t>* out);
// 64-bit FNV-1a.
uint64_t fnv1a64(const void* data, size_t len, uint64_t seed = 1469598103934665603ull);

}  // namespace pack
