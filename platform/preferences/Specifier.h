#pragma once
// One row of a list page: what kind of cell it is, its label and identifier, and
// how its value is read and written. Getters, setters and actions are named by
// their full selector string ("getLockSettings:", "lockSettings:specifier:",
// "lockAllApps") and looked up on the row's target when the row needs them.

#include "platform/foundation/Value.h"
#include "platform/uikit/TextField.h"

#include <memory>
#include <string>

namespace platform {

class SpecifierTarget;

enum class CellType {
    Group,      // a group header; no cell of its own
    Link,       // opens its detail page
    Button,     // runs its action
    Switch,     // on/off through getter and setter
    EditText,   // editable text
    StaticText, // text only
};

class Specifier {
public:
    // Property keys of the specifier list files and of propertyForKey().
    static constexpr const char* kIdentifier = "id";
    static constexpr const char* kCell = "cell";
    static constexpr const char* kLabel = "label";
    static constexpr const char* kGetter = "get";
    static constexpr const char* kSetter = "set";
    static constexpr const char* kAction = "action";
    static constexpr const char* kDetail = "detail";
    static constexpr const char* kPane = "pane";
    static constexpr const char* kValue = "value";
    static constexpr const char* kKeyboard = "keyboard";
    static constexpr const char* kAutocapitalization = "autocapitalization";
    static constexpr const char* kSecure = "secure";
    static constexpr const char* kPlaceholder = "placeholder";
    static constexpr const char* kFooter = "footer";

    Specifier(std::string label, CellType cellType);
    static std::shared_ptr<Specifier> make(std::string label, CellType cellType) {
        return std::make_shared<Specifier>(std::move(label), cellType);
    }

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    CellType cellType() const { return cellType_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    const std::string& getter() const { return getter_; }
    const std::string& setter() const { return setter_; }
    const std::string& action() const { return action_; }
    void setGetter(std::string selector) { getter_ = std::move(selector); }
    void setSetter(std::string selector) { setter_ = std::move(selector); }
    void setAction(std::string selector) { action_ = std::move(selector); }

    // The class of the page a link row opens, and for a setup host the class of
    // the page it hosts.
    const std::string& detailClass() const { return detail_; }
    void setDetailClass(std::string className) { detail_ = std::move(className); }
    const std::string& paneClass() const { return pane_; }
    void setPaneClass(std::string className) { pane_ = std::move(className); }

    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType type) { keyboard_ = type; }
    AutocapitalizationType autocapitalizationType() const { return autocap_; }
    void setAutocapitalizationType(AutocapitalizationType type) { autocap_ = type; }
    bool isSecure() const { return secure_; }
    void setSecure(bool secure) { secure_ = secure; }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string text) { placeholder_ = std::move(text); }

    std::shared_ptr<SpecifierTarget> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<SpecifierTarget> target) { target_ = std::move(target); }

    // Free-form properties; "value" is the value the row shows when it has no
    // getter (and what a switch shows after a person flips it). The named keys
    // above map onto the typed fields.
    Value propertyForKey(const std::string& key) const;
    void setProperty(const Value& value, const std::string& key);

private:
    std::string identifier_;
    std::string name_;
    CellType cellType_;
    std::string getter_, setter_, action_;
    std::string detail_, pane_;
    KeyboardType keyboard_ = KeyboardType::Default;
    AutocapitalizationType autocap_ = AutocapitalizationType::Sentences;
    bool secure_ = false;
    std::string placeholder_;
    std::weak_ptr<SpecifierTarget> target_;
    Dictionary properties_;
};

} // namespace platform
