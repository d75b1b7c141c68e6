// The server's live-event document: the request the title sends, the check and storage of
// the answer as the save of kind 8, the reader later screens use to walk its events and
// tables, the merge of its messages into the inbox save (kind 12), and the pruning of the
// acted-events store (kind 11) that runs before each download.
#pragma once

#include <string>
#include <vector>

#include "data/store/JsonHelpers.h"

constexpr const char* kServerEventPath = "/zv/msg/zvevent.php";
constexpr int kServerEventProtocol = 20;
// Deeper answers are refused (no reader looks below the third level).
constexpr int kServerDocumentMaxDepth = 16;
// The most events a reader walks, and the most messages the inbox keeps.
constexpr int kServerEventMaxEvents = 1000;
// Acted-events entries this many days old or older are pruned.
constexpr int kActedEventKeepDays = 10;

// base (scheme://host[:port]) + the path and the query "pl=and&cc=<lang>&v=20".
std::string serverEventRequestUrl(const std::string& base, const std::string& languageCode);

// One event of the document; a missing string reads as "", a missing number as -1.
struct ServerEvent {
    std::string id, type, array, code, value, title, desc;
    int num = -1;
    // The key under which the inbox records acting on it: "code", or the id when "code" is "N".
    std::string actedKey() const;
    bool isAdGift() const;  // a message or gift type whose "array" is "ADDATA"
};

// A parsed document and its events in order (at most kServerEventMaxEvents).
struct ServerEventDocument {
    CJsonPtr doc;
    std::vector<ServerEvent> events;
    bool present() const { return doc != nullptr; }
    // The top-level array named by an event's "array" (null when absent or not an array).
    const cJSON* table(const std::string& name) const;
};

// Parses a document text; no events when it is not a JSON object with "events".
ServerEventDocument parseServerEventDocument(const std::string& text);
// The stored document (save kind 8); no events when it is missing or damaged.
ServerEventDocument loadServerEventDocument();

// Checks an answer body (a JSON object no deeper than kServerDocumentMaxDepth), stores it
// pretty-printed with a four-space indent as save kind 8 and returns the stored text.
// Returns "" and stores nothing for any other body.
std::string storeServerEventAnswer(const std::string& body);

// The download of the title's worker: prunes the acted-events store, deletes the stored
// document, requests it from getEventServerBaseUrl() in the current language, and on
// status 200 with a valid body stores it, applies the play-gem and multiplier settings
// (the multipliers of an earlier download are replaced) and sets the server data flag of
// the common play info. True on success. The common play info must exist beforehand.
bool downloadServerEventDocument();

// Appends the document's "INBOX" events not yet in the inbox save (kind 12) to it.
void makeInboxMessageList(const std::string& documentText);
// The inbox save's messages (id, title, desc).
std::vector<ServerEvent> loadInboxMessageList();

// Rewrites the acted-events store without the entries kActedEventKeepDays or more days old;
// leaves it untouched when none is that old.
void delOldSeverEvtActData();
