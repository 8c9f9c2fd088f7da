// The generation editor's icons of the knot and mesh-detail kinds load from the application's data folder
// as 64-pixel squares; a kind whose image is missing still draws its generator with the plain node icon
// (a texture stays bound, also on the second ask, and the missing file is read only once).

#include "support/TestEnvironment.h"

#include "eye/EyeTexture.h"
#include "generators/knot/KnotNode.h"
#include "generators/mesh_detail/MeshDetailNode.h"
#include "model/graph/NodeKindSupport.h"
#include "platform/OpenGL.h"

#include <gtest/gtest.h>

using KindIcons = CGLTest;

TEST_F(KindIcons, KnotAndMeshDetailIconsLoad)
{
    ReleaseKindIcons();
    CKnotNode cKnot;
    CMeshDetailNode cDetail;
    for (CNode* pNode : std::initializer_list<CNode*>{&cKnot, &cDetail})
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

TEST_F(KindIcons, AMissingImageLeavesThePlainIconBound)
{
    ReleaseKindIcons();
    for (int nAsk = 0; nAsk < 2; ++nAsk)
    {
        SCOPED_TRACE(nAsk);
        glBindTexture(GL_TEXTURE_2D, 0);
        BindKindIcon("/../app_data/generator_no_such_kind.tga");
        GLint nBound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
        EXPECT_NE(nBound, 0);
    }
    EXPECT_EQ(GetKindIconCount(), 1u);
    ReleaseKindIcons();
}
