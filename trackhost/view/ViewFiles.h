// The page's files, read once from the view folder into memory. Requests are answered only
// from this set: whatever a request names, nothing outside it is ever opened, and a folder
// has no entry (no listing).
#pragma once

#include <cstddef>
#include <map>
#include <string>

class ViewFiles {
public:
    struct File {
        std::string content;
        std::string contentType;  // such as "text/javascript; charset=utf-8"
    };

    static constexpr size_t maxFiles = 256;
    static constexpr size_t maxFileBytes = 16u * 1024 * 1024;

    // Reads every regular file under folder whose path has no part beginning with a dot.
    // False, with problem set, when the folder or a file cannot be read, or the set holds
    // no index.html or exceeds the limits above.
    bool load(const std::string& folder, std::string& problem);

    // The file at a clean path such as "/index.html" or "/three/build/three.module.js";
    // null when there is none.
    const File* find(const std::string& path) const;
    size_t count() const { return files.size(); }

    // The content type served for a file name, by its extension.
    static std::string contentTypeOf(const std::string& name);

private:
    std::map<std::string, File> files;  // by path from the folder, "/" separated, leading "/"
};
