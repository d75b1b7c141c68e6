// A text loaded from a table that copies of a record share: copying it copies no characters.
// It is read as a const std::string and replaced whole by assignment (which never changes a
// text another copy holds); there is no way to change its characters in place.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string text) { *this = std::move(text); }
    SharedText& operator=(std::string text) {
        if (text.empty()) text_.reset();
        else text_ = std::make_shared<const std::string>(std::move(text));
        return *this;
    }

    const std::string& str() const { return text_ ? *text_ : none(); }
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    bool empty() const { return !text_; }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.str(); }

private:
    static const std::string& none() {
        static const std::string empty;
        return empty;
    }
    std::shared_ptr<const std::string> text_;  // null: empty
};
