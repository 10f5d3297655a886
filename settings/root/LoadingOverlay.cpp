/*
 * Builds the catalogue progress overlay with its centred label and bar, and moves them along by
 * stage count. The constructor puts the overlay on screen and into the view. close takes it off
 * again, and the destructor calls close, so an overlay that is dropped without an explicit close
 * still leaves the view.
 */
#include "settings/root/LoadingOverlay.h"

namespace corvane {

using namespace platform;

LoadingOverlay::LoadingOverlay(View& inView, const Rect& frame, const std::string& text, const std::string& labelText)
    : hud_(std::make_shared<ProgressHUD>(frame)), label_(std::make_shared<Label>(Rect{5, 164, 190, 20})),
      bar_(std::make_shared<ProgressView>(Rect{5, 185, 190, 25})) {
    hud_->setText(text);
    hud_->showInView(inView);
    inView.addSubview(hud_);
    label_->setTextAlignment(TextAlignment::Center);
    label_->setBackgroundColor(Color::clear());
    label_->setTextColor(Color::white());
    label_->setText(labelText);
    hud_->addSubview(label_);
    bar_->setProgress(0);
    hud_->addSubview(bar_);
}

LoadingOverlay::~LoadingOverlay() { close(); }

const std::array<const char*, 6>& LoadingOverlay::stageLabels() {
    static const std::array<const char*, 6> labels = {"Initializing...",  "Gathering Applications...",
                                                      "Updating Database...", "Saving Icons...",
                                                      "Cleaning Up...",   "Finished!"};
    return labels;
}

void LoadingOverlay::showStage(int count, const StageProgress& progress) {
    // Counts map one-based onto the six labels and bar values: count 3 shows "Updating
    // Database..." at progress[2], while 0 or 7 returns before any indexing.
    if (count < 1 || count > 6) return;
    auto index = static_cast<std::size_t>(count - 1);
    bar_->setProgress(progress[index]);
    label_->setText(stageLabels()[index]);
}

void LoadingOverlay::close() {
    // Skips the teardown once the overlay is neither showing nor attached, so the destructor's
    // close after an explicit close does no second done, hide or removal.
    if (!hud_->isShowing() && !hud_->superview()) return;
    hud_->done();
    hud_->hide();
    hud_->removeFromSuperview();
}

} // namespace corvane
