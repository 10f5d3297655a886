#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

struct BarButtonItem {
    std::string title;
    BarButtonItemStyle style = BarButtonItemStyle::Plain;
    std::function<void()> action;
    // A page's Edit button (editButtonItem): it switches the page's editing mode,
    // its title reading "Done" while editing.
    bool isEditButton = false;
};

struct NavigationItem {
    std::string title;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
};

} // namespace platform
