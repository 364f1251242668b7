/*
 * Checks the rules that decide which global keys the program holds in each situation, the holder
 * that applies those rules to a fake desktop, and the hint text shown for the start/stop key.
 * Idle, Running and WithDialog build situations that differ from one another in a flag or two. The
 * table test compares KeysToHold and HotKeyMayAct case by case. The KeyHolder tests feed the
 * holder a sequence of situations and inspect the desktop's registered keys after each step,
 * including after the holder is gone.
 */
#include "capture/key_grab_policy.hpp"

#include <gtest/gtest.h>

#include "capture/fake_desktop.hpp"
#include "capture/virtual_keys.hpp"

namespace tesselink {
namespace {

int Key(const char* name) {
  return KeyNameToVirtualKey(name);
}

// An idle situation always has F9 as its frame key; passing false for startAllowed gives the
// table's "idle on another page" case, where nothing is held.
HotKeySituation Idle(const char* startStop, bool startAllowed = true) {
  HotKeySituation situation;
  situation.startAllowed = startAllowed;
  situation.startStopKey = Key(startStop);
  situation.frameKey = Key("F9");
  return situation;
}

// Built on Idle with startAllowed false, so what a running session holds follows from
// sessionRunning and framesByHotKey alone, e.g. Running("Escape", false) holds Escape and no frame
// key.
HotKeySituation Running(const char* startStop, bool framesByHotKey) {
  HotKeySituation situation = Idle(startStop, false);
  situation.sessionRunning = true;
  situation.framesByHotKey = framesByHotKey;
  return situation;
}

// Returns a copy with ownDialogOpen set; the table expects no key held for such a situation,
// whatever its other flags say.
HotKeySituation WithDialog(HotKeySituation situation) {
  situation.ownDialogOpen = true;
  return situation;
}

TEST(KeyGrabPolicy, TypingKeysAreTakenOnlyWhileASessionRunsAndNothingBehindADialog) {
  const struct {
    const char* when;
    HotKeySituation situation;
    HeldKeys held;
  } cases[] = {
      {"idle, Escape", Idle("Escape"), {kNoKey, kNoKey}},
      {"idle, Space", Idle("Space"), {kNoKey, kNoKey}},
      {"idle, Return", Idle("Return"), {kNoKey, kNoKey}},
      {"idle, F10", Idle("F10"), {Key("F10"), kNoKey}},
      {"idle, Pause", Idle("Pause"), {Key("Pause"), kNoKey}},
      {"idle, Print", Idle("Print"), {Key("Print"), kNoKey}},
      {"idle on another page, F10", Idle("F10", false), {kNoKey, kNoKey}},
      {"countdown or timed capture, Escape", Running("Escape", false), {Key("Escape"), kNoKey}},
      {"capture by hotkey", Running("Escape", true), {Key("Escape"), Key("F9")}},
      {"capture by hotkey, same key twice", Running("F9", true), {Key("F9"), kNoKey}},
      {"dialog open while idle, F10", WithDialog(Idle("F10")), {kNoKey, kNoKey}},
      {"dialog open while capturing", WithDialog(Running("Escape", true)), {kNoKey, kNoKey}},
  };
  // Each case also checks that a hotkey id may act exactly when its key is held, so with the same
  // key twice F9 acts only as start/stop and the frame id stays idle.
  for (const auto& c : cases) {
    EXPECT_EQ(KeysToHold(c.situation), c.held) << c.when;
    EXPECT_EQ(HotKeyMayAct(c.situation, kStartStopHotKeyId), c.held.startStop != kNoKey) << c.when;
    EXPECT_EQ(HotKeyMayAct(c.situation, kFrameHotKeyId), c.held.frame != kNoKey) << c.when;
  }
}

TEST(KeyHolder, TheDesktopHoldsExactlyTheKeysOfEachSituation) {
  FakeDesktop desktop;
  {
    KeyHolder holder(desktop);
    holder.Follow(Idle("Escape"));
    EXPECT_TRUE(desktop.hotKeys.empty()) << "Escape stays with the other programs while idle";
    holder.Follow(Running("Escape", true));
    // Follow replaces the held set rather than adding to it: the next step, idle with F10, drops
    // the frame key and swaps Escape for F10.
    EXPECT_EQ(desktop.hotKeys, (std::map<int, int>{{kStartStopHotKeyId, Key("Escape")},
                                                   {kFrameHotKeyId, Key("F9")}}));
    holder.Follow(Idle("F10"));
    EXPECT_EQ(desktop.hotKeys, (std::map<int, int>{{kStartStopHotKeyId, Key("F10")}}));
    holder.Follow(WithDialog(Idle("F10")));
    EXPECT_TRUE(desktop.hotKeys.empty()) << "a dialog of ours gets every key";
    holder.Follow(Idle("F10"));
    EXPECT_EQ(desktop.hotKeys.size(), 1u);
  }
  EXPECT_TRUE(desktop.hotKeys.empty()) << "every key is given back at the end";
}

// A key held elsewhere is reported through StartStopKeyRefused and left off the desktop; the next
// Follow asks again, so clearing keysHeldElsewhere before it is enough for F10 to be held.
TEST(KeyHolder, ARefusedKeyIsToldAndAskedForAgainAtTheNextChange) {
  FakeDesktop desktop;
  desktop.keysHeldElsewhere.insert(Key("F10"));
  KeyHolder holder(desktop);
  holder.Follow(Idle("F10"));
  EXPECT_TRUE(holder.StartStopKeyRefused());
  EXPECT_TRUE(desktop.hotKeys.empty());

  desktop.keysHeldElsewhere.clear();
  holder.Follow(Running("F10", false));
  EXPECT_FALSE(holder.StartStopKeyRefused());
  EXPECT_EQ(desktop.hotKeys, (std::map<int, int>{{kStartStopHotKeyId, Key("F10")}}));

  // A key nobody asks for is never refused.
  desktop.keysHeldElsewhere.insert(Key("Escape"));
  holder.Follow(Idle("Escape"));
  EXPECT_FALSE(holder.StartStopKeyRefused());
}

// The hint follows what the key does: F10 is held while idle and so starts and stops, Escape is
// held only during a session and so only stops, and a refused key sends the user to a button.
TEST(KeyGrabPolicy, TheHintPromisesOnlyWhatTheKeyDoes) {
  EXPECT_EQ(StartStopKeyHint("F10", false), "F10 starts a capture from any window and stops it.");
  const std::string escape = StartStopKeyHint("Escape", false);
  EXPECT_EQ(escape.find("starts"), std::string::npos) << escape;
  EXPECT_NE(escape.find("Escape stops"), std::string::npos) << escape;
  const std::string refused = StartStopKeyHint("F10", true);
  EXPECT_NE(refused.find("button"), std::string::npos) << refused;
}

}  // namespace
}  // namespace tesselink
