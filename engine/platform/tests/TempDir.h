// A fresh folder under the system temp folder, removed with everything in it at the end.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace eng::test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "engplatXXXXXX").string();
        char* p = ::mkdtemp(tmpl.data());
        path_ = std::string(p ? p : ".") + "/";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + rel; }

    // Writes `text` to path()/rel, making the folders on the way.
    std::string write(const std::string& rel, const std::string& text) const {
        std::filesystem::path full = path_ + rel;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
        return full.string();
    }

private:
    std::string path_;
};

inline std::string readFile(const std::string& full) {
    std::ifstream in(full, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace eng::test
