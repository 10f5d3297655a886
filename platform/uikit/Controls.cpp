// Runtime classes and small behaviour of the simple views.
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/ScrollView.h"

namespace platform {

const runtime::Class& Label::objectClass() const { return runtime::Class::define("UILabel", "UIView"); }
const runtime::Class& ImageView::objectClass() const { return runtime::Class::define("UIImageView", "UIView"); }
const runtime::Class& Button::objectClass() const { return runtime::Class::define("UIButton", "UIView"); }
const runtime::Class& ProgressView::objectClass() const { return runtime::Class::define("UIProgressView", "UIView"); }
const runtime::Class& ProgressHUD::objectClass() const { return runtime::Class::define("UIProgressHUD", "UIView"); }
const runtime::Class& ScrollView::objectClass() const { return runtime::Class::define("UIScrollView", "UIView"); }

void Button::touchUpInside() {
    if (!action_) return;
    auto keep = shared_from_this(); // the action may remove the button
    auto action = action_;
    action(*this);
}

void ProgressHUD::showInView(View&) {
    showing_ = true;
    done_ = false;
}

} // namespace platform
