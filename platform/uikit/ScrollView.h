#pragma once

#include "platform/uikit/View.h"

namespace platform {

class ScrollView : public View {
public:
    using View::View;
    const runtime::Class& objectClass() const override;
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    void setShowsIndicators(bool horizontal, bool vertical) { horizontal_ = horizontal; vertical_ = vertical; }
    bool showsHorizontalScrollIndicator() const { return horizontal_; }
    bool showsVerticalScrollIndicator() const { return vertical_; }
    Point contentOffset() const { return offset_; }
    void setContentOffset(Point offset) { offset_ = offset; }

private:
    Size contentSize_;
    Point offset_;
    bool horizontal_ = true, vertical_ = true;
};

} // namespace platform
