// Content codec: turns one plain file into the game's enciphered container and back.
//   content_tool encode IN OUT   write IN's bytes as a container file OUT
//   content_tool decode IN OUT   write the plaintext of container IN to OUT
// Commands are a table below: add one by adding a row.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/Container.h"

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

int cmdEncode(const std::vector<std::string>& args) {
    std::vector<uint8_t> in;
    if (!readFile(args[0], in)) {
        std::fprintf(stderr, "encode: cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::vector<uint8_t> out = container::encode(in.data(), in.size());
    if (out.empty() || !writeFileAtomically(args[1], out.data(), out.size())) {
        std::fprintf(stderr, "encode: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

int cmdDecode(const std::vector<std::string>& args) {
    std::vector<uint8_t> in;
    if (!readFile(args[0], in)) {
        std::fprintf(stderr, "decode: cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::string text;
    int version = -1;
    if (!container::decode(in.data(), in.size(), text, &version)) {
        std::fprintf(stderr, "decode: %s is not a readable container\n", args[0].c_str());
        return 2;
    }
    if (!writeFileAtomically(args[1], text.data(), text.size())) {
        std::fprintf(stderr, "decode: cannot write %s\n", args[1].c_str());
        return 1;
    }
    if (version != container::kWriteVersion) std::fprintf(stderr, "decode: note: container version %d\n", version);
    return 0;
}

struct Command {
    const char* name;
    const char* usage;
    size_t argCount;
    std::function<int(const std::vector<std::string>&)> run;
};

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"encode", "encode IN OUT   encipher any file IN into the container OUT", 2, cmdEncode},
        {"decode", "decode IN OUT   decipher the container IN into the plain file OUT", 2, cmdDecode},
    };
    return table;
}

int usage() {
    std::fprintf(stderr, "usage: content_tool COMMAND ARGS...\n");
    for (const auto& c : commands()) std::fprintf(stderr, "  %s\n", c.usage);
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string name = argv[1];
    for (const auto& c : commands()) {
        if (name != c.name) continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        if (args.size() != c.argCount) return usage();
        return c.run(args);
    }
    return usage();
}
