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
    Point origin = boundsOrigin();
    if (!Rect{origin.x, origin.y, frame_.width, frame_.height}.contains(point)) return nullptr;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const Rect& f = (*it)->frame();
        Point inner = (*it)->boundsOrigin();
        if (View* hit = (*it)->hitTest({point.x - f.x + inner.x, point.y - f.y + inner.y})) return hit;
    }
    return this;
}

Point View::convertToRoot(Point point) const {
    // From a view's own coordinates to its parent's: take away what the view has
    // scrolled, add where its frame lies.
    for (const View* v = this; v && v->superview_; v = v->superview_) {
        Point own = v->boundsOrigin();
        point.x += v->frame_.x - own.x;
        point.y += v->frame_.y - own.y;
    }
    return point;
}

Rect View::visibleRectInScrolledAncestors() const {
    // Walk up with the view's rectangle in each ancestor's coordinates and cut it
    // to the part that ancestor shows, where that ancestor scrolls.
    Rect r{boundsOrigin().x, boundsOrigin().y, frame_.width, frame_.height};
    double left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    double dx = 0, dy = 0; // from this view's coordinates to the current ancestor's
    for (const View* v = this; v->superview_; v = v->superview_) {
        dx += v->frame_.x - v->boundsOrigin().x;
        dy += v->frame_.y - v->boundsOrigin().y;
        const View* parent = v->superview_;
        Point o = parent->boundsOrigin();
        if (o.x == 0 && o.y == 0 && !parent->clipsToBounds()) continue;
        left = std::max(left, o.x - dx);
        top = std::max(top, o.y - dy);
        right = std::min(right, o.x + parent->frame_.width - dx);
        bottom = std::min(bottom, o.y + parent->frame_.height - dy);
    }
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

void View::animateWithDuration(double, const std::function<void()>& changes) {
    if (changes) changes();
}

} // namespace platform
