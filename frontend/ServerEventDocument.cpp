/*
 * Fetches the server's event document, checks it, saves it and reads it back as a list of events.
 * A download runs in a fixed order: prune the acted-events store, drop the old document, request,
 * check and store the new one, then apply its settings to the common play info. Readers parse the
 * saved text again through parseServerEventDocument, which applies the same checks as the storing
 * side. The inbox save has the same "events" shape, so one reader serves both.
 */
#include "frontend/ServerEventDocument.h"

#include <ctime>
#include <filesystem>

#include "data/store/Download.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"

namespace {

// True when no value lies deeper than maxDepth (the document itself is depth 1).
bool withinDepth(const cJSON* node, int depth, int maxDepth) {
    // With a limit of 16 an object or array at level 16 passes and one at level 17 fails. Plain
    // values are not counted, and the recursion ends one call past the limit.
    if (depth > maxDepth) return false;
    for (const cJSON* c = node->child; c; c = c->next)
        if ((cJSON_IsObject(c) || cJSON_IsArray(c)) && !withinDepth(c, depth + 1, maxDepth)) return false;
    return true;
}

ServerEvent readEvent(const cJSON* e) {
    ServerEvent ev;
    ev.id = getJsonString(e, "id");
    ev.type = getJsonString(e, "type");
    ev.array = getJsonString(e, "array");
    ev.code = getJsonString(e, "code");
    ev.value = getJsonString(e, "value");
    ev.title = getJsonString(e, "title");
    ev.desc = getJsonString(e, "desc");
    ev.num = getJsonInt(e, "num");
    return ev;
}

std::vector<ServerEvent> readEvents(const cJSON* doc) {
    std::vector<ServerEvent> out;
    // Null, a value that is not an object and a missing "events" all end in an empty list, so
    // callers can pass on a failed parse unchecked.
    const cJSON* events = cJSON_IsObject(doc) ? cJSON_GetObjectItem(doc, "events") : nullptr;
    if (!cJSON_IsArray(events)) return out;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, events) {
        // Compares the events kept, not the array position, so skipped elements that are not
        // objects do not use up the limit.
        if (int(out.size()) >= kServerEventMaxEvents) {
            ENG_WARN("server: events beyond %d ignored", kServerEventMaxEvents);
            break;
        }
        if (cJSON_IsObject(e)) out.push_back(readEvent(e));
    }
    return out;
}

bool isMessageType(const std::string& t) {
    return t == "INBOX" || t == "GIFT_ITEM" || t == "GIFT_GEM" || t == "GIFT_GOLD";
}

long long dayNumber(int64_t seconds) {
    // Works on the local calendar date, so ages are differences of dates: a stamp from late on the
    // 1st is 10 days old from the first minute of the 11th.
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return total_day(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace

std::string serverEventRequestUrl(const std::string& base, const std::string& languageCode) {
    // Codes other than "ko" and "jp" are sent as "en", so "de" asks for cc=en.
    std::string lang = languageCode == "ko" || languageCode == "jp" ? languageCode : "en";
    return base + kServerEventPath + "?pl=and&cc=" + lang + "&v=" + std::to_string(kServerEventProtocol);
}

std::string ServerEvent::actedKey() const { return code == "N" || code.empty() ? id : code; }

bool ServerEvent::isAdGift() const { return isMessageType(type) && array == "ADDATA"; }

// The result points into doc and is valid as long as this document is. The name "events" is
// refused, so an event cannot pass off the event list as its table under that name.
const cJSON* ServerEventDocument::table(const std::string& name) const {
    if (!doc || name.empty() || name == "events") return nullptr;
    const cJSON* t = cJSON_GetObjectItem(doc.get(), name.c_str());
    return cJSON_IsArray(t) ? t : nullptr;
}

ServerEventDocument parseServerEventDocument(const std::string& text) {
    ServerEventDocument d;
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    // A refused text returns with doc still null, so present() tells it from a valid object that
    // merely has no events.
    if (!cJSON_IsObject(doc.get()) || !withinDepth(doc.get(), 1, kServerDocumentMaxDepth)) return d;
    d.events = readEvents(doc.get());
    d.doc = std::move(doc);
    return d;
}

ServerEventDocument loadServerEventDocument() {
    std::string path = getSaveDataFullPath(SAVE_SERVER_EVENT);
    if (path.empty() || !std::filesystem::exists(path)) return {};
    return parseServerEventDocument(getJsonDataString(path));
}

std::string storeServerEventAnswer(const std::string& body) {
    if (body.empty()) return "";
    CJsonPtr doc(cJSON_Parse(body.c_str()));
    if (!cJSON_IsObject(doc.get())) {
        ENG_WARN("server: the event answer is not a JSON object; nothing stored");
        return "";
    }
    if (!withinDepth(doc.get(), 1, kServerDocumentMaxDepth)) {
        ENG_WARN("server: the event answer nests deeper than %d; nothing stored", kServerDocumentMaxDepth);
        return "";
    }
    char* compact = cJSON_PrintUnformatted(doc.get());
    // cJSON_PrintUnformatted gives null when it runs out of memory; the text is then empty and
    // nothing is saved.
    std::string text = compact ? prettyPrintJson(compact) : "";
    cJSON_free(compact);
    // The text is returned after the save succeeded, so a non-empty result means the document is
    // on disk.
    if (text.empty() || !saveJsonDocument(doc.get(), getSaveDataFullPath(SAVE_SERVER_EVENT))) return "";
    return text;
}

bool downloadServerEventDocument() {
    GamePlayCommonInfo* info = GamePlayCommonInfo::getInstance();
    delOldSeverEvtActData();
    std::error_code ec;
    std::string path = getSaveDataFullPath(SAVE_SERVER_EVENT);
    // Deleted before the request, so a failed download leaves no document instead of an outdated
    // one.
    if (!path.empty()) std::filesystem::remove(path, ec);

    html_context_data& buffer = info->downloadBuffer;
    delSeverRevDataInfo(&buffer);
    bool ok = getSeverDataSaveMemory(&buffer, serverEventRequestUrl(getEventServerBaseUrl(), getLanguageType())) &&
              buffer.size > 0;
    // stored is a string of its own, so the settings below do not depend on the download buffer
    // any more.
    std::string stored = ok ? storeServerEventAnswer(buffer.data) : "";
    info->delSeverRevDataInfo();
    if (stored.empty()) return false;
    info->setSeverPlayGemInfo(stored);
    // The multipliers of this answer replace those of an earlier one.
    info->goldEvents.clear();
    info->expEvents.clear();
    info->setSeverPlayEventInfo(stored);
    // Set last, after the settings are in place; the title screen skips its download while this is
    // true.
    info->severDataReceived = true;
    return true;
}

std::vector<ServerEvent> loadInboxMessageList() {
    std::string path = getSaveDataFullPath(SAVE_INBOX);
    if (path.empty() || !std::filesystem::exists(path)) return {};
    CJsonPtr doc = loadJsonDocument(path);
    // The save holds id, title and desc, so the other strings come back empty and num as -1.
    return readEvents(doc.get());
}

void makeInboxMessageList(const std::string& documentText) {
    ServerEventDocument d = parseServerEventDocument(documentText);
    std::vector<ServerEvent> inbox = loadInboxMessageList();
    bool changed = false;
    for (const ServerEvent& e : d.events) {
        // A full inbox keeps its old messages and passes over the new ones.
        if (e.type != "INBOX" || int(inbox.size()) >= kServerEventMaxEvents) continue;
        bool known = false;
        // The search covers messages added earlier in this loop too, so an id that occurs twice in
        // one document is added once.
        for (const ServerEvent& m : inbox) known = known || m.id == e.id;
        if (known) continue;
        inbox.push_back(e);
        changed = true;
    }
    if (!changed) return;
    CJsonPtr out(cJSON_CreateObject());
    cJSON* list = cJSON_AddArrayToObject(out.get(), "events");
    for (const ServerEvent& m : inbox) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "id", m.id.c_str());
        cJSON_AddStringToObject(o, "title", m.title.c_str());
        cJSON_AddStringToObject(o, "desc", m.desc.c_str());
        cJSON_AddItemToArray(list, o);
    }
    saveJsonDocument(out.get(), getSaveDataFullPath(SAVE_INBOX));
}

void delOldSeverEvtActData() {
    std::string path = getSaveDataFullPath(SAVE_SERVER_EVENT_DONE);
    if (path.empty() || !std::filesystem::exists(path)) return;
    CJsonPtr doc = loadJsonDocument(path);
    // A store that is not a JSON object is left on disk as it is.
    if (!cJSON_IsObject(doc.get())) return;
    const long long today = dayNumber(game_seams::nowSeconds());
    auto ageOf = [&](const cJSON* m) {
        const cJSON* v = cJSON_GetObjectItem(m, "value");
        // A value that is not a number counts as second -1, just before 1970 in UTC, which makes
        // the entry old enough to be pruned.
        double s = cJSON_IsNumber(v) ? v->valuedouble : -1.0;
        return today - dayNumber(int64_t(s));
    };
    bool anyOld = false;
    // A first look that stops at the first old entry; without one the file is not rewritten.
    for (const cJSON* m = doc->child; m && !anyOld; m = m->next) anyOld = ageOf(m) >= kActedEventKeepDays;
    if (!anyOld) return;
    CJsonPtr kept(cJSON_CreateObject());
    for (const cJSON* m = doc->child; m; m = m->next) {
        if (!m->string || ageOf(m) >= kActedEventKeepDays) continue;
        const cJSON* v = cJSON_GetObjectItem(m, "value");
        cJSON* o = cJSON_CreateObject();
        cJSON_AddNumberToObject(o, "value", cJSON_IsNumber(v) ? v->valuedouble : -1.0);
        cJSON_AddItemToObject(kept.get(), m->string, o);
    }
    saveJsonDocument(kept.get(), path);
}
