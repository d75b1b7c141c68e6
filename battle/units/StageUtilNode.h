// The battle's cache of unit animation names: one "animation_data" row per unit, read once
// and then served for the nine generic names a unit plays. Created and owned by the battle
// world. The rows read are kept for later battles while the tables are unchanged (the table
// version, data/util/KeptValues.h); clearKeptUnitAniInfos forgets them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"

struct _ST_ANI_INFO {
    std::string unitName;
    // "stand", "move", "attack", "casting", "hit", "dead", "stun", "defence", "falldown".
    std::array<std::string, 9> names;
};

class StageUtilNode : public eng::Node {
public:
    static StageUtilNode* create();
    bool init() override;

    static const std::array<const char*, 9>& kindNames();

    bool checkExistUnitAniInfo(const std::string& unitName) const;
    // Appends the unit's row; a missing row adds nothing.
    void addUnitAniInfo(const std::string& unitName);
    // The unit's own name for a generic kind, or null when the unit is not cached or the kind
    // is none of the nine.
    const std::string* getUnitAniName(const std::string& unitName, const std::string& kind) const;

    static void clearKeptUnitAniInfos();

private:
    std::vector<std::shared_ptr<const _ST_ANI_INFO>> infos_;
};

// The animation a unit plays for a generic name: its own name from the cache, else the
// generic name itself (also without a cache).
std::string unitAnimationName(const StageUtilNode* cache, const std::string& unitId, const std::string& kind);
