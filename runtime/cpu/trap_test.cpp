#include "runtime/cpu/trap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace {

class TrapTest : public testing_support::ConsoleMemoryTest {
 protected:
  // Traps log at every level: the tests see them all.
  const testing_support::ScopedLogLevel cpu_trace_{"cpu", spdlog::level::trace};

  // The one record a trap logged, as "level|category|message"; "" for none.
  std::string Trap(uint16_t type, u32 text_address = 0, u64 length = 0) {
    testing_support::LogCapture log;
    zix::PPCContext ctx;
    ctx.r[3] = 0xFFFF'FFFF'0000'0000ull | text_address;  // only the low 32 bits are the address
    ctx.r[4] = 0xABCD'0000ull | length;                  // only the low 16 bits are the length
    ppc_trap(ctx, guest::Base(), type);
    auto entries = log.Entries();
    if (entries.empty()) return "";
    EXPECT_EQ(entries.size(), 1u);
    return std::string(spdlog::level::to_string_view(static_cast<spdlog::level::level_enum>(entries[0].level)).data()) +
           "|" + entries[0].logger + "|" + entries[0].message;
  }
};

TEST_F(TrapTest, EachTrapTypeLogsItsMessage) {
  const char text[] = "hello from the console";
  guest::WriteBytes(0x82100000, text, sizeof(text) - 1);

  EXPECT_EQ(Trap(0), "warning|cpu|tw/td trap hit (type 0)");
  EXPECT_EQ(Trap(22), "warning|cpu|tw/td trap hit (type 22)");
  EXPECT_EQ(Trap(20, 0x82100000, 5), "debug|cpu|(service trap) hello");
  EXPECT_EQ(Trap(26, 0x82100000, sizeof(text) - 1), "debug|cpu|(service trap) hello from the console");
  EXPECT_EQ(Trap(20, 0x82100000, 0), "debug|cpu|(service trap) ");
  EXPECT_EQ(Trap(25), "");
  EXPECT_EQ(Trap(21), "warning|cpu|Unknown trap type 21");
  EXPECT_EQ(Trap(0xFFFF), "warning|cpu|Unknown trap type 65535");
}

TEST_F(TrapTest, AServiceTextRunningPastTheEndOfConsoleMemoryIsCut) {
  guest::WriteBytes(0xFFFF'FFFC, "tail", 4);
  EXPECT_EQ(Trap(20, 0xFFFF'FFFC, 0xFFFF), "debug|cpu|(service trap) tail");
  EXPECT_EQ(Trap(26, 0xFFFF'FFFE, 0x10), "debug|cpu|(service trap) il");
}

TEST_F(TrapTest, AServiceTextInTheUnmappedFirstPageIsNotRead) {
  EXPECT_EQ(Trap(20, 0, 8), "warning|cpu|(service trap) text at 00000000 is not in console memory");
  EXPECT_EQ(Trap(26, 0xFFF0, 0x20), "warning|cpu|(service trap) text at 0000FFF0 is not in console memory");
  EXPECT_EQ(Trap(20, 0, 0), "debug|cpu|(service trap) ");
}

}  // namespace
