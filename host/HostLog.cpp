#include "host/HostLog.h"

#include <cstdio>
#include <filesystem>

#include "engine/platform/FileUtils.h"

namespace host {

std::string HostCall::text() const {
    std::string s = service + "." + method + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) s += ", ";
        s += args[i];
    }
    return s + ")";
}

namespace {
// The file keeps one call a line: control characters from the arguments (a link, a label)
// are written as \xNN so that no argument can start a line of its own.
std::string fileLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}
}  // namespace

HostLog& HostLog::instance() {
    static HostLog log;
    return log;
}

std::string HostLog::filePath() const {
    return eng::FileUtils::getInstance()->getWritablePath() + "host_calls.log";
}

void HostLog::record(const std::string& service, const std::string& method, std::vector<std::string> args) {
    HostCall call{service, method, std::move(args)};
    const std::string line = fileLine(call.text());
    bool toFile;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
        toFile = fileEnabled_;
    }
    if (!toFile) return;
    const std::string path = filePath();
    std::lock_guard<std::mutex> lock(mutex_);
    // The file lives in the writable path across runs: past its cap it starts again, the
    // previous part kept as host_calls.log.1.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxFileBytes) std::filesystem::rename(path, path + ".1", ec);
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::vector<HostCall> HostLog::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<HostCall> HostLog::callsOf(const std::string& service) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HostCall> out;
    for (const auto& c : calls_)
        if (c.service == service) out.push_back(c);
    return out;
}

std::vector<std::string> HostLog::names() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const auto& c : calls_) out.push_back(c.service + "." + c.method);
    return out;
}

size_t HostLog::count(const std::string& service, const std::string& method) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& c : calls_)
        if (c.service == service && c.method == method) ++n;
    return n;
}

void HostLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

void HostLog::setFileEnabled(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileEnabled_ = on;
}

}  // namespace host
