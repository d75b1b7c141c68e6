// Content tool: builds the game's Res/ tree from the content sources, and enciphers or
// deciphers single files.
//   content_tool build SRC OUT        build the Res/ folder OUT from the sources SRC (content/)
//   content_tool encode IN OUT        write IN's bytes as a container file OUT
//   content_tool decode IN OUT        write the plaintext of container IN to OUT
//   content_tool decode-tree IN DIR   write a plain copy of the built tree IN to DIR
// Commands are a table below: add one by adding a row.
//
// Which files are enciphered: the rule table SRC/pack_rules.txt, one "ACTION PATTERN" a line,
// the first matching pattern wins and an unmatched file is copied as it is. ACTION is cipher
// (written as a version-1 container), copy, or skip (left out of Res/). Patterns are globs over
// the '/'-separated path below SRC: '*' stays within a folder, "**" crosses folders. The
// committed table enciphers data/, strings/, dataJson/, unitJson/, dialog/dia_*/dialog.json
// and the stage event scripts map/*.json; TMX maps, tilesets, layouts, skeletons, images,
// sounds and fonts are copied. SRC/placeholders.txt lists generated placeholder images
// (format in tools/pack/Placeholder.h). content/README.md says the same for content authors.
// The build itself is tools/pack/ContentPack.h.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/store/AtomicFile.h"
#include "data/store/Container.h"
#include "tools/pack/ContentPack.h"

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

int cmdBuild(const std::vector<std::string>& args) {
    pack::BuildReport report;
    bool ok = pack::buildContent(args[0], args[1], &report);
    for (const std::string& e : report.errors) std::fprintf(stderr, "content_tool build: error: %s\n", e.c_str());
    std::printf("%s\n", report.summary(args[1]).c_str());
    return ok ? 0 : 1;
}

int cmdDecodeTree(const std::vector<std::string>& args) {
    pack::DecodeReport report;
    bool ok = pack::decodeTree(args[0], args[1], &report);
    for (const std::string& e : report.errors)
        std::fprintf(stderr, "content_tool decode-tree: error: %s\n", e.c_str());
    std::printf("content_tool decode-tree: %d deciphered, %d copied%s -> %s\n", report.decoded, report.copied,
                ok ? "" : ", with errors", args[1].c_str());
    return ok ? 0 : 1;
}

struct Command {
    const char* name;
    const char* usage;
    size_t argCount;
    std::function<int(const std::vector<std::string>&)> run;
};

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"build", "build SRC OUT   build the Res/ folder OUT from the content sources SRC", 2, cmdBuild},
        {"decode-tree", "decode-tree IN DIR   write a plain copy of the built tree IN to DIR", 2, cmdDecodeTree},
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
