#pragma once
// The view tree of the UI stand-in: frames in points relative to the parent,
// tags, opacity, hiding and touches. Nothing is drawn until a picture is asked
// for; the tree itself is what a person "sees".

#include "platform/substrate/Runtime.h"
#include "platform/uikit/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class View : public runtime::Object {
public:
    explicit View(Rect frame = {});
    ~View() override;
    const runtime::Class& objectClass() const override;

    template <class T = View, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    const Rect& frame() const { return frame_; }
    // Subclasses that lay out their children when their frame changes override
    // it and call this one.
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool enabled) { interaction_ = enabled; }
    const std::optional<Color>& backgroundColor() const { return background_; }
    void setBackgroundColor(const Color& color) { background_ = color; }
    // An opaque view covers everything behind it with its own drawing.
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    // The point of this view's own coordinates shown at its top left corner: the
    // children of a scrolled view move with it. Zero for views that do not scroll.
    virtual Point boundsOrigin() const { return {}; }
    // Whether children are cut to the view's frame (as a scrolled view cuts them).
    virtual bool clipsToBounds() const { return false; }

    // Drawing of its own, with the current drawing context (DrawingContext.h) made
    // for the view; views that are made of children draw nothing here.
    virtual void drawRect(Rect rect) {}
    // Asks for the view to be drawn again; the next picture records drawRect afresh.
    virtual void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    void clearNeedsDisplay() { needsDisplay_ = false; }

    void addSubview(const std::shared_ptr<View>& child);
    void removeFromSuperview();
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return children_; }
    // This view or the first descendant, depth first, with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    bool isDescendantOf(const View& ancestor) const;

    // The deepest visible view that takes touches at the point (in this view's
    // coordinates), later children first; null when none.
    View* hitTest(Point point);
    // A touch that began and ended inside the view.
    virtual void touchUpInside() {}
    // The point in the coordinates of the top of this view's tree, with the
    // scrolled views on the way taken into account.
    Point convertToRoot(Point point) const;
    // The part of the view (in its own coordinates) that the scrolled views above
    // it leave in sight; empty when none of it shows.
    Rect visibleRectInScrolledAncestors() const;

    // Changes of opacity and frame made inside the block take effect at once (the
    // view holds its new values, touches and reads see them), while what is shown
    // moves from the old values to the new ones over the duration, on the run
    // loop's clock. A change made outside an animation ends the one running.
    static void animateWithDuration(double seconds, const std::function<void()>& changes);
    // What is shown at the run loop's time: between the old and the new value
    // while an animation runs, else the view's own.
    double presentationAlpha() const;
    Rect presentationFrame() const;
    // Whether some animation still runs at the run loop's time.
    static bool isAnimating();

private:
    // One running animation of a property: where it started and when. Always
    // made whole; without member defaults, which clang 14 cannot compile in
    // this nested template.
    template <class T>
    struct Animation {
        T from;
        double start, duration;
    };
    // How far an animation has come at the run loop's time, eased in and out (0 to 1).
    static double progress(double start, double duration);

    Rect frame_;
    std::optional<Animation<double>> alphaAnimation_;
    std::optional<Animation<Rect>> frameAnimation_;
    int tag_ = 0;
    double alpha_ = 1;
    bool hidden_ = false;
    bool interaction_ = true;
    bool opaque_ = false;
    bool needsDisplay_ = true;
    std::optional<Color> background_;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> children_;
};

} // namespace platform
