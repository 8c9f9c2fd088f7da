// The placement a conversion in place leaves for its stitch, taken by the in-place band stitch of a round
// upright trunk (radius 1, length 8, its axis the Z axis; the stitch sits 6 up by default): the stitch
// moves to the left position and turns to the left frame once, and only the in-place band on existing maps
// the placement was left for takes it.

#include "tests/generators/conversion/ConversionTestSupport.h"
#include "tests/generators/stitch/StitchTestModel.h"

#include "model/graph/NodeServices.h"

namespace
{
// The placement left for the stitch generator pFor for the length of a test, nothing pending afterwards.
// Generators made without an application carry no identity: pFor gets one of its own.
struct SPendingPlacementScope
{
    SPendingPlacementScope(const EyeVec3& vPosition, const EyeMatrix3& mFrame, CGenerator* pFor)
    {
        if (pFor->m_guid.IsNull())
            pFor->m_guid = EyeGuid::CreateRandom();
        g_sPendingStitchPlacement.m_vPosition = vPosition;
        g_sPendingStitchPlacement.m_mFrame = mFrame;
        g_sPendingStitchPlacement.m_bPending = true;
        g_sPendingStitchPlacement.m_guidStitch = pFor->m_guid;
    }
    ~SPendingPlacementScope() { g_sPendingStitchPlacement = SPendingStitchPlacement(); }
};

// A frame tilted fDegrees about the world X axis (rows: side, second axis, along the stitch).
EyeMatrix3 TiltedAboutX(float fDegrees)
{
    const float a = fDegrees * 3.14159265f / 180.0f;
    EyeMatrix3 m;
    m.SetRow(0, EyeVec3(1.0f, 0.0f, 0.0f));
    m.SetRow(1, EyeVec3(0.0f, std::cos(a), std::sin(a)));
    m.SetRow(2, EyeVec3(0.0f, -std::sin(a), std::cos(a)));
    return m;
}

struct SInPlaceModel : SStitchedChildModel
{
    SInPlaceModel(bool bInPlace, int32_t nUvStyle)
    {
        SetBool(pStitches, "Settings:In place", bInPlace);
        SetInt(pStitches, "Band Region:Geometry:UV style", nUvStyle);
    }
};

// The trunk's axis at height z, read off a computed copy of the model (the model under test must not
// compute before the placement is left).
EyeVec3 OnAxis(float z)
{
    SInPlaceModel cReference(false, 1);
    EXPECT_TRUE(cReference.Compute());
    const EyeVec3 vFoot = cReference.Trunk()->GetStartPosition();
    return EyeVec3(vFoot.x, vFoot.y, vFoot.z + z);
}

void ExpectNearVec(const EyeVec3& a, const EyeVec3& b, float fTolerance, const char* szWhat)
{
    EXPECT_LT((a - b).Length(), fTolerance) << szWhat << ": (" << a.x << ", " << a.y << ", " << a.z
                                            << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}
} // namespace

TEST(ConversionInPlacePlacement, OnlyAnInPlaceBandOnExistingMapsMovesToThePendingPlacement)
{
    struct SCase
    {
        const char* szName;
        bool bInPlace;
        int32_t nUvStyle;
        bool bMoves;
    };
    const SCase aCases[] = {{"in-place band on existing maps", true, 1, true},
                            {"band that is not in place", false, 1, false},
                            {"in-place band making new maps", true, 0, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SInPlaceModel tree(c.bInPlace, c.nUvStyle);
        const EyeVec3 S = OnAxis(3.0f) + EyeVec3(0.1f, -0.05f, 0.0f);
        const EyeMatrix3 F = TiltedAboutX(30.0f);
        SPendingPlacementScope cPending(S, F, tree.pStitches);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        EXPECT_EQ(r.m_bPlacementApplied, c.bMoves);
        if (c.bMoves)
        {
            ExpectNearVec(r.GetStartPosition(), S, 1e-3f, "position");
            for (int k = 0; k < 3; ++k)
                ExpectNearVec(r.m_matStartFrame.GetRow(k), F.GetRow(k), 1e-3f, "frame row");
            // The ring is fitted where the stitch went: inside the trunk, no ray missed.
            EXPECT_EQ(r.m_nRingMisses, 0);
            EXPECT_GT(r.m_fMinRadius, 0.8f);
        }
        else
        {
            ExpectNearVec(r.GetStartPosition(), OnAxis(6.0f), 1e-3f, "position");
            ExpectNearVec(r.m_matStartFrame.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f), 1e-3f, "axis");
        }
    }
}

TEST(ConversionInPlacePlacement, TheStitchTakesThePlacementOnceAndKeepsLaterMoves)
{
    SInPlaceModel tree(true, 1);
    const EyeVec3 S = OnAxis(3.0f);
    SPendingPlacementScope cPending(S, TiltedAboutX(0.0f), tree.pStitches);
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ExpectNearVec(r.GetStartPosition(), S, 1e-3f, "first compute");

    // A later conversion leaves another placement: the stitch placed already stays.
    g_sPendingStitchPlacement.m_vPosition = OnAxis(2.0f);
    r.Invalidate();
    ASSERT_TRUE(tree.Compute());
    ExpectNearVec(r.GetStartPosition(), S, 1e-3f, "after a second placement");

    // The user moves it: the move holds through the next computes.
    r.MoveAnchorTo(OnAxis(5.0f), r.GetAnchorBaseFrame());
    r.Invalidate();
    ASSERT_TRUE(tree.Compute());
    ASSERT_TRUE(tree.Compute());
    ExpectNearVec(r.GetStartPosition(), OnAxis(5.0f), 1e-3f, "after the user's move");
}

// A placement is left for the stitch its conversion added: another in-place band on existing maps (a later
// one, or one of another model) stays where its anchor puts it. The stitch that takes it asks the view's
// anchors to follow once.
TEST(ConversionInPlacePlacement, OnlyTheStitchThePlacementWasLeftForTakesIt)
{
    static int s_nRefreshes = 0;
    auto pfnPrevious = g_sNodeServices.m_pfnRequestAnchorRefresh;
    g_sNodeServices.m_pfnRequestAnchorRefresh = [] { ++s_nRefreshes; };
    {
        SInPlaceModel cOwner(true, 1);
        SInPlaceModel cOther(true, 1);
        cOther.pStitches->m_guid = EyeGuid::CreateRandom();
        const EyeVec3 S = OnAxis(3.0f);
        SPendingPlacementScope cPending(S, TiltedAboutX(20.0f), cOwner.pStitches);
        ASSERT_NE(cOther.pStitches->m_guid, cOwner.pStitches->m_guid);
        s_nRefreshes = 0;
        ASSERT_TRUE(cOther.Compute());
        ExpectNearVec(cOther.Stitch()->GetStartPosition(), OnAxis(6.0f), 1e-3f, "the other stitch");
        ExpectNearVec(cOther.Stitch()->m_matStartFrame.GetRow(2), EyeVec3(0.0f, 0.0f, 1.0f), 1e-3f,
                      "the other stitch's axis");
        EXPECT_EQ(s_nRefreshes, 0);
        ASSERT_TRUE(cOwner.Compute());
        ExpectNearVec(cOwner.Stitch()->GetStartPosition(), S, 1e-3f, "the stitch it was left for");
        EXPECT_EQ(s_nRefreshes, 1);
    }
    g_sNodeServices.m_pfnRequestAnchorRefresh = pfnPrevious;
}

// A placement no stitch has taken yet goes when the model of the converter that left it closes; one left
// by a converter of another model stays.
TEST(ConversionInPlacePlacement, ThePlacementGoesWithTheModelThatLeftIt)
{
    SConverterModel cOther;
    ASSERT_TRUE(cOther.Compute());
    ASSERT_NE(cOther.Converter(), nullptr);
    for (const bool bLeftByTheClosingModel : {true, false})
    {
        SCOPED_TRACE(bLeftByTheClosingModel ? "left by the model that closes" : "left by another model");
        {
            SConverterModel cClosing;
            ASSERT_TRUE(cClosing.Compute());
            ASSERT_NE(cClosing.Converter(), nullptr);
            g_sPendingStitchPlacement.m_bPending = true;
            g_sPendingStitchPlacement.m_guidStitch = EyeGuid::CreateRandom();
            g_sPendingStitchPlacement.m_pSource =
                bLeftByTheClosingModel ? cClosing.Converter() : cOther.Converter();
        }
        EXPECT_EQ(g_sPendingStitchPlacement.m_bPending, !bLeftByTheClosingModel);
        g_sPendingStitchPlacement = SPendingStitchPlacement();
    }
}
