/*
 * Checks how capture grants are kept on disk and what the record command says when it cannot
 * capture. RestoreTokens keeps one owner-only token file per source kind, replaces it whole on
 * each save, clears it on an empty token and loads a malformed file as empty. UserConfigFolder is
 * checked against absolute and relative XDG_CONFIG_HOME values. The command line is then run in
 * environments that leave it no way to capture.
 */
#include "capture/wayland/restore_tokens.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

TEST(RestoreTokens, KeptPerSourceKindPrivateAndReplacedWhole) {
  TempDir dir;
  const RestoreTokens tokens(dir / "tesselink");
  EXPECT_EQ(tokens.Load("monitor"), "");  // none yet: the portal asks
  tokens.Save("monitor", "c2a5f0e1-monitor");
  tokens.Save("window", "7d1e-window");
  EXPECT_EQ(tokens.Load("monitor"), "c2a5f0e1-monitor");
  EXPECT_EQ(tokens.Load("window"), "7d1e-window");
  struct stat status {};
  // The kind is part of the file name, "screen-cast-<kind>.token"; 0600 lets only the owner read
  // or write it.
  ASSERT_EQ(stat((dir / "tesselink/screen-cast-monitor.token").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  tokens.Save("monitor", "second");
  EXPECT_EQ(tokens.Load("monitor"), "second");
  // No ".part" file may stay behind after a replacement.
  EXPECT_FALSE(std::filesystem::exists(dir / "tesselink/screen-cast-monitor.token.part"));
  // Clearing one kind leaves the other kind's token untouched, as the last check shows.
  tokens.Save("monitor", "");  // forgotten: the next capture asks again
  EXPECT_EQ(tokens.Load("monitor"), "");
  EXPECT_EQ(tokens.Load("window"), "7d1e-window");

  // What is not a token (another program's file, a damaged one) is not handed to the portal.
  WriteFileText(dir / "tesselink/screen-cast-window.token", "two words\n");
  EXPECT_EQ(tokens.Load("window"), "");
}

TEST(RestoreTokens, TheUsersConfigFolderFollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied now, since a later setenv may invalidate the pointer getenv returned.
  const std::string old = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(UserConfigFolder(), std::filesystem::path("/somewhere/config/tesselink"));
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored, as XDG asks
  EXPECT_EQ(UserConfigFolder().filename(), "tesselink");
  EXPECT_EQ(UserConfigFolder().parent_path().filename(), ".config");
  // Puts the variable back as it was, unset included, so later tests see the same environment.
  if (saved) {
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

TEST(WaylandRecordCommand, WithoutAPortalTheSentenceNamesThePackages) {
  TempDir dir;
  const struct {
    std::string environment;
    std::string expected;
  } cases[] = {
      {"XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 "
       "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
       "install the Debian packages xdg-desktop-portal, the portal of your desktop "
       "(xdg-desktop-portal-gnome, xdg-desktop-portal-kde or xdg-desktop-portal-wlr) and pipewire"},
      // Told to use X11 in a Wayland session without an X server of its own.
      {"TESSELINK_CAPTURE=x11 XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 DISPLAY=",
       "Screen capture needs an X11 session"},
      {"TESSELINK_CAPTURE=gdi",
       "TESSELINK_CAPTURE is \"gdi\", which is no screen capture back end"},
  };
  for (const auto& c : cases) {
    // "env -u DISPLAY" removes any inherited X display, so only each case's variables decide the
    // back end.
    const CommandResult result = RunCli("record --seconds 1 -o " + QuotePath(dir / "never.tln"),
                                        "env -u DISPLAY " + c.environment);
    EXPECT_EQ(result.exitCode, 1) << c.environment;
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    // A failed start must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "never.tln"));
  }
}

}  // namespace
}  // namespace tesselink
