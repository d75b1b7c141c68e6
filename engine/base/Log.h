// Logging: printf-style messages to stderr (and to a sink tests can capture).
#pragma once

#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

void logMessage(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Replaces the output; pass an empty function to restore stderr. Returns the previous sink.
using LogSink = std::function<void(LogLevel, const std::string&)>;
LogSink setLogSink(LogSink sink);
// Messages below this level are dropped (default Info; GAME_LOG_DEBUG=1 turns on Debug).
void setLogLevel(LogLevel level);

}  // namespace eng

#define ENG_LOGD(...) ::eng::logMessage(::eng::LogLevel::Debug, __VA_ARGS__)
#define ENG_LOG(...) ::eng::logMessage(::eng::LogLevel::Info, __VA_ARGS__)
#define ENG_WARN(...) ::eng::logMessage(::eng::LogLevel::Warning, __VA_ARGS__)
#define ENG_ERROR(...) ::eng::logMessage(::eng::LogLevel::Error, __VA_ARGS__)
