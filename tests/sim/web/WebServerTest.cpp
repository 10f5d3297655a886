// The web server over a device, through real HTTP on the loopback address: the
// page and its API answer at the address served; other hosts and origins,
// malformed, oversized and refused requests get an error status and change
// nothing; a port in use is named as such.

#include "sim/web/WebServer.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace {

using nlohmann::json;

class WebServerTest : public corvane::testing::DeviceTest {
protected:
    std::unique_ptr<sim::Driver> driver;
    std::unique_ptr<sim::WebServer> server;
    std::thread serving;
    std::unique_ptr<httplib::Client> client;
    std::string host;

    void SetUp() override {
        sim::SimDeviceOptions options;
        options.folder = device.root();
        driver = std::make_unique<sim::Driver>(options);
        // A clock that stands still: nothing moves on the device but the requests.
        server = std::make_unique<sim::WebServer>(*driver, CORVANE_SOURCE_DIR "/sim/web/page", [] { return 0.0; });
        ASSERT_EQ(server->bind(0), std::nullopt);
        serving = std::thread([this] { server->serve(); });
        host = std::string("127.0.0.1:") + std::to_string(server->port());
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
    void TearDown() override {
        server->stop();
        if (serving.joinable()) serving.join();
    }
    json screen() {
        auto res = client->Get("/api/state");
        EXPECT_TRUE(res);
        return res ? json::parse(res->body)["screen"] : json();
    }
    httplib::Result command(const std::string& body, httplib::Headers headers = {}, const char* type = "application/json") {
        return client->Post("/api/command", headers, body, type);
    }
};

TEST_F(WebServerTest, ThePageAndItsApiAnswerAtTheAddressServed) {
    for (const char* path : {"/", "/app.js", "/style.css", "/api/state", "/api/shot.png", "/api/script"}) {
        SCOPED_TRACE(path);
        auto res = client->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    }
    auto res = command(R"({"line": "open"})", {{"Origin", "http://" + host}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(screen()[1], "page: Corvane Lite");
    auto png = client->Get("/api/shot.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->body.substr(1, 3), "PNG");
    EXPECT_EQ(client->Get("/nothing")->status, 404);
}

TEST_F(WebServerTest, BadRequestsGetAnErrorStatusAndChangeNothing) {
    ASSERT_EQ(command(R"({"line": "open"})")->status, 200);
    json before = screen();
    struct Case {
        const char* what;
        std::string body;
        httplib::Headers headers;
        const char* type;
        int status;
    };
    const std::string other = "http://127.0.0.1:" + std::to_string(server->port() + 1);
    std::vector<Case> cases = {
        {"another origin", R"({"line": "background"})", {{"Origin", "http://evil.example"}}, "application/json", 403},
        {"another port of the loopback", R"({"line": "background"})", {{"Origin", other}}, "application/json", 403},
        {"an origin that is no URL", R"({"line": "background"})", {{"Origin", "null"}}, "application/json", 403},
        {"another host", R"({"line": "background"})", {{"Host", "evil.example"}}, "application/json", 403},
        {"a rebound name", R"({"line": "background"})", {{"Host", "corvane.evil.example:" + std::to_string(server->port())}}, "application/json", 403},
        {"no JSON", "background", {}, "text/plain", 400},
        {"broken JSON", R"({"line": )", {}, "application/json", 400},
        {"no line", R"({"lines": ["background"]})", {}, "application/json", 400},
        {"a line that is no string", R"({"line": 7})", {}, "application/json", 400},
        {"two lines", R"({"line": "background\nbackground"})", {}, "application/json", 400},
        {"an oversized body", R"({"line": ")" + std::string(20000, 'x') + R"("})", {}, "application/json", 413},
        {"a command the page may not send", R"({"line": "shot /tmp/x.png"})", {}, "application/json", 403},
        {"the end of the device", R"({"line": "quit"})", {}, "application/json", 403},
        {"a name on no screen", R"({"line": "tap \"Nowhere\""})", {}, "application/json", 422},
        {"a point with nothing", R"({"line": "tap 100 10"})", {}, "application/json", 422},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = command(c.body, c.headers, c.type);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        auto answer = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << res->body;
        EXPECT_FALSE(answer.value("error", "").empty()) << res->body;
        EXPECT_EQ(screen(), before);
    }
    EXPECT_FALSE(driver->quitRequested());
    auto state = client->Get("/api/state", {{"Host", "evil.example"}});
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 403) << "nothing is read by another host either";
    EXPECT_EQ(client->Post("/api/reset", R"({"confirm": false})", "application/json")->status, 400);
    EXPECT_FALSE(server->resetRequested());
}

TEST_F(WebServerTest, RecordingThroughTheApiGivesTheScript) {
    ASSERT_EQ(client->Post("/api/record", R"({"on": true})", "application/json")->status, 200);
    ASSERT_EQ(command(R"({"line": "open"})")->status, 200);
    ASSERT_EQ(command(R"({"line": "app Photos"})")->status, 200);
    auto script = client->Get("/api/script");
    ASSERT_TRUE(script);
    EXPECT_NE(script->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
    EXPECT_NE(script->body.find("\nopen\napp Photos\n"), std::string::npos) << script->body;
    EXPECT_EQ(client->Post("/api/record", R"({"on": "yes"})", "application/json")->status, 400);
}

TEST_F(WebServerTest, APortInUseIsNamed) {
    sim::WebServer second(*driver, CORVANE_SOURCE_DIR "/sim/web/page", [] { return 0.0; });
    auto error = second.bind(server->port());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("in use"), std::string::npos) << *error;
}

} // namespace
