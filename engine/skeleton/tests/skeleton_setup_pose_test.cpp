// A skeleton made wearing a skin equals one made bare and then given the skin, and both show
// what looking each slot's setup attachment up in the skins gives: on every sample skeleton and
// skin, after a skin switch, after animation steps and after a slot was changed by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/skeleton/SkeletonNode.h"
#include "engine/skeleton/tests/SkeletonTestUtil.h"
#include "engine/testing/MissingLookupRecorder.h"

using namespace eng;
using namespace eng::skel;
using namespace eng::skel::test;

namespace {

// Ties parsed data to the path it came from, relative to the content folder, which failure
// messages print. The shared pointer keeps the data alive while the tests hold raw skin and
// animation pointers taken from it.
struct Sample {
    std::string file;
    std::shared_ptr<SkeletonData> data;
};

// Every skeleton file of the sample content (read without atlas: the images play no part).
std::vector<Sample> sampleSkeletons() {
    // Without the variable the content folder is looked for under the current directory. The
    // directory iterator below is built without an error code, so a missing folder throws and
    // fails the test instead of yielding an empty list.
    const char* src = std::getenv("GAME_TEST_SRC");
    const std::filesystem::path root = std::filesystem::path(src ? src : ".") / "content";
    std::vector<Sample> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string json = text.str();
        // Content holds other JSON too, so a file counts as a skeleton when its raw text has both
        // quoted keys. This runs before parsing, so an unrelated file is skipped without being
        // reported as a broken skeleton.
        if (json.find("\"bones\"") == std::string::npos || json.find("\"slots\"") == std::string::npos) continue;
        std::string err;
        auto data = SkeletonData::fromJson(json, nullptr, 1.0f, &err, e.path().string());
        // A skeleton that fails to parse is a test failure, but a non-fatal one: the remaining
        // files are still read, and the null data is kept out of the list so that callers need not
        // check for it.
        EXPECT_TRUE(data) << e.path() << ": " << err;
        if (data) out.push_back({e.path().lexically_relative(root).string(), data});
    }
    return out;
}

// Compares floats exactly, since both skeletons are expected to come from the same arithmetic. The
// size checks are fatal because the loops index both sides with one counter; a fatal failure
// leaves this helper, while the calling test carries on.
void expectSameSkeleton(const Skeleton& a, const Skeleton& b, const std::string& what) {
    ASSERT_EQ(a.bones().size(), b.bones().size()) << what;
    for (size_t i = 0; i < a.bones().size(); ++i) {
        const Bone &p = a.bones()[i], &q = b.bones()[i];
        // The position in this array is the "value" number in a failure message: 0 to 6 are the
        // local pose, 7 to 10 the world matrix, 11 and 12 the world position.
        const float pa[] = {p.x, p.y, p.rotation, p.scaleX, p.scaleY, p.shearX, p.shearY, p.a(), p.b(), p.c(), p.d(), p.worldX(), p.worldY()};
        const float qa[] = {q.x, q.y, q.rotation, q.scaleX, q.scaleY, q.shearX, q.shearY, q.a(), q.b(), q.c(), q.d(), q.worldX(), q.worldY()};
        for (size_t k = 0; k < std::size(pa); ++k) EXPECT_EQ(pa[k], qa[k]) << what << " bone " << p.name() << " value " << k;
        EXPECT_EQ(p.children().size(), q.children().size()) << what << " bone " << p.name();
        // The child count check above is not fatal, so the loop stops at the shorter list.
        // Children are compared by bone index because their pointers lead into two different
        // skeletons.
        for (size_t k = 0; k < p.children().size() && k < q.children().size(); ++k)
            EXPECT_EQ(p.children()[k]->data().index, q.children()[k]->data().index) << what << " bone " << p.name();
    }
    ASSERT_EQ(a.slots().size(), b.slots().size()) << what;
    for (size_t i = 0; i < a.slots().size(); ++i) {
        const Slot &s = a.slots()[i], &t = b.slots()[i];
        // Compares addresses, not contents: both slots must show the very same attachment object.
        // Two slots given a texture at run time would differ here even with equal images, so
        // callers must empty such slots first.
        EXPECT_EQ(s.attachment(), t.attachment()) << what << " slot " << s.name();
        EXPECT_EQ(s.attachmentName(), t.attachmentName()) << what << " slot " << s.name();
        EXPECT_EQ(s.color, t.color) << what << " slot " << s.name();
        // Bone pointers of two skeletons never match, so each is turned into its index by
        // subtracting the start of its own bone array.
        EXPECT_EQ(&s.bone() - a.bones().data(), &t.bone() - b.bones().data()) << what << " slot " << s.name();
    }
    ASSERT_EQ(a.drawOrder().size(), b.drawOrder().size()) << what;
    for (size_t i = 0; i < a.drawOrder().size(); ++i)
        EXPECT_EQ(a.drawOrder()[i]->data().index, b.drawOrder()[i]->data().index) << what << " draw order " << i;
    EXPECT_EQ(a.skin(), b.skin()) << what;
}

// What each slot shows at setup, found the long way: the skin's attachment, else the default's.
void expectSetupLookedUp(const Skeleton& sk, const Skin* skin, const std::string& what) {
    const SkeletonData& d = sk.data();
    for (const Slot& slot : sk.slots()) {
        const std::string& name = slot.data().attachmentName;
        const Attachment* want = nullptr;
        // The lookup key is the slot's setup name, which may differ from the name of the
        // attachment found. A slot without a setup name skips both lookups and is expected to show
        // nothing.
        if (!name.empty() && skin) want = skin->getAttachment(slot.data().index, name);
        if (!name.empty() && !want && d.defaultSkin()) want = d.defaultSkin()->getAttachment(slot.data().index, name);
        EXPECT_EQ(slot.attachment(), want) << what << " slot " << slot.name();
        // When neither skin has the key, the slot must report an empty name instead of the setup
        // name it failed to find.
        EXPECT_EQ(slot.attachmentName(), want ? name : std::string()) << what << " slot " << slot.name();
        EXPECT_EQ(slot.color, slot.data().color) << what << " slot " << slot.name();
    }
    // At setup the draw order is the slot order, and the pointers must lead to this skeleton's own
    // slots, which comparing indices would not show.
    for (size_t i = 0; i < sk.drawOrder().size(); ++i) EXPECT_EQ(sk.drawOrder()[i], &sk.slots()[i]) << what;
}

}  // namespace

TEST(SkeletonSetupPose, MadeWearingASkinEqualsSkinPutOnAfterwards) {
    std::vector<Sample> samples = sampleSkeletons();
    samples.push_back({"test fixture", load()});
    bool sawSecondSkin = false;
    for (const Sample& s : samples) {
        // The null entry stands for wearing no skin, so it is tested like the others. It also
        // means the list is longer than two once the data has two skins of its own, which is what
        // the flag below looks for.
        std::vector<const Skin*> skins = {nullptr};
        for (const auto& skin : s.data->skins()) skins.push_back(skin.get());
        sawSecondSkin |= skins.size() > 2;
        for (const Skin* skin : skins) {
            const std::string what = s.file + " skin " + (skin ? skin->name() : "(none)");
            Skeleton worn(s.data, skin);
            Skeleton bare(s.data);
            bare.setSkin(skin);
            expectSetupLookedUp(worn, skin, what);
            expectSameSkeleton(worn, bare, what);
            // Going back to setup must change nothing on a skeleton whose slots are already there.
            // It also leaves the bare one as the reference for the comparison after the
            // single-slot reset below.
            bare.setSlotsToSetupPose();
            expectSameSkeleton(worn, bare, what + " setup again");

            // Slots changed by hand, then back to setup.
            if (!worn.slots().empty()) {
                // Empties the first slot and recolours the last, so the reset has both an
                // attachment and a colour to restore. With a single slot both changes land on the
                // same one.
                worn.setSlotAttachment(worn.slots()[0], nullptr, {});
                worn.slots().back().color = Color4F(0.25f, 0.5f, 0.75f, 1);
                worn.setSlotsToSetupPose();
                expectSetupLookedUp(worn, skin, what + " after a change by hand");
                worn.setSlotAttachment(worn.slots()[0], nullptr, {});
                // Restores just the one emptied slot. The rest were put back by the full reset
                // above, so the whole skeleton has to match the untouched one again.
                worn.setSlotToSetupAttachment(worn.slots()[0]);
                expectSameSkeleton(worn, bare, what + " one slot to setup");
            }

            // Every other skin put on over this one.
            for (const Skin* next : skins) {
                if (next == skin) continue;
                // One starts in the skin and the other puts it on, then both switch. A difference
                // here would mean that the way the first skin was put on leaks into the next
                // switch.
                Skeleton a(s.data, skin), b(s.data);
                b.setSkin(skin);
                a.setSkin(next);
                b.setSkin(next);
                expectSameSkeleton(a, b, what + " then " + (next ? next->name() : "(none)"));
            }

            // Every animation stepped on both, looping past its end.
            for (const auto& anim : s.data->animations()) {
                Skeleton a(s.data, skin), b(s.data);
                b.setSkin(skin);
                b.setSlotsToSetupPose();
                AnimationState sa(s.data), sb(s.data);
                sa.setAnimation(0, anim.get(), true);
                sb.setAnimation(0, anim.get(), true);
                // The steps add up to 0.54 s plus the duration, so the loop end is crossed
                // whatever the length: a 1 s animation stops at 1.54, which is 0.54 into its
                // second round. The zero step applies the pose at time 0.
                for (float dt : {0.0f, 0.13f, 0.41f, anim->duration}) {
                    step(sa, a, dt);
                    step(sb, b, dt);
                }
                expectSameSkeleton(a, b, what + " animation " + anim->name);
                a.setToSetupPose();
                a.updateWorldTransform();
                expectSetupLookedUp(a, skin, what + " animation " + anim->name + " then setup");
            }
        }
    }
    // Keeps the test from passing on data where there is no real skin switch to try.
    EXPECT_TRUE(sawSecondSkin) << "no sample skeleton with two skins";
}

TEST(SkeletonSetupPose, NodeWearsItsSkinFromTheStartAndReportsAnUnknownOne) {
    auto d = load();
    RefPtr<SkeletonNode> red(SkeletonNode::createWithData(d, "red"));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->getSkeleton().skin(), d->findSkin("red"));
    EXPECT_EQ(red->findSlot("body")->attachment()->name(), "body_red");

    // Created after the red node, so that it records just the lookups made for the unknown skin.
    // The node must still be made, wear no skin and report the name exactly once.
    MissingLookupRecorder missing;
    RefPtr<SkeletonNode> bare(SkeletonNode::createWithData(d, "nope"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getSkeleton().skin(), nullptr);
    EXPECT_EQ(bare->findSlot("body")->attachment()->name(), "body");
    ASSERT_EQ(missing.seen.size(), 1u);
    EXPECT_EQ(missing.seen[0].kind, LookupKind::Skin);
    EXPECT_EQ(missing.seen[0].name, "nope");
}

// A new skeleton is a copy of the data's kept setup-pose skeleton for its skin. The copy equals
// one built bone by bone (also after animation steps, skin switches and slots changed by hand),
// its links point into itself, and nothing done to copies reaches the kept one.
TEST(SkeletonSetupPose, CopyOfTheKeptSkeletonEqualsOneBuiltAndLeavesTheKeptOneAlone) {
    std::vector<Sample> samples = sampleSkeletons();
    samples.push_back({"test fixture", load()});
    for (const Sample& s : samples) {
        std::vector<const Skin*> skins = {nullptr};
        for (const auto& skin : s.data->skins()) skins.push_back(skin.get());
        for (const Skin* skin : skins) {
            const std::string what = s.file + " skin " + (skin ? skin->name() : "(none)");
            Skeleton copy(s.data, skin);
            const Skeleton built(Skeleton::Built{}, s.data, skin);
            const Skeleton* kept = s.data->setupPrototype(skin);
            // Fatal, because the kept skeleton is dereferenced further down.
            ASSERT_NE(kept, nullptr) << what;
            expectSameSkeleton(copy, built, what);
            for (const Bone& b : copy.bones()) {
                // A plain member-wise copy would leave these links pointing into the kept
                // skeleton. Posing the copy would then read or change the shared one, so owner,
                // parent, children and draw order are each followed back to the copy.
                EXPECT_EQ(&b.skeleton(), &copy) << what;
                if (b.parent()) {
                    EXPECT_EQ(&b.parent()->skeleton(), &copy) << what;
                }
                for (const Bone* c : b.children()) EXPECT_EQ(&c->skeleton(), &copy) << what;
            }
            for (const Slot* slot : copy.drawOrder()) EXPECT_EQ(&slot->bone().skeleton(), &copy) << what;

            // Changed on the copy and on a built one alike.
            Skeleton twin(Skeleton::Built{}, s.data, skin);
            // Both get the same edits in the same order, so a later difference can only come from
            // how they were made. The reference built above stays untouched for the checks on the
            // kept skeleton.
            for (Skeleton* sk : {&copy, &twin}) {
                sk->x = 12;
                sk->flipX = true;
                sk->bones()[0].rotation += 30;
                if (!sk->slots().empty()) {
                    sk->setSlotAttachment(sk->slots()[0], nullptr, {});
                    sk->slots().back().color = Color4F(0.25f, 0.5f, 0.75f, 1);
                    sk->setSlotTexture(sk->slots().back().name(), "Res/none.png", Size(8, 8));
                    std::swap(sk->drawOrder().front(), sk->drawOrder().back());
                }
                // Starts with no skin and ends on the last one in the list, so that is the skin
                // both wear while the animations run.
                for (const Skin* next : skins) sk->setSkin(next);
                sk->updateWorldTransform();
            }
            for (const auto& anim : s.data->animations()) {
                // The states are new for each animation but the skeletons are not: every run
                // starts from the pose the one before it left, which lets differences add up.
                AnimationState sa(s.data), sb(s.data);
                sa.setAnimation(0, anim.get(), true);
                sb.setAnimation(0, anim.get(), true);
                for (float dt : {0.0f, 0.13f, anim->duration}) {
                    step(sa, copy, dt);
                    step(sb, twin, dt);
                }
            }
            // Each holds its own image region: compared by what it shows, then put aside.
            if (!copy.slots().empty()) {
                const Attachment* mine = copy.slots().back().attachment();
                const Attachment* its = twin.slots().back().attachment();
                // Fatal, so that below a non-null attachment on one side guarantees one on the
                // other before it is dereferenced.
                ASSERT_EQ(mine == nullptr, its == nullptr) << what;
                if (mine) {
                    EXPECT_EQ(mine->type(), its->type()) << what;
                    EXPECT_EQ(mine->name(), its->name()) << what;
                }
                copy.setSlotAttachment(copy.slots().back(), nullptr, {});
                twin.setSlotAttachment(twin.slots().back(), nullptr, {});
            }
            expectSameSkeleton(copy, twin, what + " changed");

            // The kept skeleton is still at the setup pose and a new copy shows it.
            expectSameSkeleton(*kept, built, what + " kept");
            // The skeleton comparison covers bones, slots, draw order and skin but not the
            // skeleton's own position and mirroring, so these two are checked by hand.
            EXPECT_EQ(kept->x, 0.0f) << what;
            EXPECT_FALSE(kept->flipX) << what;
            expectSameSkeleton(Skeleton(s.data, skin), built, what + " copied again");
        }
    }
}

TEST(SkeletonSetupPose, SkeletonsWithoutAKeptOneAreBuilt) {
    auto d = load();
    // Loading the same text twice gives two separate data objects. The skin therefore has the same
    // name and contents as one in the first, yet is not one of its skins. It must outlive the
    // skeletons that wear it here.
    auto other = load();
    // A skin of other data finds nothing kept: built, it wears the skin as it did.
    const Skin* foreign = other->findSkin("red");
    EXPECT_EQ(d->setupPrototype(foreign), nullptr);
    Skeleton sk(d, foreign);
    expectSameSkeleton(sk, Skeleton(Skeleton::Built{}, d, foreign), "foreign skin");
    // No data: an empty skeleton.
    Skeleton none(nullptr);
    EXPECT_TRUE(none.bones().empty());
    EXPECT_TRUE(none.slots().empty());
}
