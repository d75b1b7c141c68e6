/*
 * Formats a message into a stack buffer and hands it to the installed sink, or to stderr when
 * there is none.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace eng {
namespace {
std::mutex g_logMutex;
LogSink g_sink;
LogLevel g_level = std::getenv("GAME_LOG_DEBUG") ? LogLevel::Debug : LogLevel::Info;
const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "D";
        case LogLevel::Info: return "I";
        case LogLevel::Warning: return "W";
        case LogLevel::Error: return "E";
    }
    return "?";
}
}  // namespace

void logMessage(LogLevel level, const char* fmt, ...) {
    if (level < g_level) return;
    // Text beyond 2047 bytes is cut off.
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // Held through the sink call too, so messages arrive one at a time; a sink must not log or
    // call setLogSink itself.
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_sink) {
        g_sink(level, buf);
    } else {
        std::fprintf(stderr, "[%s] %s\n", levelName(level), buf);
    }
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    LogSink old = std::move(g_sink);
    g_sink = std::move(sink);
    return old;
}

void setLogLevel(LogLevel level) { g_level = level; }

}  // namespace eng
