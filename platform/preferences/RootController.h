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

    // The Settings app is a split view: its own list in a column of this width on
    // the left, the pages of the bundles in the detail pane beside it.
    static constexpr double kListColumnWidth = 320;
    // The detail pane under its navigation bar, where pushed pages are shown:
    // 448 x 960 upright, 704 x 704 on its side.
    static Size contentSize();
    Size pageSize() const override { return contentSize(); }
};

} // namespace platform
