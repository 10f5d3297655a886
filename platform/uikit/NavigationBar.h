#pragma once

#include "platform/uikit/BarButtonItem.h"

namespace platform {

// The bar a modal host draws over the page it holds. Its buttons are the held
// page's bar button items; index 0 is the left one, 1 the right one.
class NavigationBar {
public:
    NavigationItem* topItem() const { return topItem_; }
    void setTopItem(NavigationItem* item) { topItem_ = item; }

private:
    NavigationItem* topItem_ = nullptr;
};

} // namespace platform
