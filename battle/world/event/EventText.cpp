#include "battle/world/event/EventText.h"

#include <cstdlib>

#include "data/store/JsonHelpers.h"

std::vector<std::string> splitEventText(std::string_view text) {
    if (text.size() > kEventTextMax) text = text.substr(0, kEventTextMax);
    // The text ends at its first zero byte, as the buffer it is copied into would.
    if (size_t z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(',', i);
        if (end == std::string_view::npos) end = text.size();
        if (end > i) tokens.emplace_back(text.substr(i, end - i));
        i = end + 1;
    }
    return tokens;
}

double do_strtod2(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

int eventTextInt(const std::string& text) {
    // atoi's result is undefined when the value does not fit: read it wide and clamp.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > 2147483647LL) v = 2147483647LL;
    if (v < -2147483648LL) v = -2147483648LL;
    return static_cast<int>(v);
}

float eventTextFloat(const std::string& text) {
    double d = do_strtod2(text.c_str());
    // Narrowing a double outside float's range is undefined: it saturates instead.
    constexpr double kMax = 3.4028234663852886e38;
    if (d > kMax) d = kMax;
    if (d < -kMax) d = -kMax;
    return static_cast<float>(d);
}

bool eventItemText(const cJSON* item, int mode, std::string* out) {
    if (!item || !out) return false;
    if (mode == 1) {
        if (!cJSON_IsString(item) || !item->valuestring) return false;
        *out = item->valuestring;
        return true;
    }
    if (mode == 2) return cJSON_IsObject(item) && cJSON_GetObjectItemValue(item, "value", out);
    return false;
}

const cJSON* namedRootArray(const cJSON* root, const std::string& name) {
    if (!cJSON_IsObject(root)) return nullptr;
    const cJSON* a = cJSON_GetObjectItem(root, name.c_str());
    return cJSON_IsArray(a) ? a : nullptr;
}
