#pragma once

// A fixture for tests of the real application, started as its own process on the session's display
// with a home of its own.

#include "support/DesktopSupport.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace brimla::test {

class RunningAppTest : public ::testing::Test {
protected:
    std::unique_ptr<ChildProcess> launch()
    {
        std::filesystem::create_directories(home / "runtime");
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        return std::make_unique<ChildProcess>(QString::fromStdString(builtProgram("src/brimla-clipboard")),
                                              QStringList{}, environment);
    }

    bool logged(ChildProcess& app, const std::string& text)
    {
        return app.standardError().find(text) != std::string::npos;
    }

    // The brimla tool run on the application's store.
    ProcessResult brimla(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(),
                         {builtProgram("src/brimla"), "--store", (storeFolder / "clipboard.store").string()});
        return runProcess(arguments);
    }

    nlohmann::json history()
    {
        const auto listed = brimla({"history", "list", "--json"});
        EXPECT_EQ(listed.exitStatus, 0) << listed.err;
        return nlohmann::json::parse(listed.out.empty() ? "[]" : listed.out);
    }

    TempDir home;
    std::filesystem::path storeFolder = home / "data" / "Brimla Clipboard";
    std::map<QString, QString> environment{
        {"HOME", QString::fromStdString(home.path().string())},
        {"XDG_DATA_HOME", QString::fromStdString((home / "data").string())},
        {"XDG_CONFIG_HOME", QString::fromStdString((home / "config").string())},
        {"XDG_RUNTIME_DIR", QString::fromStdString((home / "runtime").string())},
        {"BRIMLA_LOG_STDERR", "1"},
    };
};

} // namespace brimla::test
