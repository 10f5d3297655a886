/*
 * Builds the placeholder banner as a light grey view with a centred grey caption that ignores
 * touches, so taps pass to the view. sizeFor picks the leaderboard size in landscape and the full
 * banner otherwise.
 */
#include "settings/root/AdBannerView.h"

namespace corvane {

using namespace platform;

Size AdBannerView::sizeFor(InterfaceOrientation orientation) { return isLandscape(orientation) ? kLeaderboard : kFullBanner; }

AdBannerView::AdBannerView(Size size, Point origin)
    : View(Rect{origin.x, origin.y, size.width, size.height}), caption_(std::make_shared<Label>()) {
    setBackgroundColor(Color{0.93, 0.93, 0.93, 1});
    caption_->setText("Advertisement");
    caption_->setTextAlignment(TextAlignment::Center);
    caption_->setTextColor(Color{0.45, 0.45, 0.45, 1});
    caption_->setUserInteractionEnabled(false);
    addSubview(caption_);
    setAdSize(size);
}

const runtime::Class& AdBannerView::objectClass() const { return runtime::Class::define("CorvaneAdBannerView", "UIView"); }

// Keeps the origin and changes only the size, then stretches the caption over the whole new bounds
// so it stays centred. The constructor calls this last, which also gives the caption its first
// frame.
void AdBannerView::setAdSize(Size size) {
    Rect f = frame();
    f.width = size.width;
    f.height = size.height;
    setFrame(f);
    caption_->setFrame({0, 0, size.width, size.height});
}

} // namespace corvane
