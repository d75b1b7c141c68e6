#include "stage/StageHooks.h"

#include "engine/base/Log.h"

namespace stage_hooks {
namespace {
PlayStartLog& installed() {
    static PlayStartLog log;
    return log;
}
}  // namespace

void setPlayStartLog(PlayStartLog log) { installed() = std::move(log); }

void logPlayStart(const std::string& stageId, const std::string& nameKey, int kind) {
    if (installed())
        installed()(stageId, nameKey, kind);
    else
        ENG_LOG("play start: %s (%s), kind %d", stageId.c_str(), nameKey.c_str(), kind);
}

}  // namespace stage_hooks
