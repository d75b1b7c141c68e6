// What the stage screens need of the app shell that is not a screen: the analytics event of a
// play start. The app installs the real one at start-up (googleAnalyticsPlayLogEvent); until
// then the event is only logged. Tests install a recording one.
#pragma once

#include <functional>
#include <string>

namespace stage_hooks {

// (stage id, name key, kind: 1 stage, 2 dungeon, 3 weekly dungeon)
using PlayStartLog = std::function<void(const std::string& stageId, const std::string& nameKey, int kind)>;
void setPlayStartLog(PlayStartLog log);
void logPlayStart(const std::string& stageId, const std::string& nameKey, int kind);

}  // namespace stage_hooks
