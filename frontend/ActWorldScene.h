// The act world: the acts of one episode (up to six), the progress panel of the selected
// act, and the way into an unlocked act's stage map or the story replay.
#pragma once

#include <string>
#include <vector>

#include "data/progress/Progress.h"
#include "engine/core/Scene.h"

class ActWorldScene : public eng::Layer {
public:
    static constexpr int kTag = 1000000;
    static constexpr int kMaxActs = 6;
    // In the second episode only the first three acts can be entered.
    static constexpr int kOpenActsOfSecondEpisode = 3;

    static eng::Scene* createScene();
    static ActWorldScene* create() { return eng::createAutoreleased<ActWorldScene>(); }
    bool init() override;

    void showEpisodeActList(int episode);
    void showActListEpisode();
    void pressEpisodeButton(int episode);
    void pressStoryButton();
    void selectedActEpisode(int actIndex);
    void moveToSelectedActEpisode(int actIndex);
    void showActInfo(eng::Node* panel, int position);
    void pressHelpButton();
    void removeHelpPopup();
    void pressBackButton();

    // The progress ratio of an act (0.74 of its won stages and dungeons, 0.26 of its lucky
    // cats found), and the parts it is made of.
    struct ActProgress {
        int stages = 0, stagesWon = 0, dungeons = 0, dungeonsWon = 0, cats = 0, catsFound = 0;
        float ratio = 0.f;
    };
    static ActProgress computeActProgress(const _ST_ACT_DATA& act);

    int shownEpisode() const { return episode_; }
    // The indices (in the progress) of the shown episode's acts, by position.
    const std::vector<int>& shownActs() const { return shownActs_; }
    eng::Node* basePanel() const { return basePanel_; }
    eng::Node* helpPopup() const { return helpPopup_; }

private:
    bool isActOpenAt(int position) const;

    int episode_ = 0;
    eng::Node* basePanel_ = nullptr;  // of the episode layout, a child of this layer
    _ST_GAME_PROGRESS* progress_ = nullptr;
    _ST_ACT_DATA currentAct_;
    std::vector<int> shownActs_;
    eng::Node* helpPopup_ = nullptr;  // child of this layer, cleared by removeHelpPopup
};
