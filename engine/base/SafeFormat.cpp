/*
 * Formats text printf-style while letting each argument's real kind, not the format string, decide
 * how it is read. The loop copies plain text, parses placeholders by hand and takes arguments in
 * order. Numbers go to snprintf with a freshly built spec, and text is padded directly. A
 * placeholder that does not parse stays as text, one without an argument disappears, and surplus
 * arguments are ignored.
 */
#include "engine/base/SafeFormat.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace eng {
namespace {

// Largest width, and also the largest precision, that a placeholder may ask for.
constexpr int kMaxWidth = 64;

// No space or '#' flag: "50% off" is text, not a space-flagged octal.
bool isFlag(char c) { return c == '-' || c == '+' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Anything outside this list stays text, including %n, which would make printf write to memory.
bool isConversion(char c) {
    switch (c) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'f': case 'F': case 'e': case 'g': case 's':
            return true;
        default:
            return false;
    }
}

// Longest prefix of s of at most n bytes that ends on a UTF-8 character boundary.
std::string_view utf8Prefix(std::string_view s, size_t n) {
    // Besides being the quick way out, this keeps s[end] below within the text.
    if (n >= s.size()) return s;
    // Steps back over continuation bytes (10xxxxxx): 'a' followed by a three-byte character, cut
    // at 2, ends at 1 and leaves only 'a'.
    size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

// Width counts bytes, not characters. A width of -1, meaning none given, makes n negative and adds
// no padding.
void pad(std::string& out, std::string_view body, int width, bool left, char fill = ' ') {
    int n = width - static_cast<int>(body.size());
    if (n <= 0) {
        out.append(body);
    } else if (left) {
        out.append(body);
        out.append(static_cast<size_t>(n), ' ');
    } else {
        out.append(static_cast<size_t>(n), fill);
        out.append(body);
    }
}

// Builds a printf spec from validated parts; the only thing handed to snprintf is a spec we
// wrote with a value of the matching type.
std::string spec(std::string_view flags, int width, int precision, const char* length, char conv) {
    std::string s = "%";
    s.append(flags);
    if (width >= 0) s += std::to_string(width);
    // Precision 0 must be written out, since %.0f and %f print differently; -1 leaves it out.
    if (precision >= 0) s += "." + std::to_string(precision);
    s += length;
    s += conv;
    return s;
}

std::string printNumber(std::string_view flags, int width, int precision, char conv, const FormatArg& arg) {
    char buf[256];
    switch (conv) {
        case 'd': case 'i': {
            // Infinity and NaN have no integer value and print as 0; fractions are dropped, so 3.9
            // prints as 3.
            long long v = arg.kind() == FormatArg::Kind::Float ? static_cast<long long>(std::isfinite(arg.asFloat()) ? arg.asFloat() : 0) : arg.asInt();
            std::snprintf(buf, sizeof buf, spec(flags, width, precision, "ll", 'd').c_str(), v);
            break;
        }
        case 'u': case 'x': case 'X': {
            long long v = arg.kind() == FormatArg::Kind::Float ? static_cast<long long>(std::isfinite(arg.asFloat()) ? arg.asFloat() : 0) : arg.asInt();
            // The ll length matches the cast. A negative value wraps, so -1 under %x prints
            // sixteen f's.
            std::snprintf(buf, sizeof buf, spec(flags, width, precision, "ll", conv).c_str(), static_cast<unsigned long long>(v));
            break;
        }
        default: {  // f F e g
            double v = arg.kind() == FormatArg::Kind::Float ? arg.asFloat() : static_cast<double>(arg.asInt());
            std::snprintf(buf, sizeof buf, spec(flags, width, precision, "", conv).c_str(), v);
            break;
        }
    }
    return buf;
}

}  // namespace

std::string safeFormat(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    const FormatArg* next = args.begin();
    const FormatArg* end = args.end();
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // Parse a placeholder; on anything unexpected the '%' is plain text.
        size_t j = i + 1;
        size_t flagsStart = j;
        while (j < format.size() && isFlag(format[j])) ++j;
        std::string_view flags = format.substr(flagsStart, j - flagsStart);
        int width = -1, precision = -1;
        bool ok = true;
        if (j < format.size() && isDigit(format[j])) {
            width = 0;
            while (j < format.size() && isDigit(format[j])) {
                width = width * 10 + (format[j] - '0');
                if (width > kMaxWidth) ok = false;
                ++j;
            }
        }
        if (ok && j < format.size() && format[j] == '.') {
            ++j;
            // A dot without digits means precision 0, as in printf.
            precision = 0;
            while (j < format.size() && isDigit(format[j])) {
                precision = precision * 10 + (format[j] - '0');
                if (precision > kMaxWidth) ok = false;
                ++j;
            }
        }
        while (ok && j < format.size() && (format[j] == 'h' || format[j] == 'l' || format[j] == 'z' || format[j] == 'j' || format[j] == 't')) ++j;
        // Only the '%' is written and scanning resumes right after it, so the rest is copied as
        // ordinary text: "%200d" exceeds the width limit and comes out unchanged.
        if (!ok || j >= format.size() || !isConversion(format[j]) || flags.size() > 3) {
            out += '%';
            ++i;
            continue;
        }
        char conv = format[j];
        // Moves past the placeholder before the argument check, so that one without an argument is
        // still consumed.
        i = j + 1;
        if (next == end) continue;  // no argument: nothing in its place
        const FormatArg& arg = *next++;
        bool left = flags.find('-') != std::string_view::npos;
        // Text under %d prints as text, and a number under %s prints in plain form, so a mismatch
        // never reaches snprintf. On this path only the '-' flag and the width apply to numbers.
        if (conv == 's' || arg.kind() == FormatArg::Kind::Text) {
            if (arg.kind() == FormatArg::Kind::Text) {
                std::string_view text = arg.asText();
                // Precision limits bytes here, and the cut may be shorter to keep a character
                // whole.
                if (conv == 's' && precision >= 0) text = utf8Prefix(text, static_cast<size_t>(precision));
                pad(out, text, width, left);
            } else {
                std::string plain = arg.kind() == FormatArg::Kind::Int ? std::to_string(arg.asInt())
                                                                        : printNumber("", -1, -1, 'g', arg);
                pad(out, plain, width, left);
            }
            continue;
        }
        out += printNumber(flags, width, precision, conv, arg);
    }
    return out;
}

}  // namespace eng
