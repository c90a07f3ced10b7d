// A view folder for the tests, made afresh under the system's temporary folder: index.html,
// js/view.js and a hidden .secret inside it, and secret.txt beside it (outside the view).
#pragma once

#include <string>

class ViewTestFolder {
public:
    ViewTestFolder();
    ~ViewTestFolder();
    ViewTestFolder(const ViewTestFolder&) = delete;
    ViewTestFolder& operator=(const ViewTestFolder&) = delete;

    std::string view() const { return root + "/view"; }
    static constexpr const char* secret = "the secret outside the view";
    static constexpr const char* index = "<!doctype html><title>test view</title>";

private:
    std::string root;
};
