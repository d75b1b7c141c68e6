// What the battle world's build asks of the battle scene it stands in: its background, the
// lucky-cat count of the stage and the stage's statistics record. The battle scene
// implements it; the world finds it as its grandparent node (a holder node of the scene
// holds the world). Without one the build simply has nobody to tell.
#pragma once

#include <string>

#include "engine/base/Math.h"

struct _STATISTIC_STAGE_PLAY_INFO;

class BattleWorldScene {
public:
    virtual ~BattleWorldScene() = default;
    // Removes the battle background image or colour layer, if any.
    virtual void delCombineMapBg() {}
    // Shows the image (stretched to the screen) or the colour behind the map layer.
    virtual void setCombineMapBgImgNode(const std::string& imageName) { (void)imageName; }
    virtual void setCombineMapBgColorLayer(const eng::Color3B& color) { (void)color; }
    // The number of lucky-cat flags placed on the stage.
    virtual void setStageLuckyCatsPlaced(int count) { (void)count; }
    // The statistics record of the stage being played (owned by GameStatistic).
    virtual void setStageStatisticInfo(_STATISTIC_STAGE_PLAY_INFO* info) { (void)info; }
};
