// The widget index answers every lookup of the battle HUD's layouts as the tree walk does
// (repeated names, scopes inside the tree, names that are missing), and falls back to the walk
// for a scope it does not hold; copies of a kept layout share the index's shape only while
// they still have it.
#include "stage/WidgetIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/Director.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/KeptTreeNote.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "stage/tests/BuiltContent.h"

namespace {

using stage_ui::WidgetIndex;

void collect(eng::Node* n, std::vector<eng::Node*>& out) {
    out.push_back(n);
    for (eng::Node* c : n->getChildren()) collect(c, out);
}

eng::Node* named(const std::string& name, std::initializer_list<eng::Node*> children = {}) {
    eng::Node* n = eng::Node::create();
    n->setName(name);
    for (eng::Node* c : children) n->addChild(c);
    return n;
}

class WidgetIndexTest : public screen_test::BuiltContentTest {
protected:
    WidgetIndexTest() : BuiltContentTest("ui_hud.csb") {}
};

// Every name of the tree (and two it lacks) under every scope of it; how many names repeat.
size_t expectEveryLookupAsTheWalk(const WidgetIndex& index, eng::Node* root) {
    std::vector<eng::Node*> nodes;
    collect(root, nodes);
    std::set<std::string> names{"", "no_such_widget"};
    for (eng::Node* n : nodes) names.insert(n->getName());
    EXPECT_EQ(index.size(), nodes.size());
    size_t repeated = 0;
    for (const std::string& name : names) {
        size_t count = 0;
        for (eng::Node* n : nodes) count += n->getName() == name;
        repeated += count > 1;
        for (eng::Node* scope : nodes) {
            EXPECT_EQ(index.seek(scope, name), eng::ui::seekByName(scope, name))
                << "\"" << name << "\" under " << eng::ui::namePathOf(scope);
            if (index.seek(scope, name) != eng::ui::seekByName(scope, name)) return repeated;
        }
    }
    return repeated;
}

TEST_F(WidgetIndexTest, EveryLookupOfTheHudLayoutsEqualsTheTreeWalk) {
    for (const char* file : {"Res/ui_hud.csb", "Res/part_boss_hud.csb", "Res/part_wave_text.csb"}) {
        SCOPED_TRACE(file);
        // Built afresh, the first copy (which notes the shape), a copy that uses the noted shape.
        for (int load = 0; load < 3; ++load) {
            SCOPED_TRACE(load);
            std::shared_ptr<eng::ui::KeptTreeNote> note;
            eng::Node* root = eng::ui::LayoutLoader::createNode(file, &note);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(note != nullptr, load > 0);
            WidgetIndex index;
            index.build(root, note.get());
            const size_t repeated = expectEveryLookupAsTheWalk(index, root);
            if (std::string(file) == "Res/ui_hud.csb") {
                EXPECT_GT(repeated, 5u);  // the boxes and slots repeat names
            }
        }
    }
}

TEST_F(WidgetIndexTest, ACopyChangedBeforeItsIndexIsIndexedAsItIsAndTheNextCopyAsItCame) {
    const std::string file = "Res/ui_hud.csb";
    eng::ui::LayoutLoader::createNode(file);
    std::shared_ptr<eng::ui::KeptTreeNote> note;
    WidgetIndex first;
    first.build(eng::ui::LayoutLoader::createNode(file, &note), note.get());
    ASSERT_NE(note, nullptr);
    struct Case {
        const char* what;
        std::function<void(eng::Node*)> change;
    };
    const Case cases[] = {
        {"a node renamed", [](eng::Node* root) { root->getChildren().front()->setName("renamed"); }},
        {"children swapped between parents (same count)",
         [](eng::Node* root) {
             std::vector<eng::Node*> nodes;
             collect(root, nodes);
             eng::Node* leaf = nodes.back();
             leaf->retain();
             leaf->removeFromParent();
             root->addChild(leaf);
             leaf->release();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<eng::ui::KeptTreeNote> same;
        eng::Node* changed = eng::ui::LayoutLoader::createNode(file, &same);
        ASSERT_EQ(same, note);
        c.change(changed);
        WidgetIndex index;
        index.build(changed, note.get());
        expectEveryLookupAsTheWalk(index, changed);
        eng::Node* untouched = eng::ui::LayoutLoader::createNode(file, &same);
        index.build(untouched, note.get());
        expectEveryLookupAsTheWalk(index, untouched);
    }
}

TEST_F(WidgetIndexTest, NestedAndRepeatedNamesKeepTheWalkOrder) {
    // a: x1 is found before the x under a deeper sibling; a scope named like the name is its own answer.
    eng::Node* x1 = named("x");
    eng::Node* x2 = named("x");
    eng::Node* x3 = named("x", {named("y")});
    eng::Node* innerA = named("a", {x3});
    eng::Node* b = named("b", {innerA});
    eng::Node* root = named("a", {named("p", {x1}), x2, b});
    root->retain();
    WidgetIndex index;
    index.build(root);
    struct Case { eng::Node* scope; const char* name; eng::Node* want; };
    const Case cases[] = {{root, "x", x1}, {b, "x", x3}, {b, "a", innerA}, {root, "a", root},
                          {x3, "x", x3},   {x2, "y", nullptr}, {x1, "x", x1}, {b, "p", nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(index.seek(c.scope, c.name), c.want) << c.name << " under " << eng::ui::namePathOf(c.scope);
        EXPECT_EQ(index.seek(c.scope, c.name), eng::ui::seekByName(c.scope, c.name));
    }
    EXPECT_EQ(index.seek(nullptr, "x"), nullptr);
    // Renamed after the build: found under neither name, and the other nodes of its old name still are.
    x1->setName("z");
    EXPECT_EQ(index.seek(root, "x"), x2);
    EXPECT_EQ(index.seek(root, "z"), nullptr);
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.seek(b, "x"), x3);  // not held: the walk answers
    root->release();
}

// A cleared index hands its room to the next build: indexes alive at the same time never share it.
TEST_F(WidgetIndexTest, IndexesAliveTogetherKeepTheirOwnNodesThroughClearsAndRebuilds) {
    eng::Node* big = named("big", {named("a", {named("x"), named("y")}), named("b", {named("x")})});
    eng::Node* small = named("small", {named("x")});
    big->retain();
    small->retain();
    WidgetIndex first, second, third;
    first.build(big);
    second.build(small);
    first.clear();
    third.build(big);
    first.build(small);
    for (const WidgetIndex* index : {&first, &second}) {
        EXPECT_EQ(index->size(), 2u);
        EXPECT_EQ(index->seek(small, "x"), small->getChildren().front());
        EXPECT_FALSE(index->holds(big));
    }
    EXPECT_EQ(third.size(), 6u);
    EXPECT_EQ(third.seek(big, "x"), eng::ui::seekByName(big, "x"));
    EXPECT_EQ(third.seek(big->getChildren().back(), "x"), big->getChildren().back()->getChildren().front());
    eng::Director::getInstance();  // a running game has its director when a HUD goes
    third.clear();
    EXPECT_GT(WidgetIndex::keptRoom(), 0u);
    eng::Director::getInstance()->purgeCachedData();  // the purge frees the kept room
    EXPECT_EQ(WidgetIndex::keptRoom(), 0u);
    third.build(big);
    EXPECT_EQ(third.seek(big->getChildren().front(), "y"), big->getChildren().front()->getChildren().back());
    big->release();
    small->release();
}

TEST_F(WidgetIndexTest, AMissingWidgetIsReportedOncePerLookupAsByTheWalk) {
    eng::Node* inner = named("inner", {named("leaf")});
    eng::Node* root = named("root", {inner});
    root->retain();
    eng::Node* outside = named("outside", {named("leaf")});
    outside->retain();
    WidgetIndex index;
    index.build(root);
    eng::MissingLookupRecorder seen;
    EXPECT_EQ(index.need(inner, "leaf"), inner->getChildren().front());
    EXPECT_TRUE(seen.seen.empty());
    EXPECT_EQ(index.need(inner, "gone"), nullptr);
    EXPECT_EQ(index.need(inner, "gone"), nullptr);
    ASSERT_EQ(seen.seen.size(), 2u);
    eng::ui::requireByName(inner, "gone");
    ASSERT_EQ(seen.seen.size(), 3u);
    EXPECT_EQ(seen.seen[0].where, seen.seen[2].where);
    EXPECT_EQ(seen.seen[0].name, "gone");
    EXPECT_EQ(index.need(nullptr, "gone"), nullptr);  // quiet, as the HUD's own lookups are
    EXPECT_EQ(seen.seen.size(), 3u);
    EXPECT_EQ(index.need(outside, "leaf"), outside->getChildren().front());
    EXPECT_EQ(index.need(outside, "gone"), nullptr);
    EXPECT_TRUE(seen.has(eng::LookupKind::Widget, "gone", "outside"));
    root->release();
    outside->release();
}

}  // namespace
