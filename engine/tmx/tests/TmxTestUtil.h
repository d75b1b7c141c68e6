// Helpers for the TMX tests: encoders for layer data and a log catcher.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "engine/tmx/TmxMap.h"

namespace tmxtest {

inline std::string base64(const std::vector<uint8_t>& in) { return eng::encodeBase64(in); }

// Writes each gid as four bytes, lowest first, whatever the host's byte order: 0x80000004 becomes
// 04 00 00 80.
inline std::vector<uint8_t> gidBytes(const std::vector<uint32_t>& gids) {
    std::vector<uint8_t> out;
    for (uint32_t g : gids)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(g >> (8 * i)));
    return out;
}

// windowBits 15: zlib stream, 31: gzip stream.
inline std::vector<uint8_t> deflateBytes(const std::vector<uint8_t>& in, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH can write
    // the whole stream; total_out then trims the buffer.
    std::vector<uint8_t> out(deflateBound(&zs, in.size()) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Collects log messages while alive (and keeps them off stderr).
class LogCatcher {
public:
    // The sink keeps this object's address, so the catcher must stay where it is until its
    // destructor puts the former sink back. Nested catchers have to end in reverse order. Messages
    // below Warning are dropped.
    LogCatcher() {
        prev_ = eng::setLogSink([this](eng::LogLevel level, const std::string& msg) {
            if (level >= eng::LogLevel::Warning) messages.push_back(msg);
        });
    }
    ~LogCatcher() { eng::setLogSink(prev_); }
    bool contains(const std::string& part) const {
        for (const auto& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    std::string all() const {
        std::string s;
        for (const auto& m : messages) s += m + "\n";
        return s;
    }
    std::vector<std::string> messages;

private:
    eng::LogSink prev_;
};

// In-memory files for external tilesets.
struct MemFiles {
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
    // The reader points back at this object, which must outlive it. The path is noted before the
    // lookup, so asked also lists files that were not found.
    eng::TmxFileReader reader() {
        return [this](const std::string& path, std::vector<uint8_t>* out) {
            asked.push_back(path);
            auto it = files.find(path);
            if (it == files.end()) return false;
            out->assign(it->second.begin(), it->second.end());
            return true;
        };
    }
};

inline std::unique_ptr<eng::TmxMapInfo> parseText(const std::string& xml, MemFiles* files = nullptr,
                                                  const std::string& folder = "maps/") {
    // Without files the reader is empty, so a map that names an external tileset fails to parse.
    eng::TmxFileReader r = files ? files->reader() : eng::TmxFileReader();
    return eng::TmxMapInfo::parse(xml.data(), xml.size(), folder, r);
}

}  // namespace tmxtest
