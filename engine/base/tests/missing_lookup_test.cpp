// The one call for lookups the content could not answer: logged, counted and observed.
#include "engine/base/MissingLookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace {

TEST(MissingLookup, ReportsAreLoggedCountedAndObserved) {
    std::vector<std::string> logged;
    // Both sinks capture local vectors by reference, so neither may stay installed once this test
    // returns.
    auto oldLog = eng::setLogSink([&](eng::LogLevel, const std::string& m) { logged.push_back(m); });
    std::vector<eng::MissingLookup> seen;
    auto oldSink = eng::setMissingLookupSink([&](const eng::MissingLookup& m) { seen.push_back(m); });
    // The count is shared by the process and may already be above zero, so only its growth is
    // checked.
    size_t before = eng::missingLookupCount();
    eng::reportMissingLookup(eng::LookupKind::Widget, "btn_ok", "popup.csb");
    eng::reportMissingLookup(eng::LookupKind::Animation, "walk", "hero.json");
    // The old sinks go back before the assertions, because a failed ASSERT_EQ leaves the test at
    // once.
    eng::setMissingLookupSink(oldSink);
    eng::setLogSink(oldLog);
    EXPECT_EQ(eng::missingLookupCount() - before, 2u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "btn_ok");
    EXPECT_EQ(seen[1].where, "hero.json");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "missing widget 'btn_ok' in popup.csb");
}

}  // namespace
