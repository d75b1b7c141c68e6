// Fuzz entry: a server answer body through the check and storage of the event document,
// then the reader and the inbox merge on what was stored.
#include <unistd.h>

#include "engine/base/Log.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "frontend/ServerEventDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&) {});
        std::string d = (std::filesystem::temp_directory_path() / ("server_event_fuzz_" + std::to_string(getpid()))).string() + "/";
        std::filesystem::create_directories(d);
        eng::FileUtils::getInstance()->setWritablePath(d);
        return d;
    }();
    std::string body(reinterpret_cast<const char*>(data), size);
    std::string stored = storeServerEventAnswer(body);
    ServerEventDocument doc = loadServerEventDocument();
    for (const ServerEvent& e : doc.events) (void)doc.table(e.array);
    makeInboxMessageList(stored.empty() ? body : stored);
    (void)loadInboxMessageList();
    return 0;
}
