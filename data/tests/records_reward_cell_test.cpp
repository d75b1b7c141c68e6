// The reward cell filled into the shipped reward popup layout, run headless: which panel
// shows, its texts, icons (at the image's own size) and the item count.
#include <filesystem>
#include <memory>

#include "data/records/Boxes.h"
#include "data/tests/RecordsTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widgets.h"

using namespace records_test;

namespace {

void cacheImage(const std::string& name, int w, int h) {
    eng::TextureCache::getInstance()->addImageFromRGBA(name, w, h, std::vector<uint8_t>(size_t(w * h * 4), 255));
}

class RewardCellLayoutTest : public RecordsTest {
protected:
    static constexpr const char* kLayout = "Res/popup_common_reward_0.csb";
    static constexpr const char* kPanel = "1000000/root/base/info_panel";

    void SetUp() override {
        RecordsTest::SetUp();
        if (HasFatalFailure()) return;
        // Layouts ship as plain files.
        const char* src = std::getenv("GAME_TEST_SRC");
        std::filesystem::create_directories(path("Res"));
        std::filesystem::copy_file(std::filesystem::path(src) / "content" / "popup_common_reward_0.csb", path(kLayout));
        eng::FileUtils::getInstance()->purgeCachedEntries();
        // The layout's own images and the ones the cell loads.
        cacheImage("Res/icon/icon_stone_1.png", 48, 48);
        cacheImage("Res/icon/itemicon/item_none.png", 64, 64);
        cacheImage("Res/button/btn_common.png", 180, 56);
        cacheImage("Res/icon/itemicon/ring_01.png", 40, 36);
        cacheImage("Res/icon/itemicon/ring_02.png", 42, 38);
        cacheImage("Res/icon/icon_gold_1.png", 30, 20);
        cacheImage("Res/icon/icon_exp.png", 26, 26);
        driver_ = std::make_unique<eng::HeadlessDriver>();
        eng::Scene* scene = eng::ui::createLayoutScene(kLayout);
        ASSERT_NE(scene, nullptr);
        driver_->runScene(scene);
        panel_ = driver_->find(kPanel);
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override {
        driver_.reset();
        eng::AutoreleasePool::instance().drain();
        eng::TextureCache::getInstance()->removeAllTextures();
        RecordsTest::TearDown();
    }
    eng::Node* at(const std::string& rel) const { return driver_->find(std::string(kPanel) + "/" + rel); }
    bool shown(const std::string& rel) const { return eng::ui::isShown(at(rel)); }
    std::string text(const std::string& rel) const { return eng::ui::textOf(at(rel)); }
    eng::ui::ImageView* icon(const std::string& panel) const {
        return dynamic_cast<eng::ui::ImageView*>(at(panel + "/icon"));
    }
    void show(int type, const std::string& id, int count, int pk = -1) {
        _MMSDI_REWARD_NFO r;
        r.type = type;
        r.id = id;
        r.count = count;
        r.itemPK = pk;
        showPopupReward(&r, panel_);
        driver_->step();
    }

    std::unique_ptr<eng::HeadlessDriver> driver_;
    eng::Node* panel_ = nullptr;
};

}  // namespace

TEST_F(RewardCellLayoutTest, ItemsAndRecipesFillTheItemPanel) {
    // The shipped layout shows both panels until a reward is drawn into it.
    ASSERT_TRUE(shown("vc_panel"));
    ASSERT_TRUE(shown("item_panel"));
    ASSERT_TRUE(icon("item_panel"));

    show(REWARD_ITEM, "it_ring_01", 3);
    EXPECT_FALSE(shown("vc_panel"));
    EXPECT_TRUE(shown("item_panel"));
    EXPECT_EQ(icon("item_panel")->getImageFile(), "Res/icon/itemicon/ring_01.png");
    EXPECT_EQ(icon("item_panel")->getContentSize(), (eng::Size{40, 36}));
    EXPECT_EQ(text("item_panel/text_item"), "str_it_ring_01");
    EXPECT_TRUE(shown("item_panel/count_num"));
    EXPECT_EQ(text("item_panel/count_num"), "3");

    // Drawn again with a single piece: no count is left over from the last reward.
    show(REWARD_ITEM, "it_ring_01", 1);
    EXPECT_FALSE(shown("item_panel/count_num"));

    // A recipe shows the item it crafts, never a count.
    show(REWARD_RECIPE, "rcp_ring_02", 5);
    EXPECT_TRUE(shown("item_panel"));
    EXPECT_EQ(icon("item_panel")->getImageFile(), "Res/icon/itemicon/ring_02.png");
    EXPECT_EQ(icon("item_panel")->getContentSize(), (eng::Size{42, 38}));
    EXPECT_EQ(text("item_panel/text_item"), "str_it_ring_02");
    EXPECT_FALSE(shown("item_panel/count_num"));

    // A recipe without an id, a card and a hero show nothing at all.
    for (auto [type, id] : {std::pair{REWARD_RECIPE, "-1"}, {REWARD_RECIPE, ""}, {REWARD_CARD, "x"}, {REWARD_MERC, "x"}}) {
        show(type, id, 1);
        EXPECT_FALSE(shown("item_panel")) << type << " " << id;
        EXPECT_FALSE(shown("vc_panel")) << type << " " << id;
    }
}

TEST_F(RewardCellLayoutTest, CurrenciesFillTheCurrencyPanel) {
    show(REWARD_GOLD, "", 1500);
    EXPECT_TRUE(shown("vc_panel"));
    EXPECT_FALSE(shown("item_panel"));
    EXPECT_EQ(icon("vc_panel")->getImageFile(), "Res/icon/icon_gold_1.png");
    EXPECT_EQ(icon("vc_panel")->getContentSize(), (eng::Size{30, 20}));
    EXPECT_EQ(text("vc_panel/txt_name"), "Gold");
    EXPECT_EQ(text("vc_panel/count_num"), "1500");

    show(REWARD_EXP, "", 75);
    EXPECT_EQ(icon("vc_panel")->getImageFile(), "Res/icon/icon_exp.png");
    EXPECT_EQ(text("vc_panel/txt_name"), "Exp");
    EXPECT_EQ(text("vc_panel/count_num"), "75");

    // Stone keeps the icon and name of the layout.
    show(REWARD_STONE, "", 12);
    EXPECT_TRUE(shown("vc_panel"));
    EXPECT_EQ(text("vc_panel/count_num"), "12");
    EXPECT_EQ(text("vc_panel/txt_name"), "Exp");  // the cell is the one drawn into before
    eng::Scene* fresh = eng::ui::createLayoutScene(kLayout);
    ASSERT_NE(fresh, nullptr);
    driver_->runScene(fresh);
    panel_ = driver_->find(kPanel);
    show(REWARD_STONE, "", 12);
    EXPECT_EQ(icon("vc_panel")->getImageFile(), "Res/icon/icon_stone_1.png");
    EXPECT_EQ(text("vc_panel/txt_name"), "Stone");
    EXPECT_EQ(text("vc_panel/count_num"), "12");

    // A missing image keeps the one shown; gems have none cached here.
    show(REWARD_GEM, "", 4);
    EXPECT_EQ(icon("vc_panel")->getImageFile(), "Res/icon/icon_stone_1.png");
    EXPECT_EQ(text("vc_panel/txt_name"), "Gem");
}

TEST_F(RewardCellLayoutTest, NullsAndCellsWithoutThePanels) {
    _MMSDI_REWARD_NFO r;
    r.type = REWARD_GOLD;
    r.count = 9;
    showPopupReward(nullptr, panel_);
    showPopupReward(&r, static_cast<eng::Node*>(nullptr));
    EXPECT_TRUE(shown("vc_panel"));  // untouched
    EXPECT_TRUE(shown("item_panel"));
    // A cell without the panels or widgets is skipped, not a crash.
    eng::Node* bare = eng::Node::create();
    panel_->addChild(bare);
    showPopupReward(&r, bare);
    eng::ui::Text* wrong = eng::ui::Text::create();
    wrong->setName("vc_panel");  // a text where a panel is expected: widgets are missing
    bare->addChild(wrong);
    showPopupReward(&r, bare);
    EXPECT_TRUE(wrong->isVisible());
    EXPECT_EQ(wrong->getString(), "");
}
