#pragma once
// What a row calls when it needs its value, is changed or is chosen: callables
// registered under the full selector string, as the page's methods would be
// found by name on the device. A selector nobody registered answers absent and
// does nothing.

#include "platform/foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

class Specifier;

class SpecifierTarget {
public:
    using Getter = std::function<Value(Specifier&)>;
    using Setter = std::function<void(const Value&, Specifier&)>;
    using Action = std::function<void(Specifier&)>;

    virtual ~SpecifierTarget() = default;

    void registerGetter(const std::string& selector, Getter getter) { getters_[selector] = std::move(getter); }
    void registerSetter(const std::string& selector, Setter setter) { setters_[selector] = std::move(setter); }
    void registerAction(const std::string& selector, Action action) { actions_[selector] = std::move(action); }

    bool respondsToGetter(const std::string& selector) const { return getters_.count(selector) != 0; }
    bool respondsToSetter(const std::string& selector) const { return setters_.count(selector) != 0; }
    bool respondsToAction(const std::string& selector) const { return actions_.count(selector) != 0; }

    Value performGetter(const std::string& selector, Specifier& specifier);
    bool performSetter(const std::string& selector, const Value& value, Specifier& specifier);
    bool performAction(const std::string& selector, Specifier& specifier);

private:
    std::map<std::string, Getter> getters_;
    std::map<std::string, Setter> setters_;
    std::map<std::string, Action> actions_;
};

} // namespace platform
