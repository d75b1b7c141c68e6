// The record of every call the game makes into the desktop host stand-in (activity, ads,
// social login, analytics, store): an in-memory list tests read, and a text log
// ("host_calls.log") in the writable path, one line per call (control characters escaped).
// Thread-safe (the natives may be reached from any thread).
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace host {

struct HostCall {
    std::string service;            // "activity", "admob", "adcolony", "vungle", "facebook", "analytics", "store"
    std::string method;             // the method's name as the game calls it
    std::vector<std::string> args;  // arguments as text
    std::string text() const;       // "service.method(a, b)"
};

class HostLog {
public:
    // The log file starts again past this size (the older part kept as ".1").
    static constexpr unsigned long long kMaxFileBytes = 1ull << 20;
    static HostLog& instance();

    void record(const std::string& service, const std::string& method, std::vector<std::string> args = {});
    std::vector<HostCall> calls() const;
    // Calls of one service, in order.
    std::vector<HostCall> callsOf(const std::string& service) const;
    // "service.method" of every call, in order (handy for order checks).
    std::vector<std::string> names() const;
    // Number of calls of service.method.
    size_t count(const std::string& service, const std::string& method) const;
    void clear();

    // The log file (writable path + "host_calls.log"); off turns the file off.
    void setFileEnabled(bool on);
    std::string filePath() const;

private:
    HostLog() = default;
    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
    bool fileEnabled_ = true;
};

}  // namespace host
