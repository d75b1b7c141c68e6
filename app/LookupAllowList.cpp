/*
 * Reads an allow-list of missing lookups from text and tests single lookups against it. Parsing
 * turns each well-formed line into an entry and reports the others by line number, so one bad line
 * does not discard the rest. A lookup passes when one entry agrees on kind, name pattern and, if
 * given, place. The caller holds the list; nothing is kept here between calls.
 */
#include "app/LookupAllowList.h"

#include <sstream>

namespace {
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}
bool kindFromWord(const std::string& w, eng::LookupKind* out) {
    using K = eng::LookupKind;
    // A kind missing from this list cannot be named in an allow-list. *out is left alone when no
    // word matches.
    for (K k : {K::Widget, K::Animation, K::Bone, K::Slot, K::Attachment, K::Skin, K::Event, K::TableRow, K::TableField,
                K::String, K::File, K::Other})
        if (w == eng::lookupKindName(k)) {
            *out = k;
            return true;
        }
    return false;
}
}  // namespace

bool wildcardMatch(const std::string& pattern, const std::string& text) {
    // Greedy with one back-track point: linear in practice, never recursive.
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        // Tested before the literal case, so a '*' in the pattern is a wildcard even where the
        // text has a '*' too.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            // The last '*' takes one more character and the rest is retried: "a*c" on "abcc"
            // matches the first c, runs out of pattern, then returns here and matches the final c.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<LookupAllowEntry> parseLookupAllowList(const std::string& text, std::vector<std::string>* errors) {
    std::vector<LookupAllowEntry> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cut before the split, so a '#' inside a name or reason also starts a comment.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (trim(line).empty()) continue;
        auto bad = [&](const std::string& why) {
            if (errors) errors->push_back("allow-list line " + std::to_string(lineNo) + ": " + why);
        };
        const size_t a = line.find('|');
        // Only the first two bars separate fields; later ones stay in the reason.
        const size_t b = a == std::string::npos ? a : line.find('|', a + 1);
        if (b == std::string::npos) {
            bad("expected 'kind | name | reason'");
            continue;
        }
        LookupAllowEntry e;
        e.line = lineNo;
        std::string name = trim(line.substr(a + 1, b - a - 1));
        e.reason = trim(line.substr(b + 1));
        if (!kindFromWord(trim(line.substr(0, a)), &e.kind)) {
            bad("unknown kind '" + trim(line.substr(0, a)) + "'");
            continue;
        }
        // The last " @ " splits off the place: "door @ Hall" gives name "door", where "Hall".
        if (const size_t at = name.rfind(" @ "); at != std::string::npos) {
            e.where = trim(name.substr(at + 3));
            name = trim(name.substr(0, at));
        }
        if (name.empty() || e.reason.empty()) {
            bad("every entry needs a name and the reason it may be missing");
            continue;
        }
        e.name = name;
        out.push_back(e);
    }
    return out;
}

bool lookupAllowed(const std::vector<LookupAllowEntry>& list, const eng::MissingLookup& lookup) {
    // The place is a plain substring test without wildcards; an empty one accepts every place.
    for (const LookupAllowEntry& e : list)
        if (e.kind == lookup.kind && wildcardMatch(e.name, lookup.name) &&
            (e.where.empty() || lookup.where.find(e.where) != std::string::npos))
            return true;
    return false;
}
