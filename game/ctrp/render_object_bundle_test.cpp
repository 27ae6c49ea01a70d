#include "game/ctrp/render_object_bundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/render/handle_table.h"
#include "game/render/render_test_support.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/effect_bundle_builder.h"

namespace game {
namespace {

using testing_support::BuildDataBundle;

class RenderObjectBundleTest : public render_testing::RenderTest {
 protected:
  static u32 Copy(const std::vector<u8>& bytes) {
    const u32 block = OperatorNewArray(static_cast<u32>(bytes.size()));
    std::memcpy(guest::HostAddress(block), bytes.data(), bytes.size());
    return block;
  }
  static u32 NewResource() {
    const u32 resource = OperatorNew(sizeof(ByteSwappedResource));
    std::memset(guest::HostAddress(resource), 0xAA, sizeof(ByteSwappedResource));
    return resource;
  }
  static u32 FreeBytes() {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(0, statistics);
    return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  }
  static u32 Name(const char* text) {
    const u32 name = OperatorNew(16);
    std::memset(guest::HostAddress(name), 0, 16);
    std::strncpy(guest::View<char>(name), text, 15);
    return name;
  }
};

TEST_F(RenderObjectBundleTest, AttachConvertsOnceAndTurnsOffsetsIntoAddresses) {
  // Two entries: data at 0x40 and none.
  std::vector<u8> bytes(0x60, 0);
  auto put = [&](size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<u8>(v >> (8 * i));
  };
  put(0, 2);
  put(4, 0x11223344);
  put(12, 16);
  std::memcpy(&bytes[16], "first", 5);
  put(16 + 16, 0x55667788);  // word 4: not converted
  put(16 + 20, 8);
  put(16 + 24, 0x40);
  put(16 + 28, 0x99);
  std::memcpy(&bytes[48], "second", 6);
  put(48 + 20, 0);
  put(48 + 24, 0);
  const u32 block = Copy(bytes);
  const u32 resource = NewResource();
  ByteSwappedResource::Attach(resource, block, 0x60);
  const ByteSwappedResource* r = guest::View<ByteSwappedResource>(resource);
  EXPECT_EQ(r->data, block);
  EXPECT_EQ(r->ownsData, 0u);
  EXPECT_EQ(r->word1, 0u);
  EXPECT_EQ(r->allocations, 0u);
  const DataBundleHeader* h = guest::View<DataBundleHeader>(block);
  EXPECT_EQ(h->entryCount, 2u);
  EXPECT_EQ(h->word1, 0x11223344u);
  EXPECT_EQ(h->converted, 1u);
  EXPECT_EQ(h->entries, block + 16);
  EXPECT_EQ(DataBundle::GetEntryCount(resource), 2u);
  EXPECT_EQ(DataBundle::GetEntryData(resource, 0), block + 0x40);
  EXPECT_EQ(DataBundle::GetEntrySize(resource, 0), 8u);
  EXPECT_EQ(DataBundle::GetEntryData(resource, 1), 0u);
  EXPECT_EQ(guest::Load32(block + 16 + 28), 0x99u);
  EXPECT_EQ(guest::Load32(block + 16 + 16), 0x88776655u);  // left as stored
  EXPECT_EQ(DataBundle::GetEntry(resource, -1), 0u);
  EXPECT_EQ(DataBundle::GetEntry(resource, 2), 0u);
  EXPECT_EQ(DataBundle::GetEntryData(resource, 2), 0u);
  EXPECT_EQ(DataBundle::GetEntry(resource, 1), block + 48);

  // A second attach leaves the converted block as it is.
  std::vector<u8> before(0x60);
  std::memcpy(before.data(), guest::HostAddress(block), 0x60);
  const u32 again = NewResource();
  ByteSwappedResource::Attach(again, block, 0x60);
  EXPECT_EQ(std::memcmp(before.data(), guest::HostAddress(block), 0x60), 0);
  EXPECT_EQ(DataBundle::GetEntryData(again, 0), block + 0x40);
}

TEST_F(RenderObjectBundleTest, BlocksThatDoNotHoldWhatTheyClaimAreRefused) {
  struct Case {
    const char* what;
    u32 count, table, dataOffset, dataSize, size;
  };
  const Case cases[] = {
      {"shorter than its header", 1, 16, 0, 0, 12},
      {"table past the end", 2, 16, 0, 0, 60},
      {"table inside the header", 1, 8, 0, 0, 64},
      {"negative count", 0x80000000u, 16, 0, 0, 64},
      {"huge count", 0x08000000u, 16, 0, 0, 64},
      {"data offset past the end", 1, 16, 0x100, 4, 64},
      {"data size past the end", 1, 16, 48, 17, 64},
      {"data size wrapping", 1, 16, 48, 0xFFFFFFF0u, 64},
  };
  for (const Case& c : cases) {
    std::vector<u8> bytes(std::max<u32>(c.size, 64), 0);
    auto put = [&](size_t at, u32 v) {
      if (at + 4 <= bytes.size()) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<u8>(v >> (8 * i));
      }
    };
    put(0, c.count);
    put(12, c.table);
    put(c.table + 20, c.dataSize);
    put(c.table + 24, c.dataOffset);
    const u32 block = Copy(bytes);
    std::vector<u8> before(bytes.size());
    std::memcpy(before.data(), guest::HostAddress(block), bytes.size());
    const u32 resource = NewResource();
    ByteSwappedResource::Attach(resource, block, c.size);
    EXPECT_EQ(guest::View<ByteSwappedResource>(resource)->data, 0u) << c.what;
    EXPECT_EQ(DataBundle::GetEntryCount(resource), 0u) << c.what;
    EXPECT_EQ(DataBundle::GetEntryData(resource, 0), 0u) << c.what;
    EXPECT_EQ(std::memcmp(before.data(), guest::HostAddress(block), bytes.size()), 0) << c.what;
  }
}

TEST_F(RenderObjectBundleTest, ReleaseFreesWhatTheResourceOwns) {
  const std::vector<u8> bytes = BuildDataBundle({{"a", {1, 2, 3}}, {"b", {4}}});
  const u32 resource = NewResource();
  const u32 before = FreeBytes();
  const u32 block = Copy(bytes);
  ByteSwappedResource::Attach(resource, block, static_cast<u32>(bytes.size()));
  // Not owned: the block stays.
  ByteSwappedResource::Release(resource);
  EXPECT_LT(FreeBytes(), before);
  const u32 allocations = OperatorNewArray(8);
  guest::Store32(allocations, OperatorNewArray(32));
  guest::Store32(allocations + 4, 0);
  guest::View<ByteSwappedResource>(resource)->allocations = allocations;
  guest::View<ByteSwappedResource>(resource)->ownsData = 1;
  ByteSwappedResource::Release(resource);
  EXPECT_EQ(FreeBytes(), before);
}

TEST_F(RenderObjectBundleTest, RenderObjectBaseWords) {
  const u32 object = OperatorNew(sizeof(RenderObjectBase));
  std::memset(guest::HostAddress(object), 0xCC, sizeof(RenderObjectBase));
  RenderObjectBase::Construct(object);
  const RenderObjectBase* o = guest::View<RenderObjectBase>(object);
  EXPECT_EQ(o->classTable, RenderObjectBaseTable.address());
  EXPECT_EQ(o->id, -1);
  for (const char c : o->name) EXPECT_EQ(c, 0);
  for (const auto& w : o->words) EXPECT_EQ(w, 0u);
  EXPECT_EQ(guest::Load32(object + 4), 0xCCCCCCCCu);  // not written
  EXPECT_EQ(RenderObjectBase::SetFlag(object), 0u);
  EXPECT_EQ(RenderObjectBase::SetSecondStateWord(object), 0u);
  EXPECT_EQ(guest::Load32(object + 0x24 + 20), 1u);
  EXPECT_EQ(guest::Load32(object + 0x24 + 24), 1u);
  RenderObjectBase::ClearSecondStateWord(object);
  EXPECT_EQ(guest::Load32(object + 0x24 + 24), 0u);
  EXPECT_EQ(guest::Load32(object + 0x24 + 20), 1u);
  RenderObjectBase::ClearStateWords(object);
  EXPECT_EQ(guest::Load32(object + 0x24 + 20), 0u);
  RenderObjectBase::DeletingDestructor(object, 1);
}

TEST_F(RenderObjectBundleTest, FindByNameBAndRefresh) {
  const u32 objects = CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, 16, 0);
  const u32 effects = CreateNamedEffectTable(OperatorNew(sizeof(HandleTable)), 0, 16, 0);
  const u32 list = OperatorNew(sizeof(SmallHandleObject));
  const u32 entries = OperatorNewArray(3 * sizeof(Handle));
  const char* names[] = {"ab", "", "skin"};
  std::vector<u32> made;
  for (u32 i = 0; i < 3; ++i) {
    const u32 object = RenderObjectBase::Construct(OperatorNew(sizeof(RenderObjectBase)));
    std::strcpy(guest::View<RenderObjectBase>(object)->name, names[i]);
    Handle::BindObject(entries + 8 * i, object);
    made.push_back(object);
  }
  SmallHandleObject* l = guest::View<SmallHandleObject>(list);
  l->entries = entries;
  l->count = 3;
  const u32 out = OperatorNew(sizeof(Handle));
  HandleList::FindByNameB(out, list, Name("Ab"));
  EXPECT_EQ(guest::View<Handle>(out)->object, made[0]);
  EXPECT_EQ(guest::View<Handle>(out)->id, guest::Load32(entries));
  HandleList::FindByNameB(out, list, Name("SKIN"));
  EXPECT_EQ(guest::View<Handle>(out)->object, made[2]);
  guest::Store64(out, 0x1234567812345678ull);
  HandleList::FindByNameB(out, list, Name("nothing"));
  EXPECT_EQ(guest::Load64(out), 0u);
  l->count = -1;
  HandleList::FindByNameB(out, list, Name("ab"));
  EXPECT_EQ(guest::Load64(out), 0u);

  // Refresh reads the named-effect table: a reused entry refreshes to 0.
  const u32 handle = OperatorNew(sizeof(Handle));
  Handle::BindNamedEffect(handle, 0x5000);
  const u32 stale = OperatorNew(sizeof(Handle));
  guest::Store64(stale, guest::Load64(handle));
  EXPECT_EQ(HandleTable::Remove(effects, handle), 0x5000u);
  Handle::BindNamedEffect(handle, 0x6000);
  EXPECT_EQ(guest::Load32(handle) & 0xFFFF, guest::Load32(stale) & 0xFFFF);
  Handle::Refresh(stale);
  EXPECT_EQ(guest::View<Handle>(stale)->object, 0u);
  Handle::Refresh(handle);
  EXPECT_EQ(guest::View<Handle>(handle)->object, 0x6000u);
  DestroyNamedEffectTable(effects);
  DestroyRenderObjectTable(objects);
}

}  // namespace
}  // namespace game
