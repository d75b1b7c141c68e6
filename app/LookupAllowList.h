// The missing lookups a strict scripted run lets pass: an allow-list file kept beside the
// script, one entry a line, each with the reason the thing may be missing:
//   widget | version | the title's version text is optional in this layout
//   file | Res/sounds/* | sound files are optional on this machine
//   table row | stga9_* @ stage_data | rows the sample pack leaves out
// The kind is the log's word (widget, animation, bone, slot, attachment, skin, event,
// table row, table field, string, file, entry); the name may hold '*' for any run of
// characters and may end in "@ WHERE" to match only reports whose place holds WHERE.
// '#' starts a comment.
#pragma once

#include <string>
#include <vector>

#include "engine/base/MissingLookup.h"

struct LookupAllowEntry {
    eng::LookupKind kind = eng::LookupKind::Other;
    std::string name;   // a pattern ('*' for any run)
    std::string where;  // "" or a part of the report's place
    std::string reason;
    int line = 0;
};

// Parses the file's text; bad lines (no kind, no name or no reason) are skipped with a
// message in *errors, one per line.
std::vector<LookupAllowEntry> parseLookupAllowList(const std::string& text, std::vector<std::string>* errors);
bool lookupAllowed(const std::vector<LookupAllowEntry>& list, const eng::MissingLookup& lookup);
// '*' matches any run of characters (also none); everything else itself.
bool wildcardMatch(const std::string& pattern, const std::string& text);
