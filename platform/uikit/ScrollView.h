#pragma once
// A view that shows part of a larger content: its children are laid out in the
// content's coordinates, the content offset is the point shown at the top left,
// and what lies outside the frame is cut off. A person moves the content by
// dragging; a drag never takes the content past its edges.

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
    // setContentOffset: from code, as given.
    void setContentOffset(Point offset) { offset_ = offset; }

    Point boundsOrigin() const override { return offset_; }
    bool clipsToBounds() const override { return true; }

    // The largest offset a drag reaches: the content's far edge at the frame's.
    Point maximumContentOffset() const;
    // A person's drag that moves the content by the distance (positive: towards
    // its end), stopped at the content's edges. Answers whether it moved.
    bool dragBy(Point distance);
    // Whether the content is larger than the frame, so that a drag moves it.
    bool canScroll() const;

private:
    Size contentSize_;
    Point offset_;
    bool horizontal_ = true, vertical_ = true;
};

} // namespace platform
