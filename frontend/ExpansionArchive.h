// Where the store puts the expansion archive "main.<version code>.<package>.obb", and the
// clean-up of the archives of older versions in the folder where it was found.
#pragma once

#include <string>
#include <vector>

// The three folders looked in, in order: E/Android/obb/P, E/Android/data/obb/P and
// <fixed root>/Android/obb/P (the fixed root is "/mnt/sdcard"). Empty when the package name
// is not one plain folder name.
std::vector<std::string> expansionArchiveFolders(const std::string& storageDir, const std::string& packageName);
// The fixed root of the third place (tests point it at a temporary folder).
void setExpansionArchiveFixedRoot(const std::string& root);
const std::string& expansionArchiveFixedRoot();

// "main.<version>.<package>.obb".
std::string expansionArchiveName(const std::string& versionCode, const std::string& packageName);

// The path of the first archive that exists (folderOut: its folder), or "". The version
// code must be decimal digits.
std::string findExpansionArchive(const std::string& storageDir, const std::string& versionCode,
                                 const std::string& packageName, std::string* folderOut = nullptr);

// Deletes, in `folder`, the archives of the same package whose version is 0 to version - 3
// (the two versions before the current one stay). The folder is listed, so a large version
// code costs nothing. Returns the number deleted.
int deleteOldExpansionArchives(const std::string& folder, int versionCode, const std::string& packageName);
