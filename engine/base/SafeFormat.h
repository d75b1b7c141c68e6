// Fills a text from the string table (or any data) with exactly the arguments the caller
// gives. The text decides only where the arguments go and how they look, never how many are
// read or of what type, so a damaged or translated text cannot read past the arguments.
//
// Placeholders: %[flags][width][.precision][length]conv with flags "-+0", width and
// precision as digits (at most 64), length modifiers h, l, ll, z, j, t (ignored) and the
// conversions d i u x X f F e g s. "%%" prints "%". Anything else after a "%" (a
// stray "%" at the end, "% off", "%y", "%*d", "%n") prints as text. A placeholder without an
// argument prints nothing. A number placeholder given a text prints the text; "%s" given a
// number prints it plainly. A precision on "%s" never cuts a UTF-8 character in two.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

class FormatArg {
public:
    enum class Kind { Int, Float, Text };
    FormatArg(int v) : kind_(Kind::Int), i_(v) {}
    FormatArg(long v) : kind_(Kind::Int), i_(v) {}
    FormatArg(long long v) : kind_(Kind::Int), i_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
    FormatArg(unsigned long v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
    FormatArg(unsigned long long v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
    FormatArg(double v) : kind_(Kind::Float), f_(v) {}
    FormatArg(float v) : kind_(Kind::Float), f_(v) {}
    FormatArg(const char* v) : kind_(Kind::Text), s_(v ? v : "") {}
    FormatArg(const std::string& v) : kind_(Kind::Text), s_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::Text), s_(v) {}

    Kind kind() const { return kind_; }
    long long asInt() const { return i_; }
    double asFloat() const { return f_; }
    std::string_view asText() const { return s_; }

private:
    Kind kind_;
    long long i_ = 0;
    double f_ = 0;
    std::string_view s_;
};

std::string safeFormat(std::string_view format, std::initializer_list<FormatArg> args);

// formatText(getLocalString("gold_fmt"), gold, name)
template <class... A>
std::string formatText(std::string_view format, const A&... args) {
    return safeFormat(format, {FormatArg(args)...});
}

}  // namespace eng
