#include "trackhost/view/HostView.h"

#include <vector>

#include "trackhost/view/MessageCapture.h"
#include "trackhost/view/ViewServer.h"

HostView::HostView(const ViewSettings& settings, const std::string& device)
    : settings(settings), device(device) {}

HostView::~HostView() { stop(); }

bool HostView::start(const std::string& folder, std::string& problem) {
    if (!files.load(folder, problem)) return false;
    server = std::make_unique<ViewServer>(files, viewBoard, settings, device);
    if (!server->start(problem)) {
        // Without a server, url falls back to the port of the settings and a later stop has
        // nothing to close.
        server.reset();
        return false;
    }
    // Without the copies the view still runs; only its messages pane stays empty.
    std::string tapProblem;
    outCapture = std::make_unique<MessageCapture>(viewBoard);
    errorCapture = std::make_unique<MessageCapture>(viewBoard);
    // When the first capture fails, the second is not tried, so tapProblem holds the first reason.
    if (!outCapture->start(platform::OutputTap::standardOutput, tapProblem) ||
        !errorCapture->start(platform::OutputTap::standardError, tapProblem)) {
        captureProblem = "the run's messages cannot be copied to the view: " + tapProblem;
    }
    return true;
}

// Can be called more than once, as the destructor does after an explicit stop: the pointers are
// empty by then.
void HostView::stop() {
    if (server) server->stop();
    server.reset();
    if (errorCapture) errorCapture->stop();
    if (outCapture) outCapture->stop();
    errorCapture.reset();
    outCapture.reset();
}

std::string HostView::url() const {
    // A view on every address of the machine is opened here through the loopback one.
    std::string address = settings.address;
    if (address == "0.0.0.0") address = "127.0.0.1";
    if (address == "::") address = "::1";
    return viewUrl(address, server ? server->port() : settings.port);
}

bool HostView::facesNetwork() const {
    // An address that was not given explicitly counts as local.
    return settings.addressGiven && !isLoopbackAddress(settings.address);
}

std::string HostView::networkWarning() const {
    const bool everyAddress = settings.address == "0.0.0.0" || settings.address == "::";
    const std::string port = std::to_string(server ? server->port() : settings.port);
    std::vector<std::string> names;
    if (server && !server->machineName().empty()) names.push_back(server->machineName());
    names.insert(names.end(), settings.hosts.begin(), settings.hosts.end());
    std::string byName;
    for (size_t k = 0; k < names.size(); ++k) {
        byName += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    }
    if (!byName.empty())
        byName = (names.size() == 1 ? " or by the name " : " or by the names ") + byName;
    return "the view listens on " + settings.address + ":" + port +
           " and is reachable from the network: anyone who reaches this machine can watch the "
           "records, at " +
           (everyAddress ? std::string("any of its addresses") : settings.address) + byName +
           "; it refuses other names, so that a web page cannot read it through a name of its "
           "own (add a name with --view-host NAME).";
}
