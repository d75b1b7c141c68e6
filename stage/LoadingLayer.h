// The battle's loading gauge: a hero tip over "Res/ui_loading_hero.csb" and a count from 0
// to 100, one a frame. Inside the battle scene (target type 1) the counts 5, 15, 30, 50, 70
// and 90 run the scene's six loading steps, and 100 ends the loading (the giant hero, the
// weekly wave dungeon's start) and removes the layer. Anywhere else it only counts and goes.
// A step that fails (no world) stops the count where it is: the scene shows why and leaves.
#pragma once

#include <array>
#include <string>

#include "engine/core/Scene.h"

class LoadingLayer : public eng::Layer {
public:
    static constexpr std::array<const char*, 10> kTipHeroes = {
        "chhero_3", "chhero_10", "chhero_17", "chmerce_3", "chmerce_4",
        "chmerce_6", "chmerce_7", "chmerce_8", "chmerce_9", "chmerce_5"};
    static constexpr std::array<int, 6> kStepCounts = {5, 15, 30, 50, 70, 90};

    static LoadingLayer* create() { return eng::createAutoreleased<LoadingLayer>(); }
    bool init() override;

    void loadingLayoutByScnType(int type);
    void updateStageStart();
    // The tip of one of the ten heroes.
    void showLoadingTip(const std::string& heroId);

    int count() const { return count_; }
    int targetType() const { return targetType_; }
    bool stopped() const { return stopped_; }
    eng::Node* layoutBase() const { return base_; }
    const std::string& tipHero() const { return tipHero_; }

private:
    int count_ = 0;
    int targetType_ = -1;
    bool stopped_ = false;
    eng::Node* base_ = nullptr;  // inside this layer's children
    std::string tipHero_;
};
