#pragma once
// An on/off switch (UISwitch) at the tablet's size. It only shows its position:
// the row that holds it takes the touch and decides.

#include "platform/uikit/View.h"

namespace platform {

class Switch : public View {
public:
    static constexpr Size kSize{79, 27};

    using View::View;
    const runtime::Class& objectClass() const override { return runtime::Class::define("UISwitch", "UIView"); }
    bool isOn() const { return on_; }
    void setOn(bool on) { on_ = on; }

private:
    bool on_ = false;
};

} // namespace platform
