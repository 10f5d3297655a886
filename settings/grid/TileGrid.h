#pragma once
// What the three grid pages (all applications, hide, launch hidden) have in
// common: the page's view over the saved wallpaper, tiles of 72 x 92 placed row
// by row in a scroll view, the catalogue's loading overlay, and closing the page
// on the Settings app's navigation stack. Each page keeps its own bottom margins.

#include "settings/grid/AppsCustomView.h"
#include "settings/root/LoadingOverlay.h"

#include "platform/foundation/Value.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/View.h"

#include <memory>
#include <vector>

namespace corvane {

class TileGrid {
public:
    static constexpr platform::Size kTileSize{72, 92};
    static constexpr double kMargin = 10;
    static constexpr double kRowGap = 8;

    // The arrangement of one orientation: tiles per row, the distance between
    // the starts of two columns, and the room left under the last row.
    struct Layout {
        int columns;
        double pitch;
        double extraWhenRowFull;
        double extraWhenRowPartial;
    };
    static constexpr int kPortraitColumns = 5;
    static constexpr double kPortraitPitch = 93;
    static constexpr int kLandscapeColumns = 7;
    static constexpr double kLandscapePitch = 105;

    // The catalogue's loading overlay, the same on the grid and the hide page.
    static constexpr platform::Rect kLoadingFrame{136, 275, 200, 205};
    static constexpr LoadingOverlay::StageProgress kStageProgress{0.18, 0.25, 0.4, 0.6, 0.8, 1.0};

    // A view of the screen's bounds; the wallpaper "SavedWallpaper.png", when it
    // exists and is an image, lies on it at the same size.
    static std::shared_ptr<platform::View> makePageView();

    // A tile for the record at the origin, 72 x 92, tagged with its place n (from
    // 1), with the state the page read once for all of its tiles. The page hands
    // every tile it builds the same icon cache.
    static std::shared_ptr<AppsCustomView> makeTile(const platform::Value& record, int n,
                                                    std::shared_ptr<platform::runtime::Object> page,
                                                    const TileState& state, IconCache* icons = nullptr);

    // Places the tiles among the scroll view's children in child order from
    // (10, 10), each row 8 below the height of the tile before, and sets the
    // content size to the view's width by the rows plus the margin under them;
    // both scroll indicators are hidden.
    static void layOut(platform::ScrollView& scroll, const Layout& layout);

    // "Please Wait... Loading Applications" over the view, and its stages.
    static std::unique_ptr<LoadingOverlay> showLoadingOverlay(platform::View& inView);
    static void showLoadingStage(LoadingOverlay* overlay, int count);

    // Detaches the tiles, takes them off the screen and forgets them: a grid
    // built again replaces the one before instead of adding to it.
    static void removeTiles(std::vector<std::shared_ptr<AppsCustomView>>& tiles);

    // Pops pages of the class off the top of the Settings app's navigation
    // stack, without animation, as long as another page stays under them.
    static void popPagesOfClass(const char* className);
};

} // namespace corvane
