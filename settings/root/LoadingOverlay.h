#pragma once
// The progress overlay that follows the app-information provider while it
// rebuilds its catalogue: a progress overlay with a step label and a bar, moved
// along by the provider's stage notifications. Shared by every page that waits
// for the catalogue; each page gives its own frame, texts and bar values.

#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/ProgressView.h"

#include <array>
#include <memory>
#include <string>

namespace corvane {

class LoadingOverlay {
public:
    // Bar values for stage counts 1 to 6.
    using StageProgress = std::array<double, 6>;

    // Shows the overlay in the view and adds it there, with the label at
    // (5, 164, 190, 20) (centred, white on clear) and the bar at (5, 185, 190, 25) at 0.
    LoadingOverlay(platform::View& inView, const platform::Rect& frame, const std::string& text,
                   const std::string& labelText);
    ~LoadingOverlay();
    LoadingOverlay(const LoadingOverlay&) = delete;
    LoadingOverlay& operator=(const LoadingOverlay&) = delete;

    // Shows the label and bar value of a stage count; counts outside 1 to 6 change nothing.
    void showStage(int count, const StageProgress& progress);
    // Marks the overlay done and takes it off the screen.
    void close();

    platform::ProgressHUD& hud() { return *hud_; }
    platform::Label& label() { return *label_; }
    platform::ProgressView& bar() { return *bar_; }

    // "Initializing...", "Gathering Applications...", ... "Finished!"
    static const std::array<const char*, 6>& stageLabels();

private:
    std::shared_ptr<platform::ProgressHUD> hud_;
    std::shared_ptr<platform::Label> label_;
    std::shared_ptr<platform::ProgressView> bar_;
};

} // namespace corvane
