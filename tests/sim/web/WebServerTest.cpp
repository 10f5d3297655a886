// The web server over a device, through real HTTP on the loopback address: the
// page and its API answer at the address served; other hosts and origins,
// malformed, oversized and refused requests get an error status and change
// nothing; a port in use is named as such.

#include "sim/web/WebServer.h"

#include "support/RawHttp.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <thread>

namespace {

using nlohmann::json;
using corvane::testing::rawExchange;
using corvane::testing::statusOf;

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
        // bind returns no value on success and an error text on failure. If it fails, SetUp stops
        // here and the serving thread is never started.
        ASSERT_EQ(server->bind(0), std::nullopt);
        serving = std::thread([this] { server->serve(); });
        host = std::string("127.0.0.1:") + std::to_string(server->port());
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
    // stop must come first so that serve returns and the thread can be joined. The joinable check
    // covers a SetUp that ended before the thread was started.
    void TearDown() override {
        server->stop();
        if (serving.joinable()) serving.join();
    }
    // When a request fails, a failure is recorded and null is returned, so later comparisons fail
    // instead of dereferencing a missing result.
    json screen() {
        auto res = client->Get("/api/state");
        EXPECT_TRUE(res);
        return res ? json::parse(res->body)["screen"] : json();
    }
    // Without extra headers the client sends its own Host and no Origin, which the server accepts.
    // The cases below add one header to change a single thing.
    httplib::Result command(const std::string& body, httplib::Headers headers = {}, const char* type = "application/json") {
        return client->Post("/api/command", headers, body, type);
    }
};

TEST_F(WebServerTest, ThePageAndItsApiAnswerAtTheAddressServed) {
    // Every path must answer 200 and forbid caching, including the PNG and the script download.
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
    // Element 1 of the screen array is the page line, which the open command must have changed.
    EXPECT_EQ(screen()[1], "page: Corvane Lite");
    auto png = client->Get("/api/shot.png");
    ASSERT_TRUE(png);
    // A PNG file begins with one byte followed by the letters PNG, so this reads bytes 1 to 3.
    EXPECT_EQ(png->body.substr(1, 3), "PNG");
    EXPECT_EQ(client->Get("/nothing")->status, 404);
}

// Each bad request carries background, a command that would visibly change the screen if it ran,
// so an unchanged screen shows it was refused before running.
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
    // 403 covers foreign hosts and origins and commands the page may not send. 400 covers
    // malformed bodies, 413 a body over the size limit, and 422 commands that ran but found
    // nothing to act on.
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
        // Parsing with exceptions off yields a discarded value for non-JSON, which fails is_object
        // instead of throwing.
        auto answer = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << res->body;
        EXPECT_FALSE(answer.value("error", "").empty()) << res->body;
        EXPECT_EQ(screen(), before);
    }
    // quit was refused, so the device must not have been asked to end.
    EXPECT_FALSE(driver->quitRequested());
    auto state = client->Get("/api/state", {{"Host", "evil.example"}});
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 403) << "nothing is read by another host either";
    // Reset needs confirm to be true. false is rejected with 400 and leaves no reset pending.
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
    // The recorded script must hold the two commands in the order they were sent, each on its own
    // line.
    EXPECT_NE(script->body.find("\nopen\napp Photos\n"), std::string::npos) << script->body;
    // A non-boolean on value is rejected.
    EXPECT_EQ(client->Post("/api/record", R"({"on": "yes"})", "application/json")->status, 400);
}


// Look-alikes of the address served are refused: another port, a suffix, a
// trailing dot, a name that merely begins with localhost; the case of a host
// name does not matter. Another site's requests to the API are refused even
// as plain GETs (an image, a link), while a person following a link to the
// page itself is served.
TEST_F(WebServerTest, HostOriginAndSiteLookAlikesAreRefused) {
    const std::string p = std::to_string(server->port());
    // At port 65535, adding 1 would leave the port range, so the other port wraps to 1.
    const std::string other = std::to_string(server->port() == 65535 ? 1 : server->port() + 1);
    struct Case {
        const char* path;
        httplib::Headers headers;
        int status;
    };
    const Case cases[] = {
        {"/api/state", {{"Host", "127.0.0.1:" + p}}, 200},
        {"/api/state", {{"Host", "localhost:" + p}}, 200},
        {"/api/state", {{"Host", "LocalHost:" + p}}, 200},
        {"/api/state", {{"Host", "localhost.evil.example:" + p}}, 403},
        {"/api/state", {{"Host", "localhost:" + p + ".evil.example"}}, 403},
        {"/api/state", {{"Host", "localhostx:" + p}}, 403},
        {"/api/state", {{"Host", "evil.localhost:" + p}}, 403},
        {"/api/state", {{"Host", "localhost.:" + p}}, 403},
        {"/api/state", {{"Host", "127.0.0.1.:" + p}}, 403},
        {"/api/state", {{"Host", "127.0.0.1:" + other}}, 403},
        {"/api/state", {{"Host", "127.0.0.1:0" + p}}, 403},
        {"/api/state", {{"Host", "127.0.0.1"}}, 403},
        {"/api/state", {{"Host", "127.0.0.2:" + p}}, 403},
        {"/api/state", {{"Host", "[::1]:" + p}}, 403},
        {"/", {{"Host", "localhost.evil.example:" + p}}, 403},
        {"/api/state", {{"Origin", "http://127.0.0.1:" + p}}, 200},
        {"/api/state", {{"Origin", "http://localhost:" + p}}, 200},
        {"/api/state", {{"Origin", "https://127.0.0.1:" + p}}, 403},
        {"/api/state", {{"Origin", "http://127.0.0.1:" + other}}, 403},
        {"/api/state", {{"Origin", "http://localhost.evil.example:" + p}}, 403},
        {"/api/state", {{"Origin", "http://127.0.0.1:" + p + ".evil.example"}}, 403},
        {"/api/state", {{"Origin", "http://localhost.:" + p}}, 403},
        {"/api/state", {{"Origin", "http://127.0.0.1"}}, 403},
        {"/api/state", {{"Origin", "null"}}, 403},
        {"/api/state", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"/api/state", {{"Sec-Fetch-Site", "same-site"}}, 403},
        {"/api/shot.png", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"/api/script", {{"Sec-Fetch-Site", "Cross-Site"}}, 403},
        {"/api/state", {{"Sec-Fetch-Site", "same-origin"}}, 200},
        {"/api/state", {{"Sec-Fetch-Site", "none"}}, 200},
        {"/", {{"Sec-Fetch-Site", "cross-site"}}, 200},
    };
    for (const Case& c : cases) {
        // Each case has one header, so the trace names it.
        SCOPED_TRACE(std::string(c.path) + " " + c.headers.begin()->first + ": " + c.headers.begin()->second);
        auto res = client->Get(c.path, c.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
    // Nor can another site read the update stream.
    std::string stream = rawExchange(server->port(), "GET /api/updates HTTP/1.1\r\nHost: 127.0.0.1:" + p +
                                                         "\r\nSec-Fetch-Site: cross-site\r\n\r\n");
    EXPECT_EQ(statusOf(stream), 403) << stream;
}

// Requests are bounded before memory is spent on them, whatever their framing:
// each refusal has its own status and runs nothing.
TEST_F(WebServerTest, OversizedAndChunkedRequestsAreRefusedBeforeTheyAreRead) {
    // The cases must carry the served Host so that they are refused for their framing and not for
    // their host.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    const std::string command = R"({"line": "app Camera"})";
    std::string chunkedSmall = "POST /api/command HTTP/1.1\r\n" + host +
                               "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[16];
    // The command is 22 bytes long, so %zx writes the chunk size as 16.
    std::snprintf(size, sizeof size, "%zx", command.size());
    chunkedSmall += std::string(size) + "\r\n" + command + "\r\n0\r\n\r\n";
    std::string chunkedLarge = "POST /api/command HTTP/1.1\r\n" + host +
                               "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Sixty-four chunks of 0x400 bytes make 64 KiB with no final zero chunk. Chunked framing alone
    // is enough for a 411.
    for (int i = 0; i < 64; ++i) chunkedLarge += "400\r\n" + std::string(1024, 'x') + "\r\n";
    std::string manyHeaders = "GET /api/state HTTP/1.1\r\n" + host;
    // 150 headers plus Host go well past the 100-line limit.
    for (int i = 0; i < 150; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    // 16385 is one byte past 16 KiB. A length too long to parse counts as oversized, not
    // malformed. Two lengths are rejected even though the first one matches the body.
    const Case cases[] = {
        {"a chunked body, even a small one", chunkedSmall, 411},
        {"a chunked body over the limit", chunkedLarge, 411},
        {"a declared body over 16 KiB", "POST /api/command HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nContent-Length: 16385\r\n\r\n", 413},
        {"a length past any number", "POST /api/command HTTP/1.1\r\n" + host + "Content-Length: 99999999999999999999999\r\n\r\n", 413},
        {"a length that is no number", "POST /api/command HTTP/1.1\r\n" + host + "Content-Length: 12abc\r\n\r\n", 400},
        {"two lengths", "POST /api/command HTTP/1.1\r\n" + host + "Content-Length: 22\r\nContent-Length: 0\r\n\r\n" + command, 400},
        {"one header line over 8 KiB", "GET /api/state HTTP/1.1\r\n" + host + "X-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431},
        {"a header line that never ends", "GET /api/state HTTP/1.1\r\nX-Big: " + std::string(64 * 1024, 'a'), 431},
        {"more than 100 header lines", manyHeaders, 431},
        {"no request line", "\r\n\r\n", 400},
    };
    // Each case carries app Camera, which would change the screen if it ran.
    json before = screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string answer = rawExchange(server->port(), c.bytes);
        EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 200);
        EXPECT_NE(answer.find("\"error\""), std::string::npos) << "the refusal says why";
        EXPECT_EQ(screen(), before);
    }
    // The same command with a length is taken.
    std::string taken = rawExchange(server->port(), "POST /api/command HTTP/1.1\r\n" + host +
                                                        "Content-Type: application/json\r\nContent-Length: " +
                                                        std::to_string(command.size()) + "\r\n\r\n" + command);
    EXPECT_EQ(statusOf(taken), 200) << taken;
}

// The update stream says the device's generation at once and again when it changes.
TEST_F(WebServerTest, TheUpdateStreamTellsOfChanges) {
    // A raw socket keeps the stream open between reads, which a whole-response client call cannot
    // do.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string request = "GET /api/updates HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    auto readUntil = [&](const std::string& wanted) {
        std::string got;
        char buffer[1024];
        pollfd p{fd, POLLIN, 0};
        // Reading stops once the wanted text arrives, the peer closes, or five seconds pass with
        // no data. Whatever arrived so far is returned.
        while (got.find(wanted) == std::string::npos && ::poll(&p, 1, 5000) > 0) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    };
    std::string first = readUntil("\n\n");
    EXPECT_NE(first.find("Content-Type: text/event-stream"), std::string::npos) << first;
    // The stream opens with event-stream headers and the current generation, which is 1 on a fresh
    // device.
    EXPECT_NE(first.find("data: 1\n\n"), std::string::npos) << first;
    ASSERT_EQ(command(R"({"line": "open"})")->status, 200);
    // The accepted open changes the device, so another data event must follow.
    std::string next = readUntil("data: ");
    EXPECT_NE(next.find("data: "), std::string::npos) << next;
    ::close(fd);
}

TEST_F(WebServerTest, APortInUseIsNamed) {
    // The second server is only bound and never served, so no thread is needed. Its bind error
    // must say that the port is in use.
    sim::WebServer second(*driver, CORVANE_SOURCE_DIR "/sim/web/page", [] { return 0.0; });
    auto error = second.bind(server->port());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("in use"), std::string::npos) << *error;
}

} // namespace
