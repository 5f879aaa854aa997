// The monitor's registry store and the desktop's autostart entries.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/autostart.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Points the platform root at a fresh temporary directory so the registry store belongs to
    // this test, and sets it back to empty when the test ends.
    RegistryTest() { SetPlatformRoot((root / "platform").string()); }
    ~RegistryTest() override { SetPlatformRoot(""); }
    zuvtest::TempDir root;
};

}  // namespace

TEST_F(RegistryTest, KeysValuesAndTheRunKeyThatAlwaysExists) {
    TRegistry registry;
    // The run key opens without create even before the store holds anything.
    EXPECT_TRUE(registry.OpenKey(kRunKey, false)) << "exists before anything was stored";
    EXPECT_FALSE(registry.ValueExists("Zuv"));
    EXPECT_EQ(registry.ReadString("Zuv"), "");
    EXPECT_FALSE(registry.DeleteValue("Zuv"));
    EXPECT_TRUE(registry.WriteString("Zuv", "/opt/zuv/zuv"));
    TRegistry again;
    // Key paths and value names match regardless of case, and a new TRegistry reads what another
    // wrote.
    ASSERT_TRUE(again.OpenKey("software\\microsoft\\windows\\currentversion\\run", false));
    EXPECT_EQ(again.ReadString("zuv"), "/opt/zuv/zuv");
    // Values a profile line could not hold are refused, never stored changed.
    EXPECT_FALSE(again.WriteString("Zuv", "/opt/a\nB=c"));
    EXPECT_FALSE(again.WriteString("A=B", "x"));
    EXPECT_FALSE(again.WriteString("Zuv", "\"quoted\""));
    EXPECT_EQ(again.ReadString("Zuv"), "/opt/zuv/zuv");
    EXPECT_TRUE(again.DeleteValue("Zuv"));
    EXPECT_FALSE(again.ValueExists("Zuv"));

    // Other keys exist once created; the other root is apart.
    TRegistry other;
    // Other keys open only after a create, which a separate TRegistry then sees at 416.
    EXPECT_FALSE(other.OpenKey("Software\\Zuv", false));
    EXPECT_TRUE(other.OpenKey("Software\\Zuv", true));
    EXPECT_TRUE(TRegistry().OpenKey("Software\\Zuv", false));
    TRegistry user;
    user.RootKey = TRootKey::CurrentUser;
    // A key made under the default root is absent under CurrentUser, and an empty key path never
    // opens.
    EXPECT_FALSE(user.OpenKey("Software\\Zuv", false));
    EXPECT_FALSE(user.OpenKey("", true));
}

TEST_F(RegistryTest, AStoreThatCannotBeReadOpensNoKey) {
    // A directory stands where the store file goes, so not even the run key opens and writes fail.
    std::filesystem::create_directories(TRegistry::StoreFile());
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey(kRunKey, false));
    EXPECT_FALSE(registry.WriteString("Zuv", "/x"));
}

TEST(Autostart, ExecLineQuotesThePath) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/zuv/zuv", "\"/opt/zuv/zuv\""},
        {"/home/jan/Moje programy/zuv", "\"/home/jan/Moje programy/zuv\""},
        {"/a\"b/$HOME/`x`", "\"/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/100%/zuv", "\"/100%%/zuv\""},
        {"/a\nb", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AutostartExec(c.path), c.exec) << c.path;
}

TEST(Autostart, EntryWrittenAndRemoved) {
    zuvtest::TempDir config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
    EXPECT_EQ(AutostartFile("Zuv"), config.str() + "/autostart/Zuv.desktop");
    ASSERT_TRUE(WriteAutostartEntry("Zuv", "/opt/zuv/zuv"));
    EXPECT_EQ(zuvtest::ReadFile(AutostartFile("Zuv")),
              "[Desktop Entry]\nType=Application\nName=Zuv\nExec=\"/opt/zuv/zuv\"\nTerminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // A path with a newline is refused.
    EXPECT_FALSE(WriteAutostartEntry("Zuv", "/a\nb"));
    EXPECT_TRUE(RemoveAutostartEntry("Zuv"));
    EXPECT_FALSE(AutostartEntryExists("Zuv"));
    // Removing an entry that is already gone still reports success.
    EXPECT_TRUE(RemoveAutostartEntry("Zuv")) << "none left is what was asked";
    if (saved.empty()) ::unsetenv("XDG_CONFIG_HOME");
    else ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}
