/*
 * Holds one row's name, identifier, icon and three badge flags, and every setter asks for a
 * redraw. drawContentView paints the row from the Layout that currentLayout picks. Editing with
 * the delete confirmation shown takes precedence over editing alone. Editing takes precedence over
 * the warning layout, and the normal layout is used otherwise.
 */
#include "settings/locked/AppCell.h"

#include "settings/root/CorvaneProSettingsAppDelegate.h"

namespace corvane {

using namespace platform;

namespace {

std::shared_ptr<Image> badge(const char* file) {
    return Image::imageWithContentsOfFile(std::string(kBundlePath) + "/" + file);
}

} // namespace

const runtime::Class& AppCell::objectClass() const { return runtime::Class::define("AppCell", "ABTableViewCell"); }

const Font& AppCell::largeFont() {
    static const Font font = Font::boldSystemFontOfSize(20);
    return font;
}

void AppCell::setAppName(std::optional<std::string> name) {
    appName_ = std::move(name);
    setNeedsDisplay();
}

void AppCell::setAppID(std::optional<std::string> id) {
    appID_ = std::move(id);
    setNeedsDisplay();
}

void AppCell::setAppIcon(std::shared_ptr<Image> icon) {
    appIcon_ = std::move(icon);
    setNeedsDisplay();
}

void AppCell::setIsLocked(bool flag) {
    IsLocked_ = flag;
    setNeedsDisplay();
}

void AppCell::setIsCustom(bool flag) {
    IsCustom_ = flag;
    setNeedsDisplay();
}

void AppCell::setIsWarning(bool flag) {
    IsWarning_ = flag;
    setNeedsDisplay();
}

const AppCell::Layout& AppCell::currentLayout() const {
    // Example: a row in editing mode with its delete button showing gets kConfirmingDelete, which
    // moves the lock badge left to 215 and narrows the name to 100 points.
    if (isEditing()) return showingDeleteConfirmation() ? kConfirmingDelete : kEditing;
    return IsWarning_ ? kWarning : kNormal;
}

void AppCell::drawContentView(Rect rect) {
    DrawingContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // A selected row is drawn like a highlighted one: a clear background lets what lies behind the
    // row show, and the text turns white over it.
    bool highlighted = isHighlighted() || isSelected();
    Color background = highlighted ? Color::clear() : Color::white();
    Color text = highlighted ? Color::white() : Color::black();
    context->setFillColor(background);
    context->fillRect(rect);
    context->setFillColor(text);

    const Layout& layout = currentLayout();
    // The name is cut at its tail to layout.nameWidth, for example 179 points in kNormal but only
    // 100 while the delete confirmation is shown.
    if (appName_) context->drawText(*appName_, layout.name, layout.nameWidth, largeFont(), LineBreakMode::TailTruncation);
    context->drawImage(appIcon_, layout.icon);
    // Each badge is read again from the bundle folder on every drawing and drawn at its natural
    // size at the layout's point.
    if (IsLocked_) context->drawImage(badge(kLockBadge), layout.lockBadge);
    if (IsCustom_) context->drawImage(badge(kCustomBadge), layout.customBadge);
    // In editing mode the row has no room of its own for the warning badge.
    if (IsWarning_ && layout.warningBadge) context->drawImage(badge(kWarningBadge), *layout.warningBadge);
}

} // namespace corvane
