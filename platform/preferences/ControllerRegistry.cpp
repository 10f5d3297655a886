/*
 * Keeps one table for the whole process from class name to resource folder and factory:
 * registerClass fills it, create looks a name up and calls its factory, and bundlePathForClass
 * walks a class and its superclasses until a name matches.
 */
#include "platform/preferences/ControllerRegistry.h"

#include <map>

namespace platform {

namespace {
struct Entry {
    std::string bundlePath;
    ControllerRegistry::Factory factory;
};
// A function-local static is built on its first call, so registering from another file's static
// initialiser still finds the table ready.
std::map<std::string, Entry>& entries() {
    static std::map<std::string, Entry> table;
    return table;
}
} // namespace

void ControllerRegistry::registerClass(const std::string& className, const std::string& bundlePath, Factory factory) {
    // An empty name or an empty factory is ignored; registering a name again replaces its earlier
    // entry.
    if (className.empty() || !factory) return;
    entries()[className] = Entry{bundlePath, std::move(factory)};
}

bool ControllerRegistry::isRegistered(const std::string& className) { return entries().count(className) != 0; }

std::shared_ptr<ViewController> ControllerRegistry::create(const std::string& className) {
    auto it = entries().find(className);
    if (it == entries().end()) return nullptr;
    // The copy keeps the factory alive even if the call registers the same name again and so
    // replaces the stored one.
    auto factory = it->second.factory;
    return factory();
}

std::string ControllerRegistry::bundlePathForClass(const runtime::Class& cls) {
    // The nearest registered class wins, so an unregistered subclass gets the bundle path of its
    // registered superclass.
    for (const runtime::Class* c = &cls; c; c = c->superclass()) {
        auto it = entries().find(c->name());
        if (it != entries().end()) return it->second.bundlePath;
    }
    return {};
}

} // namespace platform
