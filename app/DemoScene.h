// An engine demo scene: a few sprites (placeholder textures made in memory when no image is
// shipped), a label, a draw node and running actions. A tap moves the star sprite there;
// the back key ends the run. The title music plays, and each tap plays the menu effect.
#pragma once

#include "engine/core/Scene.h"

namespace eng {
class Sprite;
class Node;
}

class DemoLayer : public eng::Layer {
public:
    static constexpr int kTag = 1000000;
    static eng::Scene* createScene();
    bool init() override;

    eng::Sprite* spinner() const { return spinner_; }
    eng::Sprite* mover() const { return mover_; }
    eng::Sprite* star() const { return star_; }
    eng::Node* label() const { return label_; }
    int taps() const { return taps_; }

private:
    eng::Sprite* spinner_ = nullptr;
    eng::Sprite* mover_ = nullptr;
    eng::Sprite* star_ = nullptr;
    eng::Node* label_ = nullptr;
    int taps_ = 0;
};

// A square RGBA texture kept in the texture cache under `key` (a checker or a disc).
class DemoTextures {
public:
    static const char* checkerKey() { return "demo/checker"; }
    static const char* discKey() { return "demo/disc"; }
    static void ensure();
};
