#include "game/audio/sound_event.h"

#include <gtest/gtest.h>

#include "game/audio/glms_manager.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using SoundEventTest = testing_support::ConsoleMemoryTest;

// Without a sound manager nothing plays; the code and the target are logged at debug level.
TEST_F(SoundEventTest, WithoutASoundManagerTheEventIsOnlyLogged) {
  ASSERT_EQ(GetGlmsManager(), 0u);
  const testing_support::ScopedLogLevel debug("audio", spdlog::level::debug);
  testing_support::LogCapture log;
  guest::StackFrame frame;
  const u32 record = frame.Alloc(4);
  guest::Store32(record, 0x00340200);
  TriggerSoundEvent(0xABC, record);
  TriggerSoundEvent(0xABC, 0);
  const std::vector<std::string> messages = log.Messages("audio");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Sound event 52 (record 00 34 02 00) for target 00000ABC: no sound manager");
}

}  // namespace
}  // namespace game
