/*
 * Reads a folder tree into a map from URL-like path to content and content type, and answers
 * lookups from that map alone. load must succeed before find is of use; it stops at the first
 * problem and describes it in words. After loading, lookups touch no disk, so later changes to the
 * folder do not show until the next load.
 */
#include "trackhost/view/ViewFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const char* end) {
    const std::string tail(end);
    // The length test comes first, because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool hiddenPart(const fs::path& relative) {
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (!name.empty() && name[0] == '.') return true;
    }
    return false;
}

}  // namespace

bool ViewFiles::load(const std::string& folder, std::string& problem) {
    // Drops an earlier set, and with it any pointer that find has handed out.
    files.clear();
    std::error_code error;
    const fs::path root(folder);
    if (!fs::is_directory(root, error)) {
        problem = "the view's folder \"" + folder + "\" is not there";
        return false;
    }
    fs::recursive_directory_iterator walk(root, error);
    if (error) {
        problem = "the view's folder \"" + folder + "\" cannot be read: " + error.message();
        return false;
    }
    for (const fs::directory_entry& entry : walk) {
        if (!entry.is_regular_file(error)) continue;
        // The dot rule is applied to the part below the root, so a root that itself lies under a
        // dotted folder still works.
        const fs::path relative = entry.path().lexically_relative(root);
        if (relative.empty() || hiddenPart(relative)) continue;
        // Tested before adding, so exactly 256 files are accepted and the next one fails.
        if (files.size() >= maxFiles) {
            problem = "the view's folder holds more than " + std::to_string(maxFiles) + " files";
            return false;
        }
        // generic_string uses "/" on every platform: three/build/a.js under the root becomes
        // "/three/build/a.js".
        const std::string path = "/" + relative.generic_string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened leaves the stream failed but not at its end, which is
        // what this catches; an empty file passes.
        if (!in.good() && !in.eof()) {
            problem = "the view's file \"" + entry.path().string() + "\" cannot be read";
            return false;
        }
        if (content.size() > maxFileBytes) {
            problem = "the view's file \"" + entry.path().string() + "\" is larger than " +
                      std::to_string(maxFileBytes) + " bytes";
            return false;
        }
        files[path] = File{std::move(content), contentTypeOf(path)};
    }
    if (files.find("/index.html") == files.end()) {
        problem = "the view's folder \"" + folder + "\" has no index.html";
        return false;
    }
    return true;
}

const ViewFiles::File* ViewFiles::find(const std::string& path) const {
    const auto found = files.find(path);
    // The pointer refers into the map and stays valid until the next load or the end of this
    // object.
    return found == files.end() ? nullptr : &found->second;
}

std::string ViewFiles::contentTypeOf(const std::string& name) {
    if (endsWith(name, ".html")) return "text/html; charset=utf-8";
    if (endsWith(name, ".js")) return "text/javascript; charset=utf-8";
    if (endsWith(name, ".css")) return "text/css; charset=utf-8";
    if (endsWith(name, ".png")) return "image/png";
    if (endsWith(name, ".svg")) return "image/svg+xml";
    if (endsWith(name, ".json")) return "application/json";
    if (endsWith(name, ".txt") || endsWith(name, ".md")) return "text/plain; charset=utf-8";
    // Endings are compared with case, so "A.PNG" also gets this general type.
    return "application/octet-stream";
}
