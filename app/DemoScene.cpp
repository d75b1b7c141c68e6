/*
 * Builds one layer that tries out the engine: sprites with endless actions, a grid, an optional
 * label, a map, a skeleton, touch, keys and music. init() first makes sure the placeholder
 * textures are in the cache, then creates the nodes, with the z order deciding what covers what. A
 * node that cannot be created is left out and the rest still shows. The touch handler later
 * reaches the star through the pointer init() stored.
 */
#include "app/DemoScene.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/services/GameSound.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/tmx/TmxMapNode.h"
#ifdef GAME_HAVE_LABEL
#include "engine/nodes/Label.h"
#endif

namespace {
// Builds n by n RGBA pixels row by row. A square is dark when its column and row numbers add up to
// an odd number: with cells of 8, pixel (8, 0) gives 1 + 0 and is dark, (8, 8) gives 1 + 1 and is
// light.
std::vector<uint8_t> makeChecker(int n, int cell) {
    // size_t comes first so that the product is not computed in int.
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool dark = ((x / cell) + (y / cell)) % 2;
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = dark ? 40 : 230;
            p[1] = dark ? 90 : 200;
            p[2] = dark ? 200 : 60;
            p[3] = 255;
        }
    return px;
}
std::vector<uint8_t> makeDisc(int n) {
    // Zero-filled, so the pixels the loop skips outside the disc stay fully transparent.
    std::vector<uint8_t> px(size_t(n) * n * 4, 0);
    // For n = 48 the centre is 23.5, between the two middle pixels, and the radius 24. A corner
    // lies about 33.2 away and is skipped.
    const float c = (n - 1) / 2.f, r = n / 2.f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
            if (d > r) continue;
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = 255;
            // Green fades from nearly 255 in the middle to 80 at the rim. As d is at most r here,
            // the value stays within a byte.
            p[1] = uint8_t(80 + 175 * (1 - d / r));
            p[2] = 60;
            p[3] = 255;
        }
    return px;
}
// Tries the shipped image first. The second lookup finds something only after
// DemoTextures::ensure() has run.
eng::Texture* shippedOr(const char* file, const char* key) {
    auto* cache = eng::TextureCache::getInstance();
    if (eng::Texture* t = cache->getTextureForKey(file)) return t;
    return cache->getTextureForKey(key);
}
}  // namespace

// Can be called again at little cost: a key already in the cache keeps its texture and no pixels
// are made. The sizes passed must match the buffers, 64 and 48 on a side.
void DemoTextures::ensure() {
    auto* cache = eng::TextureCache::getInstance();
    if (!cache->getTextureForKey(checkerKey())) cache->addImageFromRGBA(checkerKey(), 64, 64, makeChecker(64, 8));
    if (!cache->getTextureForKey(discKey())) cache->addImageFromRGBA(discKey(), 48, 48, makeDisc(48));
}

eng::Scene* DemoLayer::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    // kTag has the same value as AppDelegate::kScreenTag, so the application's life-cycle hooks
    // find this layer too.
    if (auto* layer = eng::createAutoreleased<DemoLayer>()) scene->addChild(layer, 0, kTag);
    return scene;
}

bool DemoLayer::init() {
    if (!eng::Layer::init()) return false;
    setName("DemoLayer");
    // Must come before the shippedOr calls below, which fall back to these textures.
    DemoTextures::ensure();
    const eng::Size win = eng::Director::getInstance()->getWinSize();

    if (auto* bg = eng::LayerColor::create(eng::Color4B{24, 28, 48, 255}, win.width, win.height)) addChild(bg, -10);

    if (auto* grid = eng::DrawNode::create()) {
        // Both edges are included: a width of 1280 gives 17 lines, from 0 to 1280.
        for (float x = 0; x <= win.width; x += 80) grid->drawLine({x, 0}, {x, win.height}, {0.3f, 0.3f, 0.5f, 1.f});
        for (float y = 0; y <= win.height; y += 80) grid->drawLine({0, y}, {win.width, y}, {0.3f, 0.3f, 0.5f, 1.f});
        grid->drawSolidCircle({win.width * 0.5f, win.height * 0.5f}, 120, 0, 48, {0.2f, 0.5f, 0.3f, 0.6f});
        grid->setName("grid");
        addChild(grid, -5);
    }

    // Shipped images are used when the pack has them; otherwise the in-memory placeholders.
    eng::Texture* checker = shippedOr("Res/demo/checker.png", DemoTextures::checkerKey());
    eng::Texture* disc = shippedOr("Res/demo/disc.png", DemoTextures::discKey());

    spinner_ = eng::Sprite::createWithTexture(checker);
    if (spinner_) {
        spinner_->setName("spinner");
        spinner_->setPosition(win.width * 0.5f, win.height * 0.5f);
        spinner_->setScale(2.f);
        spinner_->runAction(eng::RepeatForever::create(eng::RotateBy::create(2.f, 360.f)));
        addChild(spinner_, 1);
    }
    mover_ = eng::Sprite::createWithTexture(checker);
    if (mover_) {
        mover_->setName("mover");
        mover_->setPosition(160, 160);
        // The two moves cancel out, so the sprite swings between x 160 and 1120 without drifting,
        // however often it repeats.
        mover_->runAction(eng::RepeatForever::create(eng::Sequence::create(
            {eng::MoveBy::create(1.f, {960, 0}), eng::MoveBy::create(1.f, {-960, 0})})));
        addChild(mover_, 2);
    }
    star_ = eng::Sprite::createWithTexture(disc);
    if (star_) {
        star_->setName("star");
        star_->setPosition(win.width * 0.5f, win.height * 0.25f);
        // ScaleTo names a final scale, not a change, so each round ends at exactly 1.
        star_->runAction(eng::RepeatForever::create(
            eng::Sequence::create({eng::ScaleTo::create(0.5f, 1.5f), eng::ScaleTo::create(0.5f, 1.f)})));
        addChild(star_, 3);
    }

#ifdef GAME_HAVE_LABEL
    if (auto* text = eng::Label::createWithSystemFont("Engine demo", "sans", 40)) {
        text->setName("title");
        text->setPosition(win.width * 0.5f, win.height - 60);
        addChild(text, 4);
        // Stays null in a build without labels or when creation fails, so users of label() must
        // allow for that.
        label_ = text;
    }
#endif

    // The sample pack's isometric map and skeleton, when the pack is there.
    if (auto* map = eng::TmxMapNode::create("Res/map/sample_iso.tmx")) {
        map->setName("map");
        map->setScale(0.75f);
        map->setPosition(20, 20);
        addChild(map, -4);
    }
    if (auto* unit = eng::SkeletonNode::createWithFiles("Res/skeletons/sample_unit.json", "Res/skeletons/sample_unit.atlas")) {
        unit->setName("unit");
        unit->setPosition(win.width * 0.82f, win.height * 0.3f);
        unit->setScale(3.f);
        unit->setAnimation(0, "walk", true);
        addChild(unit, 5);
    }

    auto* touch = eng::EventListenerTouchOneByOne::create();
    // Returning true claims the touch, so that its end is reported to this listener as well.
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
        ++taps_;
        // The tap is counted and heard even when the star could not be created.
        if (star_) star_->setPosition(t->getLocation());
        GameSound::getInstance()->gamePlayEffect("sdfx_menu", false);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) eng::Director::getInstance()->end();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    // The sample pack's title music (silent when the pack has no sound folder).
    GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_title", true);
    // Starts the track chosen on the line before, so the two calls keep this order.
    GameSound::getInstance()->gamePlayBackgroundMusic();
    return true;
}
