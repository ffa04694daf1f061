// Which launches share one instance: the socket a launch looks for, by the display it runs on.

#include "app/SingleInstance.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace brimla {
namespace {

TEST(SingleInstanceTest, OneInstanceForEachDisplayWhateverNameItIsGivenBy)
{
    test::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::map<std::string, int> displayGroups = {
        {":0", 0},          {":0.0", 0},   {":0.1", 0}, {"unix:0", 0},  {"unix:0.0", 0},
        {"unix/unix:0", 0}, {":1", 1},     {":1.0", 1}, {"host:0", 2},  {"host:0.0", 2},
        {"localhost:0", 3}, {"host:1", 4}, {":10", 5},  {"[::1]:0", 6},
    };
    std::map<int, QString> socketOfGroup;
    std::map<QString, int> groupOfSocket;
    for (const auto& [display, group] : displayGroups) {
        setenv("DISPLAY", display.c_str(), 1);
        const QString socket = SingleInstance().socketPath();
        EXPECT_EQ(socketOfGroup.try_emplace(group, socket).first->second, socket) << display;
        EXPECT_EQ(groupOfSocket.try_emplace(socket, group).first->second, group) << display;
    }
    unsetenv("DISPLAY");
}

} // namespace
} // namespace brimla
