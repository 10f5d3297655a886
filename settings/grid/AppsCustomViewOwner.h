#pragma once

#include "platform/foundation/Value.h"

namespace corvane {

// What a tile calls on the page that owns it when it is tapped. Each grid page
// answers the calls of its own mode; the tile decides the mode by the page's
// class, once, when it is made.
class AppsCustomViewOwner {
public:
    virtual ~AppsCustomViewOwner() = default;
    // The all-applications grid: showError: for a warning name, applicationsAlert: otherwise.
    virtual void showError(const platform::Value& appDictionary) {}
    virtual void applicationsAlert(const platform::Value& appDictionary) {}
    // The hide page: buttonWasHit:withHidden:.
    virtual void buttonWasHit(const platform::Value& appDictionary, bool withHidden) {}
    // The launch page: buttonWasHit:.
    virtual void buttonWasHit(const platform::Value& appDictionary) {}
};

} // namespace corvane
