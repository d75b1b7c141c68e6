// The language of the game's texts and images: its code and the per-language image folders.
// Setting the language (which also loads its font and string table) is the tables' job
// (setLanguageType, data/store/GameFileDataInfo.h).
#pragma once

#include <string>

// Current language code: "ko", "jp" or "en".
extern std::string g_LocaleType;
const std::string& getLanguageType();
// The language code an engine language code maps to: 8 "ko", 9 "jp", any other "en".
std::string languageCodeForEngineLanguage(int engineLanguageCode);
// "Res/korean/", "Res/japanese/" or "Res/english/" (ko, jp, anything else) + name.
std::string getLocalImgFname(const std::string& name);
