// What the stage screens need of the app shell and of higher folders that is not a whole
// screen: the analytics event of a play start, the lobby music, the currency panel filler
// and the inventory's box reward popup. Their owners install them at start-up; until then
// each is only logged. Tests install recording ones.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/records/Boxes.h"
#include "engine/core/Node.h"

namespace stage_hooks {

// (stage id, name key, kind: 1 stage, 2 dungeon, 3 weekly dungeon)
using PlayStartLog = std::function<void(const std::string& stageId, const std::string& nameKey, int kind)>;
void setPlayStartLog(PlayStartLog log);
void logPlayStart(const std::string& stageId, const std::string& nameKey, int kind);

// Stops the music and starts "sdbgm_lobby0" looping.
void setRestartLobbyMusic(std::function<void()> fn);
void restartLobbyMusic();

// Fills a currency panel ("box_vc1" gold, "box_vc3" gems) with the player's gold and gems.
void setCurrencyPanelFiller(std::function<void(eng::Node* panel)> fn);
void fillCurrencyPanel(eng::Node* panel);

// The box reward popup of the inventory for host type 27 (the weekly dungeon screen): a new
// node showing the rewards under the title key, whose close button calls onClose.
using BoxRewardPopupMaker = std::function<eng::Node*(const std::vector<_MMSDI_REWARD_NFO>& rewards,
                                                     const std::string& titleKey, std::function<void()> onClose)>;
void setBoxRewardPopupMaker(BoxRewardPopupMaker maker);
eng::Node* makeBoxRewardPopup(const std::vector<_MMSDI_REWARD_NFO>& rewards, const std::string& titleKey,
                              std::function<void()> onClose);

}  // namespace stage_hooks
