#include "platform/uikit/View.h"

#include <algorithm>

namespace platform {

View::View(Rect frame) : frame_(frame) {}

View::~View() {
    for (auto& child : children_) child->superview_ = nullptr;
}

const runtime::Class& View::objectClass() const { return runtime::Class::define("UIView", "NSObject"); }

void View::addSubview(const std::shared_ptr<View>& child) {
    if (!child || child.get() == this) return;
    auto keep = child; // removing from the old parent may drop the last owner
    keep->removeFromSuperview();
    keep->superview_ = this;
    children_.push_back(keep);
}

void View::removeFromSuperview() {
    if (!superview_) return;
    auto& siblings = superview_->children_;
    superview_ = nullptr;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (it != siblings.end()) {
        auto keep = *it; // erase must not destroy this view while it runs
        siblings.erase(it);
    }
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return std::static_pointer_cast<View>(shared_from_this());
    for (auto& child : children_)
        if (auto found = child->viewWithTag(tag)) return found;
    return nullptr;
}

bool View::isDescendantOf(const View& ancestor) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == &ancestor) return true;
    return false;
}

View* View::hitTest(Point point) {
    if (hidden_ || !interaction_ || alpha_ < 0.01) return nullptr;
    if (!bounds().contains(point)) return nullptr;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const Rect& f = (*it)->frame();
        if (View* hit = (*it)->hitTest({point.x - f.x, point.y - f.y})) return hit;
    }
    return this;
}

Point View::convertToRoot(Point point) const {
    for (const View* v = this; v && v->superview_; v = v->superview_) {
        point.x += v->frame_.x;
        point.y += v->frame_.y;
    }
    return point;
}

void View::animateWithDuration(double, const std::function<void()>& changes) {
    if (changes) changes();
}

} // namespace platform
