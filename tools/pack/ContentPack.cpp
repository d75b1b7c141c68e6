// The content pack builder: rule table, source walk, enciphering, copying, placeholders.
#include "tools/pack/ContentPack.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "data/store/AtomicFile.h"
#include "data/store/Container.h"
#include "tools/pack/Placeholder.h"

namespace pack {

namespace {

// Bump when the way outputs are made changes, so old trees are rebuilt.
constexpr int kFormatVersion = 1;
// The root is depth 0, so folders up to 64 levels below it are walked; a deeper one is reported as
// an error.
constexpr int kMaxDepth = 64;

// Compares whole path parts, not characters: for outer /a/b, /a/b/c gives "c" and is inside, while
// /a/bc gives "../bc" and is not. Equal paths give "." and count as inside.
bool isInside(const fs::path& inner, const fs::path& outer) {
    // Both canonical. True when inner is outer or below it.
    auto rel = inner.lexically_relative(outer);
    // An empty result means that no relative path exists between the two, for example between
    // different drives.
    if (rel.empty()) return false;
    auto first = *rel.begin();
    return first != "..";
}

// The canonical form of a path that may not exist yet: canonical of the longest existing
// prefix with the rest appended.
fs::path canonicalLoose(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) return p;
    return fs::weakly_canonical(abs, ec).lexically_normal();
}

// The two paths can differ in more than the root. When a symlink was followed, abs names the real
// file while rel keeps the place of the link, so the output is a plain file where the link stood.
struct Source {
    fs::path abs;     // where to read
    std::string rel;  // '/'-separated, relative to the source root
};

// Collects the regular files below root, depth first. A bad entry is added to errors and the walk
// goes on to the next one. The caller must put the root into stack as well as into root, or a link
// back to the root would not be seen as a loop at once.
struct Walker {
    fs::path root;  // canonical
    std::vector<Source>* files;
    std::vector<std::string>* errors;
    std::vector<fs::path> stack;  // canonical folders being walked (loop detection)

    void walk(const fs::path& dir, const std::string& relPrefix, int depth) {
        if (depth > kMaxDepth) {
            errors->push_back(relPrefix + ": folders nested too deep");
            return;
        }
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        // The error-code forms keep an unreadable folder from throwing; a listing that breaks off
        // midway drops the entries gathered so far and reports the folder.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
        if (ec) {
            errors->push_back((relPrefix.empty() ? std::string(".") : relPrefix) + ": cannot list: " + ec.message());
            return;
        }
        // The order of a directory listing is unspecified, so sorting keeps the build order and
        // the reports the same from run to run.
        std::sort(entries.begin(), entries.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
        for (const auto& e : entries) {
            std::string name = e.path().filename().string();
            std::string rel = relPrefix.empty() ? name : relPrefix + "/" + name;
            // Does not follow links, so that a link can be recognised and checked before it is
            // used.
            fs::file_status st = e.symlink_status(ec);
            if (ec) {
                errors->push_back(rel + ": " + ec.message());
                continue;
            }
            fs::path target = e.path();
            if (fs::is_symlink(st)) {
                fs::path canon = fs::canonical(e.path(), ec);
                if (ec) {
                    errors->push_back(rel + ": broken symlink");
                    continue;
                }
                // Tested on the resolved path, so a link that leaves the source folder through
                // several hops is caught too.
                if (!isInside(canon, root)) {
                    errors->push_back(rel + ": symlink points outside the source folder (" + canon.string() + ")");
                    continue;
                }
                target = canon;
                st = fs::status(canon, ec);
                if (ec) {
                    errors->push_back(rel + ": " + ec.message());
                    continue;
                }
            }
            if (fs::is_directory(st)) {
                fs::path canon = fs::canonical(target, ec);
                if (ec) {
                    errors->push_back(rel + ": " + ec.message());
                    continue;
                }
                // Only folders still open above this one count. A link to a sibling folder is
                // walked a second time under the link's name, while a link inside a/ that leads
                // back to a/ is refused.
                if (std::find(stack.begin(), stack.end(), canon) != stack.end()) {
                    errors->push_back(rel + ": symlink loop");
                    continue;
                }
                stack.push_back(canon);
                walk(target, rel, depth + 1);
                stack.pop_back();
            } else if (fs::is_regular_file(st)) {
                files->push_back({target, rel});
            } else {
                errors->push_back(rel + ": not a regular file or folder");
            }
        }
    }
};

bool fileTime(const fs::path& p, fs::file_time_type* t) {
    std::error_code ec;
    *t = fs::last_write_time(p, ec);
    return !ec;
}

// Whether `out` exists as a regular file written after `src` (and after `alsoAfter` when given).
bool upToDate(const fs::path& out, const fs::path& src, const fs::path* alsoAfter = nullptr) {
    std::error_code ec;
    // A symlink at the output path does not count as a finished output, even when it leads to a
    // regular file.
    if (!fs::is_regular_file(fs::symlink_status(out, ec))) return false;
    fs::file_time_type to, ts;
    // The output must be strictly newer. Equal times, as on a file system with coarse timestamps,
    // cannot show which write came last, so the file is made again.
    if (!fileTime(out, &to) || !fileTime(src, &ts) || !(to > ts)) return false;
    if (alsoAfter) {
        fs::file_time_type ta;
        if (!fileTime(*alsoAfter, &ta) || !(to > ta)) return false;
    }
    return true;
}

// Writes `out`, which lies below the canonical output folder `root`. A symlink already in
// the output tree that would lead the write (or the folders it creates) elsewhere is refused.
bool writeOutput(const fs::path& root, const fs::path& out, const std::vector<uint8_t>& bytes, std::string* err) {
    std::error_code ec;
    fs::path parent = out.parent_path();
    // Has to come before create_directories, which would follow a link. If OUT/data links to
    // another place, the parent resolves to that place and fails the test before a folder is made
    // there.
    if (!isInside(canonicalLoose(parent), root)) {
        *err = "output folder " + parent.string() + " leads outside " + root.string() + " (a symlink)";
        return false;
    }
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) {
            *err = "cannot create folder " + parent.string() + ": " + ec.message();
            return false;
        }
    }
    // An existing folder is not removed to make room: when a source folder has become a file of
    // the same name, the write ends in this error.
    if (fs::is_directory(fs::symlink_status(out, ec))) {
        *err = "output " + out.string() + " is a folder";
        return false;
    }
    if (!writeFileAtomically(out.string(), bytes.data(), bytes.size())) {
        *err = "cannot write " + out.string();
        return false;
    }
    return true;
}

// Hashes what can change the output of an unchanged source file: the format version, both keys,
// the container version and the rule text. Each call takes the previous hash as its seed, so they
// form one running hash. Even an edited comment in the rules changes it and costs a full rebuild.
// The placeholder list is left out, since its images are compared with the list's own time.
std::string fingerprint(const std::string& rulesText) {
    uint64_t h = fnv1a64(&kFormatVersion, sizeof kFormatVersion);
    h = fnv1a64(container::headerKey(), 16, h);
    h = fnv1a64(container::payloadKey(container::kWriteVersion), 16, h);
    int v = container::kWriteVersion;
    h = fnv1a64(&v, sizeof v, h);
    h = fnv1a64(rulesText.data(), rulesText.size(), h);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return std::string("content_pack ") + buf + "\n";
}

// Matches p from pi against s from si. Plain characters advance both in the loop; a star tries
// each possible length by recursion, shortest first, and returns at once because the recursive
// call has matched the rest.
bool globAt(std::string_view p, size_t pi, std::string_view s, size_t si) {
    while (pi < p.size()) {
        char c = p[pi];
        if (c == '*') {
            if (pi + 1 < p.size() && p[pi + 1] == '*') {
                // "**": any run including '/'; "**/" may also match nothing.
                size_t next = pi + 2;
                if (next < p.size() && p[next] == '/' && globAt(p, next + 1, s, si)) return true;
                for (size_t k = si; k <= s.size(); ++k)
                    if (globAt(p, next, s, k)) return true;
                return false;
            }
            for (size_t k = si; k <= s.size(); ++k) {
                if (globAt(p, pi + 1, s, k)) return true;
                if (k < s.size() && s[k] == '/') break;
            }
            return false;
        }
        // Stars were handled above and may match nothing, but here a character is needed and the
        // path has ended.
        if (si >= s.size()) return false;
        if (c == '?') {
            if (s[si] == '/') return false;
        } else if (c != s[si]) {
            return false;
        }
        ++pi;
        ++si;
    }
    // The whole path must be used up: the pattern data does not match data/x.
    return si == s.size();
}

}  // namespace

const char* actionName(Action a) {
    switch (a) {
        case Action::Cipher: return "cipher";
        case Action::Skip: return "skip";
        case Action::Copy: break;
    }
    return "copy";
}

bool globMatch(std::string_view pattern, std::string_view path) { return globAt(pattern, 0, path, 0); }

// Replaces the rules in out. On failure out keeps the rules read before the bad line, so it must
// not be used then. Error texts begin with the line number, to which the caller adds the file
// name.
bool Rules::parse(const std::string& text, Rules* out, std::string* error) {
    out->rules_.clear();
    std::stringstream ss(text);
    std::string line;
    int n = 0;
    while (std::getline(ss, line)) {
        // Blank and comment lines count too, so the number agrees with what an editor shows.
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::stringstream ls(line);
        std::string action, pattern, extra;
        if (!(ls >> action) || action[0] == '#') continue;
        Rule r;
        r.line = n;
        if (action == "cipher") r.action = Action::Cipher;
        else if (action == "copy") r.action = Action::Copy;
        else if (action == "skip") r.action = Action::Skip;
        else {
            if (error) *error = std::to_string(n) + ": unknown action \"" + action + "\" (cipher, copy or skip)";
            return false;
        }
        if (!(ls >> pattern) || (ls >> extra && extra[0] != '#')) {
            if (error) *error = std::to_string(n) + ": expected ACTION PATTERN";
            return false;
        }
        // The paths matched against begin without a slash, so a pattern with a leading one would
        // silently match nothing.
        if (pattern[0] == '/' || pattern.find('\\') != std::string::npos) {
            if (error) *error = std::to_string(n) + ": patterns are relative, '/'-separated";
            return false;
        }
        r.pattern = pattern;
        out->rules_.push_back(std::move(r));
    }
    return true;
}

Action Rules::classify(std::string_view relPath) const {
    for (const Rule& r : rules_)
        if (globMatch(r.pattern, relPath)) return r.action;
    return Action::Copy;
}

std::string BuildReport::summary(const fs::path& out) const {
    std::ostringstream s;
    s << "content_tool build: " << (enciphered + copied + generated) << " written (" << enciphered << " enciphered, "
      << copied << " copied, " << generated << " placeholders), " << upToDate << " up to date, " << skipped
      << " skipped" << (fullRebuild ? ", full rebuild" : "");
    if (!errors.empty()) s << ", " << errors.size() << " error" << (errors.size() == 1 ? "" : "s");
    s << " -> " << out.string();
    return s.str();
}

// The seed allows hashing in pieces: "ab" and then "cd" with the first result as seed gives the
// hash of "abcd". A length of 0 returns the seed, and the product wraps at 64 bits by design.
uint64_t fnv1a64(const void* data, size_t len, uint64_t seed) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = seed;
    for (size_t i = 0; i < len; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// An empty file succeeds with an empty vector, so callers that care must test for that themselves.
bool readWholeFile(const fs::path& path, std::vector<uint8_t>* out) {
    out->clear();
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// Problems with the folders, the rules or the placeholder list end the build before an output is
// written. After that, errors of single files are gathered while the other files are still built.
// The report must not be null and is reset first. A false result can therefore leave a partly
// updated output tree.
bool buildContent(const fs::path& srcIn, const fs::path& outIn, BuildReport* report) {
    BuildReport& rep = *report;
    rep = BuildReport{};
    std::error_code ec;
    if (!fs::is_directory(srcIn, ec)) {
        rep.errors.push_back("source folder " + srcIn.string() + " does not exist");
        return false;
    }
    const fs::path src = fs::canonical(srcIn, ec);
    if (ec) {
        rep.errors.push_back("source folder " + srcIn.string() + ": " + ec.message());
        return false;
    }
    const fs::path out = canonicalLoose(outIn);
    // Checked both ways: an output folder inside the source would be walked as source, and a
    // source inside the output folder could be written over.
    if (isInside(out, src) || isInside(src, out)) {
        rep.errors.push_back("the output folder " + out.string() + " and the source folder " + src.string() +
                             " must not contain each other");
        return false;
    }
    if (fs::exists(fs::symlink_status(out, ec)) && !fs::is_directory(out, ec)) {
        rep.errors.push_back("output " + out.string() + " exists and is not a folder");
        return false;
    }

    // The rule table.
    const fs::path rulesPath = src / kRulesFile;
    std::vector<uint8_t> rulesBytes;
    if (!readWholeFile(rulesPath, &rulesBytes)) {
        rep.errors.push_back(rulesPath.string() + ": missing (the rule table saying which files are enciphered)");
        return false;
    }
    const std::string rulesText(rulesBytes.begin(), rulesBytes.end());
    Rules rules;
    std::string err;
    if (!Rules::parse(rulesText, &rules, &err)) {
        rep.errors.push_back(std::string(kRulesFile) + ":" + err);
        return false;
    }

    // The placeholder list (optional).
    const fs::path phPath = src / kPlaceholdersFile;
    std::vector<Placeholder> placeholders;
    bool havePlaceholders = fs::is_regular_file(phPath, ec);
    if (havePlaceholders) {
        std::vector<uint8_t> bytes;
        if (!readWholeFile(phPath, &bytes)) {
            rep.errors.push_back(phPath.string() + ": cannot read");
            return false;
        }
        if (!parsePlaceholders(std::string(bytes.begin(), bytes.end()), &placeholders, &err)) {
            // The parser can report several errors, one a line, and each gets the file name in
            // front.
            std::stringstream ss(err);
            std::string line;
            while (std::getline(ss, line)) rep.errors.push_back(std::string(kPlaceholdersFile) + ":" + line);
            return false;
        }
    }

    // Keys or rules changed since the last build: everything is rebuilt.
    const std::string fp = fingerprint(rulesText);
    {
        std::vector<uint8_t> old;
        // A missing fingerprint counts as changed, so a new output folder is built in full.
        rep.fullRebuild = !readWholeFile(out / kFingerprintFile, &old) || std::string(old.begin(), old.end()) != fp;
    }

    std::vector<Source> files;
    Walker w{src, &files, &rep.errors, {src}};
    w.walk(src, "", 0);

    std::set<std::string> sourceNames;
    for (const Source& s : files) {
        // Noted before the rules are applied, so a source file that is skipped still takes
        // precedence over a placeholder of the same path.
        sourceNames.insert(s.rel);
        if (s.rel == kRulesFile || s.rel == kPlaceholdersFile) continue;  // control files
        Action a = rules.classify(s.rel);
        if (a == Action::Skip) {
            ++rep.skipped;
            continue;
        }
        const fs::path dst = out / s.rel;
        // Times are trusted only when the fingerprint agrees; after a rule change from copy to
        // cipher, a newer output could still hold the plain bytes.
        if (!rep.fullRebuild && upToDate(dst, s.abs)) {
            ++rep.upToDate;
            continue;
        }
        std::vector<uint8_t> bytes;
        if (!readWholeFile(s.abs, &bytes)) {
            rep.errors.push_back(s.rel + ": cannot read");
            continue;
        }
        if (a == Action::Cipher) {
            if (bytes.empty()) {
                // An enciphered empty text reads back as a missing file in the game.
                rep.errors.push_back(s.rel + ": empty file; an enciphered empty file reads as missing, so give it "
                                             "content or leave it out");
                continue;
            }
            std::vector<uint8_t> enc = container::encode(bytes.data(), bytes.size());
            // The container is read back before anything is written, so a failed round trip leaves
            // the existing output as it was.
            std::string check;
            if (enc.empty() || !container::decode(enc.data(), enc.size(), check) || check.size() != bytes.size() ||
                std::memcmp(check.data(), bytes.data(), bytes.size()) != 0) {
                rep.errors.push_back(s.rel + ": enciphering failed (the container does not read back)");
                continue;
            }
            bytes = std::move(enc);
        }
        if (!writeOutput(out, dst, bytes, &err)) {
            rep.errors.push_back(s.rel + ": " + err);
            continue;
        }
        // Both branches name a counter, so the increment applies to the chosen one. It comes after
        // the write, and failed files are not counted.
        ++(a == Action::Cipher ? rep.enciphered : rep.copied);
        rep.written.push_back(s.rel);
    }

    for (const Placeholder& p : placeholders) {
        if (sourceNames.count(p.path)) {
            ++rep.skipped;  // a committed image replaces the placeholder
            continue;
        }
        // A placeholder goes out as a plain PNG, so a path the rules would encipher or skip
        // contradicts the table and is reported with its line in the list.
        if (rules.classify(p.path) != Action::Copy) {
            rep.errors.push_back(std::string(kPlaceholdersFile) + ":" + std::to_string(p.line) + ": \"" + p.path +
                                 "\" is a path the rules " + actionName(rules.classify(p.path)) +
                                 "; placeholder images are plain files");
            continue;
        }
        const fs::path dst = out / p.path;
        // The list file serves as the source, so an edit to one entry makes all the generated
        // images older than it and due again.
        if (!rep.fullRebuild && upToDate(dst, phPath)) {
            ++rep.upToDate;
            continue;
        }
        std::vector<uint8_t> rgba = renderPlaceholder(p);
        // An empty rendering is passed on as an empty PNG, so that both failures end in the single
        // error below.
        std::vector<uint8_t> png = rgba.empty() ? std::vector<uint8_t>{} : encodePng(p.width, p.height, rgba.data());
        if (png.empty()) {
            rep.errors.push_back(p.path + ": cannot make the placeholder image");
            continue;
        }
        if (!writeOutput(out, dst, png, &err)) {
            rep.errors.push_back(p.path + ": " + err);
            continue;
        }
        ++rep.generated;
        rep.written.push_back(p.path);
    }

    // Files already written stay. If the fingerprint still agrees, the next run finds them newer
    // than their sources and does only the rest.
    if (!rep.errors.empty()) return false;
    // Only a complete build records the fingerprint, so a failed one is redone in full.
    if (rep.fullRebuild || !fs::exists(out / kFingerprintFile, ec)) {
        if (!writeOutput(out, out / kFingerprintFile, std::vector<uint8_t>(fp.begin(), fp.end()), &err)) {
            rep.errors.push_back(err);
            return false;
        }
    }
    return true;
}

// Works without the rule table: each file is offered to the container decoder, and one it does not
// accept is copied byte for byte. Errors of single files are gathered and the rest is still
// written, as in a build.
bool decodeTree(const fs::path& inIn, const fs::path& dirIn, DecodeReport* report) {
    DecodeReport& rep = *report;
    rep = DecodeReport{};
    std::error_code ec;
    if (!fs::is_directory(inIn, ec)) {
        rep.errors.push_back("folder " + inIn.string() + " does not exist");
        return false;
    }
    const fs::path in = fs::canonical(inIn, ec);
    const fs::path dir = canonicalLoose(dirIn);
    if (isInside(dir, in) || isInside(in, dir)) {
        rep.errors.push_back("the two folders must not contain each other");
        return false;
    }
    std::vector<Source> files;
    Walker w{in, &files, &rep.errors, {in}};
    w.walk(in, "", 0);
    for (const Source& s : files) {
        // The fingerprint is the build's own record and not content, so it is neither copied nor
        // counted.
        if (s.rel == kFingerprintFile) continue;
        std::vector<uint8_t> bytes;
        if (!readWholeFile(s.abs, &bytes)) {
            rep.errors.push_back(s.rel + ": cannot read");
            continue;
        }
        std::string text;
        bool isContainer = container::decode(bytes.data(), bytes.size(), text);
        if (isContainer) bytes.assign(text.begin(), text.end());
        std::string err;
        if (!writeOutput(dir, dir / s.rel, bytes, &err)) {
            rep.errors.push_back(s.rel + ": " + err);
            continue;
        }
        ++(isContainer ? rep.decoded : rep.copied);
    }
    return rep.errors.empty();
}

}  // namespace pack
