// Every node kind the model registers shows its own icon in the generation editor: the image its kind
// asks for is shipped in the application's data folder and loads.

#include "support/TestEnvironment.h"

#include "eye/EyeTexture.h"
#include "model/graph/Node.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/tree/NodeTemplates.h"

#include <gtest/gtest.h>

#include <memory>

using KindIconFiles = CGLTest;

TEST_F(KindIconFiles, EveryRegisteredKindsIconIsShipped)
{
    ReleaseKindIcons();
    int nIcons = 0;
    for (const SNodeTemplateKind& sKind : g_aNodeTemplateKinds)
    {
        SCOPED_TRACE(sKind.m_szClassName);
        std::unique_ptr<CNode> pNode(CNodeFactory::CreateNode(sKind.m_szTypeKey));
        ASSERT_NE(pNode, nullptr);
        EyeTexture* pIcon = pNode->GetIconTexture();
        // Every kind has an icon of its own (without one the editor would draw the plain node icon).
        ASSERT_NE(pIcon, nullptr);
        ++nIcons;
        EXPECT_TRUE(pIcon->IsLoaded());
        EXPECT_EQ(pIcon->GetWidth(), 64);
        EXPECT_EQ(pIcon->GetHeight(), 64);
    }
    EXPECT_GE(nIcons, 15);
    ReleaseKindIcons();
}
