/*
 * A progress bar whose value is clamped to 0..1: setProgress(1.5) stores 1, and setProgress(-0.2)
 * stores 0.
 */
#pragma once

#include "platform/uikit/View.h"

namespace platform {

// The default-style progress bar.
class ProgressView : public View {
public:
    using View::View;
    const runtime::Class& objectClass() const override;
    double progress() const { return progress_; }
    void setProgress(double progress) { progress_ = progress < 0 ? 0 : (progress > 1 ? 1 : progress); }

private:
    double progress_ = 0;
};

} // namespace platform
