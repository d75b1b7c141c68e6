// Target searches of the units: monsters look for the nearest hero in sight, party heroes
// for the nearest monster in attack reach, else in sight. Distances are between the units'
// positions; the sight reach is the sight plus the loaded attack_range attribute.
#pragma once

class B2DBodyNode;
class UnitWorld;

float unitSightReach(const B2DBodyNode* unit);
float unitAttackReach(const B2DBodyNode* unit);
B2DBodyNode* getHeroInMonsterSightDist(UnitWorld* world, B2DBodyNode* unit);
B2DBodyNode* getMonsterInHeroAtkDistSightDist(UnitWorld* world, B2DBodyNode* unit);
// The nearest monster within the unit's attack reach (no special-target or AI-type rules).
B2DBodyNode* getMonsterInHeroAttackDist(UnitWorld* world, B2DBodyNode* unit);
