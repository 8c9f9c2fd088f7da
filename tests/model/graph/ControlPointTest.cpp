// A hand-drawn curve's control points as the viewport moves them: an anchor stretching its tangent
// handles, and moves that reach the owner node right after the owner placed the points.
#include "support/NodeTestKinds.h"

#include "model/graph/ControlPoint.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace
{
// An owner that notes the offset each control point last reported.
class COffsetNode : public CTestNode
{
  public:
    COffsetNode() : CTestNode(DefaultTestKindConfig()) {}
    void SetControlPointOffset(int32_t nIndex, const EyeVec3& vOffset) override
    {
        m_mOffsets[nIndex] = vOffset;
    }
    std::map<int32_t, EyeVec3> m_mOffsets;
};

// Seven points of two spans: anchors 0, 3 and 6; anchor 3 has its handle before (2) and after (4).
struct SCurve
{
    SCurve()
    {
        std::vector<CControlPoint*> vChain;
        for (int i = 0; i < 7; ++i)
        {
            CControlPoint& r = a[size_t(i)];
            r.m_nIndex = i;
            r.m_pOwnerNode = &owner;
            const EyeVec3 p(float(i), 0.0f, 0.0f);
            r.Place(p, p, p);
            vChain.push_back(&r);
        }
        CControlPoint::LinkChain(vChain);
    }
    COffsetNode owner;
    std::array<CControlPoint, 7> a;
};
} // namespace

// An anchor pushes both its handles out by (1 + amount / 10) of their distance and pulls them in for a
// negative amount; the owner hears of each handle's new place. A handle scales nothing, not even its
// anchor's other handle.
TEST(ControlPointTest, AnAnchorScalesItsTangentHandles)
{
    struct SCase
    {
        int nPoint;
        float fAmount;
        float fBefore, fAfter; // where handles 2 and 4 end up on the X axis
    };
    const SCase aCases[] = {{3, 1.0f, 1.9f, 4.1f},
                            {3, -5.0f, 2.5f, 3.5f},
                            {3, 0.0f, 2.0f, 4.0f},
                            {2, 1.0f, 2.0f, 4.0f},
                            {4, 3.0f, 2.0f, 4.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "point " << c.nPoint << " amount " << c.fAmount);
        SCurve s;
        s.a[size_t(c.nPoint)].ScaleHandles(c.fAmount);
        EXPECT_NEAR(s.a[2].m_vPosition.x, c.fBefore, 1e-5f);
        EXPECT_NEAR(s.a[4].m_vPosition.x, c.fAfter, 1e-5f);
        EXPECT_NEAR(s.a[3].m_vPosition.x, 3.0f, 1e-6f) << "the anchor stays";
        EXPECT_NEAR(s.a[1].m_vPosition.x, 1.0f, 1e-6f) << "another anchor's handle stays";
        const bool bMoved = c.fBefore != 2.0f;
        EXPECT_EQ(s.owner.m_mOffsets.count(2), bMoved ? 1u : 0u);
        EXPECT_EQ(s.owner.m_mOffsets.count(4), bMoved ? 1u : 0u);
        if (bMoved)
        {
            EXPECT_NEAR(s.owner.m_mOffsets[4].x, c.fAfter - 4.0f, 1e-5f) << "offset from the unedited place";
        }
    }
}

// The owner places its points again after every recompute. A report of the placed position itself
// is no move, but the next real move (a drag step while the owner recomputes) reaches the owner at
// once: none is swallowed, so the last step of a drag is never lost.
TEST(ControlPointTest, TheFirstMoveAfterAPlacementReachesTheOwner)
{
    SCurve s;
    CControlPoint& r = s.a[3];
    EXPECT_FALSE(r.MoveTo(EyeVec3(3, 0, 0))) << "the placement itself";
    EXPECT_TRUE(r.MoveTo(EyeVec3(3, 1, 0)));
    ASSERT_EQ(s.owner.m_mOffsets.count(3), 1u);
    EXPECT_NEAR(s.owner.m_mOffsets[3].y, 1.0f, 1e-6f);

    // Placed again where the owner now has it: the following step is reported too.
    r.Place(EyeVec3(3, 1, 0), EyeVec3(3, 1, 0), EyeVec3(3, 0, 0));
    EXPECT_TRUE(r.MoveTo(EyeVec3(3, 2, 0)));
    EXPECT_NEAR(s.owner.m_mOffsets[3].y, 2.0f, 1e-6f);
    // The first point of a curve never moves its owner.
    EXPECT_FALSE(s.a[0].MoveTo(EyeVec3(0, 5, 0)));
    EXPECT_EQ(s.owner.m_mOffsets.count(0), 0u);
}
