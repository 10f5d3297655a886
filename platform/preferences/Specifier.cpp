/*
 * Maps the named property keys onto a specifier's typed fields and keeps every other key in a
 * free-form dictionary. Reading turns an empty string field into an absent Value, so an unset
 * selector and a missing key look alike to callers. The target's dispatch looks a selector up in
 * its getter, setter or action table and calls a copy of the stored function with the row.
 */
#include "platform/preferences/Specifier.h"

#include "platform/preferences/SpecifierTarget.h"

namespace platform {

// The label becomes the row's name; every other field keeps its default until set.
Specifier::Specifier(std::string label, CellType cellType) : name_(std::move(label)), cellType_(cellType) {}

Value Specifier::propertyForKey(const std::string& key) const {
    // The label alone reads back even when empty; the keyboard, autocapitalization and secure keys
    // always give a value.
    if (key == kIdentifier) return identifier_.empty() ? Value() : Value(identifier_);
    if (key == kLabel) return Value(name_);
    if (key == kGetter) return getter_.empty() ? Value() : Value(getter_);
    if (key == kSetter) return setter_.empty() ? Value() : Value(setter_);
    if (key == kAction) return action_.empty() ? Value() : Value(action_);
    if (key == kDetail) return detail_.empty() ? Value() : Value(detail_);
    if (key == kPane) return pane_.empty() ? Value() : Value(pane_);
    if (key == kKeyboard) return Value(static_cast<int>(keyboard_));
    if (key == kAutocapitalization) return Value(static_cast<int>(autocap_));
    if (key == kSecure) return Value(secure_);
    if (key == kPlaceholder) return placeholder_.empty() ? Value() : Value(placeholder_);
    // Any other key, "value" among them, comes from the dictionary; a missing key gives an absent
    // Value.
    auto it = properties_.find(key);
    return it == properties_.end() ? Value() : it->second;
}

void Specifier::setProperty(const Value& value, const std::string& key) {
    // A value that is not a string leaves text null, so the string keys below are cleared to empty
    // rather than kept.
    const std::string* text = value.asString();
    if (key == kIdentifier) {
        identifier_ = text ? *text : std::string();
    } else if (key == kLabel) {
        name_ = text ? *text : std::string();
    } else if (key == kGetter) {
        getter_ = text ? *text : std::string();
    } else if (key == kSetter) {
        setter_ = text ? *text : std::string();
    } else if (key == kAction) {
        action_ = text ? *text : std::string();
    } else if (key == kDetail) {
        detail_ = text ? *text : std::string();
    } else if (key == kPane) {
        pane_ = text ? *text : std::string();
    } else if (key == kKeyboard || key == kAutocapitalization) {
        // A value that is not an integer counts as code 0.
        std::int64_t code = value.asInteger() ? *value.asInteger() : 0;
        // Keyboard keeps only codes 1 and 4, so 2 becomes Default; autocapitalization takes 0 to
        // 3, so 5 becomes Sentences.
        if (key == kKeyboard)
            keyboard_ = (code == 1 || code == 4) ? static_cast<KeyboardType>(code) : KeyboardType::Default;
        else
            autocap_ = (code >= 0 && code <= 3) ? static_cast<AutocapitalizationType>(code) : AutocapitalizationType::Sentences;
    } else if (key == kSecure) {
        // Stored by the value's truth value, so any value type is accepted.
        secure_ = value.truthValue();
    } else if (key == kPlaceholder) {
        placeholder_ = text ? *text : std::string();
    } else if (value.isAbsent()) {
        // An absent value deletes the key instead of storing an absent entry; reading it back
        // gives absent either way.
        properties_.erase(key);
    } else {
        properties_[key] = value;
    }
}

Value SpecifierTarget::performGetter(const std::string& selector, Specifier& specifier) {
    auto it = getters_.find(selector);
    // An unregistered selector gives an absent Value, the same as a getter that answers nothing.
    if (it == getters_.end()) return {};
    auto getter = it->second; // the call may register or replace entries
    return getter(specifier);
}

bool SpecifierTarget::performSetter(const std::string& selector, const Value& value, Specifier& specifier) {
    auto it = setters_.find(selector);
    // False tells the caller that no setter ran, so it can keep the value some other way.
    if (it == setters_.end()) return false;
    // Copied for the same reason as the getter: the call may change the table.
    auto setter = it->second;
    setter(value, specifier);
    return true;
}

bool SpecifierTarget::performAction(const std::string& selector, Specifier& specifier) {
    auto it = actions_.find(selector);
    // False when no action is registered under the selector.
    if (it == actions_.end()) return false;
    auto action = it->second;
    action(specifier);
    return true;
}

} // namespace platform
