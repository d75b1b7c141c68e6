// The server's event document as the game stores it (save kind 8, a container file in the
// writable folder) and reads it: the play-gem values, the multiplier events and the weekly
// dungeon's events.
#include "data/store/Container.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/store/SaveFiles.h"
#include "data/progress/WeeklyDungeon.h"
#include "engine/platform/FileUtils.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    static const bool ready = [] {
        eng::FileUtils::getInstance()->setWritablePath(fuzz::scratchFolder());
        return true;
    }();
    (void)ready;
    const std::string text(fuzz::asText(data, size));
    const std::vector<uint8_t> file = container::encode(text.data(), text.size());
    fuzz::scratchFile("stored_server_document",
                      std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    std::filesystem::rename(fuzz::scratchFolder() + "stored_server_document", getSaveDataFullPath(SAVE_SERVER_EVENT));

    GamePlayCommonInfo* common = GamePlayCommonInfo::getInstance();
    common->setSeverPlayGemInfo(text);
    common->setSeverPlayEventInfo(text);
    common->delSeverRevDataInfo();
    loadWeeklyDungeonEventInfo();
    return 0;
}
