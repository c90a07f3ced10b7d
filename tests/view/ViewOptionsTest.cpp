// --view and --view-room on trackhost's command line: what each form sets, what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trackhost/CommandLine.h"

namespace {

// Runs whole command lines through parseCommandLine and checks either the options that come out or
// the exact error text; an empty error means the line was accepted. The helper puts the program's
// name in front, as argv has it, so the cases list just the words a user types. Order and spelling
// of the words matter in these tables as much as their values. The last test calls the loopback
// check and the URL builder directly.
CommandLine parse(std::vector<const char*> words) {
    words.insert(words.begin(), "trackhost");
    return parseCommandLine(static_cast<int>(words.size()), words.data());
}

TEST(ViewOptions, FormsOfTheAddress) {
    struct Case {
        std::vector<const char*> words;
        const char* address;
        bool addressGiven;
        int port;
        const char* config;
    };
    // The value after --view is optional, so the parser has to judge the next word: 9000 is taken
    // as a port, a.cfg is not. Brackets around an IPv6 address are dropped, and port 0 is accepted
    // as given.
    const Case cases[] = {
        {{"--view", "a.cfg"}, "127.0.0.1", false, 8090, "a.cfg"},
        {{"a.cfg", "--view"}, "127.0.0.1", false, 8090, "a.cfg"},
        {{"--view", "9000", "a.cfg"}, "127.0.0.1", false, 9000, "a.cfg"},
        {{"--view=9001", "a.cfg"}, "127.0.0.1", false, 9001, "a.cfg"},
        {{"--view", "0.0.0.0:9002", "a.cfg"}, "0.0.0.0", true, 9002, "a.cfg"},
        {{"--view", "[::1]:9003", "a.cfg"}, "::1", true, 9003, "a.cfg"},
        {{"--view", "localhost:9004", "a.cfg"}, "localhost", true, 9004, "a.cfg"},
        {{"--view", "0", "a.cfg"}, "127.0.0.1", false, 0, "a.cfg"},
        // A word that is no address is the configuration file, not the view's value.
        {{"--view", "8090.cfg"}, "127.0.0.1", false, 8090, "8090.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[1]);
        const CommandLine line = parse(c.words);
        // The options are looked at only for an accepted line, so a refused one ends the test
        // here.
        ASSERT_EQ(line.error, "");
        EXPECT_TRUE(line.options.view.enabled);
        EXPECT_EQ(line.options.view.address, c.address);
        EXPECT_EQ(line.options.view.addressGiven, c.addressGiven);
        EXPECT_EQ(line.options.view.port, c.port);
        EXPECT_EQ(line.options.configPath, c.config);
    }
    EXPECT_FALSE(parse({"a.cfg"}).options.view.enabled);
}

TEST(ViewOptions, Room) {
    // --view stands directly before another option here and must not swallow it as its value.
    const CommandLine line = parse({"--view", "--view-room", "12,8.5,10", "a.cfg"});
    ASSERT_EQ(line.error, "");
    EXPECT_TRUE(line.options.view.roomGiven);
    EXPECT_DOUBLE_EQ(line.options.view.roomWidth, 12);
    EXPECT_DOUBLE_EQ(line.options.view.roomHeight, 8.5);
    EXPECT_DOUBLE_EQ(line.options.view.roomDepth, 10);
}

TEST(ViewOptions, RefusedWithTheirReason) {
    // Both texts are compared whole, so a change of wording in the parser has to be made here too.
    const std::string address =
        "--view needs a port, or an address and a port, such as 8090 or 127.0.0.1:8090.";
    const std::string room =
        "--view-room needs the room's width, height and depth in feet, such as 10,8,10.";
    struct Case {
        std::vector<const char*> words;
        std::string error;
    };
    // 8090x shows that a doubtful word is judged together with the others: a.cfg is the
    // configuration file, whether before or after it, so 8090x must be a bad address. Alone, as
    // 8090.cfg above, such a word is the file. ::1:8090 is refused because without brackets the
    // port cannot be told from the address. In the room, nan needs its own care, since every
    // ordered comparison with it is false.
    const Case cases[] = {
        {{"--view=70000", "a.cfg"}, address},
        {{"--view=abc", "a.cfg"}, address},
        {{"--view=1.2.3.4:", "a.cfg"}, address},
        {{"--view=a/b:80", "a.cfg"}, address},
        {{"--view=-1", "a.cfg"}, address},
        // A malformed address is the view's, in either spelling and either order, as long
        // as the configuration file is another word.
        {{"--view", "8090x", "a.cfg"}, address},
        {{"a.cfg", "--view", "8090x"}, address},
        {{"--view", "::1:8090", "a.cfg"}, address},
        {{"--view=::1:8090", "a.cfg"}, address},
        {{"--view", "8090x", "--view-room", "10,8,10", "a.cfg"}, address},
        {{"--view", "--view-room", "10,8", "a.cfg"}, room},
        {{"--view", "--view-room", "10,8,10,4", "a.cfg"}, room},
        {{"--view", "--view-room", "0,8,10", "a.cfg"}, room},
        {{"--view", "--view-room", "10,-8,10", "a.cfg"}, room},
        {{"--view", "--view-room", "10,8,nan", "a.cfg"}, room},
        {{"--view", "--view-room", "10,8,1001", "a.cfg"}, room},
        {{"--view", "--view-room"}, room},
        {{"--view-room", "10,8,10", "a.cfg"},
         "--view-room draws the room in the view; give --view as well."},
        {{"--check", "--view", "a.cfg"},
         "--check only checks the configuration; leave out --view."},
    };
    for (const Case& c : cases) {
        // The std::string in the middle makes the joining work, as two char pointers cannot be
        // added.
        SCOPED_TRACE(c.words[0] + std::string(" ") + c.words[1]);
        EXPECT_EQ(parse(c.words).error, c.error);
    }
}

TEST(ViewOptions, UpAxisAndHostNames) {
    struct Case {
        const char* up;
        const char* expected;  // nullptr: refused
    };
    // A bare letter means the positive axis and case does not matter, so x and +X both give +x.
    // The sign goes first, once, and nothing may follow the letter.
    const Case cases[] = {
        {"+y", "+y"},  {"-z", "-z"},    {"x", "+x"},     {"+X", "+x"},     {"-Y", "-y"},
        {"", nullptr}, {"+w", nullptr}, {"y+", nullptr}, {"++y", nullptr}, {"up", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        const CommandLine line = parse({"--view", "--view-up", c.up, "a.cfg"});
        if (c.expected == nullptr) {
            EXPECT_EQ(line.error,
                      "--view-up needs an axis of the host's frame with its sign, such as +y or "
                      "-z.");
            continue;
        }
        ASSERT_EQ(line.error, "");
        EXPECT_EQ(line.options.view.up, c.expected);
        EXPECT_TRUE(line.options.view.upGiven);
    }
    const CommandLine plain = parse({"--view", "a.cfg"});
    EXPECT_EQ(plain.options.view.up, "+y");
    EXPECT_FALSE(plain.options.view.upGiven);

    // --view-host may be repeated; the names are collected in the order given.
    const CommandLine hosts = parse({"--view", "0.0.0.0:8090", "--view-host", "lab-pc",
                                     "--view-host", "lab-pc.example", "a.cfg"});
    ASSERT_EQ(hosts.error, "");
    EXPECT_EQ(hosts.options.view.hosts, (std::vector<std::string>{"lab-pc", "lab-pc.example"}));
    // A host is a name without a port, so evil:80 is refused, as is an empty word.
    for (const char* bad : {"a/b", "a b", "evil:80", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parse({"--view", "--view-host", bad, "a.cfg"}).error,
                  "--view-host needs a host name, such as tracking-pc.lab.");
    }
    // Without --view these options are refused with a reason, not silently ignored.
    EXPECT_EQ(parse({"--view-up", "+z", "a.cfg"}).error,
              "--view-up turns the view's picture; give --view as well.");
    EXPECT_EQ(parse({"--view-host", "lab-pc", "a.cfg"}).error,
              "--view-host is a name the view answers to; give --view as well.");
}

TEST(ViewOptions, LoopbackAndUrl) {
    EXPECT_TRUE(isLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(isLoopbackAddress("127.1.2.3"));
    EXPECT_TRUE(isLoopbackAddress("::1"));
    EXPECT_TRUE(isLoopbackAddress("localhost"));
    EXPECT_FALSE(isLoopbackAddress("0.0.0.0"));
    EXPECT_FALSE(isLoopbackAddress("192.168.1.5"));
    // Guards against a test for the leading digits 127 that forgets the dot.
    EXPECT_FALSE(isLoopbackAddress("1270.0.0.1"));
    EXPECT_EQ(viewUrl("127.0.0.1", 8090), "http://127.0.0.1:8090/");
    // An IPv6 address needs brackets in a URL, or its colons would run into the port's.
    EXPECT_EQ(viewUrl("::1", 8090), "http://[::1]:8090/");
}

}  // namespace
