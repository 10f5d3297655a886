#pragma once
// The Settings app's root navigation controller: its first page is the Settings
// app's own list, over which the pages of the bundles are pushed, and it is what
// modal setup hosts are presented on.

#include "platform/uikit/NavigationController.h"

namespace platform {

class ListController;

class RootController : public NavigationController {
public:
    // The first page is a list titled "Settings".
    RootController();
    explicit RootController(std::shared_ptr<ListController> firstPage);
    const runtime::Class& objectClass() const override;
    // The runtime class, defined with its superclasses; subclasses define theirs under it.
    static const runtime::Class& registerClass();

    // The current app's root navigation controller, when its root controller is one.
    static RootController* shared();

    // The page area a pushed page is created for.
    static Size contentSize() { return {768, 960}; }
};

} // namespace platform
