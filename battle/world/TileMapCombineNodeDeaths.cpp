// Spawns, deaths, drops, waves and revives of the running battle.
#include "battle/world/TileMapCombineNode.h"

void TileMapCombineNode::addGiantHero(const std::string& unitId) { (void)unitId; }
void TileMapCombineNode::showGiantHero() {}
void TileMapCombineNode::hideGiantHero() {}
void TileMapCombineNode::removeDeadMonster() {}
void TileMapCombineNode::removeDeadHero() {}
void TileMapCombineNode::allHeroRevive() {}
void TileMapCombineNode::oneSoldierRevive(const std::string& unitId) { (void)unitId; }
void TileMapCombineNode::changeMonsterHpMinimumVal() {}
void TileMapCombineNode::waveMonsterSpawn() {}
void TileMapCombineNode::checkSurpriseMonsterTime(float dt) { (void)dt; }
