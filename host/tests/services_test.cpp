/*
 * Checks the simulated ad, analytics and banner services, each a singleton whose public fields act
 * as the script. A test sets what is available and how a video ends, calls the service as the game
 * would, and reads the outcome from a recorder or from the service itself. Video callbacks need no
 * stepping unless a delay is set; then the driver's time has to move on.
 */
#include <gmock/gmock.h>

#include "host/tests/HostTestSupport.h"

using host_test::HostTest;
using ::testing::ElementsAre;

namespace {

// One object listens to both video services, so a single list shows the order across them; the
// prefixes "vg." and "ac." tell them apart.
struct VideoRecorder : host::VungleListener, host::AdColonyListener {
    std::vector<std::string> seen;
    void onVungleStarted() override { seen.push_back("vg.started"); }
    void onVungleAdReward(const std::string& n) override { seen.push_back("vg.reward " + n); }
    void onVungleFinished() override { seen.push_back("vg.finished"); }
    void onAdColonyStarted(const std::string& z) override { seen.push_back("ac.started " + z); }
    // The last two arguments are left out of the record; only zone and success matter to these
    // tests.
    void onAdColonyReward(const std::string& z, bool ok, const std::string&, int) override {
        seen.push_back("ac.reward " + z + (ok ? " ok" : " no"));
    }
    void onAdColonyFinished(const std::string& z) override { seen.push_back("ac.finished " + z); }
};

TEST_F(HostTest, RewardCallbackOnlyForAWatchedVideo) {
    VideoRecorder rec;
    auto& vg = host::VungleService::instance();
    auto& ac = host::AdColonyService::instance();
    vg.setListener(&rec);
    ac.setListener(&rec);
    // Without a cached video, or a zone listed as available, a show call has nothing to play.
    vg.videoCached = true;
    ac.availableZones = {"v4vc"};
    vg.show("reward");
    ac.show("v4vc");
    // A video broken off early still starts and finishes; just the reward callback is missing.
    vg.watchToEnd = false;
    ac.watchToEnd = false;
    vg.show("reward");
    ac.show("v4vc");
    ac.show("other");  // no video in that zone
    // Ten entries: three for each watched video, two for each one broken off, and none for the
    // zone without a video.
    EXPECT_THAT(rec.seen, ElementsAre("vg.started", "vg.reward reward", "vg.finished", "ac.started v4vc",
                                      "ac.reward v4vc ok", "ac.finished v4vc", "vg.started", "vg.finished",
                                      "ac.started v4vc", "ac.finished v4vc"));
    EXPECT_EQ(ac.getStatus("v4vc"), host::AdColonyService::kStatusActive);
    EXPECT_NE(ac.getStatus("other"), host::AdColonyService::kStatusActive);
}

TEST_F(HostTest, VideoAnswerWaitsForTheDelay) {
    VideoRecorder rec;
    auto& vg = host::VungleService::instance();
    vg.setListener(&rec);
    vg.videoCached = true;
    // The delay holds back the whole group, the start included: nothing after 0.5 s, all three
    // after 1.1 s.
    vg.answerDelay = 1.0f;
    vg.show("reward");
    driver_->advance(0.5f);
    EXPECT_TRUE(rec.seen.empty());
    driver_->advance(0.6f);
    EXPECT_EQ(rec.seen.size(), 3u);  // started, reward, finished
}

TEST_F(HostTest, AnalyticsRecordsSessionsAndEvents) {
    auto& a = host::AnalyticsService::instance();
    a.init();
    a.startSession();
    EXPECT_TRUE(a.inSession());
    a.logEvent("Stage", "GamePlayStart", "s1,Name", 1);
    a.dispatchHits();
    a.stopSession();
    EXPECT_FALSE(a.inSession());
    ASSERT_EQ(a.events().size(), 1u);
    // The extra parentheses are needed, because the macro would otherwise split its argument at
    // the commas inside the braces.
    EXPECT_EQ(a.events()[0], (host::AnalyticsEvent{"Stage", "GamePlayStart", "s1,Name", 1}));
    EXPECT_EQ(a.dispatchedCount(), 1u);
}

TEST_F(HostTest, BannerAvailabilityFollowsTheScript) {
    auto& ad = host::AdMobService::instance();
    // Placements are matched by exact text, so the key has to be spelled as it is here.
    ad.availablePlacements = {"shopbottmbanner"};
    EXPECT_TRUE(ad.isAvailable("shopbottmbanner"));
    EXPECT_FALSE(ad.isAvailable("inboxbottmbanner"));
    ad.show("shopbottmbanner");
    EXPECT_EQ(ad.shown().count("shopbottmbanner"), 1u);
    ad.hide("shopbottmbanner");
    EXPECT_TRUE(ad.shown().empty());
}

}  // namespace
