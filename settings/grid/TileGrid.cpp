/*
 * Builds the pieces the grid pages share: a screen-sized page view with the saved wallpaper at the
 * bottom, tiles tagged by their place, a row-by-row layout inside the page's scroll view, the
 * loading overlay and its stages, and popping pages off the navigation stack. Every function is
 * static and keeps no state of its own. A page makes its view, adds each tile to its scroll view,
 * and only then calls layOut, which places whatever tiles are children at that moment.
 */
#include "settings/grid/TileGrid.h"

#include "settings/store/PreferenceStore.h"

#include "platform/foundation/FileManager.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"

namespace corvane {

using namespace platform;

namespace {
constexpr const char* kLoadingText = "Please Wait... Loading Applications";
constexpr const char* kLoadingLabel = "Loading...";
} // namespace

std::shared_ptr<View> TileGrid::makePageView() {
    Rect screen = Screen::bounds();
    auto view = std::make_shared<View>(screen);
    if (FileManager::fileExists(kWallpaperPath)) {
        // The wallpaper is added before the page adds its scroll view, so it stays underneath the
        // tiles.
        if (auto wallpaper = Image::imageWithContentsOfFile(kWallpaperPath))
            view->addSubview(std::make_shared<ImageView>(screen, wallpaper));
    }
    return view;
}

std::shared_ptr<AppsCustomView> TileGrid::makeTile(const Value& record, int n, std::shared_ptr<runtime::Object> page,
                                                   const TileState& state, IconCache* icons) {
    auto tile = AppsCustomView::initWithFrame(Rect{0, 0, kTileSize.width, kTileSize.height}, record, std::move(page),
                                              state, icons);
    tile->setTag(n);
    return tile;
}

void TileGrid::layOut(ScrollView& scroll, const Layout& layout) {
    int column = 0;
    double y = kMargin;
    auto children = scroll.subviews();
    for (const auto& child : children) {
        auto* tile = dynamic_cast<AppsCustomView*>(child.get());
        // Children that are not tiles are skipped and take no place in the grid.
        if (!tile) continue;
        Rect frame = tile->frame();
        // Only the origin changes and the tile keeps its size; in portrait with pitch 93, the
        // third column (column 2) starts at x = 10 + 186 = 196.
        tile->setFrame(Rect{kMargin + layout.pitch * column, y, frame.width, frame.height});
        if (++column == layout.columns) {
            column = 0;
            y += frame.height + kRowGap;
        }
    }
    // Column 0 means the last row was full, or there were no tiles, so y already counts that row.
    // Otherwise the partial row's height is still missing from y. For example, 7 portrait tiles on
    // the hide page give y = 10 + 92 + 8 = 110 and column 2, so the content height is 110 + 165 =
    // 275.
    double extra = column == 0 ? layout.extraWhenRowFull : layout.extraWhenRowPartial;
    scroll.setContentSize(Size{scroll.frame().width, y + extra});
    scroll.setShowsIndicators(false, false);
}

void TileGrid::removeTiles(std::vector<std::shared_ptr<AppsCustomView>>& tiles) {
    auto gone = std::move(tiles);
    // A moved-from vector is valid but unspecified; clear makes sure the caller's list is empty
    // before any tile is torn down.
    tiles.clear();
    for (const auto& tile : gone) {
        tile->killMe();
        tile->removeFromSuperview();
    }
}

std::unique_ptr<LoadingOverlay> TileGrid::showLoadingOverlay(View& inView) {
    return std::make_unique<LoadingOverlay>(inView, kLoadingFrame, kLoadingText, kLoadingLabel);
}

void TileGrid::showLoadingStage(LoadingOverlay* overlay, int count) {
    // A null overlay is ignored, so stage reports that arrive after the overlay is closed do
    // nothing.
    if (overlay) overlay->showStage(count, kStageProgress);
}

void TileGrid::popPagesOfClass(const char* className) {
    RootController* root = RootController::shared();
    if (!root) return;
    // The size check keeps the bottom page in place, and the loop stops at the first top page of
    // another class.
    while (root->viewControllers().size() > 1) {
        auto top = root->topViewController();
        if (!top || !top->isKindOfClass(className)) break;
        root->popViewControllerAnimated(false);
    }
}

} // namespace corvane
