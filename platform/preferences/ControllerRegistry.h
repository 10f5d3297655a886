#pragma once
// Pages by class name, as the Settings app creates them: a bundle registers its
// page classes when it loads, each with the folder of its resources, and a link
// row names the class of the page it opens. A name nobody registered creates
// nothing.

#include "platform/uikit/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class ControllerRegistry {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    // bundlePath is a device path ("/System/Library/PreferenceBundles/X.bundle").
    static void registerClass(const std::string& className, const std::string& bundlePath, Factory factory);
    template <class T>
    static void registerClass(const std::string& className, const std::string& bundlePath) {
        registerClass(className, bundlePath, [] { return std::make_shared<T>(); });
    }

    static bool isRegistered(const std::string& className);
    // A new, uninitialised page of that class; null when the class is unknown.
    static std::shared_ptr<ViewController> create(const std::string& className);
    // The resource folder of the class or of its nearest registered superclass;
    // empty when none is registered.
    static std::string bundlePathForClass(const runtime::Class& cls);
};

} // namespace platform
