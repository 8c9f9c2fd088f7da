// The generation editor's icons of the spine family, the tree root, the target and the proxy: every
// file a kind asks for is in the application's data folder and loads as a 64-pixel square.

#include "support/TestEnvironment.h"

#include "eye/EyeTexture.h"
#include "generators/spine/ProxyNode.h"
#include "generators/spine/SpineNode.h"
#include "generators/spine/StartNode.h"
#include "generators/spine/TargetNode.h"
#include "model/graph/NodeKindSupport.h"

#include <gtest/gtest.h>

#include <string>

using SpineKindIcons = CGLTest;

TEST_F(SpineKindIcons, EveryIconTheKindsAskForLoads)
{
    ReleaseKindIcons();
    // The spine's six variants: with or without branch, frond and leaf-style fronds.
    for (bool bBranch : {false, true})
        for (bool bFrond : {false, true})
            for (bool bLeafStyle : {false, true})
            {
                const char* szFile = CSpineNode::GetIconFile(bBranch, bFrond, bLeafStyle);
                SCOPED_TRACE(szFile);
                EyeTexture* pIcon = BindKindIcon(szFile);
                ASSERT_NE(pIcon, nullptr);
                EXPECT_TRUE(pIcon->IsLoaded());
                EXPECT_EQ(pIcon->GetWidth(), 64);
                EXPECT_EQ(pIcon->GetHeight(), 64);
            }
    // Each kind through its own answer.
    CSpineNode cSpine;
    CStartNode cRoot;
    CTargetNode cTarget;
    CProxyNode cProxy;
    for (CNode* pNode : std::initializer_list<CNode*>{&cSpine, &cRoot, &cTarget, &cProxy})
    {
        SCOPED_TRACE(pNode->GetTypeName());
        EyeTexture* pIcon = pNode->GetIconTexture();
        ASSERT_NE(pIcon, nullptr);
        EXPECT_TRUE(pIcon->IsLoaded());
        EXPECT_EQ(pIcon->GetWidth(), 64);
        EXPECT_EQ(pIcon->GetHeight(), 64);
    }
    ReleaseKindIcons();
}
