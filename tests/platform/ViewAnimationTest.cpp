// View animations on the run loop's clock: the view holds its new values at
// once, while what is shown moves there over the duration.

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/View.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::RunLoop;
using platform::View;

class ViewAnimationTest : public corvane::testing::DeviceTest {};

TEST_F(ViewAnimationTest, OpacityMovesOverTheDurationWhileTheViewHoldsTheEndValue) {
    auto tile = View::make(Rect{0, 0, 72, 90});
    tile->setAlpha(0);
    View::animateWithDuration(0.5, [&] { tile->setAlpha(1); });
    EXPECT_EQ(tile->alpha(), 1) << "touches and reads see the end value at once";
    EXPECT_EQ(tile->presentationAlpha(), 0);
    EXPECT_TRUE(View::isAnimating());

    // A quarter second is half of 0.5, and the curve is symmetric, so the shown opacity is exactly
    // midway.
    RunLoop::main().runFor(0.25);
    EXPECT_NEAR(tile->presentationAlpha(), 0.5, 1e-9) << "half way, eased in and out";
    // At 0.35 of 0.5 seconds the eased value lies strictly between the midpoint and the end.
    RunLoop::main().runFor(0.1);
    double later = tile->presentationAlpha();
    EXPECT_GT(later, 0.5);
    EXPECT_LT(later, 1);

    // The full half second has passed, so the shown value reaches the end and no animation is left
    // running.
    RunLoop::main().runFor(0.15);
    EXPECT_EQ(tile->presentationAlpha(), 1);
    EXPECT_FALSE(View::isAnimating());
}

TEST_F(ViewAnimationTest, FramesMoveTooAndAChangeOutsideAnAnimationEndsIt) {
    auto view = View::make(Rect{0, 0, 100, 100});
    View::animateWithDuration(1, [&] { view->setFrame(Rect{100, 50, 200, 100}); });
    RunLoop::main().runFor(0.5);
    // Half of the one-second animation gives the midpoint between the old frame {0,0,100,100} and
    // the new frame {100,50,200,100}.
    EXPECT_EQ(view->presentationFrame(), (Rect{50, 25, 150, 100}));

    // Changed again mid-way: the new animation starts where the shown one was.
    View::animateWithDuration(1, [&] { view->setAlpha(0.5); view->setFrame(Rect{0, 0, 100, 100}); });
    EXPECT_EQ(view->presentationFrame(), (Rect{50, 25, 150, 100}));

    // A frame set outside an animation cancels only the frame's animation, not the opacity's.
    view->setFrame(Rect{10, 10, 10, 10});
    EXPECT_EQ(view->presentationFrame(), (Rect{10, 10, 10, 10})) << "a plain change shows at once";
    RunLoop::main().runFor(0.5);
    // The opacity moves from 1 to 0.5 over one second, so after half of it the midpoint is 0.75.
    EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-9) << "the opacity's animation goes on";
}

TEST_F(ViewAnimationTest, NoDurationOrNoChangeAnimatesNothing) {
    auto view = View::make(Rect{0, 0, 10, 10});
    // A zero duration applies the value at once instead of animating.
    View::animateWithDuration(0, [&] { view->setAlpha(0.2); });
    EXPECT_EQ(view->presentationAlpha(), 0.2);
    // Setting the same value again leaves nothing to move, so the shown value stays.
    View::animateWithDuration(0.8, [&] { view->setAlpha(0.2); });
    EXPECT_EQ(view->presentationAlpha(), 0.2);
    View::animateWithDuration(0.8, {});
    EXPECT_EQ(view->presentationAlpha(), 0.2);
}
