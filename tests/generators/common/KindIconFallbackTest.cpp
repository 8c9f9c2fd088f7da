// A kind whose icon image is not in the application's data folder still draws its generator with the
// plain node icon: a texture stays bound, also on the second ask (the missing file is read only once).

#include "support/TestEnvironment.h"

#include "eye/EyeTexture.h"
#include "generators/knot/KnotNode.h"
#include "generators/mesh_detail/MeshDetailNode.h"
#include "model/graph/NodeKindSupport.h"
#include "platform/OpenGL.h"

#include <gtest/gtest.h>

using KindIconFallback = CGLTest;

TEST_F(KindIconFallback, AMissingImageLeavesThePlainIconBound)
{
    ReleaseKindIcons();
    CKnotNode cKnot;
    CMeshDetailNode cDetail;
    for (int nAsk = 0; nAsk < 2; ++nAsk)
        for (CNode* pNode : std::initializer_list<CNode*>{&cKnot, &cDetail})
        {
            SCOPED_TRACE(pNode->GetTypeName() + " " + std::to_string(nAsk));
            glBindTexture(GL_TEXTURE_2D, 0);
            pNode->GetIconTexture();
            GLint nBound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
            EXPECT_NE(nBound, 0);
        }
    EXPECT_EQ(GetKindIconCount(), 2u);
    ReleaseKindIcons();
}
