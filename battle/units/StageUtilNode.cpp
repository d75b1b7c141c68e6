/*
 * Finds the animation name a unit uses for a kind such as "attack". Table rows are parsed once
 * into a store shared by all nodes, and each node holds only the units added to it. A unit must
 * therefore go through addUnitAniInfo before getUnitAniName can find it; unitAnimationName falls
 * back to the kind itself.
 */
#include "battle/units/StageUtilNode.h"

#include <string_view>
#include <unordered_map>

#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "data/util/KeptValues.h"

StageUtilNode* StageUtilNode::create() { return eng::createAutoreleased<StageUtilNode>(); }

bool StageUtilNode::init() {
    infos_.clear();
    return Node::init();
}

const std::array<const char*, 9>& StageUtilNode::kindNames() {
    static const std::array<const char*, 9> names = {"stand", "move",  "attack",  "casting", "hit",
                                                     "dead",  "stun",  "defence", "falldown"};
    return names;
}

namespace {

struct KeptAniInfos {
    uint64_t version = 0;
    // Null entries: the table has no row for the unit.
    std::unordered_map<std::string, std::shared_ptr<const _ST_ANI_INFO>> rows;
};

KeptAniInfos& kept() {
    static KeptAniInfos infos;
    // A new table version empties the store. Nodes that already hold a row keep it alive and go on
    // using it.
    if (infos.version != tableValuesVersion()) {
        infos.rows.clear();
        infos.version = tableValuesVersion();
    }
    return infos;
}

std::shared_ptr<const _ST_ANI_INFO> readUnitAniInfo(const std::string& unitName) {
    const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("animation_data", unitName);
    if (!row) return nullptr;
    auto info = std::make_shared<_ST_ANI_INFO>();
    info->unitName = unitName;
    // Split at every comma, so an empty cell keeps the place of its kind (it plays the generic
    // name) instead of shifting the names after it; a short row leaves the last kinds "-1".
    info->names.fill(table_text::kNone);
    std::string_view rest(*row);
    // The first cell is skipped, as k = 0 stores nothing. For "u,idle,,hit" the names become
    // "idle", "" and "hit", and the other six stay "-1".
    for (size_t k = 0; k <= info->names.size(); ++k) {
        const size_t comma = rest.find(',');
        if (k > 0) info->names[k - 1] = std::string(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return info;
}

}  // namespace

void StageUtilNode::clearKeptUnitAniInfos() { kept().rows.clear(); }

bool StageUtilNode::checkExistUnitAniInfo(const std::string& unitName) const {
    for (const auto& i : infos_)
        if (i->unitName == unitName) return true;
    return false;
}

void StageUtilNode::addUnitAniInfo(const std::string& unitName) {
    auto& rows = kept().rows;
    auto it = rows.find(unitName);
    // A missing row is stored as null too, so the table is not searched again for that unit.
    if (it == rows.end()) it = rows.emplace(unitName, readUnitAniInfo(unitName)).first;
    if (it->second) infos_.push_back(it->second);
}

const std::string* StageUtilNode::getUnitAniName(const std::string& unitName, const std::string& kind) const {
    const auto& kinds = kindNames();
    size_t k = 0;
    while (k < kinds.size() && kind != kinds[k]) ++k;
    if (k == kinds.size()) return nullptr;
    // The pointer leads into the shared row and stays valid while this node holds it.
    for (const auto& i : infos_)
        if (i->unitName == unitName) return &i->names[k];
    return nullptr;
}

std::string unitAnimationName(const StageUtilNode* cache, const std::string& unitId, const std::string& kind) {
    if (cache) {
        const std::string* own = cache->getUnitAniName(unitId, kind);
        // An empty name and "-1" both mean the unit has no name of its own for this kind.
        if (own && !own->empty() && *own != table_text::kNone) return *own;
    }
    return kind;
}
