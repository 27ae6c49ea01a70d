#include "game/entity/component_lookup.h"

#include <gtest/gtest.h>

#include "game/entity/entity_state_test_support.h"

namespace game {
namespace {

using ComponentLookupTest = entity_testing::EntityStateTest;

TEST_F(ComponentLookupTest, EachLookUpFindsItsTagFromAnyNodeOfTheList) {
  struct Case {
    u32 (*lookUp)(u32);
    u32 tag;
  };
  const Case cases[] = {{GetMctlComponent, MakeTag("MCTL")}, {GetMoHoComponent, MakeTag("MoHo")},
                        {GetLmogComponent, MakeTag("lMoG")}, {GetCnspComponent, MakeTag("CNSP")},
                        {GetSaraComponent, MakeTag("SARA")}, {GetSyncComponent, MakeTag("SYNC")},
                        {GetIkteComponent, MakeTag("IKTE")}, {GetCataComponent, MakeTag("CATA")},
                        {GetSubmComponent, MakeTag("SUBM")}};
  for (const Case& c : cases) {
    const u32 head = NewNode("CHAR", 0x4000);
    const u32 before = NewNode("AAAA");
    const u32 component = TaggedNode::Construct(OperatorNew(sizeof(TaggedNode)), c.tag, 0x5000);
    const u32 after = NewNode("ZZZZ");
    TaggedNode::Append(head, before);
    TaggedNode::Append(head, component);
    TaggedNode::Append(head, after);
    EXPECT_EQ(c.lookUp(head), 0x5000u) << std::hex << c.tag;
    EXPECT_EQ(c.lookUp(after), 0x5000u) << std::hex << c.tag;      // found among the preceding nodes
    EXPECT_EQ(c.lookUp(component), 0x5000u) << std::hex << c.tag;  // the node passed in counts
    EXPECT_EQ(c.lookUp(0), 0u);
    TaggedNodeAt(component)->payload = 0;  // a found node without payload gives nothing
    EXPECT_EQ(c.lookUp(head), 0u) << std::hex << c.tag;
    TaggedNode::Unlink(component);
    EXPECT_EQ(c.lookUp(head), 0u) << std::hex << c.tag;
  }
}

TEST_F(ComponentLookupTest, TagsCompareWithTheirCase) {
  const u32 head = NewNode("CHAR");
  TaggedNode::Append(head, NewNode("LMOG", 0x100));
  TaggedNode::Append(head, NewNode("lmog", 0x200));
  EXPECT_EQ(GetLmogComponent(head), 0u);
  TaggedNode::Append(head, NewNode("lMoG", 0x300));
  EXPECT_EQ(GetLmogComponent(head), 0x300u);
  EXPECT_EQ(FindComponent(head, MakeTag("lmog")), 0x200u);
}

}  // namespace
}  // namespace game
