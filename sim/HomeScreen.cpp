#include "sim/HomeScreen.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "sim/CairoDrawing.h"
#include "sim/Provider.h"
#include "sim/ScreenText.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace sim {

using namespace platform;

namespace {

// The companion's own copy of the names and keys it honours.
constexpr const char* kPreferences = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
constexpr const char* kWallpaper = "/var/mobile/Library/CorvaneLiteiPad/SavedWallpaper.png";
constexpr const char* kRelayout = "zelt.corvanepro.relayout.screen";
constexpr const char* kLaunchHidden = "zelt.corvanepro.launch.hidden.app";
constexpr const char* kLaunchKey = "LaunchThenDeleteAppID";

// Where the icons go: rows of five across the screen.
constexpr double kLeft = 52, kTop = 40, kPitchX = 140, kPitchY = 130;
constexpr Size kIconSize{120, 100};

const std::string* text(const Value& record, const char* key) { return record[key].asString(); }

// The pictures of one layout by icon path: a file that several records name is
// decoded once for the layout, and nothing is kept for the next one.
using DecodedIcons = std::unordered_map<std::string, std::shared_ptr<Image>>;

// The screen as the tablet is held (its bounds are always the upright ones).
Rect heldScreen() {
    const Rect upright = Screen::bounds();
    if (!isLandscape(Application::shared().statusBarOrientation())) return upright;
    return Rect{0, 0, upright.height, upright.width};
}

// The home screen and its wallpaper fill the screen however the tablet is held;
// the icons keep their places.
class HomePage : public ViewController {
public:
    void didRotateFromInterfaceOrientation(InterfaceOrientation) override {
        if (!isViewLoaded()) return;
        const Rect screen = heldScreen();
        view()->setFrame(screen);
        for (const auto& child : view()->subviews())
            if (dynamic_cast<ImageView*>(child.get())) child->setFrame(screen);
    }
};

// An icon whose picture the provider has not saved yet is drawn as it would draw it, in grey.
std::shared_ptr<Image> iconImage(const Value& record, const std::string& name, DecodedIcons& decoded) {
    if (const std::string* path = text(record, "IconPath")) {
        auto [it, fresh] = decoded.try_emplace(*path);
        if (fresh) it->second = Image::imageWithContentsOfFile(*path);
        if (it->second) return it->second;
    }
    cairo_surface_t* surface = CairoDrawing::surfaceFromPNG(Provider::drawIcon(name, 0.50, 0.52, 0.56));
    return surface ? std::make_shared<Image>(surface) : nullptr;
}

// One icon of the home screen: the picture and the name under it.
class HomeIconView : public View {
public:
    HomeIconView(const Rect& frame, const std::string& name, std::shared_ptr<Image> image) : View(frame), name_(name) {
        addSubview(std::make_shared<ImageView>(Rect{(frame.width - 72) / 2, 0, 72, 72}, std::move(image)));
        auto label = std::make_shared<Label>(Rect{0, 76, frame.width, 18});
        label->setText(name);
        label->setNumberOfLines(1);
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(13, true);
        label->setTextColor(Color::white());
        label->setShadow(Color::black(), Size{1, 1});
        label->setBackgroundColor(Color::clear());
        addSubview(label);
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

void describeIcons(const ScreenView& screen, std::vector<std::string>& lines) {
    if (!screen.pageView) return;
    ScreenText::forEachVisibleView(*screen.pageView, [&](View& view) {
        if (auto* icon = dynamic_cast<HomeIconView*>(&view)) lines.push_back("icon: " + icon->name());
    });
}

} // namespace

void addHomeScreenLines(ScreenText& screen) { screen.add(410, describeIcons); }

HomeScreen::HomeScreen(AppContext& springBoard, const Provider& provider) : context_(springBoard), provider_(provider) {
    AppContext::Scope scope(context_);
    page_ = std::make_shared<HomePage>();
    page_->navigationItem().title = kPageTitle;
    Application::shared().setRootViewController(page_);
    auto& darwin = DarwinNotifyCenter::shared();
    darwin.addObserver(this, kRelayout, [this] { relayout(); });
    darwin.addObserver(this, kLaunchHidden, [this] { launchRequested(); });
    relayout();
    layouts_ = 0;
}

HomeScreen::~HomeScreen() { DarwinNotifyCenter::shared().removeObserver(this); }

void HomeScreen::relayout() {
    AppContext::Scope scope(context_);
    ++layouts_;
    // A missing or damaged preference file hides nothing.
    Dictionary prefs = readDictionaryFile(kPreferences).value_or(Dictionary{});
    std::set<std::string> hidden;
    if (auto it = prefs.find("HiddenApplications"); it != prefs.end())
        if (const Array* records = it->second.asArray())
            for (const Value& record : *records)
                if (const std::string* id = text(record, "BundleID")) hidden.insert(*id);

    icons_.clear();
    Rect screen = heldScreen();
    auto view = std::make_shared<View>(screen);
    view->setBackgroundColor(Color{0.10, 0.14, 0.22, 1});
    if (auto wallpaper = Image::imageWithContentsOfFile(kWallpaper)) view->addSubview(std::make_shared<ImageView>(screen, wallpaper));
    DecodedIcons decoded;
    for (const Value& record : provider_.installedApps()) {
        const std::string* id = text(record, "BundleID");
        if (id && hidden.count(*id)) continue;
        const std::string* name = text(record, "AppName");
        Icon icon{name ? *name : std::string(), id ? *id : std::string()};
        std::size_t n = icons_.size();
        Rect frame{kLeft + kPitchX * static_cast<double>(n % kColumns), kTop + kPitchY * static_cast<double>(n / kColumns),
                   kIconSize.width, kIconSize.height};
        view->addSubview(std::make_shared<HomeIconView>(frame, icon.name, iconImage(record, icon.name, decoded)));
        icons_.push_back(std::move(icon));
    }
    page_->setView(view);
}

void HomeScreen::launchRequested() {
    AppContext::Scope scope(context_);
    auto prefs = readDictionaryFile(kPreferences);
    if (!prefs) return;
    auto it = prefs->find(kLaunchKey);
    if (it == prefs->end()) return;
    if (const std::string* id = it->second.asString(); id && !id->empty()) {
        auto installed = provider_.installedApps();
        bool known = std::any_of(installed.begin(), installed.end(), [&](const Value& record) {
            const std::string* other = text(record, "BundleID");
            return other && *other == *id;
        });
        if (known) {
            launched_.push_back(*id);
            log_.push_back("launched: " + *id);
        } else {
            log_.push_back("not launched: " + *id + " (not installed)");
        }
    }
    // The request is used up: the key goes, every other key stays as it was,
    // under the lock every writer of the file takes.
    mergeDictionaryFile(kPreferences, {}, {kLaunchKey}, MissingFile::LeaveAbsent);
}

std::vector<std::string> HomeScreen::describe() const {
    std::vector<std::string> lines;
    lines.push_back("home screen: " + std::to_string(icons_.size()) + " icons");
    for (const Icon& icon : icons_) lines.push_back("icon: " + icon.name);
    lines.insert(lines.end(), log_.begin(), log_.end());
    return lines;
}

} // namespace sim
