#include "runtime/ui/achievement_toast_dialog.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/ui/achievements_overlay_dialog.h"

namespace {

using namespace std::chrono_literals;
using zix::system::AchievementEvent;

std::vector<uint32_t> Ids(const std::vector<AchievementEvent>& events) {
  std::vector<uint32_t> ids;
  for (const AchievementEvent& e : events) ids.push_back(e.id);
  return ids;
}

TEST(AchievementToastDialogTest, EachAchievementShowsForItsTimeThenGoes) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  zix::ui::AchievementToastDialog toast(nullptr, nullptr, nullptr, [&] { return now; });
  EXPECT_TRUE(toast.Showing().empty());

  toast.ShowAchievement({1, "First", ""});
  now += 2s;
  toast.ShowAchievement({2, "Second", ""});
  EXPECT_EQ(Ids(toast.Showing()), (std::vector<uint32_t>{1, 2}));
  now += zix::ui::AchievementToastDialog::kShowTime - 2s - 1ms;
  EXPECT_EQ(Ids(toast.Showing()), (std::vector<uint32_t>{1, 2}));
  now += 1ms;
  EXPECT_EQ(Ids(toast.Showing()), (std::vector<uint32_t>{2}));
  now += 2s;
  EXPECT_TRUE(toast.Showing().empty());
}

TEST(AchievementToastDialogTest, AchievementsMayArriveFromAnyThread) {
  zix::ui::AchievementToastDialog toast(nullptr, nullptr, nullptr);
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&toast, t] {
      for (uint32_t i = 0; i < 50; ++i) toast.ShowAchievement({t * 100 + i, "a", ""});
    });
  }
  for (int i = 0; i < 20; ++i) toast.Showing();  // the UI thread reads meanwhile
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(toast.Showing().size(), 200u);
}

TEST(AchievementsOverlayDialogTest, ListsTheUnlockedAchievementsOnceEachInUnlockOrder) {
  zix::system::AchievementManager manager;
  zix::ui::AchievementsOverlayDialog overlay(nullptr, nullptr, nullptr, &manager);
  EXPECT_EQ(overlay.Lines(), std::vector<std::string>{"No achievements unlocked yet"});
  int told = 0;
  manager.RegisterNotificationCallback([&](const AchievementEvent&) { ++told; });
  manager.Notify({7, "Champion", "Win the title"});
  manager.Notify({3, "Rookie", ""});
  manager.Notify({7, "Champion", "Win the title"});
  EXPECT_EQ(overlay.Lines(), (std::vector<std::string>{"Champion: Win the title", "Rookie"}));
  EXPECT_EQ(told, 3);
}

}  // namespace
