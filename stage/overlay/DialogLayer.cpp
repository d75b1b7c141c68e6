/*
 * Plays one dialogue from a JSON file as a layer over the running screen. runDialog hides the
 * battle HUD, replaces an earlier dialogue and adds the layer before loading its lines, which are
 * stored under indexes from 0. A touch on the box or the caption steps through nextDialog, which
 * draws a line with setDialogBlock or, past the last one, calls skipDialog. That shows the HUD
 * again and removes the layer, and the destructor then reports the end.
 */
#include "stage/overlay/DialogLayer.h"

#include "data/store/GameFileDataInfo.h"
#include "data/records/HeroInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"
#include "stage/overlay/OverlayHosts.h"
#include "stage/overlay/OverlaySupport.h"

namespace {

constexpr const char* kLayout = "Res/ui_dialog.csb";

// These speakers are layout kinds, not people: their lines show a caption with no portrait, box or
// name.
bool isMonologue(const std::string& speaker) {
    return speaker == "mono_center" || speaker == "mono_red_center" || speaker == "mono_left";
}

void hide(eng::Node* n) {
    if (n) n->setVisible(false);
}

void setText(eng::Node* n, const std::string& text) {
    if (auto* t = dynamic_cast<eng::ui::Text*>(n)) t->setString(text);
}

// The released touch of a widget runs `fn` on the layer.
void onRelease(eng::Node* node, DialogLayer* layer, void (DialogLayer::*fn)()) {
    overlay::onRelease(node, layer, [fn](DialogLayer& d, eng::ui::Widget&) { (d.*fn)(); });
}

// The leader's record (party hero 0), or null.
_ST_J_HERO_INFO* leader() { return getPartyHeroAt(0); }

}  // namespace

std::string DialogLayer::dialogFile(const std::string& language) { return "Res/dialog/dia_" + language + "/dialog.json"; }

bool DialogLayer::init() {
    if (!eng::Layer::init()) return false;
    // runDialog finds an earlier dialogue by this tag when it replaces it.
    setTag(kTag);
    lines_.clear();
    if (eng::Node* root = overlay::loadLayout(kLayout)) {
        addChild(root);
        base_ = overlay::layoutBase(root);
    }
    if (!base_) return true;  // the skip button is missing too: the owner's removal ends it
    if (auto* skip = eng::ui::requireByName<eng::ui::Button>(base_, "button_skip")) {
        skip->loadTextureNormal(getLocalImgFname("skip.png"));
        onRelease(skip, this, &DialogLayer::skipDialog);
        nodeMoveToTopPos(skip, false);
    }
    if (eng::Node* box = eng::ui::requireByName(base_, "box_dialog")) {
        onRelease(box, this, &DialogLayer::nextDialog);
        nodeMoveToBottomPos(box, false);
    }
    // The caption and the box share one handler because setDialogBlock shows at most one of them.
    onRelease(eng::ui::requireByName(base_, "monologue"), this, &DialogLayer::nextDialog);
    return true;
}

DialogLayer::~DialogLayer() { getOverlayEventReports()->checkDialogEndTrage(dialogId_); }

void DialogLayer::loadDialogJson(const std::string& dialogId) {
    // Set before anything can fail, since the destructor reports the end under this id even when
    // no line was loaded.
    dialogId_ = dialogId;
    const std::string file = dialogFile(getLanguageType());
    CJsonPtr doc = loadJsonDocument(file);
    if (!doc || !cJSON_IsObject(doc.get())) {
        ENG_WARN("dialog: %s is missing or not a JSON object", file.c_str());
        // The layer stays up without lines. In a new layer the count is 0, so the next step
        // through nextDialog ends it, as does the skip button.
        return;
    }
    lines_.clear();
    lineCount_ = 0;
    current_ = -1;
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(doc.get(), dialogId.c_str());
    if (!cJSON_IsArray(list)) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, dialogId, file);
        return;
    }
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) {
        if (lineCount_ >= kMaxLines) {
            ENG_WARN("dialog: '%s' in %s is cut at %d lines", dialogId.c_str(), file.c_str(), kMaxLines);
            break;
        }
        DIALOG_INFO line;
        if (!cJSON_IsObject(item)) {
            ENG_WARN("dialog: line %d of '%s' is not an object; skipped", lineCount_, dialogId.c_str());
            // The count does not move for a skipped item, so the indexes stay without gaps: three
            // items with a bad second one are stored as 0 and 1. nextDialog relies on this.
            continue;
        }
        cJSON_GetObjectItemValue(item, "h", &line.portrait);
        // A missing text or name key is reported, but the line is kept and still takes its turn.
        // The portrait and the side are optional and not reported.
        if (!cJSON_GetObjectItemValue(item, "t", &line.textKey))
            eng::reportMissingLookup(eng::LookupKind::TableField, "t", file + " " + dialogId);
        if (!cJSON_GetObjectItemValue(item, "n", &line.speaker))
            eng::reportMissingLookup(eng::LookupKind::TableField, "n", file + " " + dialogId);
        cJSON_GetObjectItemValue(item, "s", &line.side);
        lines_[lineCount_++] = std::move(line);
    }
    // Steps from -1 to 0 and shows the first line. An empty list ends the dialogue here, inside
    // the load.
    nextDialog();
}

// With three lines, the load and two touches show 0, 1 and 2; the third touch makes current_ 3,
// which equals the count, and ends the dialogue.
void DialogLayer::nextDialog() {
    if (ending_) return;
    ++current_;
    if (current_ >= lineCount_) {
        skipDialog();
        return;
    }
    setDialogBlock(lines_[current_]);
}

void DialogLayer::skipDialog() {
    if (ending_) return;
    // Set before the calls below, so a further touch or a nested call cannot end the dialogue
    // twice.
    ending_ = true;
    if (auto* battle = overlay::runningScreenAs<OverlayBattleScene>()) battle->showHudMenu();
    // Must stay last: it can release the final reference to this layer, and no member may be used
    // after that.
    removeFromParent();
}

// Hides every part first and then shows what this line needs, so nothing of the previous line
// remains.
void DialogLayer::setDialogBlock(const DIALOG_INFO& line) {
    if (!base_) return;
    using eng::ui::requireByName;
    hide(requireByName(base_, "img_illust_1"));
    hide(requireByName(base_, "img_illust_0"));

    const bool mono = isMonologue(line.speaker);
    const bool isLeader = line.speaker == "Leader";
    if (line.portrait.size() > 3 && !mono) {
        std::string name = line.portrait;
        // For the leader the file name comes from the hero record, but the line's own portrait
        // text must still be longer than 3 characters to get here.
        if (isLeader) name = leader() ? leader()->CharIllust : std::string();
        // The name is checked before it becomes part of a path; one that is turned down leaves
        // both portrait slots hidden.
        if (overlay::acceptPlainName(name, "portrait")) {
            auto* img = requireByName<eng::ui::ImageView>(base_, line.side ? "img_illust_0" : "img_illust_1");
            if (img) {
                // Lets the widget take the size of the loaded texture instead of keeping the
                // layout's.
                img->ignoreContentAdaptWithSize(true);
                img->loadTexture("Res/illust/" + name);
                img->setVisible(true);
            }
        }
    }

    eng::Node* monologue = requireByName(base_, "monologue");
    eng::Node* box = requireByName(base_, "box_dialog");
    eng::Node* monoCenter = monologue ? requireByName(monologue, "mono_center") : nullptr;
    eng::Node* monoLeft = monologue ? requireByName(monologue, "mono_left") : nullptr;
    hide(monologue);
    hide(box);
    hide(monoCenter);
    hide(monoLeft);

    const std::string text = overlay::localText(line.textKey);
    if (line.speaker == "mono_center" || line.speaker == "mono_red_center") {
        if (monologue) monologue->setVisible(true);
        if (auto* t = dynamic_cast<eng::ui::Text*>(monoCenter)) {
            t->setVisible(true);
            t->setString(text);
            // The white and the red caption share one text node, so the colour is set both ways;
            // otherwise a white line after a red one would stay red.
            t->setTextColor(line.speaker == "mono_red_center" ? eng::Color4B(255, 0, 0, 255)
                                                               : eng::Color4B(255, 255, 255, 255));
        }
    } else if (line.speaker == "mono_left") {
        if (monologue) monologue->setVisible(true);
        if (monoLeft) {
            monoLeft->setVisible(true);
            setText(monoLeft, text);
        }
    } else if (box) {
        box->setVisible(true);
        setText(requireByName(box, "text_dialog"), text);
    }

    eng::Node* name0 = box ? requireByName(box, "name_0") : nullptr;
    eng::Node* name1 = box ? requireByName(box, "name_1") : nullptr;
    hide(name0);
    hide(name1);
    // A speaker of fewer than two characters gives a box without a name.
    if (mono || line.speaker.size() < 2) return;
    std::string name;
    if (isLeader) {
        const std::string heroId = leader() ? leader()->heroId : std::string();
        // The leader's name takes two steps: the hero id selects a row whose column 2 holds a text
        // key, and that key is then translated like an ordinary speaker's. "-1" is treated as no
        // such row.
        const std::string key = GameFileDataInfo::getInstance()->getOneValueDataFromKeyValMap("char_data", heroId, 2);
        if (key == "-1") eng::reportMissingLookup(eng::LookupKind::TableRow, heroId, "char_data");
        name = overlay::localText(key);
    } else {
        name = overlay::localText(line.speaker);
    }
    eng::Node* slot = line.side ? name0 : name1;
    if (slot) {
        slot->setVisible(true);
        setText(slot, name);
    }
}

DialogLayer* runDialog(const std::string& dialogId) {
    eng::Node* screen = overlay::runningScreenLayer();
    if (!screen) return nullptr;
    if (auto* battle = dynamic_cast<OverlayBattleScene*>(screen)) battle->hideHudMenu();
    // The replaced layer goes without skipDialog, so the HUD hidden just above stays hidden for
    // the new dialogue.
    screen->removeChildByTag(DialogLayer::kTag);
    DialogLayer* layer = DialogLayer::create();
    if (!layer) return nullptr;
    screen->addChild(layer, DialogLayer::kZOrder);
    // Loading comes after addChild because an empty dialogue ends during the load, and its
    // removeFromParent needs a parent to leave. The layer returned may therefore already be off
    // the screen.
    layer->loadDialogJson(dialogId);
    return layer;
}
