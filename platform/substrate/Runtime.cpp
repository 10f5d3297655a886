/*
 * Keeps one table of classes by name for the whole process, and resolves methods by walking
 * superclass links. define makes each class on demand, making its ancestors first, while named
 * only reads the table. lookup and isSubclassOf follow the same chain upward from a class.
 * MSHookMessageEx replaces one class's entry after capturing what lookup found, so the captured
 * implementation may come from a superclass.
 */
#include "platform/substrate/Runtime.h"

namespace platform::runtime {

namespace {
// Built on first use, so it is ready whatever order other files initialise in. It owns every
// Class, and nothing here erases an entry, so returned references stay valid.
std::map<std::string, std::unique_ptr<Class>>& classes() {
    static std::map<std::string, std::unique_ptr<Class>> table;
    return table;
}
} // namespace

Class& Class::define(const std::string& name, const std::string& superclassName) {
    auto& table = classes();
    auto it = table.find(name);
    // A class that already exists is returned as it is, and a different superclass name given now
    // is ignored.
    if (it != table.end()) return *it->second;
    // Any superclass other than NSObject is itself placed under NSObject: define("UILabel",
    // "UIView") gives the chain UILabel, UIView, NSObject.
    Class* super = superclassName.empty() ? nullptr : &define(superclassName, superclassName == "NSObject" ? "" : "NSObject");
    auto* cls = new Class(name, super);
    table.emplace(name, std::unique_ptr<Class>(cls));
    return *cls;
}

Class* Class::named(const std::string& name) {
    auto& table = classes();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second.get();
}

bool Class::isSubclassOf(const Class& other) const {
    for (const Class* c = this; c; c = c->superclass_)
        if (c == &other) return true;
    return false;
}

IMP Class::lookup(const std::string& selector) const {
    for (const Class* c = this; c; c = c->superclass_)
        if (IMP imp = c->ownMethod(selector)) return imp;
    return nullptr;
}

IMP Class::ownMethod(const std::string& selector) const {
    auto it = methods_.find(selector);
    return it == methods_.end() ? nullptr : it->second;
}

void Class::setMethod(const std::string& selector, IMP imp) { methods_[selector] = imp; }

// Plain objects are NSObject; subclasses override this to name their own class.
const Class& Object::objectClass() const { return Class::define("NSObject"); }

bool Object::isKindOfClass(const std::string& name) const {
    // By name along the object's own chain: its class may not have been asked for by name yet.
    for (const Class* c = &objectClass(); c; c = c->superclass())
        if (c->name() == name) return true;
    return false;
}

} // namespace platform::runtime

void MSHookMessageEx(platform::runtime::Class* cls, const char* selector, platform::runtime::IMP replacement,
                     platform::runtime::IMP* slot) {
    if (!cls || !selector) return;
    // Captured before the entry is replaced, so the earlier implementation, even an inherited one,
    // stays callable from the replacement.
    if (slot) *slot = cls->lookup(selector);
    cls->setMethod(selector, replacement);
}
