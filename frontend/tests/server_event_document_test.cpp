// The server event document: request, checks of the answer, storage, reader, inbox merge
// and the pruning of the acted-events store, through the title's download against the
// local HTTPS server.
#include <gtest/gtest.h>

#include "data/store/FileContainer.h"
#include "data/util/GameSeams.h"
#include "frontend/ServerEventDocument.h"
#include "frontend/tests/TitleTestSupport.h"

using title_test::TitleTest;

namespace {
// One entry per rule of the reader. Only the first BONUS_GEM counts: "20,2,3,1" gives 3 gems, its
// third number, and "40,2,9,1" must not turn that into 9. The gift with the array ADDATA is an ad
// gift, known by its code "ad7" and not by its id, while m2 has a code too and keeps its id. "tbl"
// stands beside "events" to show that other arrays stay reachable by name.
const char* kDoc =
    R"({"events":[{"id":"g1","type":"BONUS_GEM","value":"20,2,3,1"},{"id":"g2","type":"BONUS_GEM","value":"40,2,9,1"},)"
    R"({"id":"x1","type":"EVENT_GOLD_MULTIPLY","array":"stga1_1","num":200},)"
    R"({"id":"x2","type":"EVENT_EXP_MULTIPLY","array":"stga1_2","num":100},)"
    R"({"id":"m1","type":"INBOX","title":"Hello","desc":"Text"},{"id":"m2","type":"GIFT_GEM","code":"N","num":5},)"
    R"({"id":"a1","type":"GIFT_GOLD","array":"ADDATA","code":"ad7","num":50}],"tbl":[{"no":1}]})";
}  // namespace

TEST_F(TitleTest, DownloadStoresThePrettyDocumentAndAppliesIt) {
    ASSERT_TRUE(serverUp) << "no local HTTPS server (openssl and python3 come with the dependencies)";
    serveDocument(kDoc);
    GamePlayCommonInfo* info = GamePlayCommonInfo::getInstance();
    // A leftover entry from an earlier answer. The size of 1 checked below holds only if applying
    // the document replaces the list.
    info->goldEvents.push_back({300, "stale"});
    ASSERT_TRUE(downloadServerEventDocument());
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0], "/zv/msg/zvevent.php?pl=and&cc=en&v=20");
    std::string stored = getJsonDataString(getSaveDataFullPath(SAVE_SERVER_EVENT));
    // The served text has no line breaks, so a break followed by four spaces can only come from
    // printing the parsed document again before it is stored.
    EXPECT_NE(stored.find("\n    \"events\": ["), std::string::npos) << stored.substr(0, 80);
    EXPECT_TRUE(info->severDataReceived);
    EXPECT_EQ(info->gemCount, 3);  // the first BONUS_GEM only
    ASSERT_EQ(info->goldEvents.size(), 1u);  // replaced, not added to
    EXPECT_EQ(info->goldEvents[0].array, "stga1_1");
    EXPECT_TRUE(info->expEvents.empty());     // 100 % is no multiplier
    EXPECT_EQ(info->downloadBuffer.size, 0u);

    ServerEventDocument doc = loadServerEventDocument();
    ASSERT_EQ(doc.events.size(), 7u);
    // The key that marks an event as used up is the id for m2, although it carries the code "N",
    // and the code for the ad gift.
    EXPECT_EQ(doc.events[5].actedKey(), "m2");
    EXPECT_EQ(doc.events[6].actedKey(), "ad7");
    EXPECT_TRUE(doc.events[6].isAdGift());
    EXPECT_NE(doc.table("tbl"), nullptr);
    // The events are read into their own list, so asking for them as a table finds nothing.
    EXPECT_EQ(doc.table("events"), nullptr);
}

TEST_F(TitleTest, FailedDownloadsLeaveNoDocument) {
    ASSERT_TRUE(serverUp) << "no local HTTPS server (openssl and python3 come with the dependencies)";
    std::string deep(40, '[');
    // Forty arrays inside one object, with every bracket closed. The text is well formed, so its
    // nesting is the only reason to refuse it.
    deep = "{\"a\":" + deep + std::string(40, ']') + "}";
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"404", [&] { serveDocument(kDoc, 404); }},
        {"empty", [&] { serveDocument(""); }},
        {"not json", [&] { serveDocument("<html>maintenance</html>"); }},
        {"array", [&] { serveDocument("[1,2]"); }},
        {"too deep", [&] { serveDocument(deep); }},
        {"untrusted CA", [&] { serveDocument(kDoc); setDownloadCaFile(server_.otherCaFile()); }},
        {"wrong host", [&] { serveDocument(kDoc); setEventServerBaseUrl("https://localhost:" + std::to_string(server_.port())); }},
        {"stall", [&] { serveDocument(kDoc, 200, 5); setDownloadTimeLimit(1); }},
        {"http", [&] { serveDocument(kDoc); setEventServerBaseUrl("http://127.0.0.1:" + std::to_string(server_.port())); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, because the case before has removed it. A failed download
        // must delete the older copy as well as write no new one.
        ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_SERVER_EVENT), kDoc));  // an older copy
        GamePlayCommonInfo::getInstance()->severDataReceived = false;
        c.arrange();
        EXPECT_FALSE(downloadServerEventDocument());
        EXPECT_FALSE(std::filesystem::exists(getSaveDataFullPath(SAVE_SERVER_EVENT)));
        EXPECT_FALSE(GamePlayCommonInfo::getInstance()->severDataReceived);
        EXPECT_FALSE(loadServerEventDocument().present());
        // The cases change the certificate file, the address and the time limit. Unless all three
        // are put back, a later case could fail for the reason of an earlier one and prove
        // nothing.
        setDownloadCaFile(server_.caFile());
        setEventServerBaseUrl(server_.base());
        setDownloadTimeLimit(kDefaultDownloadSeconds);
    }
}

TEST_F(TitleTest, InboxMergeAppendsNewMessagesOnce) {
    makeInboxMessageList(kDoc);
    // The repeated id m1 is dropped with its new title, so the stored "Hello" stays, and m3 goes
    // behind it. From the first document only m1 was taken, since m2 is a gift and not an INBOX
    // entry.
    makeInboxMessageList(R"({"events":[{"id":"m1","type":"INBOX","title":"again"},{"id":"m3","type":"INBOX","title":"New"}]})");
    makeInboxMessageList("not json");
    std::vector<ServerEvent> inbox = loadInboxMessageList();
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(inbox[0].id, "m1");
    EXPECT_EQ(inbox[0].title, "Hello");
    EXPECT_EQ(inbox[1].id, "m3");
}

TEST_F(TitleTest, ActedEventsOlderThanTenDaysArePruned) {
    const int64_t now = 1800000000;
    // A fixed clock makes the ages exact: "old" is 950400 seconds back, past the limit of 864000,
    // and "new" is 172800 back.
    game_seams::setNow(now);
    std::string store = "{\"old\": {\"value\": " + std::to_string(now - 11 * 86400) + "}, \"new\": {\"value\": " +
                        std::to_string(now - 2 * 86400) + "}, \"none\": {}}";
    ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_SERVER_EVENT_DONE), store));
    delOldSeverEvtActData();
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_SERVER_EVENT_DONE));
    ASSERT_TRUE(doc);
    EXPECT_EQ(cJSON_GetObjectItem(doc.get(), "old"), nullptr);
    EXPECT_EQ(cJSON_GetObjectItem(doc.get(), "none"), nullptr);  // no time: counts as long ago
    ASSERT_NE(cJSON_GetObjectItem(doc.get(), "new"), nullptr);
    // The kept entry must still hold its own time and not the time of the pruning.
    EXPECT_EQ(getInteger64ForKey("new", SAVE_SERVER_EVENT_DONE), now - 2 * 86400);
}
