// The edit helper passes the manipulator's move and turn since the drag started to the vertex edits
// it carries, has no scale, and ignores everything while it carries none.

#include "model/graph/VertexEdits.h"
#include "render/EditHelper.h"

#include <gtest/gtest.h>

namespace
{
bool Near(const EyeVec3& a, const EyeVec3& b)
{
    return (a - b).Length() < 1e-4f;
}
} // namespace

TEST(EditHelperTest, MovesSinceTheDragStartReachTheVertexEdits)
{
    CEditHelper cHelper;
    EXPECT_EQ(cHelper.GetClassName(), "Edit Helper");
    EXPECT_EQ(cHelper.GetName(), "Edit Helper");
    EXPECT_EQ(cHelper.GetTransformProperty(EyeTransform::eScaleX), nullptr) << "never scales vertices";
    EXPECT_TRUE(cHelper.IsInactive());
    // Without edits a move changes nothing and a drag start records nothing.
    cHelper.OnManipulationBegin();
    cHelper.SetTranslation(EyeVec3(1.0f, 0.0f, 0.0f));

    SVertexEdits cEdits;
    cHelper.SetVertexEdits(&cEdits);
    EXPECT_FALSE(cHelper.IsInactive());
    cHelper.SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 10.0f);
    cHelper.OnManipulationBegin();
    EXPECT_TRUE(Near(cHelper.m_vReferencePosition, EyeVec3(1.0f, 0.0f, 0.0f)));

    // A translation alone: the offset from the start and no turn.
    cHelper.SetTranslation(EyeVec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Near(cEdits.m_vecOffset, EyeVec3(0.0f, 2.0f, 3.0f)));
    EXPECT_NEAR(cEdits.m_fRotationAngle, 0.0f, 1e-3f);
    EXPECT_TRUE(cEdits.m_bEdited);

    // From 10 to 40 degrees about Z: 30 degrees about Z since the start.
    cHelper.SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 40.0f);
    EyeMatrix3 mGot, mWanted;
    mGot.RotateAxisAngle(EyeAxisAngle{cEdits.m_vecRotationAxis, cEdits.m_fRotationAngle});
    mWanted.RotateZ(30.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(mGot[i], mWanted[i], 1e-4f) << i;

    // Placed elsewhere by the tool: the next move counts from the placement, not from the old start.
    cHelper.SetTranslation(EyeVec3(5.0f, 5.0f, 5.0f));
    cHelper.SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 40.0f);
    cHelper.ResetReference();
    cHelper.SetTranslation(EyeVec3(5.0f, 5.0f, 6.0f));
    EXPECT_TRUE(Near(cEdits.m_vecOffset, EyeVec3(0.0f, 0.0f, 1.0f)));
    EXPECT_NEAR(cEdits.m_fRotationAngle, 0.0f, 1e-3f);

    // Released: later moves reach nothing.
    cHelper.SetVertexEdits(nullptr);
    cHelper.SetTranslation(EyeVec3(9.0f, 9.0f, 9.0f));
    EXPECT_TRUE(Near(cEdits.m_vecOffset, EyeVec3(0.0f, 0.0f, 1.0f)));
}
