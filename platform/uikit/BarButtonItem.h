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
};

struct NavigationItem {
    std::string title;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
};

} // namespace platform
