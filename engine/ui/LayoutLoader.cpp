#include "engine/ui/LayoutLoader.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/core/Node.h"
#include "engine/nodes/FontCache.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ParsedFileCache.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Armature.h"
#include "engine/base/JsonRead.h"
#include "engine/ui/KeptTreeNote.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutTimeline.h"
#include "engine/ui/Widgets.h"

namespace eng::ui {

namespace {

LayoutLoader::Decoder& decoder() {
    static LayoutLoader::Decoder d;
    return d;
}

using Document = rapidjson::Document;

struct HeldDocument;

// The tree a layout document built, kept beside the document and never shown: later loads of
// the file copy it. It holds only while what the build looked up still answers the same: the
// files (the document's cache entry checks them, and the nested layouts are looked up again),
// the texture and sprite frame caches (their versions), the fonts (a font purge drops it first).
struct Prototype {
    std::mutex mutex;
    RefPtr<Node> root;
    uint64_t textures = 0, frames = 0;
    // The nested layouts the tree was built from, as their documents were then.
    std::vector<std::pair<std::string, std::weak_ptr<const HeldDocument>>> nested;
    // Some node of the tree cannot copy itself: the document is built every time.
    bool noCopy = false;
    // The document was built once: a layout loaded once (after a purge, or a popup seen once)
    // costs no copy and keeps no tree; from its second load on it is kept.
    bool builtOnce = false;
    // What callers noted for the kept tree; made with it, dropped with it.
    std::shared_ptr<KeptTreeNote> note;
};

// A kept layout document and the text it was parsed from in place: its strings point into
// the text, so parsing copies none of them.
struct HeldDocument {
    std::string text;
    Document doc;
    mutable Prototype prototype;
};

// Layout documents by file name: the HUD, popups and their nested layouts are built again for
// every battle from the documents parsed the first time.
ParsedFileCache<HeldDocument>& layoutDocs() {
    static ParsedFileCache<HeldDocument> cache;
    return cache;
}

// Lets every kept tree go (the documents stay).
void dropKeptTrees();

// Logs why a parsed document is no layout; false then.
bool checkDoc(const Document& doc, const std::string& file) {
    if (doc.HasParseError()) {
        ENG_ERROR("LayoutLoader: '%s': malformed JSON at offset %zu: %s", file.c_str(),
                  static_cast<size_t>(doc.GetErrorOffset()), rapidjson::GetParseError_En(doc.GetParseError()));
        return false;
    }
    if (!doc.IsObject()) {
        ENG_ERROR("LayoutLoader: '%s': the top of a layout must be an object", file.c_str());
        return false;
    }
    return true;
}

bool parseDoc(Document& doc, const std::string& text, const std::string& file) {
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    return checkDoc(doc, file);
}

// The parsed document of a layout file, or null (logged); *missing tells a file that cannot
// be read from one that does not parse.
std::shared_ptr<const HeldDocument> loadHeld(const std::string& file, bool* missing = nullptr) {
    if (missing) *missing = false;
    return layoutDocs().get(file, [&](std::vector<std::string>& read) -> std::shared_ptr<const HeldDocument> {
        std::string text;
        if (!LayoutLoader::readText(file, &text)) {
            if (missing) *missing = true;
            return nullptr;
        }
        read.push_back(file);
        auto held = std::make_shared<HeldDocument>();
        held->text = std::move(text);
        held->doc.ParseInsitu<rapidjson::kParseIterativeFlag>(held->text.data());
        if (!checkDoc(held->doc, file)) return nullptr;
        return held;
    });
}

std::shared_ptr<const Document> loadDoc(const std::string& file, bool* missing = nullptr) {
    std::shared_ptr<const HeldDocument> held = loadHeld(file, missing);
    return held ? std::shared_ptr<const Document>(held, &held->doc) : nullptr;
}

// What one build of a tree leaves for keeping it: whether it warned, and the nested layouts it
// read (shared by the builders of the nested layouts).
struct BuildRecord {
    bool clean = true;
    std::vector<std::pair<std::string, std::weak_ptr<const HeldDocument>>> nested;
};

// Node trees deeper than this are cut (the rest is ignored with a warning).
constexpr int kMaxTreeDepth = 128;

// The members every node may take, found in one pass over the node's object (the first of
// a repeated name counts, as a lookup by name would find it).
struct CommonMembers {
    const json::Value *type = nullptr, *name = nullptr, *tag = nullptr, *z = nullptr, *children = nullptr;
    const json::Value *size = nullptr, *ignoreSize = nullptr, *anchor = nullptr, *position = nullptr;
    const json::Value *scale = nullptr, *rotation = nullptr, *visible = nullptr, *opacity = nullptr;
    const json::Value *color = nullptr, *cascadeOpacity = nullptr, *cascadeColor = nullptr;
    const json::Value *touchEnabled = nullptr, *swallowTouches = nullptr, *propagateTouches = nullptr;
    const json::Value *enabled = nullptr, *bright = nullptr, *callback = nullptr, *innerSize = nullptr;

    explicit CommonMembers(const json::Value& v);
};

using MemberSlot = const json::Value* CommonMembers::*;

// The slot of a member name, null for a type's own member. Every member of every node is
// asked, so the names are told apart by length and first letter before one comparison.
MemberSlot commonMemberSlot(std::string_view n) {
    using M = CommonMembers;
    auto is = [&](std::string_view name, MemberSlot slot) { return n == name ? slot : nullptr; };
    switch (n.size()) {
    case 1: return is("z", &M::z);
    case 3: return is("tag", &M::tag);
    case 4:
        if (n[0] == 't') return is("type", &M::type);
        if (n[0] == 'n') return is("name", &M::name);
        return is("size", &M::size);
    case 5: return n[0] == 's' ? is("scale", &M::scale) : is("color", &M::color);
    case 6: return n[0] == 'a' ? is("anchor", &M::anchor) : is("bright", &M::bright);
    case 7:
        if (n[0] == 'o') return is("opacity", &M::opacity);
        if (n[0] == 'v') return is("visible", &M::visible);
        return is("enabled", &M::enabled);
    case 8:
        if (n[0] == 'p') return is("position", &M::position);
        if (n[0] == 'r') return is("rotation", &M::rotation);
        return n[1] == 'h' ? is("children", &M::children) : is("callback", &M::callback);
    case 9: return is("innerSize", &M::innerSize);
    case 10: return is("ignoreSize", &M::ignoreSize);
    case 12:
        if (n[0] == 'c') return is("cascadeColor", &M::cascadeColor);
        return is("touchEnabled", &M::touchEnabled);
    case 14:
        if (n[0] == 'c') return is("cascadeOpacity", &M::cascadeOpacity);
        return is("swallowTouches", &M::swallowTouches);
    case 16: return is("propagateTouches", &M::propagateTouches);
    default: return nullptr;
    }
}

CommonMembers::CommonMembers(const json::Value& v) {
    if (!v.IsObject()) return;
    for (const auto& m : v.GetObject()) {
        MemberSlot slot = commonMemberSlot(std::string_view(m.name.GetString(), m.name.GetStringLength()));
        if (slot && !(this->*slot)) this->*slot = &m.value;
    }
}

bool boolOf(const json::Value* v, bool def) { return v ? json::toBool(*v, def) : def; }

struct Builder {
    std::string file;
    int nesting = 0;
    BuildRecord* record = nullptr;  // where the build's warnings and nested layouts go, if kept

    void warned() const {
        if (record) record->clean = false;
    }

    // The node of object `v`; *z (when given) gets its "z" order among its siblings.
    Node* build(const json::Value& v, int depth, int* z = nullptr);
    Node* make(const json::Value& v, std::string_view type);
    // w: n as a widget, null when it is none.
    void common(Node* n, Widget* w, const CommonMembers& m);
    void widgetProps(Widget* w, const CommonMembers& m);
    void children(Node* n, Widget* w, const CommonMembers& m, int depth);

    // Where a reference of node `v` is reported: the layout file and the node's name.
    std::string where(const json::Value& v) const {
        std::string name = json::getString(v, "name");
        return name.empty() ? file : file + ": '" + name + "'";
    }
    // The image named by member `key` ("" when absent); an image the content does not have
    // is reported as a missing file of this layout.
    std::string image(const json::Value& v, const char* key) const {
        std::string name = json::getString(v, key);
        if (!name.empty() && !imageExists(name))
            reportMissingLookup(LookupKind::File, name, where(v) + " \"" + key + "\"");
        return name;
    }
    // The same for any other file (a bitmap font, a nested layout, an armature file); a file
    // reported missing here gives "" so the widget does not report it a second time.
    std::string fileRef(const json::Value& v, const char* key) const {
        std::string name = json::getString(v, key);
        if (!name.empty() && isPlainRelativePath(name) && !FileUtils::getInstance()->isFileExist(name)) {
            reportMissingLookup(LookupKind::File, name, where(v) + " \"" + key + "\"");
            return {};
        }
        return name;
    }
};

TextHAlignment hAlignOf(const std::string& s) {
    if (s == "center") return TextHAlignment::Center;
    if (s == "right") return TextHAlignment::Right;
    return TextHAlignment::Left;
}

TextVAlignment vAlignOf(const std::string& s) {
    if (s == "center") return TextVAlignment::Center;
    if (s == "bottom") return TextVAlignment::Bottom;
    return TextVAlignment::Top;
}

void panelProps(Builder& b, Layout* p, const json::Value& v) {
    if (json::has(v, "clipping")) p->setClippingEnabled(json::getBool(v, "clipping"));
    std::string type = json::getString(v, "bgColorType", json::has(v, "bgColor") ? "solid" : "none");
    if (type == "solid") p->setBackGroundColorType(Layout::BackGroundColorType::Solid);
    else if (type == "gradient") p->setBackGroundColorType(Layout::BackGroundColorType::Gradient);
    else p->setBackGroundColorType(Layout::BackGroundColorType::None);
    Color3B c = json::getColor3(v, "bgColor", Color3B::white());
    p->setBackGroundColor(c, json::getColor3(v, "bgEndColor", c));
    p->setBackGroundColorOpacity(json::clampByte(json::getFloat(v, "bgOpacity", 255)));
    std::string bg = b.image(v, "bgImage");
    if (!bg.empty()) p->setBackGroundImage(bg);
}

// ---- one factory per node type: it makes the node from the type's own members (the
// members every node takes, "name", "position" and the rest, are set afterwards).

Node* makeNode(Builder&, const json::Value&) { return Node::create(); }

Node* makeWidget(Builder&, const json::Value&) { return Widget::create(); }

Node* makeSprite(Builder& b, const json::Value& v) {
    std::string img = b.image(v, "image");
    Sprite* s = img.empty() ? nullptr : createImageSprite(img);
    if (!s) s = Sprite::create();
    if (s) {
        s->setFlippedX(json::getBool(v, "flipX"));
        s->setFlippedY(json::getBool(v, "flipY"));
    }
    return s;
}

Node* makePanel(Builder& b, const json::Value& v) {
    Layout* p = Layout::create();
    panelProps(b, p, v);
    return p;
}

Node* makeButton(Builder& b, const json::Value& v) {
    using json::getString;
    Button* btn = Button::create();
    btn->loadTextures(b.image(v, "normal"), b.image(v, "pressed"), b.image(v, "disabled"));
    if (json::has(v, "title") || json::has(v, "font") || json::has(v, "fontSize")) {
        btn->setTitle(getString(v, "title"), getString(v, "font"), json::getFloat(v, "fontSize", 20));
        btn->setTitleColor(json::getColor3(v, "titleColor", Color3B::white()));
    }
    if (json::has(v, "zoomOnPress")) {
        btn->setPressedActionEnabled(true);
        btn->setZoomScale(json::getFloat(v, "zoomOnPress", 0.1f));
    }
    return btn;
}

Node* makeText(Builder&, const json::Value& v) {
    using json::getString;
    Text* t = Text::create(getString(v, "text"), getString(v, "font"), json::getFloat(v, "fontSize", 20));
    if (!t) return nullptr;
    t->setTextColor(json::getColor4(v, "textColor", Color4B(255, 255, 255, 255)));
    t->setTextHorizontalAlignment(hAlignOf(getString(v, "hAlign")));
    t->setTextVerticalAlignment(vAlignOf(getString(v, "vAlign")));
    if (json::has(v, "areaSize")) t->setTextAreaSize(json::getSize(v, "areaSize", Size()));
    if (const json::Value* o = json::member(v, "outline"); o && o->IsObject())
        t->enableOutline(json::getColor4(*o, "color", Color4B(0, 0, 0, 255)), json::getInt(*o, "size", 1));
    return t;
}

Node* makeTextBMFont(Builder& b, const json::Value& v) {
    return TextBMFont::create(json::getString(v, "text"), b.fileRef(v, "fnt"));
}

Node* makeTextAtlas(Builder& b, const json::Value& v) {
    return TextAtlas::create(json::getString(v, "text"), b.image(v, "charMap"), json::getInt(v, "itemWidth"),
                             json::getInt(v, "itemHeight"), json::getString(v, "startChar", "0"));
}

Node* makeImageView(Builder& b, const json::Value& v) {
    ImageView* iv = ImageView::create();
    iv->loadTexture(b.image(v, "image"));
    return iv;
}

Node* makeLoadingBar(Builder& b, const json::Value& v) {
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture(b.image(v, "image"));
    bar->setDirection(json::getString(v, "direction") == "right" ? LoadingBar::Direction::Right
                                                                 : LoadingBar::Direction::Left);
    bar->setPercent(json::getFloat(v, "percent", 100));
    return bar;
}

Node* makeCheckBox(Builder& b, const json::Value& v) {
    CheckBox* c = CheckBox::create();
    c->loadTextures(b.image(v, "background"), b.image(v, "backgroundSelected"), b.image(v, "cross"),
                    b.image(v, "backgroundDisabled"), b.image(v, "crossDisabled"));
    c->setSelected(json::getBool(v, "selected"));
    return c;
}

Node* makeSlider(Builder& b, const json::Value& v) {
    Slider* s = Slider::create();
    s->loadBarTexture(b.image(v, "bar"));
    s->loadProgressBarTexture(b.image(v, "progress"));
    s->loadSlidBallTextures(b.image(v, "ball"), b.image(v, "ballPressed"), b.image(v, "ballDisabled"));
    s->setPercent(json::getInt(v, "percent", 0));
    return s;
}

Node* makeTextField(Builder&, const json::Value& v) {
    using json::getString;
    TextField* t =
        TextField::create(getString(v, "placeholder"), getString(v, "font"), json::getFloat(v, "fontSize", 20));
    if (!t) return nullptr;
    t->setTextColor(json::getColor4(v, "textColor", Color4B(255, 255, 255, 255)));
    t->setPlaceHolderColor(json::getColor4(v, "placeholderColor", Color4B(127, 127, 127, 255)));
    int max = json::getInt(v, "maxLength", 0);
    if (max > 0) {
        t->setMaxLengthEnabled(true);
        t->setMaxLength(max);
    }
    t->setPasswordEnabled(json::getBool(v, "password"));
    t->setString(getString(v, "text"));
    return t;
}

// What scroll views and lists share; they clip unless told otherwise.
void scrollProps(Builder& b, ScrollView* s, const json::Value& v) {
    panelProps(b, s, v);
    if (!json::has(v, "clipping")) s->setClippingEnabled(true);
    std::string dir = json::getString(v, "direction", "vertical");
    s->setDirection(dir == "horizontal" ? ScrollDirection::Horizontal
                    : dir == "both"     ? ScrollDirection::Both
                    : dir == "none"     ? ScrollDirection::None
                                        : ScrollDirection::Vertical);
    s->setBounceEnabled(json::getBool(v, "bounce", false));
    s->setInertiaScrollEnabled(json::getBool(v, "inertia", true));
}

Node* makeScrollView(Builder& b, const json::Value& v) {
    ScrollView* s = ScrollView::create();
    scrollProps(b, s, v);
    return s;
}

Node* makeListView(Builder& b, const json::Value& v) {
    ListView* l = ListView::create();
    scrollProps(b, l, v);
    l->setItemsMargin(json::getFloat(v, "itemsMargin", 0));
    std::string g = json::getString(v, "gravity");
    if (g == "left") l->setGravity(ListView::Gravity::Left);
    else if (g == "right") l->setGravity(ListView::Gravity::Right);
    else if (g == "top") l->setGravity(ListView::Gravity::Top);
    else if (g == "bottom") l->setGravity(ListView::Gravity::Bottom);
    else if (g == "centerVertical") l->setGravity(ListView::Gravity::CenterVertical);
    return l;
}

Node* makeProjectNode(Builder& b, const json::Value& v) {
    std::string sub = json::getString(v, "file");
    if (b.nesting + 1 > LayoutLoader::kMaxNesting) {
        ENG_ERROR("LayoutLoader: '%s': layouts nested too deep at '%s'", b.file.c_str(), sub.c_str());
        b.warned();
        return Node::create();
    }
    if (!sub.empty() && !isPlainRelativePath(sub)) {
        ENG_ERROR("LayoutLoader: '%s': nested layout '%s' is not a plain relative name", b.file.c_str(), sub.c_str());
        b.warned();
        return Node::create();
    }
    b.fileRef(v, "file");
    Node* n = nullptr;
    if (!sub.empty()) {
        if (std::shared_ptr<const HeldDocument> held = loadHeld(sub)) {
            if (b.record) b.record->nested.emplace_back(sub, held);
            Builder inner{sub, b.nesting + 1, b.record};
            const json::Value* root = json::member(held->doc, "root");
            n = inner.build(root && root->IsObject() ? *root : held->doc, 0);
        } else {
            b.warned();
        }
    }
    return n ? n : Node::create();
}

Node* makeArmature(Builder& b, const json::Value& v) {
    std::string armFile = json::getString(v, "file");
    std::string name = json::getString(v, "armature");
    if (!armFile.empty() && !isPlainRelativePath(armFile)) {
        ENG_ERROR("LayoutLoader: '%s': armature file '%s' is not a plain relative name", b.file.c_str(),
                  armFile.c_str());
        b.warned();
        return Node::create();
    }
    b.fileRef(v, "file");
    ArmatureDataManager* m = ArmatureDataManager::getInstance();
    if (!armFile.empty()) m->addArmatureFileInfo(armFile);
    if (name.empty() && !armFile.empty()) {
        auto names = m->armaturesOfFile(armFile);
        if (!names.empty()) name = names.front();
    }
    Armature* a = name.empty() ? nullptr : Armature::create(name);
    if (!a) {
        // A plain node stands in, so the screen keeps its shape.
        reportMissingLookup(LookupKind::Other, name.empty() ? armFile : name, b.where(v) + " \"armature\"");
        return Node::create();
    }
    std::string anim = json::getString(v, "animation");
    if (!anim.empty() && json::getBool(v, "autoPlay", true)) {
        int loop = json::has(v, "loop") ? (json::getBool(v, "loop") ? 1 : 0) : -1;
        a->getAnimation()->play(anim, -1, loop);
    }
    return a;
}

using Factory = Node* (*)(Builder&, const json::Value&);

// The node types a layout may name, and what makes each.
const std::unordered_map<std::string_view, Factory>& factories() {
    static const std::unordered_map<std::string_view, Factory> table = {
        {"Node", makeNode},
        {"", makeNode},
        {"Widget", makeWidget},
        {"Sprite", makeSprite},
        {"Panel", makePanel},
        {"Layout", makePanel},
        {"Button", makeButton},
        {"Text", makeText},
        {"TextBMFont", makeTextBMFont},
        {"TextAtlas", makeTextAtlas},
        {"ImageView", makeImageView},
        {"LoadingBar", makeLoadingBar},
        {"CheckBox", makeCheckBox},
        {"Slider", makeSlider},
        {"TextField", makeTextField},
        {"ScrollView", makeScrollView},
        {"ListView", makeListView},
        {"ProjectNode", makeProjectNode},
        {"Armature", makeArmature},
    };
    return table;
}

Node* Builder::make(const json::Value& v, std::string_view type) {
    auto it = factories().find(type);
    if (it != factories().end()) return it->second(*this, v);
    ENG_WARN("LayoutLoader: '%s': unknown node type '%.*s'; a plain node stands in", file.c_str(), int(type.size()),
             type.data());
    warned();
    return Node::create();
}

void Builder::widgetProps(Widget* w, const CommonMembers& m) {
    if (m.touchEnabled) w->setTouchEnabled(boolOf(m.touchEnabled, false));
    if (m.swallowTouches) w->setSwallowTouches(boolOf(m.swallowTouches, true));
    if (m.propagateTouches) w->setPropagateTouchEvents(boolOf(m.propagateTouches, true));
    if (m.enabled) w->setEnabled(boolOf(m.enabled, true));
    if (m.bright) w->setBright(boolOf(m.bright, true));
    w->setCallbackName(m.callback ? json::toString(*m.callback) : std::string());
    if (m.size) {
        w->ignoreContentAdaptWithSize(boolOf(m.ignoreSize, false));
        w->setContentSize(json::toSize(*m.size, Size()));
    } else if (m.ignoreSize) {
        w->ignoreContentAdaptWithSize(boolOf(m.ignoreSize, false));
    }
    if (m.innerSize)
        if (auto* s = dynamic_cast<ScrollView*>(w)) s->setInnerContainerSize(json::toSize(*m.innerSize, Size()));
}

void Builder::common(Node* n, Widget* w, const CommonMembers& m) {
    if (m.name) n->setName(json::toString(*m.name));
    if (m.tag) n->setTag(json::toInt(*m.tag, Node::kInvalidTag));
    if (w) {
        widgetProps(w, m);
    } else if (m.size && !dynamic_cast<Sprite*>(n)) {
        n->setContentSize(json::toSize(*m.size, Size()));
    }
    if (m.anchor) n->setAnchorPoint(json::toVec2(*m.anchor, n->getAnchorPoint()));
    if (m.position) n->setPosition(json::toVec2(*m.position, {0, 0}));
    if (m.scale) {
        Vec2 s = json::toVec2(*m.scale, {1, 1});
        n->setScale(s.x, s.y);
    }
    if (m.rotation) n->setRotation(json::toFloat(*m.rotation, 0));
    if (m.visible) n->setVisible(boolOf(m.visible, true));
    if (m.cascadeOpacity) n->setCascadeOpacityEnabled(boolOf(m.cascadeOpacity, true));
    if (m.cascadeColor) n->setCascadeColorEnabled(boolOf(m.cascadeColor, true));
    if (m.opacity) n->setOpacity(json::clampByte(json::toFloat(*m.opacity, 255)));
    if (m.color) n->setColor(json::toColor3(*m.color, Color3B::white()));
}

void Builder::children(Node* n, Widget* w, const CommonMembers& m, int depth) {
    const json::Value* kids = m.children;
    if (!kids) return;
    if (!kids->IsArray()) {
        ENG_WARN("LayoutLoader: '%s': \"children\" of '%s' is not a list", file.c_str(), n->getName().c_str());
        warned();
        return;
    }
    if (depth + 1 >= kMaxTreeDepth) {
        ENG_WARN("LayoutLoader: '%s': tree deeper than %d; the rest is ignored", file.c_str(), kMaxTreeDepth);
        warned();
        return;
    }
    auto* list = w && w->isScrollContainer() ? dynamic_cast<ListView*>(w) : nullptr;
    for (const auto& c : kids->GetArray()) {
        if (!c.IsObject()) continue;
        int z = 0;
        Node* child = build(c, depth + 1, &z);
        if (!child) continue;
        if (list) list->pushBackCustomItem(child);
        else n->addChild(child, z);
    }
}

Node* Builder::build(const json::Value& v, int depth, int* z) {
    const CommonMembers m(v);
    const std::string_view type = m.type && m.type->IsString()
                                      ? std::string_view(m.type->GetString(), m.type->GetStringLength())
                                      : std::string_view("Node");
    Node* n = make(v, type);
    if (!n) {
        ENG_WARN("LayoutLoader: '%s': node of type '%.*s' could not be made", file.c_str(), int(type.size()),
                 type.data());
        warned();
        n = Node::create();
    }
    auto* w = dynamic_cast<Widget*>(n);
    common(n, w, m);
    children(n, w, m, depth);
    if (z) *z = m.z ? json::toInt(*m.z, 0) : 0;
    return n;
}

}  // namespace

// Another decoder reads the same files differently: the parsed documents go.
void LayoutLoader::setDecoder(Decoder d) {
    decoder() = std::move(d);
    layoutDocs().clear();
}
void LayoutLoader::resetDecoder() {
    decoder() = nullptr;
    layoutDocs().clear();
}
void LayoutLoader::clearCache() {
    dropKeptTrees();
    layoutDocs().clear();
}
size_t LayoutLoader::cachedDocumentCount() { return layoutDocs().size(); }

bool LayoutLoader::readText(const std::string& file, std::string* out) {
    std::vector<uint8_t> bytes;
    if (file.empty() || !FileUtils::getInstance()->getContents(file, &bytes)) {
        ENG_ERROR("LayoutLoader: file '%s' not found", file.c_str());
        return false;
    }
    if (decoder() && !decoder()(file, bytes)) {
        ENG_ERROR("LayoutLoader: file '%s' could not be decoded", file.c_str());
        return false;
    }
    out->assign(bytes.begin(), bytes.end());
    return true;
}

namespace {
Node* buildFromDoc(const Document& doc, const std::string& file, BuildRecord* record = nullptr) {
    const json::Value* root = json::member(doc, "root");
    if (root && !root->IsObject()) {
        ENG_ERROR("LayoutLoader: '%s': \"root\" is not an object", file.c_str());
        return nullptr;
    }
    if (!root && !json::has(doc, "type") && !json::has(doc, "children")) {
        ENG_ERROR("LayoutLoader: '%s' holds no node tree", file.c_str());
        return nullptr;
    }
    Builder b{file, 0, record};
    return b.build(root ? *root : doc, 0);
}

// A copy of a built tree, or null when some node of it cannot copy itself. Children are added
// in their order of arrival with their z-orders, as the builder added them; a scroll view's
// content goes into the copy's inner container, a list's items are pushed back in order.
Node* cloneTree(const Node* src) {
    Node* copy = src->cloneNode();
    if (!copy) return nullptr;
    const Node* from = src;
    // A copy comes without children, but for a scroll view's inner container: only a node whose
    // copy has one can be a scroll view (which spares a cast for every other node).
    if (const auto* w = copy->getChildrenCount() == 0 ? nullptr : dynamic_cast<const Widget*>(src);
        w && w->isScrollContainer()) {
        const auto* view = static_cast<const ScrollView*>(w);
        if (const auto* list = dynamic_cast<const ListView*>(view)) {
            const std::vector<Node*> items = list->getItems();
            if (items.size() != list->getInnerContainer()->getChildrenCount()) return nullptr;
            auto* listCopy = static_cast<ListView*>(copy);
            for (const Node* item : items) {
                Node* itemCopy = cloneTree(item);
                if (!itemCopy) return nullptr;
                listCopy->pushBackCustomItem(itemCopy);
            }
            return copy;
        }
        from = view->getInnerContainer();
    }
    const std::vector<Node*>& kids = from->getChildren();
    const bool arrivalOrder = std::is_sorted(kids.begin(), kids.end(), [](const Node* a, const Node* b) {
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    std::vector<Node*> sorted;
    if (!arrivalOrder) {
        sorted = kids;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Node* a, const Node* b) { return a->getOrderOfArrival() < b->getOrderOfArrival(); });
    }
    copy->reserveChildren(copy->getChildrenCount() + kids.size());
    for (const Node* kid : arrivalOrder ? kids : sorted) {
        Node* kidCopy = cloneTree(kid);
        if (!kidCopy) return nullptr;
        copy->addChild(kidCopy, kid->getLocalZOrder());
    }
    return copy;
}

// The documents that keep a tree, so a font purge can drop the trees first (they hold fonts).
struct KeptTrees {
    std::mutex mutex;
    std::vector<std::weak_ptr<const HeldDocument>> docs;
};
KeptTrees& keptTrees() {
    static auto* k = new KeptTrees();
    return *k;
}

void dropKeptTrees() {
    std::vector<std::shared_ptr<const HeldDocument>> held;
    {
        std::lock_guard<std::mutex> lock(keptTrees().mutex);
        for (const auto& weak : keptTrees().docs)
            if (auto doc = weak.lock()) held.push_back(std::move(doc));
        keptTrees().docs.clear();
    }
    for (const auto& doc : held) {
        std::lock_guard<std::mutex> lock(doc->prototype.mutex);
        doc->prototype.root.reset();
        doc->prototype.nested.clear();
        doc->prototype.note.reset();
    }
}

void keepTree(const std::shared_ptr<const HeldDocument>& doc) {
    {
        std::lock_guard<std::mutex> lock(keptTrees().mutex);
        auto& docs = keptTrees().docs;
        std::erase_if(docs, [](const auto& weak) { return weak.expired(); });
        docs.push_back(doc);
    }
    FontCache::setHolderRelease("LayoutLoader", dropKeptTrees);
}

// The kept tree still shows what a build would: no cache it looked in has moved on.
bool prototypeCurrent(const Prototype& p) {
    if (!p.root || p.textures != TextureCache::version() || p.frames != SpriteFrameCache::version()) return false;
    for (const auto& [file, weak] : p.nested) {
        std::shared_ptr<const HeldDocument> then = weak.lock();
        if (!then || loadHeld(file) != then) return false;
    }
    return true;
}

LayoutTimeline* timelineFromDoc(const Document& doc, const std::string& file) {
    const json::Value* tl = json::member(doc, "timeline");
    if (!tl) {
        ENG_LOG("LayoutLoader: '%s' has no timeline", file.c_str());
        return nullptr;
    }
    return LayoutTimeline::create(parseTimeline(tl, file));
}
}  // namespace

Node* LayoutLoader::createNodeFromText(const std::string& text, const std::string& file) {
    Document doc;
    if (!parseDoc(doc, text, file)) return nullptr;
    return buildFromDoc(doc, file);
}

Node* LayoutLoader::createNode(const std::string& file) { return createNode(file, nullptr); }

Node* LayoutLoader::createNode(const std::string& file, std::shared_ptr<KeptTreeNote>* note) {
    if (note) note->reset();
    bool missing = false;
    std::shared_ptr<const HeldDocument> held = loadHeld(file, &missing);
    // A screen's layout the content lacks (a node's sub-layout reports with its node).
    if (missing) reportMissingLookup(LookupKind::File, file, "layout");
    if (!held) return nullptr;
    Prototype& p = held->prototype;
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.noCopy) return buildFromDoc(held->doc, file);
    if (prototypeCurrent(p))
        if (Node* copy = cloneTree(p.root.get())) {
            if (note) *note = p.note;
            return copy;
        }
    p.root.reset();
    p.nested.clear();
    p.note.reset();
    if (!p.builtOnce) {
        p.builtOnce = true;
        return buildFromDoc(held->doc, file);
    }
    // A build that warned or reported a lookup is not kept, so the next load reports again.
    BuildRecord record;
    const size_t reportsBefore = missingLookupCount();
    Node* built = buildFromDoc(held->doc, file, &record);
    if (!built || !record.clean || missingLookupCount() != reportsBefore) return built;
    Node* copy = cloneTree(built);
    if (!copy) {
        p.noCopy = true;
        return built;
    }
    p.root = built;
    p.textures = TextureCache::version();
    p.frames = SpriteFrameCache::version();
    p.nested = std::move(record.nested);
    p.note = std::make_shared<KeptTreeNote>();
    if (note) *note = p.note;
    keepTree(held);
    return copy;
}

bool LayoutLoader::hasKeptTree(const std::string& file) {
    std::shared_ptr<const HeldDocument> held = loadHeld(file);
    if (!held) return false;
    std::lock_guard<std::mutex> lock(held->prototype.mutex);
    return prototypeCurrent(held->prototype);
}

LayoutTimeline* LayoutLoader::createTimelineFromText(const std::string& text, const std::string& file) {
    Document doc;
    if (!parseDoc(doc, text, file)) return nullptr;
    return timelineFromDoc(doc, file);
}

LayoutTimeline* LayoutLoader::createTimeline(const std::string& file) {
    std::shared_ptr<const Document> doc = loadDoc(file);
    return doc ? timelineFromDoc(*doc, file) : nullptr;
}

}  // namespace eng::ui
