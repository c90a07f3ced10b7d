// The view's server against what a browser, a script or an attacker may send: only the
// page's files, read-only, bounded headers, connections and streams, and a data cycle that
// never waits for a viewer.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ViewTestFolder.h"
#include "frame/FixedPoint.h"
#include "trackhost/view/ViewServer.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// Starts a real ViewServer on a loopback port and sends it raw HTTP through Client, a blocking
// socket wrapper whose reads end at a deadline. The fixture holds the page files, the board and
// the settings the server works with; tests publish records and messages into the board and look
// for them in the event stream. start has to run before any request, since it creates the server.
// Connections open and close on the server's side in its own time, so its counts are waited for
// with within before a test builds on them.
class Client {
public:
    explicit Client(uint16_t port, int receiveBuffer = 0) : socket(io) {
        // The socket is opened by hand so that the receive buffer can be set before connect; the
        // TCP window is agreed on while connecting. A receiveBuffer of 0 keeps the system's size.
        socket.open(tcp::v4());
        if (receiveBuffer > 0)
            socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    }
    // Errors are ignored because the server may answer and close before it has taken the whole
    // text, as with oversized headers. Tests judge by the response instead.
    void send(const std::string& text) {
        error_code ignored;
        asio::write(socket, asio::buffer(text), ignored);
    }
    // Reads for at most ms, or until the server closes, or until the text holds until.
    std::string read(int ms, const std::string& until = "") {
        // One deadline covers the whole call, however many pieces arrive. The received text is
        // kept between calls and returned from the beginning, so text from an earlier call can
        // satisfy until at once.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!closed && (until.empty() || received.find(until) == std::string::npos) &&
               Clock::now() < end) {
            bool done = false;
            socket.async_read_some(asio::buffer(buffer), [&](const error_code& error, size_t n) {
                received.append(buffer.data(), n);
                // operation_aborted comes from this client's own cancel below. Any other error,
                // end of stream included, counts as closed by the server.
                if (error && error != asio::error::operation_aborted) closed = true;
                done = true;
            });
            // An io_context that has run out of work stays stopped, and without the restart
            // run_for would return at once.
            io.restart();
            io.run_for(end - Clock::now());
            // The deadline passed with the read still pending. The handler refers to the local
            // done, so it is cancelled and run to its end here, before done goes out of scope.
            if (!done) {
                socket.cancel();
                io.restart();
                io.run();
            }
        }
        return received;
    }
    // A close is noticed only inside read, so tests call read before they ask.
    bool closedByServer() const { return closed; }

private:
    // The socket is built on io, so io must be declared first; it is then also destroyed last.
    asio::io_context io;
    tcp::socket socket;
    std::array<char, 8192> buffer{};
    std::string received;
    bool closed = false;
};

// Connection: close makes the server hang up after the answer, which ends a read without waiting
// out its time. Each header in extra has to end with its own line break.
std::string get(const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
           "Connection: close\r\n\r\n";
}

class ViewServerTest : public ::testing::Test {
protected:
    void start(const ViewServer::Limits& limits = {}) {
        std::string problem;
        ASSERT_TRUE(files.load(folder.view(), problem)) << problem;
        // Port 0 lets the system pick a free port; server->port() tells which one after the start.
        settings.port = 0;
        server = std::make_unique<ViewServer>(files, board, settings, "test-device", limits);
        ASSERT_TRUE(server->start(problem)) << problem;
        ASSERT_NE(server->port(), 0);
    }
    // Uses a new connection for each request and returns what came before the server closed, or
    // within 5 s.
    std::string exchange(const std::string& request) {
        Client client(server->port());
        client.send(request);
        return client.read(5000);
    }
    // Waits up to ms for the condition.
    template <typename Condition>
    bool within(int ms, Condition condition) {
        // The condition is tried before the clock, so one that already holds succeeds even with no
        // time left.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    ViewTestFolder folder;
    ViewFiles files;
    ViewBoard board;
    ViewSettings settings;
    // Declared last so that it is destroyed first, while the files, board and settings it was
    // given still exist.
    std::unique_ptr<ViewServer> server;
};

TEST_F(ViewServerTest, ServesThePageAndNothingOutsideIt) {
    start();
    struct Case {
        const char* target;
        const char* status;
    };
    // Statuses are compared as prefixes, so 404 and 400 leave the reason phrase open. /js is a
    // folder, not a file, and is not found.
    const Case cases[] = {
        {"/", "HTTP/1.1 200 OK"},
        {"/js/view.js", "HTTP/1.1 200 OK"},
        {"/../secret.txt", "HTTP/1.1 404"},
        {"/js/../../secret.txt", "HTTP/1.1 404"},
        {"/%2e%2e/secret.txt", "HTTP/1.1 404"},
        {"/js/%2e%2e%2f%2e%2e%2fsecret.txt", "HTTP/1.1 404"},
        {"/..%5csecret.txt", "HTTP/1.1 404"},
        {"/.secret", "HTTP/1.1 404"},
        {"/js", "HTTP/1.1 404"},
        {"/js/", "HTTP/1.1 404"},
        {"/missing.html", "HTTP/1.1 404"},
        {"http://127.0.0.1/../secret.txt", "HTTP/1.1 400"},
        {"/%zz", "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string response = exchange(get(c.target));
        EXPECT_EQ(response.compare(0, std::strlen(c.status), c.status), 0) << response;
        EXPECT_EQ(response.find(ViewTestFolder::secret), std::string::npos);
    }
    const std::string page = exchange(get("/"));
    // The blank line in the searched text ties the page to the start of the body.
    EXPECT_NE(page.find("\r\n\r\n" + std::string(ViewTestFolder::index)), std::string::npos);
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(page.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
    EXPECT_NE(page.find("Content-Security-Policy: default-src 'self'"), std::string::npos);
}

TEST_F(ViewServerTest, ReadOnly) {
    start();
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        SCOPED_TRACE(method);
        // The length of 0 leaves the method as the only reason for the 405.
        const std::string response = exchange(std::string(method) +
                                              " /events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                              "Content-Length: 0\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(response.compare(0, 12, "HTTP/1.1 405"), 0) << response;
        EXPECT_NE(response.find("Allow: GET, HEAD\r\n"), std::string::npos);
    }
    // A body is refused as well, whatever the method, before it is read.
    for (const char* request :
         {"POST /events HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello",
          "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello",
          "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n",
          "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: "
          "chunked\r\n\r\n5\r\nhello\r\n"}) {
        SCOPED_TRACE(request);
        Client client(server->port());
        client.send(request);
        // None of these requests asks for the connection to be closed, so the server must do it by
        // itself; otherwise the unread body could be taken for the next request. The third
        // announces 100000000 bytes and sends none, so an answer shows that the server did not
        // wait for them.
        const std::string response = client.read(5000);
        EXPECT_EQ(response.compare(0, 12, "HTTP/1.1 405"), 0) << response;
        EXPECT_NE(response.find("Allow: GET, HEAD\r\n"), std::string::npos);
        EXPECT_TRUE(client.closedByServer());
    }
    // No body at all is no body.
    const std::string emptyBody = exchange(
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(emptyBody.compare(0, 15, "HTTP/1.1 200 OK"), 0) << emptyBody;
    const std::string head =
        exchange("HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(head.compare(0, 15, "HTTP/1.1 200 OK"), 0) << head;
    // HEAD gives the length that GET would send, but no body.
    EXPECT_NE(head.find("Content-Length: " + std::to_string(std::strlen(ViewTestFolder::index))),
              std::string::npos);
    EXPECT_EQ(head.find(ViewTestFolder::index), std::string::npos);
}

TEST_F(ViewServerTest, AnswersOnlyLocalNames) {
    start();
    const std::string response =
        exchange("GET / HTTP/1.1\r\nHost: rebound.example\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(response.compare(0, 12, "HTTP/1.1 421"), 0) << response;
    EXPECT_EQ(response.find(ViewTestFolder::index), std::string::npos);
    // HTTP/1.0 allows a request without a Host header; here a missing name is refused like a
    // foreign one.
    const std::string noHost = exchange("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(noHost.compare(0, 12, "HTTP/1.1 421"), 0) << noHost;
}

TEST_F(ViewServerTest, HugeHeadersAreRefusedAndTheServerGoesOn) {
    ViewServer::Limits limits;
    limits.headerLimit = 8 * 1024;
    start(limits);
    // 9 KB is just over the limit of 8 KB, while 256 KB is far over it. The 431 must reach the
    // client in both cases.
    for (const size_t size : {size_t(9 * 1024), size_t(256 * 1024)}) {
        SCOPED_TRACE(size);
        Client client(server->port());
        client.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(size, 'a') +
                    "\r\n\r\n");
        const std::string response = client.read(5000);
        EXPECT_EQ(response.compare(0, 12, "HTTP/1.1 431"), 0) << response.substr(0, 80);
        EXPECT_TRUE(client.closedByServer());
    }
    EXPECT_EQ(exchange(get("/")).compare(0, 15, "HTTP/1.1 200 OK"), 0);
}

TEST_F(ViewServerTest, ARequestThatNeverEndsIsDropped) {
    ViewServer::Limits limits;
    limits.requestTimeoutMs = 300;
    start(limits);
    Client client(server->port());
    // The text stops inside a header, without the blank line that would end the request.
    client.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    const auto begin = Clock::now();
    client.read(5000);
    EXPECT_TRUE(client.closedByServer());
    // The bound is generous next to the 300 ms timeout, but below the 5000 ms of the read, so the
    // close and not the client's own deadline must have ended it.
    EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(3000));
}

// At the limit a new visitor gets the place of the connection that has waited longest for a
// request (a browser asks again on a new connection); when every place is busy, 503.
TEST_F(ViewServerTest, AtTheConnectionLimitIdleConnectionsGoFirstThen503) {
    ViewServer::Limits limits;
    limits.maxConnections = 3;
    // As many streams as connections are allowed, so that streams alone can fill every place later
    // in the test.
    limits.maxEventStreams = 3;
    start(limits);
    // Without Connection: close, HTTP/1.1 keeps the connection open, idle after its answer.
    const std::string keepAlive = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::unique_ptr<Client>> idle;
    for (int k = 0; k < 3; ++k) {
        idle.push_back(std::make_unique<Client>(server->port()));
        idle.back()->send(keepAlive);
        // Waiting for each page before the next client connects makes the clients idle in the
        // order 0, 1, 2.
        EXPECT_NE(idle.back()->read(3000, ViewTestFolder::index).find(ViewTestFolder::index),
                  std::string::npos);
    }
    ASSERT_TRUE(within(3000, [&] { return server->openConnections() == 3; }));
    // The first visitor finds three idle connections and has to take a place from one. Visitors
    // ask for their own connection to be closed, so later ones may find that place free.
    for (int visitor = 0; visitor < 3; ++visitor) {
        SCOPED_TRACE(visitor);
        const std::string page = exchange(get("/"));
        EXPECT_EQ(page.compare(0, 15, "HTTP/1.1 200 OK"), 0) << page;
    }
    // The first kept-alive connection was the oldest idle one.
    idle[0]->read(1000);
    EXPECT_TRUE(idle[0]->closedByServer());

    idle.clear();
    // The old places must be free before the viewers come, or the count below would mix both
    // groups.
    ASSERT_TRUE(within(3000, [&] { return server->openConnections() == 0; }));
    std::vector<std::unique_ptr<Client>> viewers;
    for (int k = 0; k < 3; ++k) {
        viewers.push_back(std::make_unique<Client>(server->port()));
        viewers.back()->send(get("/events"));
        viewers.back()->read(3000, "kind\":\"setup");
    }
    ASSERT_TRUE(within(3000, [&] { return server->openEventStreams() == 3; }));
    const std::string refused = exchange(get("/"));
    EXPECT_EQ(refused.compare(0, 12, "HTTP/1.1 503"), 0) << refused;
    EXPECT_NE(refused.find("\r\n\r\ntoo many connections; try again later\n"), std::string::npos)
        << refused;
    // The refused visitor pushed out no stream: a viewer being served is not idle.
    EXPECT_EQ(server->openEventStreams(), 3u);
}

TEST_F(ViewServerTest, ManyConnectionsAreBounded) {
    ViewServer::Limits limits;
    limits.maxConnections = 8;
    start(limits);
    std::vector<std::unique_ptr<Client>> clients;
    // None of the 40 clients sends anything. With 8 places, 32 must be dropped; the test counts
    // them without saying which ones.
    for (int k = 0; k < 40; ++k) clients.push_back(std::make_unique<Client>(server->port()));
    ASSERT_TRUE(within(3000, [&] { return server->openConnections() == 8; }))
        << server->openConnections();
    int dropped = 0;
    for (auto& client : clients) {
        // A client that is still connected uses up its 50 ms, while a dropped one returns as soon
        // as the close is seen.
        client->read(50);
        if (client->closedByServer()) ++dropped;
    }
    EXPECT_EQ(dropped, 32);
    EXPECT_EQ(server->openConnections(), 8u);
    clients.clear();
    ASSERT_TRUE(within(3000, [&] { return server->openConnections() == 0; }));
    EXPECT_EQ(exchange(get("/")).compare(0, 15, "HTTP/1.1 200 OK"), 0);
}

TEST_F(ViewServerTest, StreamsTheLatestRecords) {
    start();
    board.setRecordCounts(1, 0);
    board.startCycles(1000);
    TraData record{};
    record.x = encodePose(1.25f);
    // Published before anyone connects, so a new viewer must get the state the board already
    // holds, not just later changes.
    board.publishTracker(1, 1, record, 1000);
    board.endCycle(1000);
    Client viewer(server->port());
    viewer.send(get("/events"));
    // The setup and the record have to be in the stream by the time the first health event
    // arrives, since reading stops there.
    const std::string first = viewer.read(5000, "\"kind\":\"health\"");
    EXPECT_NE(first.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(first.find("\ndata: {\"kind\":\"setup\",\"run\":\""), std::string::npos);
    EXPECT_NE(first.find("\"device\":\"test-device\""), std::string::npos);
    EXPECT_NE(first.find("data: {\"cycle\":1,\"kind\":\"tracker\",\"record\":1,"),
              std::string::npos);
    EXPECT_NE(first.find("\"x\":1.25000"), std::string::npos);
    record.x = encodePose(-2.5f);
    board.publishTracker(2, 1, record, 11000);
    board.endCycle(11000);
    // The text returned still holds the first cycle, so the new value is what shows that cycle 2
    // arrived.
    const std::string later = viewer.read(5000, "\"x\":-2.50000");
    EXPECT_NE(later.find("data: {\"cycle\":2,\"kind\":\"tracker\",\"record\":1,"),
              std::string::npos);
    board.addMessage("trackhost: INFO: a message");
    EXPECT_NE(viewer.read(5000, "a message")
                  .find("\ndata: {\"kind\":\"message\",\"number\":0,"
                        "\"text\":\"trackhost: INFO: a message\"}"),
              std::string::npos);
}

// The run's id, from the setup event's "run" and each message's "id: RUN.N" line.
std::string runOf(const std::string& stream) {
    const std::string key = "\"kind\":\"setup\",\"run\":\"";
    const size_t at = stream.find(key);
    if (at == std::string::npos) return "";
    return stream.substr(at + key.size(), stream.find('"', at + key.size()) - at - key.size());
}

std::string lastEventId(const std::string& stream) {
    // The line break before id: keeps the search to the start of a line. The key has 5 characters,
    // so from a line id: 5f0c.2 the result is 5f0c.2.
    const size_t at = stream.rfind("\nid: ");
    if (at == std::string::npos) return "";
    return stream.substr(at + 5, stream.find('\n', at + 5) - at - 5);
}

TEST_F(ViewServerTest, AReconnectResumesAfterTheLastMessageOfItsRun) {
    start();
    board.addMessage("trackhost: INFO: first");
    board.addMessage("trackhost: INFO: second");
    std::string id;
    std::string run;
    {
        Client viewer(server->port());
        viewer.send(get("/events"));
        // The id line comes before its data line, so once the word second has arrived its id has
        // too.
        const std::string stream = viewer.read(5000, "second");
        run = runOf(stream);
        id = lastEventId(stream);
        ASSERT_FALSE(run.empty()) << stream;
        // Two messages, numbered 0 and 1, give the id run.2: the number to go on from.
        EXPECT_EQ(id, run + ".2") << stream;
    }
    // Added while no viewer is connected, so the resumed one must get it from what was kept.
    board.addMessage("trackhost: INFO: third");
    Client resumed(server->port());
    resumed.send(get("/events", "Last-Event-ID: " + id + "\r\n"));
    const std::string again = resumed.read(5000, "third");
    EXPECT_NE(again.find("\"number\":2,\"text\":\"trackhost: INFO: third\""), std::string::npos)
        << again;
    EXPECT_EQ(again.find("INFO: first"), std::string::npos) << again;
    EXPECT_EQ(again.find("INFO: second"), std::string::npos) << again;
    EXPECT_EQ(lastEventId(again), run + ".3");

    // An id of another run, or one beyond what was sent, gets every message of this run.
    for (const std::string& other : {std::string("0.1"), run + ".9", std::string("junk")}) {
        SCOPED_TRACE(other);
        Client viewer(server->port());
        viewer.send(get("/events", "Last-Event-ID: " + other + "\r\n"));
        // With three messages on the board, run.9 lies beyond what was sent, 0.1 names another run
        // and junk has no number. Each starts again from message 0.
        const std::string stream = viewer.read(5000, "third");
        EXPECT_NE(stream.find("\"number\":0,\"text\":\"trackhost: INFO: first\""),
                  std::string::npos);
        EXPECT_NE(stream.find("INFO: second"), std::string::npos);
    }
}

TEST_F(ViewServerTest, ANewRunHasANewId) {
    start();
    Client viewer(server->port());
    viewer.send(get("/events"));
    const std::string run = runOf(viewer.read(5000, "\"kind\":\"run\""));
    server.reset();
    ViewBoard otherBoard;
    std::string problem;
    // The settings still ask for port 0, so this server gets a port of its own. It is declared
    // after its board and so is destroyed before it.
    ViewServer other(files, otherBoard, settings, "test-device");
    ASSERT_TRUE(other.start(problem)) << problem;
    Client next(other.port());
    next.send(get("/events"));
    const std::string otherRun = runOf(next.read(5000, "\"kind\":\"run\""));
    EXPECT_FALSE(run.empty());
    EXPECT_FALSE(otherRun.empty());
    EXPECT_NE(run, otherRun);
}

TEST_F(ViewServerTest, EventStreamsAreBounded) {
    ViewServer::Limits limits;
    // Connections keep their default limit, so the third request is refused for the streams alone.
    limits.maxEventStreams = 2;
    start(limits);
    Client first(server->port());
    Client second(server->port());
    first.send(get("/events"));
    second.send(get("/events"));
    first.read(3000, "kind\":\"setup");
    second.read(3000, "kind\":\"setup");
    ASSERT_TRUE(within(3000, [&] { return server->openEventStreams() == 2; }));
    const std::string third = exchange(get("/events"));
    EXPECT_EQ(third.compare(0, 12, "HTTP/1.1 503"), 0) << third;
}

// At the view's own pace (16 records every 10 ms) a viewer that never reads is dropped once a
// send has waited the documented 5 s, not after the system has queued megabytes for it.
TEST_F(ViewServerTest, AViewerThatStopsReadingIsDroppedAfterFiveSeconds) {
    start();
    constexpr uint32_t records = 16;
    board.setRecordCounts(records, 0);
    board.startCycles(0);
    Client stuck(server->port());
    stuck.send(get("/events"));  // and never reads
    ASSERT_TRUE(within(3000, [&] { return server->openEventStreams() == 1; }));
    TraData record{};
    uint64_t cycle = 0;
    const auto begin = Clock::now();
    // The 20 s limit ends the loop even if the viewer is never dropped; the count after it then
    // fails the test.
    while (server->openEventStreams() > 0 && Clock::now() - begin < std::chrono::seconds(20)) {
        ++cycle;
        for (uint32_t n = 1; n <= records; ++n) {
            // A value that changes with each cycle gives the server something new to send every
            // time.
            record.x = encodePose(static_cast<float>(cycle % 1000) / 100.0f);
            record.y = encodePose(static_cast<float>(n));
            board.publishTracker(cycle, n, record, cycle * 10000);
        }
        board.endCycle(cycle * 10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto took = Clock::now() - begin;
    EXPECT_EQ(server->openEventStreams(), 0u);
    // 5 s of the write's wait after the socket's bounded buffers have filled.
    EXPECT_GE(took, std::chrono::seconds(5));
    // Leaves 3 s beyond the timeout for the buffers to fill before a send begins to wait.
    EXPECT_LT(took, std::chrono::seconds(8))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST_F(ViewServerTest, AViewerThatNeverReadsNeitherStallsTheCycleNorOtherViewers) {
    ViewServer::Limits limits;
    // Shortened from the default so that the stuck viewer is dropped within the 8 s the loop may
    // run.
    limits.writeTimeoutMs = 300;
    start(limits);
    constexpr uint32_t records = 32;
    board.setRecordCounts(records, 0);
    board.startCycles(0);

    // A small receive buffer fills quickly, so the server's sends soon have to wait.
    Client stuck(server->port(), 4096);
    stuck.send(get("/events"));  // and never reads
    // These two are shared with the reader thread and therefore atomic; its Client is created and
    // used in that thread only.
    std::atomic<bool> done{false};
    std::atomic<uint64_t> lastSeenCycle{0};
    std::thread reader([&] {
        Client viewer(server->port());
        viewer.send(get("/events"));
        size_t scanned = 0;
        while (!done.load()) {
            const std::string& text = viewer.read(50);
            // The newest cycle number in what arrived.
            const size_t at = text.rfind("{\"cycle\":");
            if (at != std::string::npos && at >= scanned) {
                // The key is 9 characters long, and stoull stops at the comma, so from
                // {"cycle":512, it reads 512.
                lastSeenCycle.store(std::stoull(text.substr(at + 9)));
                scanned = at;
            }
        }
    });
    // Both streams must be open before the data starts, because the loop takes a count of 1 to
    // mean that the stuck viewer is gone.
    ASSERT_TRUE(within(3000, [&] { return server->openEventStreams() == 2; }));

    // The data cycle: every record changes in every cycle, far faster than 100 Hz.
    TraData record{};
    uint64_t cycle = 0;
    Clock::duration longest{};
    const auto end = Clock::now() + std::chrono::seconds(8);
    // Runs until the stuck viewer is dropped and at least 500 cycles are done, but no longer than
    // 8 s.
    while (Clock::now() < end && (server->openEventStreams() > 1 || cycle < 500)) {
        ++cycle;
        const auto begin = Clock::now();
        for (uint32_t n = 1; n <= records; ++n) {
            record.x = encodePose(static_cast<float>(cycle % 1000) / 100.0f);
            board.publishTracker(cycle, n, record, cycle * 1000);
        }
        board.endCycle(cycle * 1000);
        // Measures just the publishing and the end of the cycle; the sleep comes after it and does
        // not count.
        longest = std::max(longest, Clock::now() - begin);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(server->openEventStreams(), 1u) << "the viewer that never reads is still served";
    EXPECT_LT(longest, std::chrono::milliseconds(50)) << "a cycle waited for a viewer";
    // The reading viewer keeps up with the latest state.
    EXPECT_TRUE(within(3000, [&] { return lastSeenCycle.load() + 50 >= cycle; }))
        << lastSeenCycle.load() << " of " << cycle;
    // The reader loops until it sees this flag, so it must be set before join, which would
    // otherwise never return.
    done.store(true);
    reader.join();
}

}  // namespace
