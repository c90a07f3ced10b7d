// trackhost's live view as its run sees it: the board the cycles publish to, the page's
// files, the server and the capture of the run's message lines, started and stopped
// together.
#pragma once

#include <memory>
#include <string>

#include "trackhost/view/ViewBoard.h"
#include "trackhost/view/ViewFiles.h"
#include "trackhost/view/ViewSettings.h"

class MessageCapture;
class ViewServer;

class HostView {
public:
    HostView(const ViewSettings& settings, const std::string& device);
    ~HostView();
    HostView(const HostView&) = delete;
    HostView& operator=(const HostView&) = delete;

    // Loads the page from folder, starts copying the message lines of standard output and
    // standard error to the board, and starts the server. False, with problem set, when the
    // page cannot be loaded or the server cannot listen.
    bool start(const std::string& folder, std::string& problem);
    // Sends the last state and closes the server; the capture ends with it.
    void stop();

    ViewBoard& board() { return viewBoard; }
    // The address to open in a browser, such as "http://127.0.0.1:8090/".
    std::string url() const;
    // True when the view listens on an address that other machines reach.
    bool facesNetwork() const;
    // What the user should know then: who can watch and by which names, such as "the view
    // listens on 0.0.0.0:8090 and is reachable from the network: ...".
    std::string networkWarning() const;
    // Why the run's messages do not reach the view; empty when they do.
    const std::string& messagesProblem() const { return captureProblem; }

private:
    ViewSettings settings;
    std::string device;
    ViewBoard viewBoard;
    ViewFiles files;
    std::unique_ptr<ViewServer> server;
    std::unique_ptr<MessageCapture> outCapture;
    std::unique_ptr<MessageCapture> errorCapture;
    std::string captureProblem;
};
