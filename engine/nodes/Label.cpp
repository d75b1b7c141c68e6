/*
 * Breaks UTF-8 text into lines and draws them in one of two ways: as quads cut from a bitmap
 * font's pages, or as a single texture rendered through SDL_ttf. A label is given its font first
 * and laid out second, because line breaks and sizes come from measuring with that font. Layout
 * runs at once when a setter changes something that affects it, so the content size is up to date
 * on return, while the SDL_ttf texture waits for the next draw. Both drawing paths read the lines,
 * widths and text size that layout left behind, and both apply opacity and node colour only at
 * draw time.
 */
#include "engine/nodes/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {

// The label's font set to its size, null without one.
TTF_Font* ttf(const std::shared_ptr<TTFont>& f) { return f ? static_cast<TTF_Font*>(f->use()) : nullptr; }

// Characters that may be broken before and after without a space; Hangul and full-width forms
// count too. The ideographic space 0x3000 falls in the first range and is also a space, so layout,
// which tests for CJK first, can start a token with it.
bool isCJK(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}
// A no-break space is not listed, so a line is not broken at one.
bool isSpace(uint32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Spaces at a line's end are dropped before measuring, so they neither force a wrap nor shift
// centred or right-aligned text.
std::vector<uint32_t> rtrim(std::vector<uint32_t> v) {
    while (!v.empty() && isSpace(v.back())) v.pop_back();
    return v;
}
std::vector<uint32_t> ltrim(const std::vector<uint32_t>& v) {
    size_t i = 0;
    while (i < v.size() && isSpace(v[i])) ++i;
    return std::vector<uint32_t>(v.begin() + long(i), v.end());
}

// Compares without regard to case, so "Title.TTF" counts as a font file name. The cast to unsigned
// char is needed because tolower is undefined for negative values, which UTF-8 bytes can be where
// char is signed.
bool hasFontExtension(const std::string& name) {
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext) c = char(std::tolower((unsigned char)c));
    return ext == "ttf" || ext == "ttc" || ext == "otf";
}

constexpr float kDefaultSize = 24.f;
constexpr size_t kMaxLines = 10000;
constexpr float kMaxTextureSide = 8192.f;  // a text texture larger than this is not drawn

// A position in the text texture as an int: far outside (huge line spacing or shadow offsets)
// stays far outside, and NaN is 0, so no conversion leaves the int range.
int pixelOf(float f) {
    if (!(f == f)) return 0;
    // The bound is 4 * 8192 = 32768 either way, so adding a few of these together, as
    // buildTTFTexture does, cannot overflow an int.
    return int(std::clamp(f, -4 * kMaxTextureSide, 4 * kMaxTextureSide));
}
}  // namespace

// ---------------------------------------------------------------- creation

Label::Label() = default;
Label::~Label() = default;

Label* Label::create() { return createWithSystemFont("", "", kDefaultSize); }

// The part common to the create functions. The text is stored without a layout because there is no
// font yet: the caller must choose one, then call markDirty, then autorelease.
Label* Label::makeLabel(const std::string& text, const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    auto* l = new Label();
    l->Node::init();
    l->anchorPoint_ = Vec2(0.5f, 0.5f);
    l->hAlign_ = h;
    l->vAlign_ = v;
    l->dimensions_ = dimensions;
    l->text_ = text;
    return l;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    Label* l = makeLabel(text, dimensions, h, v);
    if (!l->initTTF(fontFile, fontSize, false)) {
        reportMissingLookup(LookupKind::File, fontFile, "TrueType font of a label (the system font is used)");
        // With `system` true initTTF does not fail, so the label always ends up with a usable
        // kind, even if no font file could be opened. From here on it is a System label with an
        // empty font name.
        l->initTTF("", fontSize, true);
    }
    l->markDirty();
    l->autorelease();
    return l;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    Label* l = makeLabel(text, dimensions, h, v);
    l->initTTF(font, fontSize, true);
    l->markDirty();
    l->autorelease();
    return l;
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment h,
                               int maxLineWidth) {
    Label* l = makeLabel(text, Size(), h, TextVAlignment::Top);
    // Zero means no wrapping, and a negative width is treated the same way.
    l->maxLineWidth_ = float(std::max(0, maxLineWidth));
    // A failed initBMFont has changed nothing in the label, so initTTF can take over directly.
    if (!l->initBMFont(fntFile)) {
        ENG_ERROR("Label: bitmap font '%s' unusable; using the system font", fntFile.c_str());
        l->initTTF("", kDefaultSize, true);
    }
    l->markDirty();
    l->autorelease();
    return l;
}

// The file named by the environment variable wins if it exists; otherwise the first candidate that
// exists is taken, so the list's order is its preference. The result is empty when none is there.
std::string Label::findSystemFontFile() {
    static const char* candidates[] = {
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
    };
    // Every label without a font file of its own asks, so the answer is kept while the file
    // lookups stand (FileUtils::lookupGeneration: purges, search path changes, our own writes)
    // and the override names the same file.
    struct Found {
        uint64_t generation = 0;
        std::string override;
        std::string path;
        // Tells "searched and found nothing" from "not searched yet", so an empty path is
        // remembered as well.
        bool valid = false;
    };
    static Found found;
    const char* env = std::getenv("GAME_SYSTEM_FONT");
    const std::string override = env ? env : "";
    const uint64_t generation = FileUtils::getInstance()->lookupGeneration();
    if (found.valid && found.generation == generation && found.override == override) return found.path;
    std::string path;
    if (!override.empty() && FileUtils::getInstance()->isFileExist(override)) path = override;
    for (const char* c : candidates)
        if (path.empty() && FileUtils::getInstance()->isFileExist(c)) path = c;
    found = Found{generation, override, path, true};
    return path;
}

namespace {

// The font file a label's font name leads to, "" when none. Labels of units and the HUD ask
// with a few names that are no file of ours ("Arial"), and each such name would be looked for
// on every search path (twice for a system font) on every label: a name found to lead nowhere
// is remembered while the file lookups stand, as in findSystemFontFile. A name that leads to a
// file is FileUtils' to keep.
std::string fontFileFor(const std::string& fontFile, bool system) {
    // The two sets are kept apart because a system name is also tried with ".ttf" added: the same
    // name can lead nowhere for a TTF label and still be found for a system one.
    static std::unordered_set<std::string> nowhere[2];  // [system]
    static uint64_t generation = 0;
    const uint64_t now = FileUtils::getInstance()->lookupGeneration();
    // A new generation means files may have appeared, so earlier misses no longer count. Starting
    // from 0 is harmless even if the first generation is 0, since both sets are empty then.
    if (now != generation) {
        nowhere[0].clear();
        nowhere[1].clear();
        generation = now;
    }
    std::unordered_set<std::string>& missed = nowhere[system ? 1 : 0];
    if (missed.count(fontFile)) return {};
    std::string full = FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (full.empty() && system && !hasFontExtension(fontFile))
        full = FileUtils::getInstance()->fullPathForFilename(fontFile + ".ttf");
    if (full.empty()) {
        // Keeps the set at 256 names or fewer when texts or scripts ask for many different ones;
        // forgetting a miss only costs another lookup.
        if (missed.size() >= 256) missed.clear();
        missed.insert(fontFile);
    }
    return full;
}

}  // namespace

// Returns false only when a non-system font's file is not found. True does not mean a font is
// open: FontCache::open may have returned null, and then the label is measured by estimate and
// draws nothing.
bool Label::initTTF(const std::string& fontFile, float size, bool system) {
    kind_ = system ? FontKind::System : FontKind::TTF;
    fontName_ = fontFile;
    // NaN, infinite, zero and negative sizes become 24, and anything above 1000 becomes 1000.
    fontSize_ = (std::isfinite(size) && size > 0) ? std::min(size, 1000.f) : kDefaultSize;
    bmfont_.reset();
    font_.reset();
    fontPath_.clear();
    std::string full;
    if (!fontFile.empty()) full = fontFileFor(fontFile, system);
    if (full.empty()) {
        if (!system) return false;
        full = findSystemFontFile();
    }
    fontPath_ = full;
    // The font is opened at a whole pixel size while fontSize_ keeps the fraction: 17.5 opens at
    // 18. Labels whose sizes round alike share one font.
    if (!full.empty()) font_ = FontCache::open(full, int(std::lround(fontSize_)));
    return true;
}

// The members are touched only after the font has loaded, so a failure leaves the label as it was.
bool Label::initBMFont(const std::string& fntFile) {
    auto cfg = loadBMFont(fntFile);
    if (!cfg) return false;
    kind_ = FontKind::BMFont;
    bmfont_ = cfg;
    fontName_ = fntFile;
    fontPath_ = cfg->path;
    // Falls back to the line height when the font file gives no positive size.
    fontSize_ = float(cfg->size > 0 ? cfg->size : cfg->lineHeight);
    font_.reset();
    return true;
}

void Label::purgeFontCache() { FontCache::purgeUnused(); }

bool Label::hasFont() const { return kind_ == FontKind::BMFont ? bmfont_ != nullptr : font_ != nullptr; }

// ---------------------------------------------------------------- setters

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    markDirty();
}

void Label::setSystemFontSize(float size) {
    // Bitmap glyphs have one fixed size, so the call does nothing for them.
    if (kind_ == FontKind::BMFont || size == fontSize_) return;
    initTTF(fontName_, size, kind_ == FontKind::System);
    markDirty();
}

void Label::setTextColor(const Color4B& c) {
    // No layout is needed, as colour changes no measurement. The texture has the colour's red,
    // green and blue rendered into it and must be rebuilt; bitmap text reads textColor_ on each
    // draw instead.
    textColor_ = c;
    textureDirty_ = true;
}

void Label::setDimensions(float width, float height) {
    // Zero means the side is not fixed: layout then takes the text's own size for it. Negative
    // values are brought to that.
    dimensions_ = Size(std::max(0.f, width), std::max(0.f, height));
    markDirty();
}

void Label::setMaxLineWidth(float w) {
    // Has an effect only while dimensions_.width is 0, since layout prefers a fixed width for
    // wrapping.
    maxLineWidth_ = std::max(0.f, w);
    markDirty();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    // A TrueType text breaks and measures its lines the same whatever the alignment: only the
    // texture places them. Bitmap glyph quads are placed by the layout.
    if (kind_ == FontKind::BMFont) markDirty();
    else textureDirty_ = true;
}

void Label::setLineSpacing(float s) {
    // A negative spacing is kept and draws lines closer together; layout stops the total height
    // from going below zero.
    lineSpacing_ = std::isfinite(s) ? s : 0;
    markDirty();
}

void Label::enableOutline(const Color4B& color, int size) {
    // The outline widens the text size of SDL_ttf text by its thickness on each side, which is why
    // a layout follows. Bitmap text neither grows nor draws an outline.
    outline_ = std::clamp(size, 0, 32);
    outlineColor_ = color;
    markDirty();
}

void Label::enableShadow(const Color4B& color, const Size& offset) {
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
    markDirty();
}

void Label::disableEffect() {
    outline_ = 0;
    shadow_ = false;
    markDirty();
}

void Label::markDirty() {
    // Laying out now lets callers read the new size straight after a setter. The texture is only
    // marked, so several changes before a draw cost one rendering.
    layout();
    textureDirty_ = true;
}

// ---------------------------------------------------------------- layout

float Label::getLineHeight() const {
    if (kind_ == FontKind::BMFont && bmfont_) return float(bmfont_->lineHeight);
    if (font_) return float(font_->lineSkip);
    // An estimate for a label without an open font: size 24 gives 28.8, rounded up to 29.
    return std::ceil(fontSize_ * 1.2f);
}

// Width of one line in pixels, without the outline; callers add that themselves.
float Label::measure(const std::vector<uint32_t>& cps) const {
    if (cps.empty()) return 0;
    if (kind_ == FontKind::BMFont && bmfont_) {
        float w = 0;
        for (size_t i = 0; i < cps.size(); ++i) {
            // A character the font lacks adds no advance, yet its kerning is still asked for. The
            // pen in layout moves by the same rule, and the two must stay alike or aligned lines
            // would be placed by a wrong width.
            if (const BMGlyph* g = bmfont_->glyph(cps[i])) w += float(g->xadvance);
            if (i + 1 < cps.size()) w += float(bmfont_->kerningAmount(cps[i], cps[i + 1]));
        }
        return w;
    }
    if (font_) {
        std::string text = encodeUtf8(cps);
        // Looked up before ttf() is called, so a known text does not switch the shared face to
        // this size.
        if (auto it = font_->widths.find(text); it != font_->widths.end()) return float(it->second);
        int w = 0, h = 0;
        TTF_Font* font = ttf(font_);
        if (font && TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0) {
            if (font_->widths.size() >= TTFont::kMaxWidths) font_->widths.clear();
            font_->widths.emplace(std::move(text), w);
            return float(w);
        }
    }
    float w = 0;
    // Without a font, or when measuring fails, a CJK character counts as a full size and others as
    // 0.55 of it: "ab" at size 24 is 26.4, rounded up to 27.
    for (uint32_t c : cps) w += isCJK(c) ? fontSize_ : fontSize_ * 0.55f;
    return std::ceil(w);
}

// Rebuilds the lines, their widths, the text size, the content size and, for bitmap fonts, the
// glyph quads. It does not touch the texture, so callers other than markDirty would have to mark
// that themselves.
void Label::layout() {
    lines_.clear();
    lineWidths_.clear();
    glyphQuads_.clear();
    const float wrap = dimensions_.width > 0 ? dimensions_.width : maxLineWidth_;
    std::vector<uint32_t> all = decodeUtf8(text_);
    std::vector<std::vector<uint32_t>> out;
    auto push = [&](const std::vector<uint32_t>& l) {
        // Lines past kMaxLines are dropped, which bounds the work for a huge text or a very narrow
        // width.
        if (out.size() < kMaxLines) out.push_back(rtrim(l));
    };
    size_t start = 0;
    // Runs one step past the end so that the last paragraph is pushed without needing a newline.
    // "a\n" therefore gives two lines, the second empty, and an empty text gives one empty line.
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != '\n') continue;
        std::vector<uint32_t> para(all.begin() + long(start), all.begin() + long(i));
        // Text with "\r\n" line ends would otherwise keep the carriage return as a character to
        // draw.
        if (!para.empty() && para.back() == '\r') para.pop_back();
        start = i + 1;
        if (wrap <= 0) {
            push(para);
            continue;
        }
        // Tokens: a word with its trailing spaces, or one CJK character with its spaces.
        std::vector<uint32_t> line;
        // Tokens are added while the line fits. With characters 10 wide and a wrap of 50, "ab cde
        // f" splits into "ab ", "cde " and "f": "ab cde" needs 60, so "ab" is pushed, and "cde f"
        // needs exactly 50 and stays together.
        size_t k = 0;
        while (k < para.size()) {
            size_t e = k;
            if (isCJK(para[e])) {
                ++e;
            } else {
                while (e < para.size() && !isSpace(para[e]) && !isCJK(para[e])) ++e;
            }
            while (e < para.size() && isSpace(para[e])) ++e;
            if (e == k) ++e;
            std::vector<uint32_t> token(para.begin() + long(k), para.begin() + long(e));
            k = e;
            std::vector<uint32_t> candidate = line;
            candidate.insert(candidate.end(), token.begin(), token.end());
            // An empty line takes the token whatever its width; the loop below then splits it if
            // it is too wide. Trailing spaces are left out of the test, so they may hang over the
            // edge.
            if (line.empty() || measure(rtrim(candidate)) <= wrap) {
                line = std::move(candidate);
            } else {
                push(line);
                line = ltrim(token);
            }
            // A word longer than the wrap width breaks between characters.
            while (line.size() > 1 && measure(rtrim(line)) > wrap) {
                // Starting at 1 means each round takes at least one character, even one wider than
                // the wrap, so the loop ends. Seven characters 10 wide with a wrap of 30 become
                // lines of 3, 3 and 1.
                size_t fit = 1;
                while (fit < line.size() && measure(std::vector<uint32_t>(line.begin(), line.begin() + long(fit + 1))) <= wrap) ++fit;
                push(std::vector<uint32_t>(line.begin(), line.begin() + long(fit)));
                line = ltrim(std::vector<uint32_t>(line.begin() + long(fit), line.end()));
            }
        }
        push(line);
    }
    if (out.empty()) out.emplace_back();
    float maxW = 0;
    for (const auto& l : out) {
        lines_.push_back(encodeUtf8(l));
        lineWidths_.push_back(measure(l));
        maxW = std::max(maxW, lineWidths_.back());
    }
    const float lh = getLineHeight();
    const float pad = (kind_ != FontKind::BMFont) ? float(outline_ * 2) : 0.f;
    // Spacing goes between lines only: three lines of height 30 with spacing 5 take 90 + 10 = 100.
    float blockH = float(lines_.size()) * lh + float(lines_.size() - 1) * lineSpacing_;
    bool emptyText = text_.empty();
    // An empty text has size zero although lines_ still holds one empty line.
    textSize_ = emptyText ? Size(0, 0) : Size(std::ceil(maxW) + pad, std::ceil(std::max(0.f, blockH)) + pad);
    Size content(dimensions_.width > 0 ? dimensions_.width : textSize_.width,
                 dimensions_.height > 0 ? dimensions_.height : textSize_.height);
    setContentSize(content);

    if (kind_ == FontKind::BMFont && bmfont_ && !emptyText) {
        // Glyph quads in node space, y up; line tops from the top of the content.
        float y0 = 0;
        // y0 is the gap above the first line. It is negative when the text is taller than the
        // content, so centred text then sticks out equally at top and bottom.
        if (vAlign_ == TextVAlignment::Center) y0 = (content.height - textSize_.height) / 2;
        else if (vAlign_ == TextVAlignment::Bottom) y0 = content.height - textSize_.height;
        std::map<int, Size> pageSize;
        for (const auto& [id, file] : bmfont_->pages) {
            (void)file;
            Texture* t = TextureCache::getInstance()->addImage(bmfont_->pagePath(id));
            // If a page's texture does not load, the page size stated in the font file is used, so
            // texture coordinates can still be worked out.
            pageSize[id] = t ? t->getContentSize() : Size(float(bmfont_->scaleW), float(bmfont_->scaleH));
        }
        for (size_t li = 0; li < lines_.size(); ++li) {
            std::vector<uint32_t> cps = decodeUtf8(lines_[li]);
            float x = 0;
            if (hAlign_ == TextHAlignment::Center) x = std::floor((content.width - lineWidths_[li]) / 2);
            else if (hAlign_ == TextHAlignment::Right) x = content.width - lineWidths_[li];
            float top = content.height - y0 - float(li) * (lh + lineSpacing_);
            for (size_t i = 0; i < cps.size(); ++i) {
                const BMGlyph* g = bmfont_->glyph(cps[i]);
                // A glyph without area, such as a space, gets no quad but still moves the pen
                // below.
                if (g && g->width > 0 && g->height > 0) {
                    Size ps = pageSize.count(g->page) ? pageSize[g->page] : Size();
                    float u0 = ps.width > 0 ? float(g->x) / ps.width : 0, u1 = ps.width > 0 ? float(g->x + g->width) / ps.width : 0;
                    float v0 = ps.height > 0 ? float(g->y) / ps.height : 0, v1 = ps.height > 0 ? float(g->y + g->height) / ps.height : 0;
                    // The font's y offset counts down from the line top while node space has y up,
                    // hence the subtraction: top 40, offset 6 and height 20 give t = 34 and b =
                    // 14.
                    float l = x + float(g->xoffset), t = top - float(g->yoffset);
                    float r = l + float(g->width), b = t - float(g->height);
                    auto& q = glyphQuads_[g->page];
                    // Four vertices per glyph, in the order bottom left, bottom right, top left,
                    // top right. drawBMFont builds its indices from that order and fills in the
                    // colour left blank here.
                    q.push_back({Vec2(l, b), Color4B(), Vec2(u0, v1)});
                    q.push_back({Vec2(r, b), Color4B(), Vec2(u1, v1)});
                    q.push_back({Vec2(l, t), Color4B(), Vec2(u0, v0)});
                    q.push_back({Vec2(r, t), Color4B(), Vec2(u1, v0)});
                }
                if (g) x += float(g->xadvance);
                if (i + 1 < cps.size()) x += float(bmfont_->kerningAmount(cps[i], cps[i + 1]));
            }
        }
    }
}

// ---------------------------------------------------------------- drawing

void Label::buildTTFTexture() {
    // Cleared before anything can fail, so a text that cannot be rendered is not tried again on
    // each frame, only after the next change.
    textureDirty_ = false;
    texture_.reset();
    // This sets the face shared by all sizes of the file to this label's size. No other size of it
    // may be used until the lines are rendered; getLineHeight below is fine because it reads the
    // stored lineSkip.
    auto* font = ttf(font_);
    const Size& cs = contentSize_;
    // Checked as floats first: a width of 2^31 or more (or NaN) has no int value.
    const float wf = std::ceil(cs.width), hf = std::ceil(cs.height);
    // The range tests are written as negated so that NaN, for which each comparison is false, also
    // returns here.
    if (!font || text_.empty() || !(wf > 0 && wf <= kMaxTextureSide) || !(hf > 0 && hf <= kMaxTextureSide)) return;
    const int W = int(wf), H = int(hf);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    if (!target) return;
    SDL_FillRect(target, nullptr, 0);
    const float lh = getLineHeight();
    float y0 = 0;
    if (vAlign_ == TextVAlignment::Center) y0 = (cs.height - textSize_.height) / 2;
    else if (vAlign_ == TextVAlignment::Bottom) y0 = cs.height - textSize_.height;
    // Holds the text colour, whatever its name says. Alpha is left at 255 because draw multiplies
    // textColor_.a in; using it here too would apply it twice.
    const SDL_Color white{textColor_.r, textColor_.g, textColor_.b, 255};
    // Takes over the rendered surface and frees it; a null one from a failed rendering is skipped.
    // The first layer of a line is copied with its alpha as it is, and later layers are blended
    // over it.
    auto blit = [&](SDL_Surface* s, int x, int y, bool blend) {
        if (!s) return;
        SDL_SetSurfaceBlendMode(s, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_Rect dst{x, y, s->w, s->h};
        SDL_BlitSurface(s, nullptr, target, &dst);
        SDL_FreeSurface(s);
    };
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty()) continue;
        // The stored width is that of the bare text, so the outline's two sides are added before
        // aligning.
        float lw = lineWidths_[i] + float(outline_ * 2);
        float x = 0;
        if (hAlign_ == TextHAlignment::Center) x = std::floor((cs.width - lw) / 2);
        else if (hAlign_ == TextHAlignment::Right) x = cs.width - lw;
        int ix = pixelOf(x), iy = pixelOf(y0 + float(i) * (lh + lineSpacing_));
        bool layered = false;
        if (shadow_) {
            SDL_Color sc{shadowColor_.r, shadowColor_.g, shadowColor_.b, 255};
            // Moved in by the outline so that it lies under the body of the text. The offset's
            // height is subtracted because surface rows run downwards while node space has y up.
            blit(TTF_RenderUTF8_Blended(font, lines_[i].c_str(), sc), ix + outline_ + pixelOf(shadowOffset_.width),
                 iy + outline_ - pixelOf(shadowOffset_.height), false);
            layered = true;
        }
        if (outline_ > 0) {
            TTF_SetFontOutline(font, outline_);
            SDL_Color oc{outlineColor_.r, outlineColor_.g, outlineColor_.b, outlineColor_.a};
            blit(TTF_RenderUTF8_Blended(font, lines_[i].c_str(), oc), ix, iy, layered);
            // The outline is a setting of the shared face, so it must go back to 0: otherwise the
            // fill below, and other labels using this file, would be measured and drawn with it.
            TTF_SetFontOutline(font, 0);
            layered = true;
        }
        blit(TTF_RenderUTF8_Blended(font, lines_[i].c_str(), white), ix + outline_, iy + outline_, layered);
    }
    // Copied row by row because a surface's pitch may be wider than W * 4 bytes, while the texture
    // data is tightly packed.
    std::vector<uint8_t> px(size_t(W) * size_t(H) * 4);
    for (int y = 0; y < H; ++y)
        std::memcpy(&px[size_t(y) * size_t(W) * 4], static_cast<uint8_t*>(target->pixels) + size_t(y) * size_t(target->pitch),
                    size_t(W) * 4);
    SDL_FreeSurface(target);
    texture_ = Texture::createWithRGBA("label:" + fontPath_, W, H, std::move(px));
}

void Label::drawBMFont(Renderer& r, const AffineTransform& m) {
    Color3B c = getDisplayedColor();
    // Products of two 0 to 255 values are divided by 255 to stay in that range: opacity 200 with
    // text alpha 128 gives 100.
    uint8_t a = uint8_t(unsigned(getDisplayedOpacity()) * textColor_.a / 255);
    Color4B col(uint8_t(c.r * textColor_.r / 255), uint8_t(c.g * textColor_.g / 255), uint8_t(c.b * textColor_.b / 255), a);
    for (const auto& [page, quads] : glyphQuads_) {
        Texture* t = TextureCache::getInstance()->addImage(bmfont_->pagePath(page));
        if (!t || quads.empty()) continue;
        // At most 16383 glyphs per draw (16-bit indices).
        for (size_t first = 0; first < quads.size(); first += 4 * 16000) {
            // A part holds at most 64000 vertices, so the highest index, 63999, fits in 16 bits.
            // It is a multiple of 4, so no glyph is cut in two: 20000 glyphs are drawn as 16000
            // and then 4000.
            size_t n = std::min(quads.size() - first, size_t(4 * 16000));
            verts_.resize(n);
            indices_.resize(n / 4 * 6);
            for (size_t i = 0; i < n; ++i) {
                verts_[i] = quads[first + i];
                // The stored quads stay in node space and only the copy is transformed, so moving
                // the node needs no new layout.
                verts_[i].pos = m.apply(verts_[i].pos);
                verts_[i].color = col;
            }
            for (size_t q = 0; q < n / 4; ++q) {
                uint16_t b = uint16_t(q * 4);
                uint16_t* ix = &indices_[q * 6];
                ix[0] = b; ix[1] = uint16_t(b + 1); ix[2] = uint16_t(b + 2);
                ix[3] = uint16_t(b + 2); ix[4] = uint16_t(b + 1); ix[5] = uint16_t(b + 3);
            }
            r.drawTriangles(t, verts_.data(), verts_.size(), indices_.data(), indices_.size(), blend_);
        }
    }
}

void Label::draw(Renderer& renderer, const AffineTransform& m) {
    if (text_.empty()) return;
    if (kind_ == FontKind::BMFont) {
        if (bmfont_) drawBMFont(renderer, m);
        return;
    }
    if (textureDirty_) buildTTFTexture();
    if (!texture_) return;
    // The quad takes the texture's size, which is the content size rounded up, so texels are not
    // stretched when the content has a fractional size.
    float W = float(texture_->getPixelsWide()), H = float(texture_->getPixelsHigh());
    Color3B c = getDisplayedColor();
    Color4B col(c, uint8_t(unsigned(getDisplayedOpacity()) * textColor_.a / 255));
    // The texture's first row is the top of the text, so the bottom corners take v = 1 and the top
    // ones v = 0.
    Vertex v[4] = {
        {m.apply(Vec2(0, 0)), col, Vec2(0, 1)},
        {m.apply(Vec2(W, 0)), col, Vec2(1, 1)},
        {m.apply(Vec2(0, H)), col, Vec2(0, 0)},
        {m.apply(Vec2(W, H)), col, Vec2(1, 0)},
    };
    static const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    renderer.drawTriangles(texture_.get(), v, 4, idx, 6, blend_);
}

// Copies the results of layout along with the settings, so the clone needs no measuring of its
// own. A field added to Label must be added here as well, or clones will have its default.
Node* Label::cloneNode() const {
    auto* l = newCopyOf(*this);
    if (!l) return nullptr;
    copyNodePropertiesTo(*l);
    l->kind_ = kind_;
    l->text_ = text_;
    l->fontName_ = fontName_;
    l->fontPath_ = fontPath_;
    l->fontSize_ = fontSize_;
    // Shared, not reopened: the clone counts as a holder, so the font stays open through a purge
    // while either label lives.
    l->font_ = font_;
    l->bmfont_ = bmfont_;
    l->textColor_ = textColor_;
    l->dimensions_ = dimensions_;
    l->maxLineWidth_ = maxLineWidth_;
    l->hAlign_ = hAlign_;
    l->vAlign_ = vAlign_;
    l->lineSpacing_ = lineSpacing_;
    l->outline_ = outline_;
    l->outlineColor_ = outlineColor_;
    l->shadow_ = shadow_;
    l->shadowColor_ = shadowColor_;
    l->shadowOffset_ = shadowOffset_;
    l->blend_ = blend_;
    l->lines_ = lines_;
    l->lineWidths_ = lineWidths_;
    l->textSize_ = textSize_;
    l->glyphQuads_ = glyphQuads_;
    // The drawn text is an image no one changes: a new text makes a new one.
    l->textureDirty_ = textureDirty_;
    l->texture_ = texture_;
    l->verts_ = verts_;
    l->indices_ = indices_;
    return l;
}

}  // namespace eng
