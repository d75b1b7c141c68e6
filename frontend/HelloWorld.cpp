/*
 * Writes three small sample files, a property list, a text and raw floats, and returns whether the
 * write succeeded.
 */
#include "frontend/HelloWorld.h"

#include <cstring>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace {
// Joins the two without a separator, so the writable path has to end with one.
std::string writablePath(const char* name) { return eng::FileUtils::getInstance()->getWritablePath() + name; }
}  // namespace

bool HelloWorld::sample_file_save_1() {
    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "    <key>atk</key>\n    <integer>10</integer>\n"
        "    <key>hp</key>\n    <integer>30</integer>\n"
        "    <key>type</key>\n    <string>c1</string>\n"
        "</dict>\n</plist>\n";
    // An existing file of the same name is replaced, so repeated calls leave the same content.
    return eng::FileUtils::getInstance()->writeStringToFile(plist, writablePath("test1.plist"));
}

bool HelloWorld::sample_file_save_2() {
    return eng::FileUtils::getInstance()->writeStringToFile("abcdefg 12345", writablePath("test2.txt"));
}

bool HelloWorld::sample_file_save_3() {
    const float values[3] = {10.0f, 7.0f, 3.5f};
    std::vector<uint8_t> bytes(sizeof values);
    // Copies the floats' memory as it is, with no header or count, so a reader has to know that
    // there are three and share the byte order.
    std::memcpy(bytes.data(), values, sizeof values);
    return eng::FileUtils::getInstance()->writeDataToFile(bytes, writablePath("test3.txt"));
}
