#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log/log.h"
#include "engine/storage/store.h"
#include "support/test_host.h"

using namespace engine;
using testing_support::makeTempDir;
using testing_support::writeFile;

TEST(StoreTest, AValueSurvivesARestart) {
    std::string dir = makeTempDir("store");
    {
        Store s(dir);
        EXPECT_EQ(s.getInt("ShowLevel", 1), 1);
        EXPECT_TRUE(s.setInt("ShowLevel", 7));
    }
    Store again(dir);
    EXPECT_EQ(again.getInt("ShowLevel", 1), 7);
}

TEST(StoreTest, AnInterruptedWriteKeepsThePreviousValue) {
    std::string dir = makeTempDir("store");
    Store(dir).setInt("ShowLevel", 4);
    // A crash mid-write leaves only the temporary file half written.
    writeFile(dir + "/store.json.tmp", "{\"ShowLevel\": 5");
    EXPECT_EQ(Store(dir).getInt("ShowLevel", 1), 4);
}

TEST(StoreTest, ACorruptFileReadsAsEmptyIsKeptAsideAndLogged) {
    struct Case {
        const char* text;
    } cases[] = {{"not json"}, {"[1, 2]"}, {"{\"ShowLevel\": \"x\"}"}, {"{\"ShowLevel\": 99999999999}"}};
    for (auto& c : cases) {
        std::string dir = makeTempDir("store");
        writeFile(dir + "/store.json", c.text);
        LogCapture log;
        Store s(dir);
        EXPECT_EQ(s.getInt("ShowLevel", 1), 1) << c.text;
        EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u) << c.text;
        EXPECT_TRUE(std::filesystem::exists(dir + "/store.json.corrupt-1")) << c.text;
        EXPECT_TRUE(s.setInt("ShowLevel", 2));
        EXPECT_EQ(Store(dir).getInt("ShowLevel", 1), 2);
    }
}
