// Layout files: a tree of widgets and plain nodes in our JSON format, loaded under the
// ".csb" names the game gives (e.g. "Res/ui_menu_main.csb").
//
//   {"version": 1,
//    "root": {"type": "Node", "name": "root", "children": [
//       {"type": "Panel", "name": "base", "size": [1280, 720], "touchEnabled": true,
//        "children": [{"type": "Button", "name": "btn_ok", "position": [640, 100],
//                      "normal": "Res/button/ok.png", "title": "OK"}]}]},
//    "timeline": { ... see LayoutTimeline.h ... }}
//
// Every node takes: "type", "name", "tag", "position" [x, y], "size" [w, h], "anchor",
// "scale" (s or [sx, sy]), "rotation", "visible", "opacity", "color" [r, g, b], "z",
// "cascadeOpacity", "cascadeColor", "children". Widgets also take "touchEnabled",
// "swallowTouches", "propagateTouches", "enabled", "bright", "ignoreSize", "callback".
// Types and their own members:
//   Node, Sprite ("image", "flipX", "flipY"), Panel / Layout ("clipping", "bgColor",
//   "bgEndColor", "bgColorType" none|solid|gradient, "bgOpacity", "bgImage"),
//   Button ("normal", "pressed", "disabled", "title", "font", "fontSize", "titleColor",
//   "zoomOnPress"), Text ("text", "font", "fontSize", "textColor", "hAlign", "vAlign",
//   "areaSize", "outline" {"color", "size"}), TextBMFont ("text", "fnt"), TextAtlas
//   ("text", "charMap", "itemWidth", "itemHeight", "startChar"), ImageView ("image"),
//   LoadingBar ("image", "percent", "direction" left|right), CheckBox ("background",
//   "backgroundSelected", "cross", "backgroundDisabled", "crossDisabled", "selected"),
//   Slider ("bar", "progress", "ball", "ballPressed", "ballDisabled", "percent"),
//   TextField ("text", "placeholder", "font", "fontSize", "textColor", "placeholderColor",
//   "maxLength", "password"), ScrollView ("direction" vertical|horizontal|both,
//   "innerSize", "bounce", "inertia" + Panel members), ListView (ScrollView members +
//   "itemsMargin", "gravity"; its children become items), ProjectNode ("file": another
//   layout placed here), Armature ("file", "armature", "animation", "loop", "autoPlay").
// Widgets with a "size" keep it (images stretch) unless "ignoreSize" is true; without
// one they take the size of their image or text.
//
// Bad input never crashes: a missing file or malformed JSON gives null and a logged
// message; an unknown type gives a plain Node (with its name and children) and a warning;
// wrong-typed members take their defaults. An image, font file, nested layout or armature the
// layout names but the content lacks is reported through reportMissingLookup (where: the
// layout file and the node's name), and the node is made without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace eng::ui {

class KeptTreeNote;
class LayoutTimeline;

class LayoutLoader {
public:
    // Turns the raw bytes of a file (layout or armature) into its JSON text. Return false
    // when the bytes cannot be decoded; the file then loads as null. The default keeps
    // the bytes as they are (plain text).
    using Decoder = std::function<bool(const std::string& file, std::vector<uint8_t>& bytes)>;
    // Both forget the parsed documents.
    static void setDecoder(Decoder decoder);
    static void resetDecoder();

    // Files are parsed once and their documents kept (see ParsedFileCache.h); a timeline is
    // built afresh from the document on every call. From the second load of a document on, its
    // node tree is kept beside it, never shown, and the calls return copies of it: no member
    // lookups, image, frame or file checks, no text layout. It is built again when the document is (a file
    // changed, a purge, a search path change), when the texture or sprite frame cache has moved
    // on since (a name may now find another image), and when fonts are purged. A build that
    // warned or reported a missing lookup is not kept (so it reports on every load), and a tree
    // with a node that cannot copy itself (an armature, a check box...) is built every time.
    // clearCache forgets documents and trees (clearParsedFileCaches does too).
    static void clearCache();
    static size_t cachedDocumentCount();

    // The node tree of a layout file (autoreleased), or null.
    static Node* createNode(const std::string& file);
    // As createNode; a copy of a kept tree also sets *note to the note every copy of that tree
    // shares (see KeptTreeNote.h); a tree built afresh (or none) sets it to null.
    static Node* createNode(const std::string& file, std::shared_ptr<KeptTreeNote>* note);
    // True when the next createNode of `file` copies a kept tree (tests).
    static bool hasKeptTree(const std::string& file);
    static Node* createNodeFromText(const std::string& jsonText, const std::string& fileForLogs = "<text>");
    // The timeline of a layout file (autoreleased; run it on the node createNode gave),
    // or null when the file has none or does not load.
    static LayoutTimeline* createTimeline(const std::string& file);
    static LayoutTimeline* createTimelineFromText(const std::string& jsonText,
                                                  const std::string& fileForLogs = "<text>");

    // Reads a file through FileUtils and the decoder; false (logged) when missing.
    static bool readText(const std::string& file, std::string* out);

    // Nested layouts ("ProjectNode") deeper than this are refused (a file including
    // itself would never end).
    static constexpr int kMaxNesting = 8;
};

}  // namespace eng::ui
