#pragma once
// The row of one locked application: icon, name and up to three badges (locked,
// custom password, warning), drawn by the row in one pass. Where icon, name and
// badges go depends on the row's state: normal, with a warning, in editing mode,
// and with the delete confirmation shown. The badges are the bundle's own images,
// read from the bundle's folder at every drawing, at their natural size.

#include "settings/locked/ABTableViewCell.h"

#include "platform/uikit/DrawingContext.h"
#include "platform/uikit/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace corvane {

class AppCell : public ABTableViewCell {
public:
    // Where a state puts the parts of the row.
    struct Layout {
        platform::Rect icon;
        platform::Point name;
        double nameWidth;
        platform::Point lockBadge;
        platform::Point customBadge;
        std::optional<platform::Point> warningBadge;
    };
    static constexpr Layout kNormal{{5, 7, 30, 30}, {44, 11}, 179, {257, 5}, {223, 5}, platform::Point{3.5, 4}};
    static constexpr Layout kWarning{{41, 7, 30, 30}, {75, 11}, 155, {257, 5}, {223, 5}, platform::Point{3.5, 4}};
    static constexpr Layout kEditing{{45, 7, 30, 30}, {84, 11}, 157, {277, 5}, {243, 5}, std::nullopt};
    static constexpr Layout kConfirmingDelete{{45, 7, 30, 30}, {84, 11}, 100, {215, 5}, {181, 5}, std::nullopt};

    // The badge files, in the bundle's folder.
    static constexpr const char* kLockBadge = "CorvaneLock2.png";
    static constexpr const char* kCustomBadge = "CorvanePassword.png";
    static constexpr const char* kWarningBadge = "CorvaneWarning.png";

    using ABTableViewCell::ABTableViewCell;
    const platform::runtime::Class& objectClass() const override;

    const std::optional<std::string>& appName() const { return appName_; }
    void setAppName(std::optional<std::string> name);
    const std::optional<std::string>& appID() const { return appID_; }
    void setAppID(std::optional<std::string> id);
    const std::shared_ptr<platform::Image>& appIcon() const { return appIcon_; }
    void setAppIcon(std::shared_ptr<platform::Image> icon);
    bool IsLocked() const { return IsLocked_; }
    void setIsLocked(bool flag);
    bool IsCustom() const { return IsCustom_; }
    void setIsCustom(bool flag);
    bool IsWarning() const { return IsWarning_; }
    void setIsWarning(bool flag);

    std::string accessibilityLabel() const override { return appName_.value_or(""); }

    // The layout the cell's state and flags choose.
    const Layout& currentLayout() const;
    void drawContentView(platform::Rect rect) override;

    // Bold system font of 20 points, made once for the class.
    static const platform::Font& largeFont();

private:
    std::optional<std::string> appName_;
    std::optional<std::string> appID_;
    std::shared_ptr<platform::Image> appIcon_;
    bool IsLocked_ = false;
    bool IsCustom_ = false;
    bool IsWarning_ = false;
};

} // namespace corvane
