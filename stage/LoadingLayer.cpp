/*
 * Runs a count that moves the gauge and, under a battle scene, triggers the loading steps at fixed
 * counts. init only puts up a backdrop; loadingLayoutByScnType has to follow, since it stores the
 * target type, builds the gauge and starts the schedule. From then on updateStageStart drives
 * everything until the count reaches 100 or a step fails.
 */
#include "stage/LoadingLayer.h"

#include "data/records/HeroInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "engine/base/Log.h"
#include "engine/base/PathName.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"
#include "stage/ScreenWidgets.h"
#include "stage/StagePlayScene.h"

namespace {
constexpr const char* kUpdateKey = "updateLoading";

void setGauge(eng::Node* base, int count) {
    if (auto* bar = dynamic_cast<eng::ui::LoadingBar*>(stage_ui::need(base, "gauge_loading"))) bar->setPercent(float(count));
}
}  // namespace

bool LoadingLayer::init() {
    if (!Layer::init()) return false;
    count_ = 0;
    if (eng::Node* backdrop = eng::ui::LayoutLoader::createNode("Res/ui_emty_layer.csb")) {
        addChild(backdrop);
        if (eng::Node* panel = stage_ui::need(backdrop, "base")) panel->setOpacity(0);
    }
    return true;
}

void LoadingLayer::loadingLayoutByScnType(int type) {
    targetType_ = type;
    eng::Node* layout = eng::ui::LayoutLoader::createNode("Res/ui_loading_hero.csb");
    if (layout) {
        base_ = stage_ui::need(layout, "base");
        addChild(layout);
    } else {
        ENG_WARN("loading: \"Res/ui_loading_hero.csb\" does not load; the count runs without a gauge");
    }
    setGauge(base_, 0);
    schedule([this](float) { updateStageStart(); }, kUpdateKey);
    showLoadingTip(kTipHeroes[size_t(getRandom(int(kTipHeroes.size())))]);
}

void LoadingLayer::showLoadingTip(const std::string& heroId) {
    // Stored before the early returns, so tipHero() names the chosen hero even when the layout or
    // the hero's data is missing.
    tipHero_ = heroId;
    if (!base_) return;
    _ST_J_HERO_INFO hero;
    if (!setHeroBasicData(&hero, heroId)) return;
    eng::Node* info = stage_ui::need(base_, "info_panel");
    if (!info) return;
    if (auto* illust = dynamic_cast<eng::ui::ImageView*>(stage_ui::need(info, "illust"))) {
        // The name comes from hero data and is joined to a folder, so anything but a plain
        // relative path is refused and the layout keeps its own picture.
        if (eng::isPlainRelativePath(hero.CharIllust))
            illust->loadTexture("Res/illust/" + hero.CharIllust);
        else
            ENG_WARN("loading: the illustration \"%s\" of %s is not a plain relative name", hero.CharIllust.c_str(),
                     heroId.c_str());
    }
    eng::Node* box = stage_ui::need(info, "box_tip");
    stage_ui::setTextOf(box, "name", getLocalString(hero.CharName));
    stage_ui::setTextOf(box, "text_tip", getLocalString(hero.CharDesc));
}

void LoadingLayer::updateStageStart() {
    if (stopped_) return;
    ++count_;
    setGauge(base_, count_);
    auto* scene = dynamic_cast<StagePlayScene*>(getParent());
    // Type 1 under a parent that is not the battle scene runs no steps and only counts.
    const bool inBattle = targetType_ == 1 && scene;
    if (inBattle) {
        for (size_t i = 0; i < kStepCounts.size(); ++i) {
            if (count_ != kStepCounts[i]) continue;
            // Steps are numbered from 1: count 5 runs step 1 and count 90 runs step 6.
            if (!scene->playDataLoaing(int(i) + 1)) {
                // The scene shows why and leaves; the gauge stays where it stopped.
                stopped_ = true;
                unschedule(kUpdateKey);
                return;
            }
        }
    }
    if (count_ < 100) return;
    eng::RefPtr<LoadingLayer> keep(this);  // alive until this call returns
    // The tick is stopped before the scene is told, and the layer detaches itself last.
    unschedule(kUpdateKey);
    if (inBattle) scene->loadingFinished();
    removeFromParent();
}
