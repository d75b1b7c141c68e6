// The armature format: every armature the text gives is built as a node.
#include "engine/base/Ref.h"
#include "engine/ui/Armature.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    auto* manager = eng::ui::ArmatureDataManager::getInstance();
    const std::string file = "fuzz.ExportJson";
    if (manager->addArmatureFromText(std::string(fuzz::asText(data, size)), file)) {
        int n = 0;
        for (const std::string& name : manager->armaturesOfFile(file)) {
            if (++n > 4) break;
            (void)eng::ui::Armature::create(name);
        }
    }
    eng::AutoreleasePool::instance().drain();
    manager->clear();
    return 0;
}
