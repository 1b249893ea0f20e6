// The settings file's sections beside [Test]: read with defaults for what is
// missing or damaged, written without touching the other sections.
#include "window/extra_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_time.h"

namespace window {
namespace {

class ExtraSettingsTest : public ::testing::Test {
protected:
    // The destructor removes the temporary directory and every file written into it, so no
    // settings file carries over from one test to the next.
    ~ExtraSettingsTest() override { std::filesystem::remove_all(dir); }
    // Binary mode keeps each "\n" as written, so Text can compare the file byte for byte.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Text() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // dir is declared before file, so it is already made when file's path is built from it.
    std::filesystem::path dir = testsupport::MakeTempDir("extra");
    std::string file = (dir / "Brackwater.ini").string();
};

TEST_F(ExtraSettingsTest, MissingOrDamagedKeysGiveTheirDefaults) {
    // Before the first Write no file exists, and reading still gives the defaults.
    EXPECT_EQ(ReadExtraSettings(file).replyTimeoutSeconds, 5);
    EXPECT_FALSE(ReadExtraSettings(file).window);
    // ReplyTimeout=0 falls back to 5, and Width=wide leaves no window place at all.
    Write("[Connection]\nReplyTimeout=0\n[Window]\nX=10\nY=20\nWidth=wide\nHeight=700\n");
    EXPECT_EQ(ReadExtraSettings(file).replyTimeoutSeconds, 5);
    EXPECT_FALSE(ReadExtraSettings(file).window) << "a place needs all four numbers";
}

TEST_F(ExtraSettingsTest, WrittenBesideTestAndTheFrameworksSectionWhichStayAsTheyAre) {
    const std::string others = "[Test]\nPort=502\n[__Dont_Touch_Me__]\nSectors=0\n";
    Write(others);
    WriteExtraSettings(ExtraSettings{}, file);
    EXPECT_EQ(Text(), others) << "a default never stored, and no place known";
    // The non-default values are appended after both existing sections, and the negative X
    // survives the round trip.
    WriteExtraSettings(ExtraSettings{7, false, Rect{-5, 30, 900, 500}}, file);
    EXPECT_EQ(Text(), others + "[Connection]\nReplyTimeout=7\n[Window]\nX=-5\nY=30\nWidth=900\nHeight=500\n");
    const ExtraSettings read = ReadExtraSettings(file);
    EXPECT_EQ(read.replyTimeoutSeconds, 7);
    EXPECT_EQ(read.window, (Rect{-5, 30, 900, 500}));
}

}  // namespace
}  // namespace window
