// Runtime classes and small behaviour of the simple views.
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/ScrollView.h"

#include <algorithm>

namespace platform {

// Each class is made on the first call and found in the runtime table afterwards. Because each one
// has UIView as its superclass, a method replaced on UIView reaches all of them through lookup.
const runtime::Class& Label::objectClass() const { return runtime::Class::define("UILabel", "UIView"); }
const runtime::Class& ImageView::objectClass() const { return runtime::Class::define("UIImageView", "UIView"); }
const runtime::Class& Button::objectClass() const { return runtime::Class::define("UIButton", "UIView"); }
const runtime::Class& ProgressView::objectClass() const { return runtime::Class::define("UIProgressView", "UIView"); }
const runtime::Class& ProgressHUD::objectClass() const { return runtime::Class::define("UIProgressHUD", "UIView"); }
const runtime::Class& ScrollView::objectClass() const { return runtime::Class::define("UIScrollView", "UIView"); }

void Button::touchUpInside() {
    if (!action_) return;
    auto keep = shared_from_this(); // the action may remove the button
    // The action is copied before it runs, so if it calls setAction on this button, the function
    // that is running is not destroyed mid-call.
    auto action = action_;
    action(*this);
}

Point ScrollView::maximumContentOffset() const {
    // For each axis, the content size minus the frame, never below 0: content 1000 tall in a
    // 400-tall frame allows 600, and content smaller than the frame allows 0.
    return {std::max(0.0, contentSize_.width - frame().width), std::max(0.0, contentSize_.height - frame().height)};
}

bool ScrollView::canScroll() const {
    Point most = maximumContentOffset();
    return most.x > 0 || most.y > 0;
}

bool ScrollView::dragBy(Point distance) {
    Point most = maximumContentOffset();
    // Clamped on each axis: an offset of 550 dragged by 100 with a maximum of 600 stops at 600.
    Point next{std::clamp(offset_.x + distance.x, 0.0, most.x), std::clamp(offset_.y + distance.y, 0.0, most.y)};
    // Answers false when the clamp leaves the offset where it was, for example when already at the
    // end.
    if (next == offset_) return false;
    offset_ = next;
    return true;
}

void ProgressHUD::showInView(View&) {
    showing_ = true;
    // Cleared so that a HUD shown again starts out not done; the view passed in is not used.
    done_ = false;
}

} // namespace platform
