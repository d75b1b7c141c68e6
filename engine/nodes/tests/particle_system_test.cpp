// Particle systems loaded from plist files.
#include <gtest/gtest.h>

#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/tests/NodesTestUtil.h"

namespace eng {
namespace {

std::string particlePlist(int maxParticles, float life, float duration, int emitterType) {
    char buf[2048];
    std::snprintf(buf, sizeof buf, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><real>%d</real>
<key>particleLifespan</key><real>%g</real><key>particleLifespanVariance</key><real>0</real>
<key>duration</key><real>%g</real>
<key>emitterType</key><real>%d</real>
<key>angle</key><real>90</real><key>angleVariance</key><real>0</real>
<key>speed</key><real>60</real><key>speedVariance</key><real>0</real>
<key>gravityx</key><real>0</real><key>gravityy</key><real>-10</real>
<key>startParticleSize</key><real>8</real><key>finishParticleSize</key><real>2</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.5</real><key>startColorBlue</key><real>0</real><key>startColorAlpha</key><real>1</real>
<key>finishColorAlpha</key><real>0</real>
<key>maxRadius</key><real>50</real><key>minRadius</key><real>0</real><key>rotatePerSecond</key><real>90</real>
<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>
<key>textureFileName</key><string>spark.png</string>
</dict></plist>)", maxParticles, life, duration, emitterType);
    return buf;
}

TEST_F(NodesTest, ParticlesLoadAndEmitAtTheFileRate) {
    dir.png("fx/spark.png", 8, 8);
    dir.write("fx/burst.plist", particlePlist(100, 2.f, -1.f, 0));
    ParticleSystem* ps = ParticleSystem::create("fx/burst.plist");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getTotalParticles(), 100);
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 50.f);  // max particles / life
    EXPECT_EQ(ps->getBlendFunc(), BlendFunc::additive());
    EXPECT_TRUE(ps->isBlendAdditive());
    EXPECT_EQ(ps->getGravity(), Vec2(0, -10));
    ASSERT_NE(ps->getTexture(), nullptr);
    EXPECT_EQ(ps->getTexture()->getPath(), dir / "fx/spark.png");
    scene->addChild(ps);
    frame(60);  // one second at 50 a second
    EXPECT_NEAR(double(ps->getParticleCount()), 50.0, 1.0);
    frame(120);  // full: the oldest die as new ones come
    EXPECT_LE(ps->getParticleCount(), 100u);
    EXPECT_GE(ps->getParticleCount(), 98u);
    const auto& d = renderer.lastFrame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertexCount, ps->getParticleCount() * 4);
    // Particles went up (angle 90) from the emitter.
    EXPECT_GT(ps->getParticles().front().pos.y, 0);

    ps->stopSystem();
    frame(150);
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_EQ(ps->getParent(), scene);  // auto-remove is off
}

TEST_F(NodesTest, ParticlesWithDurationRemoveThemselves) {
    dir.write("ring.plist", particlePlist(10, 0.5f, 0.5f, 1));  // radius mode, texture missing
    ParticleSystem* ps = ParticleSystem::create("ring.plist");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::Radius);
    EXPECT_NE(ps->getTexture(), nullptr);  // a plain dot stands in
    ps->setAutoRemoveOnFinish(true);
    WeakRef<ParticleSystem> weak(ps);
    scene->addChild(ps);
    frame(15);
    ASSERT_GT(ps->getParticleCount(), 0u);
    // Radius mode: each particle circles in from the start radius towards the end radius.
    float r = ps->getParticles().front().radius;
    EXPECT_GT(r, 0.f);
    EXPECT_LT(r, 50.f);
    EXPECT_NEAR(ps->getParticles().front().pos.length(), r, 0.01f);
    frame(60);
    EXPECT_FALSE(weak);  // stopped after 0.5 s, last particle gone by 1 s, removed and freed

    dir.write("bad.plist", "<plist><dict><key>nothing</key><string/></dict></plist>");
    EXPECT_EQ(ParticleSystem::create("bad.plist"), nullptr);
    EXPECT_EQ(ParticleSystem::create("missing.plist"), nullptr);
}

}  // namespace
}  // namespace eng
