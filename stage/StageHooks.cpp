/*
 * Holds four replaceable callbacks, each with a setter and a caller. A caller runs the installed
 * function or, with none installed, writes a log line and carries on, so screens can call it
 * unconditionally.
 */
#include "stage/StageHooks.h"

#include "engine/base/Log.h"

namespace stage_hooks {
namespace {
// A static inside a function is built on first use, so a setter may run during another file's
// static initialisation.
PlayStartLog& installed() {
    static PlayStartLog log;
    return log;
}
std::function<void()>& music() {
    static std::function<void()> fn;
    return fn;
}
std::function<void(eng::Node*)>& currency() {
    static std::function<void(eng::Node*)> fn;
    return fn;
}
BoxRewardPopupMaker& boxPopup() {
    static BoxRewardPopupMaker fn;
    return fn;
}
}  // namespace

void setPlayStartLog(PlayStartLog log) { installed() = std::move(log); }

void logPlayStart(const std::string& stageId, const std::string& nameKey, int kind) {
    if (installed())
        installed()(stageId, nameKey, kind);
    else
        ENG_LOG("play start: %s (%s), kind %d", stageId.c_str(), nameKey.c_str(), kind);
}

void setRestartLobbyMusic(std::function<void()> fn) { music() = std::move(fn); }
void restartLobbyMusic() {
    if (music())
        music()();
    else
        ENG_LOG("lobby music: no player installed");
}

void setCurrencyPanelFiller(std::function<void(eng::Node*)> fn) { currency() = std::move(fn); }
void fillCurrencyPanel(eng::Node* panel) {
    if (currency())
        currency()(panel);
    else
        ENG_LOG("currency panel: no filler installed");
}

void setBoxRewardPopupMaker(BoxRewardPopupMaker maker) { boxPopup() = std::move(maker); }
eng::Node* makeBoxRewardPopup(const std::vector<_MMSDI_REWARD_NFO>& rewards, const std::string& titleKey,
                              std::function<void()> onClose) {
    // onClose is handed on to the maker. When none is installed the result is null and onClose is
    // never called, so a caller that waits for the close must go on by itself.
    if (boxPopup()) return boxPopup()(rewards, titleKey, std::move(onClose));
    ENG_WARN("box reward popup: none installed");
    return nullptr;
}

}  // namespace stage_hooks
