// Every writer goes through these two: a planted link is never followed, a failed write leaves
// the old file whole and no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/file_write.h"
#include "support/test_host.h"

namespace fs = std::filesystem;

namespace {
// Gives an empty string when the file cannot be opened, so the checks below compare against
// non-empty text. It follows links, as any plain open does.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(FileWrite, AWholeFileReplacesTheTargetAndNeverFollowsALink) {
    const std::string dir = testing_support::makeTempDir("write");
    const std::string victim = dir + "/victim.txt", out = dir + "/out.txt";
    struct Case {
        const char* name;
        // Each case sets up its obstacle here, just before the write; captureless lambdas convert
        // to this plain function pointer.
        void (*plant)(const std::string& victim, const std::string& out);
    } cases[] = {
        {"nothing planted", [](const std::string&, const std::string&) {}},
        {"a link in place of the temporary file",
         [](const std::string& v, const std::string& o) { fs::create_symlink(v, o + ".tmp"); }},
        {"a leftover temporary file", [](const std::string&, const std::string& o) { std::ofstream(o + ".tmp") << "old"; }},
        {"a link in place of the target itself", [](const std::string& v, const std::string& o) { fs::create_symlink(v, o); }},
    };
    for (const Case& c : cases) {
        // Removing a link deletes the link and not its target, and a missing path is no error.
        // Without this cleanup, create_symlink would throw on a name left by an earlier case.
        fs::remove(out);
        fs::remove(out + ".tmp");
        std::ofstream(victim, std::ios::trunc) << "keep";
        c.plant(victim, out);
        std::string error;
        ASSERT_TRUE(engine::writeFileAtomically(out, "new", error)) << c.name << ": " << error;
        EXPECT_EQ(readAll(victim), "keep") << c.name;
        EXPECT_FALSE(fs::is_symlink(out)) << c.name;
        EXPECT_EQ(readAll(out), "new") << c.name;
        // symlink_status looks at the link itself, so even a dangling link left here would count
        // as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(out + ".tmp"))) << c.name;
    }
}

TEST(FileWrite, AFailedWriteNamesTheFileAndLeavesNoTemporaryFile) {
    const std::string dir = testing_support::makeTempDir("write");
    // The inner folder makes the target a non-empty directory, which a file cannot be renamed
    // over.
    fs::create_directories(dir + "/taken/inside");
    std::string error;
    EXPECT_FALSE(engine::writeFileAtomically(dir + "/taken", "x", error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // that leaves the system's reason open.
    EXPECT_EQ(error.rfind(dir + "/taken: could not be written (", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(dir + "/taken/inside"));
    EXPECT_FALSE(fs::exists(dir + "/taken.tmp"));
    // With the parent folder missing, there is nowhere to put a temporary file either.
    EXPECT_FALSE(engine::writeFileAtomically(dir + "/missing/x", "x", error));
    EXPECT_EQ(error.rfind(dir + "/missing/x: could not be written (", 0), 0u) << error;
}

TEST(FileWrite, AppendingRefusesALinkAndEndsATornLine) {
    const std::string dir = testing_support::makeTempDir("append");
    const std::string victim = dir + "/victim.txt", log = dir + "/events.jsonl";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, log);
    std::string error;
    EXPECT_FALSE(engine::appendLineToFile(log, "a\n", error));
    EXPECT_EQ(error, log + ": could not be written (it is a link)");
    EXPECT_EQ(readAll(victim), "keep");

    fs::remove(log);
    // No newline at the end: the first append must add one before "a", while the second finds a
    // finished line and adds none.
    std::ofstream(log) << "torn";
    ASSERT_TRUE(engine::appendLineToFile(log, "a\n", error)) << error;
    ASSERT_TRUE(engine::appendLineToFile(log, "b\n", error)) << error;
    EXPECT_EQ(readAll(log), "torn\na\nb\n");
    EXPECT_FALSE(engine::appendLineToFile(dir, "a\n", error)) << "a folder";
}
