// Layout files in our JSON format: the widget tree and its timeline.
#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/nodes/Label.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LayoutTimeline.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string text(fuzz::asText(data, size));
    eng::Node* node = eng::ui::LayoutLoader::createNodeFromText(text, "fuzz.json");
    eng::ui::LayoutTimeline* timeline = eng::ui::LayoutLoader::createTimelineFromText(text, "fuzz.json");
    (void)node;
    (void)timeline;
    eng::AutoreleasePool::instance().drain();
    // Each font size keeps its own copy of the font file (about 20 MB for the system's CJK
    // font): forget them now and then, or fuzzed sizes alone fill the memory limit.
    static unsigned inputs = 0;
    if (++inputs % 16 == 0) eng::Label::purgeFontCache();
    return 0;
}
