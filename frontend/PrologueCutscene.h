// The prologue cut-scene of the first start, shared by the logo and the unpacking screen.
#pragma once

namespace eng {
class Node;
}

// The cut-scene file and its seen-mark in the per-slot key-value store (save kind 19).
constexpr const char* kPrologueCutscene = "cutscene_prologue.json";
constexpr const char* kPrologueCutsceneRow = "cutscene_prologue";

// Makes the stored active leader the active slot (slot 1 when none is stored). When that
// slot has not seen the prologue: plays its music (the fifth field of its "cutscene_data"
// row) looping, runs the cut-scene over `host`, marks it seen and returns 1. Returns 0 when
// it was seen, and also when no cut-scene player is installed (the caller goes on at once).
int checkShowPrologueCutscene(eng::Node* host);
