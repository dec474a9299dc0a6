// Changing what a name holds at the moment an opening has looked at it, through the hooks of
// ui/Files.h.
#pragma once

#include <string>

namespace test_support {

// Exchanges what two names hold (at once, both always holding something) when an opening
// has looked at the first name and found a regular file there, before it opens that file:
// at the first such look of the name while the object lives. The names are exchanged back
// at the start of the next opening of any name, or when the object goes, whichever comes
// first. The object holds the hooks of ui/Files.h while it lives.
class ExchangeAfterLook {
public:
    ExchangeAfterLook(std::string looked, std::string other);
    ~ExchangeAfterLook();
    ExchangeAfterLook(const ExchangeAfterLook&) = delete;
    ExchangeAfterLook& operator=(const ExchangeAfterLook&) = delete;

    // Whether the names were exchanged (whether or not they are back by now).
    bool Happened() const { return happened_; }

private:
    void Exchange();

    const std::string looked_, other_;
    bool happened_ = false, exchanged_ = false;
};

}  // namespace test_support
