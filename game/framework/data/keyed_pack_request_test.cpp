#include "game/framework/data/keyed_pack_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/framework/slots/layout_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "tools/pack_builder.h"

namespace game {
namespace {

struct HandlerCall {
  int handler;
  std::string bytes;
  u32 size;
  u32 heap;
};
std::vector<HandlerCall>& Calls() {
  static std::vector<HandlerCall> calls;
  return calls;
}
void Record(int handler, u32 bytes, u32 size) {
  std::string text;
  if (bytes != 0) text.assign(reinterpret_cast<const char*>(guest::HostAddress(bytes)), size);
  Calls().push_back({handler, text, size, GetThreadHeapIndex()});
}
void PackHandler0(u32 bytes, u32 size) { Record(0, bytes, size); }
void PackHandler1(u32 bytes, u32 size) { Record(1, bytes, size); }
void PackHandler2(u32 bytes, u32 size) { Record(2, bytes, size); }
GUEST_FUNCTION_AUTO(PackHandler0);
GUEST_FUNCTION_AUTO(PackHandler1);
GUEST_FUNCTION_AUTO(PackHandler2);

class KeyedPackRequestTest : public layout_testing::LayoutTest {
 protected:
  void SetUp() override {
    layout_testing::LayoutTest::SetUp();
    Calls().clear();
  }
  // A request over a table of (key word, handler) built in scratch memory; not started.
  u32 NewRequest(const std::vector<std::pair<u32, void (*)(u32, u32)>>& table) {
    const u32 handlers = layout_testing::kScratch + 3 * layout_testing::kScratchSize;
    for (size_t i = 0; i < table.size(); ++i) {
      PackHandlerEntry* e = guest::View<PackHandlerEntry>(handlers + static_cast<u32>(i) * sizeof(PackHandlerEntry));
      e->keyWord = table[i].first;
      e->handler = guest::FunctionAddress(table[i].second);
    }
    const u32 request = OperatorNew(sizeof(KeyedPackRequest));
    KeyedPackRequest::Construct(request, 0, handlers, static_cast<u32>(table.size()), 0);
    return request;
  }
};

TEST_F(KeyedPackRequestTest, EveryHandlerOnceInOrderWithItsEntryOrNothing) {
  const layout_testing::Bytes pack = sample_data::PackBuilder()
                                         .Add(5, layout_testing::Bytes{'f', 'i', 'v', 'e'})
                                         .Add(9, sample_data::ZlibEntry(layout_testing::Bytes(100, 'z')))
                                         .Build();
  const u32 request = NewRequest({{0xABCD0005, &PackHandler0}, {3, &PackHandler1}, {9, &PackHandler2}});
  SetThreadHeapIndex(2);
  EXPECT_EQ(KeyedPackRequest::OnRequestData(request, Place(pack), static_cast<u32>(pack.size())), 0);
  EXPECT_EQ(GetThreadHeapIndex(), 2u);
  SetThreadHeapIndex(0);
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[0].handler, 0);
  EXPECT_EQ(Calls()[0].bytes, "five");  // key 5 whatever the high half holds
  EXPECT_EQ(Calls()[1].handler, 1);
  EXPECT_EQ(Calls()[1].size, 0u);  // key 3 is missing: (0, 0)
  EXPECT_TRUE(Calls()[1].bytes.empty());
  EXPECT_EQ(Calls()[2].handler, 2);
  EXPECT_EQ(Calls()[2].bytes.substr(0, 4), "ZLIB");  // the stored entry, not unpacked
  for (const HandlerCall& c : Calls()) EXPECT_EQ(c.heap, 0u);
  guest::CallVirtual<void>(request, 0, 1u);
}

TEST_F(KeyedPackRequestTest, ARawBlockIsKeyZero) {
  const layout_testing::Bytes raw = {'r', 'a', 'w', '!', '!'};
  const u32 request = NewRequest({{1, &PackHandler0}, {0x10000, &PackHandler1}});
  KeyedPackRequest::OnRequestData(request, Place(raw), static_cast<u32>(raw.size()));
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].size, 0u);
  EXPECT_EQ(Calls()[1].bytes, "raw!!");
  guest::CallVirtual<void>(request, 0, 1u);
}

}  // namespace
}  // namespace game
