#pragma once

#include <stdexcept>
#include <string>

// A binding that cannot work was asked for: a control of a kind without rules, or one that gives no
// value at creation and has no default. Such a binding is a fault of the window that makes it, so it
// is refused at once instead of loading and saving nothing.
class EBindingError final : public std::logic_error
{
public:
    explicit EBindingError(const std::string& what);
};
