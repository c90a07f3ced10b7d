/*
 * Writes a small tree of real files when the object is constructed and deletes it when the object
 * is destroyed, so files exist only while the fixture lives.
 */
#include "ViewTestFolder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) {
    // An ofstream creates no directories, so the parents must exist first; binary mode keeps the
    // newline bytes as given.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

ViewTestFolder::ViewTestFolder() {
    // A name of its own for every folder, also across test processes that run at once.
    static std::atomic<int> made{0};
    std::random_device random;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path base =
        fs::temp_directory_path() / ("trackhost-view-test-" + std::to_string(random()) + "-" +
                                     std::to_string(now) + "-" + std::to_string(made++));
    root = base.generic_string();
    fs::remove_all(base);
    write(base / "view" / "index.html", index);
    write(base / "view" / "js" / "view.js", "export const x = 1;\n");
    write(base / "view" / ".secret", secret);
    write(base / "secret.txt", secret);
}

ViewTestFolder::~ViewTestFolder() {
    // With an error_code, remove_all reports file system errors there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
