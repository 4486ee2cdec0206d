// The outside program's command as the program finds it at start-up.
#include <string>

#include "harness.h"
#include "jobs/jobs.h"

namespace {

// The copy is made on the user-interface thread, which owns the buffer.
std::string Command()
{
    std::string s;
    OnUi([&] { s = szExternalCommand; });
    return s;
}

TEST_F(ProgramTest, StartsWithAnEmptyCommandWithoutAConfigFile)
{
    StartProgram();
    EXPECT_EQ(Command(), "");
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(ProgramTest, TakesTheFirstLineOfAHandMadeConfigFile)
{
    // Written before the start, when the program reads it. Blanks around the command go, and so
    // does the second line.
    WriteFile("VELMARO.CFG", "  /usr/bin/tr a-z A-Z  \r\nsecond line\r\n");
    StartProgram();
    EXPECT_EQ(Command(), "/usr/bin/tr a-z A-Z");
}

TEST_F(ProgramTest, TakesAtMost255BytesOfALongConfigFile)
{
    // Of these 259 bytes the 255th, "b", is the last one kept.
    WriteFile("VELMARO.CFG", std::string(254, 'a') + "bcdef");
    StartProgram();
    EXPECT_EQ(Command(), std::string(254, 'a') + "b");
}

}  // namespace
