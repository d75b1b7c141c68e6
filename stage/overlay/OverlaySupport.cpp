/*
 * Finds the running screen, shortens texts, checks file names and loads layouts for the overlays;
 * where a scene or layout is missing, the node helpers hand null on to the caller.
 */
#include "stage/overlay/OverlaySupport.h"

#include "data/store/GameFileDataInfo.h"
#include "engine/base/Log.h"
#include "engine/base/PathName.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Utf8.h"

namespace overlay {

eng::Node* runningScreenLayer() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene ? scene->getChildByTag(kScreenTag) : nullptr;
}

std::string cutText(const std::string& text) {
    // A character takes at least one byte, so 255 bytes or fewer cannot exceed 255 characters;
    // only longer texts need the UTF-8 count.
    if (text.size() <= kTextMax) return text;
    return eng::ui::utf8Prefix(text, kTextMax);
}

std::string localText(const std::string& key) { return cutText(getLocalString(key)); }

bool acceptPlainName(const std::string& name, const char* what) {
    if (eng::isPlainRelativePath(name)) return true;
    ENG_WARN("overlay: refused %s file name '%s' (not a plain relative name)", what, name.c_str());
    return false;
}

eng::Node* loadLayout(const std::string& file) {
    eng::Node* root = eng::ui::LayoutLoader::createNode(file);
    if (root) {
        // "Res/ui_dialog.csb" gives "ui_dialog"; without a slash, npos + 1 wraps to 0 and the
        // whole name is used.
        std::string stem = file.substr(file.rfind('/') + 1);
        root->setName(stem.substr(0, stem.rfind('.')));
    }
    return root;
}

eng::Node* layoutBase(eng::Node* layoutRoot) {
    return layoutRoot ? eng::ui::requireByName(layoutRoot, "base") : nullptr;
}

std::string perLanguageLayout(const std::string& name) {
    const std::string& lang = getLanguageType();
    const char* suffix = lang == "ko" ? "_kr" : lang == "jp" ? "_jp" : "";
    return "Res/" + name + suffix + ".csb";
}

}  // namespace overlay
