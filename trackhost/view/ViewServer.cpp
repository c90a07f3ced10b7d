#include "trackhost/view/ViewServer.h"

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <deque>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "trackhost/view/LastSecondRates.h"
#include "trackhost/view/ViewEvents.h"
#include "trackhost/view/ViewRoute.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Asynchronous chains: each completion handler starts the next operation (the next read,
// write or accept), which completes later on the server's thread, never on the stack of the
// handler that started it; misc-no-recursion takes these chains for recursion.
// NOLINTBEGIN(misc-no-recursion)

namespace {

constexpr size_t kMaxKeptMessages = ViewBoard::maxMessages;
// An event stream's socket holds at most this much that the viewer has not taken: with the
// system's own growing send buffer a viewer that stopped reading took megabytes and half a
// minute before a send waited at all, so the write timeout said nothing.
constexpr int kStreamSendBuffer = 64 * 1024;
// Connections beyond the limit that are being told 503 at once; more are closed unanswered.
constexpr size_t kMaxRefusals = 8;

// The whole answer to a connection beyond the limit.
const std::string& tooManyConnections() {
    static const std::string body = "too many connections; try again later\n";
    static const std::string response =
        "HTTP/1.1 503 Service Unavailable\r\n"
        "Server: trackhost\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Cache-Control: no-store\r\n"
        "Retry-After: 5\r\n"
        "Content-Length: " +
        std::to_string(body.size()) +
        "\r\n"
        "Connection: close\r\n"
        "\r\n" +
        body;
    return response;
}

// A run's identity for the page: a new run on the same port has another, so the page
// starts afresh instead of mixing two runs.
std::string newRunId() {
    static std::atomic<uint32_t> counter{0};
    const uint64_t value = static_cast<uint64_t>(platform::wallClockMicroseconds()) ^
                           (static_cast<uint64_t>(++counter) << 56);
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// Holds one place among the open connections for as long as it lives.
class ConnectionPlace {
public:
    explicit ConnectionPlace(std::atomic<size_t>& count) : count(&count) { ++*this->count; }
    ~ConnectionPlace() {
        if (count != nullptr) --*count;
    }
    ConnectionPlace(ConnectionPlace&& other) noexcept : count(other.count) {
        // The source gives up its place, so its destructor does not count down and the total stays
        // the same across the move.
        other.count = nullptr;
    }
    ConnectionPlace(const ConnectionPlace&) = delete;
    ConnectionPlace& operator=(const ConnectionPlace&) = delete;
    ConnectionPlace& operator=(ConnectionPlace&&) = delete;

private:
    std::atomic<size_t>* count;
};

template <typename Response>
void setCommonFields(Response& response) {
    // Shared by file and text answers. The event stream writes its own header and does not pass
    // through here.
    response.set(http::field::server, "trackhost");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.set("Content-Security-Policy",
                 "default-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
}

}  // namespace

class ViewServer::Impl {
public:
    class EventStream;
    class HttpSession;
    class Refusal;

    Impl(const ViewFiles& files, ViewBoard& board, const ViewSettings& settings,
         const std::string& device, const Limits& limits)
        : files(files),
          board(board),
          settings(settings),
          limits(limits),
          runId(newRunId()),
          setupText(setupEvent(runId, device, settings)) {}

    bool start(std::string& problem);
    void stop();

    // --- On the server's thread -----------------------------------------------------
    void accept();
    void tick();
    // Takes the board's latest state and sends what is new to every stream.
    void broadcast(bool healthDue);
    void addStream(const std::shared_ptr<EventStream>& stream) { streams.push_back(stream); }
    // At the connection limit: closes the connection that has waited longest for a request;
    // false when every connection is busy.
    bool closeOldestIdle();
    void closeAll();

    const ViewFiles& files;
    ViewBoard& board;
    const ViewSettings settings;
    const Limits limits;
    RoutePolicy policy;

    // Declared before the io_context: the handlers that it destroys last hold places.
    std::atomic<size_t> connections{0};
    std::atomic<size_t> eventStreams{0};
    // Streams with a write in flight; stop waits for this to reach zero.
    std::atomic<size_t> writing{0};
    // Stays 0 until start has bound the listener.
    std::atomic<uint16_t> boundPort{0};

    const std::string runId;
    std::string machineName;  // set before the thread starts
    // The shared texts, refreshed by broadcast.
    ViewBoard::Snapshot snapshot;
    LastSecondRates lastSecond;
    std::array<std::string, kMaxStorageRecords> trackerTexts;
    std::array<uint64_t, kMaxStorageRecords> trackerTextSequence{};
    std::array<std::string, kMaxStorageRecords> controllerTexts;
    std::array<uint64_t, kMaxStorageRecords> controllerTextSequence{};
    std::deque<std::string> messages;  // message texts numbered from firstMessage
    uint64_t firstMessage = 0;
    uint64_t nextMessage = 0;
    std::string summaryText = summaryEvent({});
    uint64_t summaryVersion = 0;
    std::string surveyText;  // the board's survey event, when there is one
    uint64_t surveyVersion = 0;
    const std::string setupText;
    std::vector<std::string> scratchLines;
    std::vector<std::weak_ptr<EventStream>> streams;
    std::vector<std::weak_ptr<HttpSession>> sessions;
    std::atomic<size_t> refusals{0};

    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer healthTimer{io};
    std::thread thread;
    bool started = false;
};

// --- One event stream ------------------------------------------------------------------

class ViewServer::Impl::EventStream : public std::enable_shared_from_this<EventStream> {
public:
    // lastEventId: the Last-Event-ID of a viewer that reconnects, empty for a new one.
    EventStream(tcp::socket socket, Impl& server, ConnectionPlace place,
                const std::string& lastEventId)
        : socket(std::move(socket)),
          server(server),
          place(std::move(place)),
          streamPlace(server.eventStreams),
          deadline(server.io) {
        // Each send goes out at once: Nagle's wait for the viewer's delayed acknowledgement
        // would hold small sends back by up to 40 ms.
        error_code ignored;
        this->socket.set_option(tcp::no_delay(true), ignored);
        this->socket.set_option(asio::socket_base::send_buffer_size(kStreamSendBuffer), ignored);
        uint64_t had = 0;
        if (messagesOfEventId(lastEventId, server.runId, had)) nextMessage = had;
    }

    void start() {
        out =
            "HTTP/1.1 200 OK\r\n"
            "Server: trackhost\r\n"
            "Content-Type: text/event-stream; charset=utf-8\r\n"
            "Cache-Control: no-store\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            "Connection: keep-alive\r\n"
            "\r\n"
            "retry: 2000\n\n";
        // Within one run a viewer that reconnects gets the messages after those it had;
        // the records and figures are the latest state and come whole.
        if (nextMessage < server.firstMessage || nextMessage > server.nextMessage) {
            nextMessage = server.firstMessage;
        }
        appendEvent(out, server.setupText, eventId(server.runId, nextMessage));
        healthDue = true;
        compose();
        write();
        watchForClose();
    }

    // Something new: sent now, or after the write in flight, as the latest state then.
    void send() {
        if (closed) return;
        // The write in flight still reads from out, so it must not be changed now. Several calls
        // during one write collapse into a single later send, which uses the state of that moment.
        if (writing) {
            pending = true;
            return;
        }
        out.clear();
        compose();
        // A broadcast may hold nothing new for this viewer; an empty write would only start the
        // deadline for no bytes.
        if (!out.empty()) write();
    }

    void markHealthDue() { healthDue = true; }

    void close() {
        // The deadline, the read and the write can each lead here, so a second call does nothing.
        // Closing the socket ends the pending operations, and their handlers then release the
        // stream.
        if (closed) return;
        closed = true;
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        deadline.cancel();
    }

private:
    void compose() {
        const ViewBoard::Snapshot& now = server.snapshot;
        if (summaryVersion != server.summaryVersion) {
            appendEvent(out, server.summaryText);
            summaryVersion = server.summaryVersion;
        }
        if (surveyVersion != server.surveyVersion) {
            appendEvent(out, server.surveyText);
            surveyVersion = server.surveyVersion;
        }
        for (uint32_t n = 1; n <= now.trackerCount; ++n) {
            if (now.trackers[n - 1].sequence > lastSequence) {
                appendEvent(out, server.trackerTexts[n - 1]);
            }
        }
        for (uint32_t n = 1; n <= now.controllerCount; ++n) {
            if (now.controllers[n - 1].sequence > lastSequence) {
                appendEvent(out, server.controllerTexts[n - 1]);
            }
        }
        if (healthDue || now.state != lastState || now.trackerCount != lastTrackers ||
            now.controllerCount != lastControllers) {
            appendEvent(out, runEvent(now));
            const LastSecondRates& rates = server.lastSecond;
            for (uint32_t n = 1; n <= now.trackerCount; ++n) {
                appendEvent(out, healthEvent(RecordHealth::tracker, n, now.trackerHealth[n - 1],
                                             rates.perSecond(RecordHealth::tracker, n)));
            }
            for (uint32_t n = 1; n <= now.controllerCount; ++n) {
                appendEvent(out,
                            healthEvent(RecordHealth::controller, n, now.controllerHealth[n - 1],
                                        rates.perSecond(RecordHealth::controller, n)));
            }
            healthDue = false;
            lastState = now.state;
            lastTrackers = now.trackerCount;
            lastControllers = now.controllerCount;
        }
        if (nextMessage < server.firstMessage) nextMessage = server.firstMessage;
        for (; nextMessage < server.nextMessage; ++nextMessage) {
            appendEvent(
                out, messageEvent(nextMessage, server.messages[nextMessage - server.firstMessage]),
                eventId(server.runId, nextMessage + 1));
        }
        lastSequence = now.sequence;
    }

    void write() {
        writing = true;
        // Paired with the decrement in written, which runs for success and failure alike.
        ++server.writing;
        // A viewer that does not take the bytes in time is dropped, and its place freed.
        deadline.expires_after(std::chrono::milliseconds(server.limits.writeTimeoutMs));
        // Cancelling the timer, or setting a new expiry, completes this wait with an error, so
        // only a true timeout closes the stream.
        deadline.async_wait([self = shared_from_this()](const error_code& error) {
            if (!error) self->close();
        });
        asio::async_write(
            socket, asio::buffer(out),
            [self = shared_from_this()](const error_code& error, size_t) { self->written(error); });
    }

    void written(const error_code& error) {
        // Cleared before send is called below; otherwise that call would only mark itself pending
        // and nothing would go out.
        writing = false;
        --server.writing;
        deadline.cancel();
        if (error) {
            close();
            return;
        }
        if (pending) {
            pending = false;
            send();
        }
    }

    // The viewer sends nothing more; a read ends when it goes away.
    void watchForClose() {
        // The bytes are thrown away. This pending read also keeps an idle stream alive, since the
        // server's list holds only weak pointers.
        socket.async_read_some(asio::buffer(scratch),
                               [self = shared_from_this()](const error_code& error, size_t) {
                                   if (error) {
                                       self->close();
                                   } else {
                                       self->watchForClose();
                                   }
                               });
    }

    tcp::socket socket;
    Impl& server;
    ConnectionPlace place;
    ConnectionPlace streamPlace;
    asio::steady_timer deadline;
    std::string out;
    std::array<char, 512> scratch{};
    bool writing = false;
    bool pending = false;
    bool closed = false;
    bool healthDue = true;
    uint64_t lastSequence = 0;
    uint64_t summaryVersion = 0;
    uint64_t surveyVersion = 0;
    uint64_t nextMessage = 0;
    ViewBoard::RunState lastState = ViewBoard::RunState::starting;
    uint32_t lastTrackers = 0;
    uint32_t lastControllers = 0;
};

// --- One HTTP connection ---------------------------------------------------------------

class ViewServer::Impl::HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // The buffer may grow to a little more than the header limit, so that an oversized header
    // normally meets the parser's limit first.
    HttpSession(tcp::socket socket, Impl& server)
        : stream(std::move(socket)),
          server(server),
          place(server.connections),
          buffer(server.limits.headerLimit + 1024) {}

    void read() {
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(server.limits.headerLimit));
        // A body is refused unread, whatever its announced size.
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        stream.expires_after(std::chrono::milliseconds(server.limits.requestTimeoutMs));
        waiting = true;
        waitingSince = std::chrono::steady_clock::now();
        // The header only: a request with a body is refused before its body is read.
        http::async_read_header(stream, buffer, *parser,
                                [self = shared_from_this()](const error_code& error, size_t) {
                                    self->received(error);
                                });
    }

    // Waiting for a request (a new connection, or a kept-alive one between requests),
    // and since when.
    bool idle() const { return waiting && !closing; }
    std::chrono::steady_clock::time_point idleSince() const { return waitingSince; }

    // Closes a connection that waits for a request, to make room for a new one; a browser
    // sends a request again on a new connection when a kept-alive one closes.
    void closeIdle() {
        closing = true;
        error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.socket().close(ignored);
    }

private:
    void received(const error_code& error) {
        waiting = false;
        if (error) {
            const bool requestError =
                error.category() == http::make_error_code(http::error::bad_target).category();
            if (error == http::error::header_limit || error == http::error::buffer_overflow) {
                respondText(http::status::request_header_fields_too_large,
                            "request header too large\n", true);
            } else if (requestError && error != http::error::end_of_stream &&
                       error != http::error::partial_message) {
                respondText(http::status::bad_request, "bad request\n", true);
            } else {
                error_code ignored;
                stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                stream.close();
            }
            return;
        }
        const auto& request = parser->get();
        const std::string method(request.method_string());
        const std::string target(request.target());
        const std::string host(request[http::field::host]);
        Route route = routeRequest(method, target, host, server.policy);
        // Nothing here takes a body: a request that brings one (a POST with data, a GET
        // with a Content-Length) asks for what the read-only view does not do.
        if (!parser->is_done()) route.kind = RouteKind::methodNotAllowed;
        const bool close = !request.keep_alive() || !parser->is_done();
        switch (route.kind) {
        case RouteKind::events:
            startEvents(std::string(request["Last-Event-ID"]));
            return;
        case RouteKind::file:
            respondFile(route, close);
            return;
        case RouteKind::methodNotAllowed:
            respondText(http::status::method_not_allowed, "the view is read-only\n", close);
            return;
        case RouteKind::hostRefused:
            respondText(http::status::misdirected_request,
                        "this view does not answer to that name; trackhost's --view-host NAME "
                        "adds one\n",
                        true);
            return;
        case RouteKind::notFound:
            respondText(http::status::not_found, "not found\n", close);
            return;
        case RouteKind::badTarget:
            respondText(http::status::bad_request, "bad request\n", true);
            return;
        }
    }

    void startEvents(const std::string& lastEventId) {
        if (server.eventStreams.load() >= server.limits.maxEventStreams) {
            respondText(http::status::service_unavailable, "too many viewers; try again later\n",
                        true);
            return;
        }
        stream.expires_never();
        auto events = std::make_shared<EventStream>(stream.release_socket(), server,
                                                    std::move(place), lastEventId);
        server.addStream(events);
        events->start();
    }

    void respondFile(const Route& route, bool close) {
        const ViewFiles::File* file = server.files.find(route.path);
        if (file == nullptr) {
            respondText(http::status::not_found, "not found\n", close);
            return;
        }
        auto response = std::make_shared<http::response<http::span_body<const char>>>();
        response->result(http::status::ok);
        response->version(11);
        setCommonFields(*response);
        response->set(http::field::content_type, file->contentType);
        // Points at the content held by ViewFiles instead of copying up to 16 MB per request, so
        // the set must not be reloaded while the server runs.
        response->body() =
            boost::beast::span<const char>(file->content.data(), file->content.size());
        // Sets Content-Length from the body, which the HEAD answer below also relies on.
        response->prepare_payload();
        if (route.headOnly) {
            auto head = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
            // The header is taken over whole: HEAD for a file of 5000 bytes says Content-Length
            // 5000 and sends no body.
            head->base() = response->base();
            head->keep_alive(!close);
            send(head, close);
            return;
        }
        response->keep_alive(!close);
        send(response, close);
    }

    void respondText(http::status status, const char* text, bool close) {
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        setCommonFields(*response);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        // HTTP requires a 405 answer to list the methods that are allowed.
        if (status == http::status::method_not_allowed)
            response->set(http::field::allow, "GET, HEAD");
        response->body() = text;
        response->prepare_payload();
        response->keep_alive(!close);
        send(response, close);
    }

    template <typename Response>
    void send(const std::shared_ptr<Response>& response, bool close) {
        // Replaces the request's timeout, so a slow reader has this long for the whole answer.
        stream.expires_after(std::chrono::milliseconds(server.limits.writeTimeoutMs));
        http::async_write(
            stream, *response,
            [self = shared_from_this(), response, close](const error_code& error, size_t) {
                if (error || close) {
                    error_code ignored;
                    self->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                    self->stream.close();
                    return;
                }
                // The connection is kept, so the next request is read only after this answer has
                // gone out.
                self->read();
            });
    }

    beast::tcp_stream stream;
    Impl& server;
    ConnectionPlace place;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::empty_body>> parser;
    bool waiting = false;
    bool closing = false;
    std::chrono::steady_clock::time_point waitingSince;
};

// --- A connection beyond the limit -----------------------------------------------------

// Told 503 and closed. It is not counted among the connections; at most kMaxRefusals at
// once, each for at most a second.
class ViewServer::Impl::Refusal : public std::enable_shared_from_this<Refusal> {
public:
    Refusal(tcp::socket socket, Impl& server)
        : socket(std::move(socket)), server(server), deadline(server.io) {
        ++server.refusals;
    }
    ~Refusal() { --server.refusals; }
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;

    void start() {
        deadline.expires_after(std::chrono::seconds(1));
        deadline.async_wait([self = shared_from_this()](const error_code& error) {
            if (!error) self->close();
        });
        asio::async_write(socket, asio::buffer(tooManyConnections()),
                          [self = shared_from_this()](const error_code& error, size_t) {
                              if (error) {
                                  self->close();
                                  return;
                              }
                              // The request may still be arriving: closing with it unread
                              // would reset the connection and lose the answer.
                              error_code ignored;
                              self->socket.shutdown(tcp::socket::shutdown_send, ignored);
                              self->drain();
                          });
    }

private:
    void drain() {
        socket.async_read_some(asio::buffer(scratch),
                               [self = shared_from_this()](const error_code& error, size_t) {
                                   if (error) {
                                       self->close();
                                   } else {
                                       self->drain();
                                   }
                               });
    }
    void close() {
        error_code ignored;
        socket.close(ignored);
        deadline.cancel();
    }

    tcp::socket socket;
    Impl& server;
    asio::steady_timer deadline;
    std::array<char, 512> scratch{};
};

// --- The server ------------------------------------------------------------------------

bool ViewServer::Impl::start(std::string& problem) {
    const std::string where = settings.address + ":" + std::to_string(settings.port);
    error_code error;
    asio::ip::address address = asio::ip::make_address(settings.address, error);
    if (error) {
        tcp::resolver resolver(io);
        const auto results =
            resolver.resolve(settings.address, std::to_string(settings.port), error);
        if (error || results.empty()) {
            problem = "the view's address \"" + settings.address + "\" is not known" +
                      (error ? ": " + error.message() : std::string());
            return false;
        }
        address = results.begin()->endpoint().address();
    }
    const tcp::endpoint endpoint(address, settings.port);
    acceptor.open(endpoint.protocol(), error);
    if (!error && platform::listenerReusesAddress()) {
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) acceptor.bind(endpoint, error);
    if (error == asio::error::address_in_use) {
        problem = where + " is in use by another program; choose another port with --view PORT";
        return false;
    }
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        problem = "the view cannot listen on " + where + ": " + error.message();
        return false;
    }
    boundPort.store(acceptor.local_endpoint(error).port());
    std::vector<std::string> names = settings.hosts;
    if (settings.addressGiven && !isLoopbackAddress(settings.address)) {
        // Facing the network: the machine is also reached by its own name.
        const std::string machine = asio::ip::host_name(error);
        if (!error && !machine.empty()) {
            machineName = machine;
            names.push_back(machine);
        }
    }
    policy = viewHostPolicy(settings.address, boundPort.load(), names);

    board.setWake([this] {
        asio::post(io, [this] {
            board.wakeTaken();
            broadcast(false);
        });
    });
    accept();
    tick();
    started = true;
    thread = std::thread([this] {
        // A handler that throws (out of memory) ends only that handler, not the view.
        for (;;) {
            try {
                io.run();
                return;
            } catch (const std::exception&) {
            }
        }
    });
    return true;
}

void ViewServer::Impl::accept() {
    acceptor.async_accept([this](const error_code& error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (!error) {
            if (connections.load() < limits.maxConnections || closeOldestIdle()) {
                auto session = std::make_shared<HttpSession>(std::move(socket), *this);
                sessions.push_back(session);
                session->read();
            } else if (refusals.load() < kMaxRefusals) {
                std::make_shared<Refusal>(std::move(socket), *this)->start();
            } else {
                error_code ignored;
                socket.close(ignored);
            }
        }
        accept();
    });
}

bool ViewServer::Impl::closeOldestIdle() {
    std::shared_ptr<HttpSession> oldest;
    size_t kept = 0;
    for (const std::weak_ptr<HttpSession>& weak : sessions) {
        const std::shared_ptr<HttpSession> session = weak.lock();
        if (!session) continue;
        sessions[kept++] = weak;
        if (session->idle() && (!oldest || session->idleSince() < oldest->idleSince())) {
            oldest = session;
        }
    }
    sessions.resize(kept);
    if (!oldest) return false;
    oldest->closeIdle();
    return true;
}

void ViewServer::Impl::tick() {
    // Health figures depend on the moment they are asked for, so they are sent regularly even when
    // no record arrives.
    healthTimer.expires_after(std::chrono::milliseconds(limits.healthEveryMs));
    healthTimer.async_wait([this](const error_code& error) {
        if (error) return;
        broadcast(true);
        tick();
    });
}

void ViewServer::Impl::broadcast(bool healthDue) {
    const uint64_t now = platform::monotonicMicroseconds();
    board.snapshot(snapshot, now);
    if (healthDue) lastSecond.take(now, snapshot.trackerHealth, snapshot.controllerHealth);
    for (uint32_t n = 1; n <= snapshot.trackerCount; ++n) {
        const ViewBoard::TrackerSlot& slot = snapshot.trackers[n - 1];
        if (slot.sequence != 0 && slot.sequence != trackerTextSequence[n - 1]) {
            trackerTexts[n - 1] = trackerEvent(slot.cycle, n, slot.record);
            trackerTextSequence[n - 1] = slot.sequence;
        }
    }
    for (uint32_t n = 1; n <= snapshot.controllerCount; ++n) {
        const ViewBoard::ControllerSlot& slot = snapshot.controllers[n - 1];
        if (slot.sequence != 0 && slot.sequence != controllerTextSequence[n - 1]) {
            controllerTexts[n - 1] = controllerEvent(slot.cycle, n, slot.record);
            controllerTextSequence[n - 1] = slot.sequence;
        }
    }
    scratchLines.clear();
    nextMessage = board.messagesSince(nextMessage, scratchLines);
    for (std::string& line : scratchLines) messages.push_back(std::move(line));
    while (messages.size() > kMaxKeptMessages) {
        messages.pop_front();
        ++firstMessage;
    }
    // The board may have dropped messages this server never saw.
    if (nextMessage - firstMessage > messages.size()) firstMessage = nextMessage - messages.size();
    const uint64_t version = board.summary(scratchLines);
    if (version != summaryVersion) {
        summaryText = summaryEvent(scratchLines);
        summaryVersion = version;
    }
    surveyVersion = board.survey(surveyText);

    size_t kept = 0;
    for (const std::weak_ptr<EventStream>& weak : streams) {
        const std::shared_ptr<EventStream> stream = weak.lock();
        if (!stream) continue;
        streams[kept++] = weak;
        if (healthDue) stream->markHealthDue();
        stream->send();
    }
    streams.resize(kept);
}

void ViewServer::Impl::closeAll() {
    error_code ignored;
    acceptor.close(ignored);
    healthTimer.cancel();
    for (const std::weak_ptr<EventStream>& weak : streams) {
        // Closing makes the pending read and write of a stream complete with an error, which lets
        // go of it. Ordinary HTTP sessions are not touched here; their handlers go with the
        // io_context.
        if (const std::shared_ptr<EventStream> stream = weak.lock()) stream->close();
    }
    streams.clear();
}

void ViewServer::Impl::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop, and skips a
    // server whose start failed.
    if (!started) return;
    started = false;
    // Posted, because the streams may only be used on the server's thread.
    asio::post(io, [this] { broadcast(true); });
    // A moment for the last state to leave; a viewer that does not read is not waited for.
    for (int wait = 0; wait < 50; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The count can be zero merely because the posted broadcast has not run yet, so at least
        // three rounds, 30 ms, pass before it is believed. The longest wait is 50 rounds, half a
        // second.
        if (writing.load() == 0 && wait >= 2) break;
    }
    asio::post(io, [this] { closeAll(); });
    // Gives closeAll a chance to run before io.stop, which leaves handlers still queued unrun.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    io.stop();
    if (thread.joinable()) thread.join();
    // The callback holds a pointer to this object, so it is removed before the object can go.
    board.setWake(nullptr);
}

// --- The interface ---------------------------------------------------------------------

ViewServer::ViewServer(const ViewFiles& files, ViewBoard& board, const ViewSettings& settings,
                       const std::string& device, const Limits& limits)
    : impl(std::make_unique<Impl>(files, board, settings, device, limits)) {}

ViewServer::ViewServer(const ViewFiles& files, ViewBoard& board, const ViewSettings& settings,
                       const std::string& device)
    : ViewServer(files, board, settings, device, Limits{}) {}

// The thread has to be joined before impl is destroyed: destroying a std::thread that is still
// joinable ends the program.
ViewServer::~ViewServer() { stop(); }

bool ViewServer::start(std::string& problem) { return impl->start(problem); }
void ViewServer::stop() { impl->stop(); }
uint16_t ViewServer::port() const { return impl->boundPort.load(); }
const std::string& ViewServer::machineName() const { return impl->machineName; }
size_t ViewServer::openConnections() const { return impl->connections.load(); }
size_t ViewServer::openEventStreams() const { return impl->eventStreams.load(); }

// NOLINTEND(misc-no-recursion)
