#pragma once
// The main window and bar in process (DeskFixture, whose platform root holds the registry)
// with an autostart folder of their own.
#include <cstdlib>
#include <string>

#include "monitor/options/options_logic.h"
#include "platform/base/autostart.h"
#include "platform/base/registry.h"
#include "tests/bar/desk_fixture.h"

namespace zuvtest {

class OptionsFixture : public DeskFixture {
protected:
    OptionsFixture() {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
        ::setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
    }
    ~OptionsFixture() override {
        if (oldConfig_.empty()) ::unsetenv("XDG_CONFIG_HOME");
        else ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    }
    static std::string RunValue() {
        zuv::TRegistry registry;
        if (!registry.OpenKey(zuv::kRunKey, false) || !registry.ValueExists("Zuv")) return "<none>";
        return registry.ReadString("Zuv");
    }
    static void SetRunValue(const std::string& value) {
        zuv::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(zuv::kRunKey, false));
        ASSERT_TRUE(registry.WriteString("Zuv", value));
    }
    TempDir config;

private:
    std::string oldConfig_;
};

}  // namespace zuvtest
