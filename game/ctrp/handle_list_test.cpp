#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/render/handle_table.h"
#include "game/render/render_node_test_support.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/call.h"
#include "tools/layout_builder.h"
#include "tools/pack_builder.h"

namespace game {
namespace {

using Bytes = std::vector<u8>;

class HandleListTest : public render_testing::RenderNodeTest {
 protected:
  u32 NewList() {
    const u32 list = OperatorNew(sizeof(SmallHandleObject));
    SmallHandleObject::Construct(list);
    return list;
  }
  static u32 Place(const Bytes& bytes) {
    const u32 block = OperatorNewArray(static_cast<u32>(bytes.size()));
    guest::WriteBytes(block, bytes.data(), bytes.size());
    return block;
  }
  static std::string NameAt(u32 list, s32 i) {
    const u32 object = HandleList::GetObjectAt(list, i);
    return object == 0 ? "<none>" : std::string(guest::View<RenderObjectBase>(object)->name);
  }
  static u32 Find(u32 list, const char* name) {
    guest::StackFrame frame;
    const u32 out = frame.Alloc(sizeof(Handle));
    const u32 text = frame.Alloc(16);
    std::memset(guest::HostAddress(text), 0, 16);
    std::memcpy(guest::HostAddress(text), name, strlen(name));
    HandleList::FindByNameB(out, list, text);
    return guest::View<Handle>(out)->object;
  }
};

TEST_F(HandleListTest, PacksAndBundlesGiveOneNamedObjectPerEntry) {
  const Bytes image = sample_data::BuildSolidBmp(2, 2, 0xFF0000);
  const u32 list = NewList();
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  const Bytes packBytes = sample_data::PackBuilder().Add(0x0041, image).Add(0x6162, image).Build();
  ResourcePack::Init(pack, Place(packBytes), static_cast<u32>(packBytes.size()), 1);
  for (u32 temporary : {0u, 1u}) {
    guest::View<SmallHandleObject>(list)->unpackToTemporary = temporary;
    HandleList::LoadFromPack(list, pack, 0, 0);
    ASSERT_EQ(guest::View<SmallHandleObject>(list)->count, 2);
    EXPECT_EQ(NameAt(list, 0), "");    // key 0x0041: the high byte is 0
    EXPECT_EQ(NameAt(list, 1), "ab");  // key 0x6162
    EXPECT_EQ(Find(list, "Ab"), HandleList::GetObjectAt(list, 1));
  }
  ResourcePack::Release(pack);
  EXPECT_EQ(HandleList::GetObjectAt(list, 2), 0u);
  EXPECT_EQ(HandleList::GetObjectAt(list, -1), 0u);

  // A bundle: names cut to 15 characters and folded; loading again destroys the first objects.
  const u32 table = *RenderObjectHandles;
  const u32 firstId = guest::View<Handle>(guest::View<SmallHandleObject>(list)->entries + sizeof(Handle))->id;
  const Bytes bundle = sample_data::BuildNamedBundle({{"Sixteen_Letters!", image}, {"two", image}, {"", {}}});
  const u32 resource = frame.Alloc(sizeof(ByteSwappedResource));
  ByteSwappedResource::Attach(resource, Place(bundle), static_cast<u32>(bundle.size()));
  HandleList::LoadFromBundle(list, resource, 0, 0);
  ASSERT_EQ(guest::View<SmallHandleObject>(list)->count, 3);
  EXPECT_EQ(NameAt(list, 0), "sixteen_letters");
  EXPECT_EQ(NameAt(list, 1), "two");
  EXPECT_EQ(HandleTable::Lookup(table, firstId), 0u);
  const u32 id = guest::View<Handle>(guest::View<SmallHandleObject>(list)->entries)->id;
  EXPECT_NE(HandleTable::Lookup(table, id), 0u);

  // Clear destroys every object and frees the array; a cleared list clears again harmlessly.
  HandleList::Clear(list);
  EXPECT_EQ(HandleTable::Lookup(table, id), 0u);
  EXPECT_EQ(guest::View<SmallHandleObject>(list)->entries, 0u);
  EXPECT_EQ(guest::View<SmallHandleObject>(list)->count, 0);
  HandleList::Clear(list);
  HandleList::Resize(list, 3);
  EXPECT_EQ(guest::View<SmallHandleObject>(list)->count, 3);
  EXPECT_EQ(HandleList::GetObjectAt(list, 2), 0u);
  HandleList::Resize(list, 0x20000000);  // no 32-bit size: the list is left empty
  EXPECT_EQ(guest::View<SmallHandleObject>(list)->count, 0);
  EXPECT_EQ(guest::View<SmallHandleObject>(list)->entries, 0u);
  guest::CallVirtual<void>(list, 0, 1u);
}

TEST_F(HandleListTest, APackThatClaimsMoreEntriesThanItHoldsMakesNoObject) {
  Bytes bytes = sample_data::PackBuilder().Add(1, Bytes(8, 1)).Build();
  bytes[4] = 0xFF;  // the count
  const u32 list = NewList();
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, Place(bytes), static_cast<u32>(bytes.size()), 1);
  HandleList::LoadFromPack(list, pack, 0, 0);
  EXPECT_LE(guest::View<SmallHandleObject>(list)->count, 1);
  EXPECT_EQ(HandleList::GetObjectAt(list, 0), 0u);
  ResourcePack::Release(pack);
  guest::CallVirtual<void>(list, 0, 1u);
}

}  // namespace
}  // namespace game
