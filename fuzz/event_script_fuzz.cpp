// Fuzz entry of the stage event script loader: the input is a script's plaintext, loaded
// from memory; the wave texts each loaded wave carries are parsed as a wave start would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "battle/world/event/GameMsgEvent.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    GameMsgEvent* ev = GameMsgEvent::getInstance();
    ev->clearEventFileData();
    int heroSpawnChanged = 0;
    ev->loadEventScriptText(std::string_view(reinterpret_cast<const char*>(data), size), &heroSpawnChanged, "fuzz");
    for (auto& e : ev->events) {
        for (const auto& a : e.actions) {
            for (const auto& w : a.waves) ev->parseWaveActions(w);
        }
    }
    ev->clearEventFileData();
    return 0;
}
