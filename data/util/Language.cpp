/*
 * Maps engine language codes to the game's codes, and the current code to an image folder read
 * afresh on each call, with English as the fallback.
 */
#include "data/util/Language.h"

std::string g_LocaleType = "en";

const std::string& getLanguageType() { return g_LocaleType; }

std::string languageCodeForEngineLanguage(int code) {
    if (code == 8) return "ko";
    if (code == 9) return "jp";
    return "en";
}

std::string getLocalImgFname(const std::string& name) {
    const std::string& l = getLanguageType();
    if (l == "ko") return "Res/korean/" + name;
    if (l == "jp") return "Res/japanese/" + name;
    return "Res/english/" + name;
}
