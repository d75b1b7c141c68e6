// The story replay screen: every listed cut-scene of "cutscene_data" as a button in a
// two-column scroll list; those the player has seen replay over the list with their own
// music, the others are dimmed. Its back button, back key and episode buttons return to the
// act world.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

namespace eng {
class EventListenerKeyboard;
}

struct _EPISODE_STORY_LIST_INFO {
    std::string file;
    eng::WeakRef<eng::Node> select;
    std::string music;
    eng::WeakRef<eng::Node> button;
    eng::ui::TapMarker marker;
};

class EpisodeStoryScene : public eng::Layer {
public:
    static constexpr int kTag = 1000000;
    static constexpr const char* kLayout = "Res/ui_story.csb";
    static constexpr const char* kRowLayout = "Res/part_story_button_info.csb";
    // The most rows listed (the table may hold more lines).
    static constexpr int kMaxRows = 200;

    static eng::Scene* createScene();
    static EpisodeStoryScene* create() { return eng::createAutoreleased<EpisodeStoryScene>(); }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void showEpisodeStoryList(int episode);
    void pressEpisodeStroyButton(int row, eng::ui::TouchEventType type);
    void pressEpisodeButton(int episode);
    void pressBackButton();

    eng::Node* basePanel() const { return base_.get(); }
    const std::vector<_EPISODE_STORY_LIST_INFO>& rows() const { return rows_; }
    int episode() const { return episode_; }

private:
    void showStoryList();

    int episode_ = 0;
    eng::WeakRef<eng::Node> base_;
    std::vector<_EPISODE_STORY_LIST_INFO> rows_;
    eng::RefPtr<eng::EventListenerKeyboard> keys_;
};
