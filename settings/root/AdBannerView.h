#pragma once
// The advertising banner of the root page and the all-applications grid. This
// build carries no advertising SDK and reaches no network: the banner is a
// placeholder of the SDK's standard sizes that records its requests and draws
// only a plain "Advertisement" caption.

#include "platform/uikit/Label.h"
#include "platform/uikit/ViewController.h"

#include <memory>
#include <string>

namespace corvane {

class AdBannerView : public platform::View {
public:
    static constexpr platform::Size kLeaderboard{728, 90};
    static constexpr platform::Size kFullBanner{468, 60};
    // The banner size for an orientation: the leaderboard in landscape.
    static platform::Size sizeFor(platform::InterfaceOrientation orientation);

    AdBannerView(platform::Size size, platform::Point origin = {});
    const platform::runtime::Class& objectClass() const override;

    const std::string& adUnitID() const { return adUnitID_; }
    void setAdUnitID(const std::string& identifier) { adUnitID_ = identifier; }
    void setRootViewController(std::weak_ptr<platform::ViewController> controller) { root_ = std::move(controller); }
    std::shared_ptr<platform::ViewController> rootViewController() const { return root_.lock(); }
    void setAdSize(platform::Size size);

    // Asks for a new advertisement; the placeholder only counts the request.
    void loadRequest() { ++requests_; }
    int requestCount() const { return requests_; }

private:
    std::string adUnitID_;
    std::weak_ptr<platform::ViewController> root_;
    std::shared_ptr<platform::Label> caption_;
    int requests_ = 0;
};

} // namespace corvane
