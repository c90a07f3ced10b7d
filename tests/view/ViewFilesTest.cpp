// The page's files: read once, found by their clean path, nothing else.
#include <gtest/gtest.h>

#include "ViewTestFolder.h"
#include "trackhost/view/ViewFiles.h"

namespace {

TEST(ViewFiles, ServesTheFolderAndNothingElse) {
    const ViewTestFolder folder;
    ViewFiles files;
    std::string problem;
    // This has to succeed before the rest means anything, and the lookups below are asserted for a
    // similar reason: a null result would be dereferenced on the next line.
    ASSERT_TRUE(files.load(folder.view(), problem)) << problem;
    ASSERT_NE(files.find("/index.html"), nullptr);
    EXPECT_EQ(files.find("/index.html")->content, ViewTestFolder::index);
    EXPECT_EQ(files.find("/index.html")->contentType, "text/html; charset=utf-8");
    ASSERT_NE(files.find("/js/view.js"), nullptr);
    EXPECT_EQ(files.find("/js/view.js")->contentType, "text/javascript; charset=utf-8");
    // A hidden file, a folder with and without its slash, a path that climbs out, a name outside
    // the folder, and a path without its leading slash: each gives null.
    for (const char* path :
         {"/.secret", "/js", "/js/", "/../secret.txt", "/secret.txt", "index.html"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(files.find(path), nullptr);
    }
    // Only index.html and js/view.js are held; the hidden file was not even loaded.
    EXPECT_EQ(files.count(), 2u);
}

TEST(ViewFiles, RefusesAFolderWithoutThePage) {
    const ViewTestFolder folder;
    ViewFiles files;
    std::string problem;
    // This folder exists but holds only the script, so its message differs from that of the
    // missing folder below.
    EXPECT_FALSE(files.load(folder.view() + "/js", problem));
    EXPECT_NE(problem.find("has no index.html"), std::string::npos) << problem;
    EXPECT_FALSE(files.load(folder.view() + "/missing", problem));
    EXPECT_NE(problem.find("is not there"), std::string::npos) << problem;
}

TEST(ViewFiles, ContentTypes) {
    // The type comes from what follows the dot. The bare word "html" has no dot, so it gets the
    // general type, like an unknown extension.
    const std::pair<const char*, const char*> cases[] = {
        {"a.css", "text/css; charset=utf-8"},
        {"a.png", "image/png"},
        {"a.svg", "image/svg+xml"},
        {"a.json", "application/json"},
        {"a.exe", "application/octet-stream"},
        {"html", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(ViewFiles::contentTypeOf(c.first), c.second) << c.first;
}

}  // namespace
