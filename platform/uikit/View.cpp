/*
 * The view tree's bookkeeping, touches and animation. Parents own their children through shared
 * pointers, while each child keeps a plain back pointer that is cleared whenever either side
 * leaves. Hit testing and the coordinate walks move between a view's coordinates and its parent's
 * by adding the frame origin and taking away the bounds origin. Animation rests on two file-level
 * values shared by every view: the duration of the block being run, read by setAlpha and setFrame,
 * and the latest end time, read by isAnimating. The setters store the new value at once and keep
 * the shown value as the start, and the presentation getters ease between the two.
 */
#include "platform/uikit/View.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace platform {

View::View(Rect frame) : frame_(frame) {}

View::~View() {
    // Children that others still own outlive this view; clearing the back pointer keeps them from
    // reaching a destroyed parent.
    for (auto& child : children_) child->superview_ = nullptr;
}

const runtime::Class& View::objectClass() const { return runtime::Class::define("UIView", "NSObject"); }

void View::addSubview(const std::shared_ptr<View>& child) {
    // A view already under this one is moved to the end of the list, because it is first removed
    // from its old place.
    if (!child || child.get() == this) return;
    auto keep = child; // removing from the old parent may drop the last owner
    keep->removeFromSuperview();
    keep->superview_ = this;
    children_.push_back(keep);
}

void View::removeFromSuperview() {
    if (!superview_) return;
    auto& siblings = superview_->children_;
    // The sibling list is taken by reference before the back pointer is cleared, since the parent
    // is reachable only through it.
    superview_ = nullptr;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (it != siblings.end()) {
        auto keep = *it; // erase must not destroy this view while it runs
        siblings.erase(it);
    }
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Needs this view to be owned by a shared pointer. With the default tag 0, any view that was
    // never tagged matches a search for 0.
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
    // These states block the whole subtree, not just this view.
    if (hidden_ || !interaction_ || alpha_ < 0.01) return nullptr;
    Point origin = boundsOrigin();
    // The point is in this view's own coordinates, so the test starts at the bounds origin: a view
    // scrolled to (0, 100) with height 50 takes y from 100 to 150. Children lying outside this
    // rectangle are never reached.
    if (!Rect{origin.x, origin.y, frame_.width, frame_.height}.contains(point)) return nullptr;
    // Later children lie on top, so they are asked first.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const Rect& f = (*it)->frame();
        Point inner = (*it)->boundsOrigin();
        // Into the child's coordinates: point (30, 40) with the child's frame at (10, 10) and no
        // scroll gives (20, 30).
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
    // The root's own frame and scroll are never applied, so the result is in the root's
    // coordinates.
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
        // Any scrolled ancestor cuts, even if it does not clip.
        if (o.x == 0 && o.y == 0 && !parent->clipsToBounds()) continue;
        // The ancestor shows o to o plus its size in its own coordinates; taking away the offset
        // brings this into this view's. A parent scrolled to y 100 with height 200, holding a
        // child at frame y 250 with height 100, gives dy 250, top max(0, -150) = 0 and bottom
        // min(100, 50) = 50, so the upper half shows.
        left = std::max(left, o.x - dx);
        top = std::max(top, o.y - dy);
        right = std::min(right, o.x + parent->frame_.width - dx);
        bottom = std::min(bottom, o.y + parent->frame_.height - dy);
    }
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

namespace {

// The animation block being run, if any: its duration.
double& openAnimation() {
    // Zero means no block is open, so the setters apply without animating.
    static double seconds = 0;
    return seconds;
}

// When the last animation started ends, on the run loop's clock.
double& animationsEnd() {
    static double end = 0;
    return end;
}

// Straight interpolation: t 0 gives from, t 1 gives to.
double between(double from, double to, double t) { return from + (to - from) * t; }

} // namespace

void View::animateWithDuration(double seconds, const std::function<void()>& changes) {
    if (!changes) return;
    // Saving and restoring the outer duration lets blocks nest. A negative duration counts as
    // zero.
    double outer = openAnimation();
    openAnimation() = seconds > 0 ? seconds : 0;
    changes();
    openAnimation() = outer;
}

double View::progress(double start, double duration) {
    if (duration <= 0) return 1;
    double t = (RunLoop::main().now() - start) / duration;
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Eased start and end: t 0.5 stays 0.5, while t 0.25 becomes 0.15625.
    return t * t * (3 - 2 * t);
}

void View::setAlpha(double alpha) {
    // Read before the reset, so a change made mid-animation starts from the in-between value
    // instead of jumping.
    double shown = presentationAlpha();
    alphaAnimation_.reset();
    if (double seconds = openAnimation(); seconds > 0 && shown != alpha) {
        double now = RunLoop::main().now();
        alphaAnimation_ = Animation<double>{shown, now, seconds};
        // The end time only ever grows; ending an animation early does not lower it.
        animationsEnd() = std::max(animationsEnd(), now + seconds);
    }
    alpha_ = alpha;
}

void View::setFrame(const Rect& frame) {
    Rect shown = presentationFrame();
    frameAnimation_.reset();
    if (double seconds = openAnimation(); seconds > 0 && shown != frame) {
        double now = RunLoop::main().now();
        frameAnimation_ = Animation<Rect>{shown, now, seconds};
        animationsEnd() = std::max(animationsEnd(), now + seconds);
    }
    frame_ = frame;
}

double View::presentationAlpha() const {
    if (!alphaAnimation_) return alpha_;
    // After the duration, progress is 1 and the own value is returned, though the record stays.
    return between(alphaAnimation_->from, alpha_, progress(alphaAnimation_->start, alphaAnimation_->duration));
}

Rect View::presentationFrame() const {
    if (!frameAnimation_) return frame_;
    double t = progress(frameAnimation_->start, frameAnimation_->duration);
    const Rect& a = frameAnimation_->from;
    return {between(a.x, frame_.x, t), between(a.y, frame_.y, t), between(a.width, frame_.width, t),
            between(a.height, frame_.height, t)};
}

// Across all views, not just one.
bool View::isAnimating() { return RunLoop::main().now() < animationsEnd(); }

} // namespace platform
