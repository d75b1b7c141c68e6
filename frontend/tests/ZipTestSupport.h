// Writing small zip archives at test time (minizip's writer): named entries with their
// bytes, stored or deflated, with a stored Unix mode; and bending their bytes afterwards.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

namespace zip_test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = true;
    unsigned unixMode = 0100644;  // kept in the entry's external attributes
};

// Writes the archive; false when minizip refuses.
inline bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!z) return false;
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        info.external_fa = (unsigned long)e.unixMode << 16;
        const int method = e.deflate ? Z_DEFLATED : 0;
        // Version made by: Unix (3), so the mode in the attributes counts.
        if (zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    e.deflate ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, e.data.size() > 0xffffffffu) != ZIP_OK) {
            ok = false;
            break;
        }
        if (!e.data.empty() && zipWriteInFileInZip(z, e.data.data(), unsigned(e.data.size())) != ZIP_OK) ok = false;
        if (zipCloseFileInZip(z) != ZIP_OK) ok = false;
        if (!ok) break;
    }
    if (zipClose(z, nullptr) != ZIP_OK) ok = false;
    return ok;
}

}  // namespace zip_test
