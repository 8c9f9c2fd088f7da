// The skins a spine lists with hidden nodes included (ray casting and mesh editing ask for them): a
// hidden node or generator lists them only when asked to, a culled or deleted node never does.

#include "tests/generators/spine/SpineTestSupport.h"

using namespace SpineTest;

TEST(SpineHiddenSkins, HiddenNodesListTheirSkinsOnlyWhenIncluded)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    std::vector<CSkin*> vShown;
    pTrunk->CollectSkins(0, vShown);
    ASSERT_FALSE(vShown.empty());

    struct SCase
    {
        const char* szState;
        bool bHideNode;
        bool bHideGenerator;
        bool bCull;
        bool bListedPlain;
        bool bListedWithHidden;
    };
    const SCase aCases[] = {
        {"shown", false, false, false, true, true},
        {"node hidden", true, false, false, false, true},
        {"generator hidden", false, true, false, false, true},
        {"culled", false, false, true, false, false},
        {"hidden and culled", true, true, true, false, false},
    };
    for (const SCase& c : aCases)
    {
        pTrunk->SetHidden(c.bHideNode);
        tree.pTrunks->SetHidden(c.bHideGenerator);
        pTrunk->m_bCulled = c.bCull;
        for (bool bIncludeHidden : {false, true})
        {
            std::vector<CSkin*> vSkins;
            pTrunk->CollectSkins(0, vSkins, bIncludeHidden);
            const bool bExpected = bIncludeHidden ? c.bListedWithHidden : c.bListedPlain;
            EXPECT_EQ(vSkins, bExpected ? vShown : std::vector<CSkin*>{}) << c.szState << " " << bIncludeHidden;
        }
        // The two-argument list is the one without hidden nodes.
        std::vector<CSkin*> vPlain;
        pTrunk->CollectSkins(0, vPlain);
        EXPECT_EQ(vPlain.empty(), !c.bListedPlain) << c.szState;
    }
    pTrunk->SetHidden(false);
    tree.pTrunks->SetHidden(false);
    pTrunk->m_bCulled = false;
}
