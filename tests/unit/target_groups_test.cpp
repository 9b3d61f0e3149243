// The table of target groups: each row agrees with its own code (high digit = family + 1,
// low digit = position on the group page), and every lookup finds it; codes and names
// outside the table find nothing.
#include "core/target_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace pellox {
namespace {

TEST(TargetGroups, EveryRowIsFoundByItsCodeNamePositionAndFamily) {
    std::set<std::string> names;
    for (const GroupInfo& g : TargetGroups()) {
        SCOPED_TRACE(g.label);
        EXPECT_EQ(g.code >> 4, g.family + 1);
        EXPECT_EQ(g.code & 0x0F, g.position);
        EXPECT_EQ(FindGroup(g.code), &g);
        EXPECT_EQ(GroupAt(g.family, g.position), &g);
        EXPECT_EQ(FamilyOfGroup(g.code), g.family);
        EXPECT_EQ(GroupLabel(g.code), g.label);
        EXPECT_EQ(LayoutForGroup(g.code), g.layout);
        std::string upper = g.cliName;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        EXPECT_EQ(FindGroupByName(upper), &g);
        EXPECT_TRUE(names.insert(g.cliName).second) << "name used twice";
        EXPECT_GT(g.connectSteps, 0u);
    }
    // Every family's group page begins with a group: the chip-type page chooses it.
    for (uint8_t f : {family::kRL78, family::kRX, family::kRA}) EXPECT_NE(GroupAt(f, 0), nullptr);
}

TEST(TargetGroups, CodesAndNamesOutsideTheTableFindNothing) {
    for (uint8_t code :
         {group::kNone, uint8_t{0x12}, uint8_t{0x23}, uint8_t{0x33}, uint8_t{0xFF}}) {
        SCOPED_TRACE(int(code));
        EXPECT_EQ(FindGroup(code), nullptr);
        EXPECT_EQ(FamilyOfGroup(code), 0xFF);
        EXPECT_EQ(GroupLabel(code), "");
        EXPECT_EQ(LayoutForGroup(code), ImageLayout::Page);
    }
    EXPECT_EQ(GroupAt(family::kRL78, 2), nullptr);
    EXPECT_EQ(GroupAt(3, 0), nullptr);
    for (const char* name : {"", "rl7", "rl78 ", "rl78g100", "0x10"}) {
        EXPECT_EQ(FindGroupByName(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace pellox
