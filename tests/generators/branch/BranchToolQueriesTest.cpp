// The branch's answers to the edit tools and the paint brush (spine fraction nearest to a line,
// thickness and direction at a fraction, the unrolled surface place of a picked point, whether a
// generator offers a surface) and its property upkeep (bone-count rounding, the settings warning,
// the transfer of an older file's material rows and texture settings).

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/EyeMultiProperty.h"
#include "model/geometry/RayCast.h"

#include <cfloat>

using namespace BranchTest;

namespace
{
// A node with a straight three-point spine along Z (0, 1, 2).
struct SQueryBranch
{
    SQueryBranch()
    {
        for (int i = 0; i < 3; ++i)
        {
            SSpinePoint sPoint;
            sPoint.m_vPosition = EyeVec3(0.0f, 0.0f, static_cast<float>(i));
            node.m_vSpine.push_back(sPoint);
            sPoint.m_fPercent = 0.5f * static_cast<float>(i);
            sPoint.m_fRadius = 2.0f / static_cast<float>(1 << i);
            node.m_sLod0.m_vSpine.push_back(sPoint);
        }
    }
    CBranchNode node;
};

struct SLineCase
{
    const char* szName;
    EyeVec3 vFrom;
    EyeVec3 vTo;
    float fFraction;
};

class BranchSpineNearLine : public ::testing::TestWithParam<SLineCase>
{
};

// Each segment covers half of 0..1; the last segment answers 1.
TEST_P(BranchSpineNearLine, AnswersTheFractionOfTheNearestSegment)
{
    const SLineCase c = GetParam();
    SQueryBranch s;
    // Asked as the edit tools ask, through the node interface.
    CNode& rNode = s.node;
    EXPECT_NEAR(rNode.GetDistanceToSpine(c.vFrom, c.vTo), c.fFraction, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BranchSpineNearLine,
    ::testing::Values(SLineCase{"MiddleOfFirst", EyeVec3(-1.0f, 0.0f, 0.5f), EyeVec3(1.0f, 0.0f, 0.5f), 0.25f},
                      SLineCase{"QuarterOfFirst", EyeVec3(0.0f, -3.0f, 0.25f), EyeVec3(0.0f, 3.0f, 0.25f), 0.125f},
                      SLineCase{"NearestTheLast", EyeVec3(-1.0f, 0.0f, 1.5f), EyeVec3(1.0f, 0.0f, 1.5f), 1.0f},
                      SLineCase{"BelowTheBase", EyeVec3(-1.0f, 0.0f, -4.0f), EyeVec3(1.0f, 0.0f, -4.0f), 0.0f}),
    [](const ::testing::TestParamInfo<SLineCase>& info) { return std::string(info.param.szName); });

TEST(BranchToolQueries, ShortSpinesAnswerZero)
{
    CBranchNode node;
    EXPECT_EQ(node.GetDistanceToSpine(EyeVec3(), EyeVec3(1.0f, 0.0f, 0.0f)), 0.0f);
    node.m_vSpine.resize(1);
    EXPECT_EQ(node.GetDistanceToSpine(EyeVec3(), EyeVec3(1.0f, 0.0f, 0.0f)), 0.0f);
}

// Radius by fraction (2 at the base, 1 halfway, 0.5 at the tip) and the direction to a point.
TEST(BranchToolQueries, RadiusAndDirectionAtAFraction)
{
    SQueryBranch s;
    const EyeVec3 vUnset(7.0f, 7.0f, 7.0f);
    struct SCase
    {
        float fPercent;
        EyeVec3 vPoint;
        float fRadius;
        EyeVec3 vDirection;
    };
    const SCase aCases[] = {
        {0.0f, EyeVec3(3.0f, 0.0f, 0.0f), 2.0f, EyeVec3(1.0f, 0.0f, 0.0f)},
        {0.25f, EyeVec3(0.0f, -2.0f, 0.5f), 1.5f, EyeVec3(0.0f, -1.0f, 0.0f)},
        {0.75f, EyeVec3(0.0f, 0.0f, 1.5f), 0.75f, EyeVec3(0.0f, 0.0f, 0.0f)},
        {1.0f, EyeVec3(0.0f, 1.0f, 2.0f), 0.5f, EyeVec3(0.0f, 1.0f, 0.0f)},
        // Past the tip: nothing, the direction untouched.
        {1.5f, EyeVec3(1.0f, 0.0f, 0.0f), 0.0f, vUnset},
    };
    for (const SCase& c : aCases)
    {
        EyeVec3 vDirection = vUnset;
        EXPECT_NEAR(s.node.GetBendDistance(c.fPercent, c.vPoint, vDirection), c.fRadius, 1e-5f) << c.fPercent;
        EXPECT_NEAR((vDirection - c.vDirection).Length(), 0.0f, 1e-5f) << c.fPercent;
        // The same through the node interface.
        CNode& rNode = s.node;
        EyeVec3 vThrough = vUnset;
        EXPECT_NEAR(rNode.GetBendDistance(c.fPercent, c.vPoint, vThrough), c.fRadius, 1e-5f) << c.fPercent;
        EXPECT_NEAR((vThrough - c.vDirection).Length(), 0.0f, 1e-5f) << c.fPercent;
    }
    CBranchNode empty;
    EyeVec3 vDirection = vUnset;
    EXPECT_EQ(empty.GetBendDistance(0.0f, EyeVec3(), vDirection), 0.0f);
    EXPECT_EQ(vDirection, vUnset);
}

// Only "Spine only" (3) offers no surface.
TEST(BranchToolQueries, OnlySpineOnlyGeneratorsOfferNoSurface)
{
    CBranchNode node;
    const std::pair<std::vector<int32_t>, bool> aCases[] = {
        {{0}, true}, {{1}, true}, {{2}, true}, {{3}, false}, {{0, 3}, false}, {{}, true}};
    for (const auto& c : aCases)
        EXPECT_EQ(node.AcceptsGeneratorSetting(c.first), c.second) << c.first.size();
}

// The unrolled-surface place of a point of a skin triangle: around from each vertex's place in its
// ring's U range, along from the length percentage, blended by the barycentric coordinates; a ring
// with an empty U range answers nothing.
TEST(BranchToolQueries, SurfaceCoordinatesOfAPickedPoint)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GE(rSkin.m_uiNumIndices, 3u);
    ASSERT_EQ(pTrunk->GetPaintSurface(), &rSkin);
    const uint32_t* I = rSkin.m_pIndices;
    const float afU[3] = {0.2f, 0.6f, 0.9f};
    const float afP[3] = {0.1f, 0.3f, 0.5f};
    for (int j = 0; j < 3; ++j)
    {
        rSkin.m_pVertices[I[j]].m_vTexCoords.x = afU[j];
        rSkin.m_pVertexExtras[I[j]].m_vSpineRange = EyeVec2(0.0f, 2.0f);
        rSkin.m_pVertexExtras[I[j]].m_fBoneParameter = afP[j];
    }
    const float a = 0.25f;
    const float b = 0.5f;
    float fAround = 0.0f, fAlong = 0.0f, fRatio = 0.0f;
    ASSERT_TRUE(pTrunk->MapHitToLayer(0, a, b, fAround, fAlong, fRatio));
    EXPECT_NEAR(fAround, (a * afU[1] + (1.0f - a - b) * afU[0] + b * afU[2]) / 2.0f, 1e-5f);
    EXPECT_NEAR(fAlong, a * afP[1] + (1.0f - a - b) * afP[0] + b * afP[2], 1e-5f);
    EXPECT_GT(fRatio, 0.0f);
    // A reversed extension (continuing its parent's reversed spine) runs its rings the other way: every
    // ring fraction f is 1 - f, so the point maps to the mirrored place around.
    const bool bWasAtEnd = pTrunk->m_bAtParentEnd;
    const int16_t nWasCode = pTrunk->m_nPlacementCode;
    pTrunk->m_bAtParentEnd = true;
    pTrunk->m_nPlacementCode = -5;
    ASSERT_TRUE(pTrunk->IsReversedExtension());
    float fMirrored = 0.0f, fMirroredAlong = 0.0f, fMirroredRatio = 0.0f;
    ASSERT_TRUE(pTrunk->MapHitToLayer(0, a, b, fMirrored, fMirroredAlong, fMirroredRatio));
    EXPECT_NEAR(fMirrored, 1.0f - fAround, 1e-5f);
    EXPECT_NEAR(fMirroredAlong, fAlong, 1e-5f);
    pTrunk->m_bAtParentEnd = bWasAtEnd;
    pTrunk->m_nPlacementCode = nWasCode;
    // The same through a ray hit record.
    SRayHit sHit;
    sHit.m_uiFirstIndex = 0;
    float u = 0.0f, v = 0.0f, fAspect = 0.0f;
    ASSERT_TRUE(pTrunk->MapHitToLayer(&sHit, a, b, u, v, fAspect));
    EXPECT_FLOAT_EQ(u, fAround);
    EXPECT_FLOAT_EQ(fAspect, fRatio);
    EXPECT_FALSE(pTrunk->MapHitToLayer(nullptr, a, b, u, v, fAspect));
    // Out of the index list, or an empty U range.
    EXPECT_FALSE(pTrunk->MapHitToLayer(static_cast<int32_t>(rSkin.m_uiNumIndices), a, b, fAround, fAlong, fRatio));
    EXPECT_FALSE(pTrunk->MapHitToLayer(-3, a, b, fAround, fAlong, fRatio));
    rSkin.m_pVertexExtras[I[2]].m_vSpineRange = EyeVec2(0.4f, 0.4f);
    EXPECT_FALSE(pTrunk->MapHitToLayer(0, a, b, fAround, fAlong, fRatio));
}

// A built skin maps every triangle: each corner's around value is its ring fraction (from the ring's
// U range the texture pass writes), its along value its length percentage.
TEST(BranchToolQueries, EveryTriangleOfABuiltSkinMapsToItsRingPlace)
{
    SBranchModel tree;
    // U away from plain ring fractions: an offset and a twist along V.
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Offset", 0.3f);
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Twist:Amount", 0.7f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GE(rSkin.m_uiNumIndices, 3u);
    const float aCorners[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (uint32_t t = 0; t < rSkin.m_uiNumIndices / 3; ++t)
        for (int c = 0; c < 3; ++c)
        {
            // Corner c of the barycentric pair: 0 -> index 0, (1, 0) -> index 1, (0, 1) -> index 2.
            const uint32_t uiVertex = rSkin.m_pIndices[3 * t + static_cast<uint32_t>(c)];
            float fAround = -1.0f, fAlong = -1.0f, fRatio = 0.0f;
            ASSERT_TRUE(pTrunk->MapHitToLayer(static_cast<int32_t>(3 * t), aCorners[c][0], aCorners[c][1], fAround,
                                              fAlong, fRatio))
                << "triangle " << t;
            EXPECT_NEAR(fAround, rSkin.m_pVertexExtras[uiVertex].m_afGeneratorData1[0], 1e-4f) << "triangle " << t;
            EXPECT_NEAR(fAlong, rSkin.m_pVertexExtras[uiVertex].m_fBoneParameter, 1e-5f) << "triangle " << t;
            EXPECT_GT(fRatio, 0.0f);
        }
}

// "Physics:Bones" rounds to whole bones in the "Absolute" style only; its range is 0 .. FLT_MAX.
TEST(BranchPropertyUpkeep, BoneCountRoundingFollowsTheBoneStyle)
{
    SBranchModel tree;
    CSplineProperty* pBones = SBranchModel::Curve(tree.pTrunks, "Physics:Bones");
    ASSERT_NE(pBones, nullptr);
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    ASSERT_NE(pTemplate, nullptr);
    for (int32_t nStyle : {1, 0, 1})
    {
        SBranchModel::SetInt(tree.pTrunks, "Physics:Bone style", nStyle);
        pBones->m_fValueMin = -5.0f;
        pBones->m_fValueMax = 3.0f;
        pTemplate->OnGeneratorPropertiesApplied(tree.pTrunks->GetDerivedProperties());
        EXPECT_EQ(static_cast<bool>(pBones->m_bIntegerValued), nStyle != 1) << nStyle;
        EXPECT_EQ(pBones->m_fValueMin, 0.0f);
        EXPECT_EQ(pBones->m_fValueMax, FLT_MAX);
    }
}

// A node's generator with absolute V coordinates gets a warning, only without the decorator and
// without "Match one v tile".
TEST(BranchPropertyUpkeep, AbsoluteVWarning)
{
    struct SCase
    {
        bool bDecorator;
        int32_t nVStyle;
        bool bMatch;
        bool bWarning;
    };
    const SCase aCases[] = {{false, 0, false, true}, {true, 0, false, false}, {false, 0, true, false},
                            {false, 1, false, false}, {false, 2, false, false}};
    for (const SCase& c : aCases)
    {
        SBranchModel tree;
        SBranchModel::SetBool(tree.pTrunks, "Decorator:Enabled", c.bDecorator);
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:V:Style", c.nVStyle);
        SBranchModel::SetBool(tree.pTrunks, "Spine:Length:Match one v tile", c.bMatch);
        std::vector<std::string> vLines;
        ASSERT_TRUE(tree.Compute());
        ASSERT_NE(tree.Trunk(), nullptr);
        tree.Trunk()->DescribeDirection(vLines);
        EXPECT_EQ(vLines.size(), c.bWarning ? 1u : 0u) << c.bDecorator << c.nVStyle << c.bMatch;
        if (!vLines.empty())
        {
            EXPECT_EQ(vLines.front(),
                      "<warning>Absolute V coord style used, consider relative to maintain aspect ratio\n");
        }
    }
}

// A property owner with the rows of an older file's generator.
class CLegacyRows : public EyePropertyContainer
{
  public:
    CLegacyRows(bool bBranch, size_t nRows, int32_t nBase)
    {
        SetName("Rows");
        if (bBranch)
            CreateProperty("Geometry Types:Branch", EyeProperty::eInteger, true)->SetInt(1);
        pTable = CreateMultiProperty("Materials:Branch", {":%d:Material", ":%d:Weight"},
                                     {EyeProperty::eInteger, EyeProperty::eReal}, true);
        for (size_t i = 0; i < nRows; ++i)
        {
            pTable->AddRow();
            pTable->GetChild(static_cast<int>(i), 0)->SetInt(nBase + static_cast<int32_t>(i));
            pTable->GetChild(static_cast<int>(i), 1)->SetReal(0.5 + static_cast<double>(i));
        }
    }
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "LegacyRows"; }
    EyeMultiProperty* pTable = nullptr;
};

// Material rows go to a target without rows (which gets the source's row count first); a target with
// rows keeps them; a source without "Geometry Types:Branch" gives none.
TEST(BranchPropertyUpkeep, MaterialRowsTransfer)
{
    struct SCase
    {
        bool bSourceSwitch;
        size_t nTargetRows;
        size_t nExpectedRows;
        int32_t nFirstMaterial;
    };
    const SCase aCases[] = {{true, 0, 3, 10}, {true, 1, 1, 50}, {false, 0, 0, -1}};
    for (const SCase& c : aCases)
    {
        CLegacyRows cSource(c.bSourceSwitch, 3, 10);
        CLegacyRows cTarget(false, c.nTargetRows, 50);
        const CBranchNode cKind;
        cKind.DescribeMaterialGroups(&cSource, &cTarget, false);
        ASSERT_EQ(cTarget.pTable->GetRowCount(), c.nExpectedRows);
        if (c.nExpectedRows == 3)
        {
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(cTarget.pTable->GetChild(i, 0)->GetInt(), 10 + i);
                EXPECT_NEAR(cTarget.pTable->GetChild(i, 1)->GetReal(), 0.5 + i, 1e-6);
            }
        }
        else if (c.nExpectedRows == 1)
        {
            EXPECT_EQ(cTarget.pTable->GetChild(0, 0)->GetInt(), c.nFirstMaterial);
        }
    }
}
} // namespace

namespace
{
// Texture-coordinate rows of an older file: the base style (when given) and one detail row.
struct CLegacyTexCoords : public EyePropertyContainer
{
    CLegacyTexCoords(bool bBaseStyle, double fTwist)
    {
        if (bBaseStyle)
            CreateProperty("Texture Coordinates:Base:Style", EyeProperty::eInteger, true)->SetInt(3);
        CreateProperty("Texture Coordinates:Detail:Twist", EyeProperty::eReal, true)->SetReal(fTwist);
    }
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "LegacyTexCoords"; }
    double Twist() { return FindProperty("Texture Coordinates:Detail:Twist")->GetReal(); }
};
} // namespace

// The detail texture rows travel only between two objects that both have the base style row.
TEST(BranchPropertyUpkeep, DetailTextureRowsNeedTheBaseStyleOnBothSides)
{
    struct SCase
    {
        bool bSourceStyle;
        bool bTargetStyle;
        double fExpected;
    };
    for (const SCase& c : {SCase{true, true, 2.5}, SCase{false, true, 0.75}, SCase{true, false, 0.75}})
    {
        CLegacyTexCoords cSource(c.bSourceStyle, 2.5);
        CLegacyTexCoords cTarget(c.bTargetStyle, 0.75);
        const CBranchNode cKind;
        cKind.DescribeMaterialGroups(&cSource, &cTarget, true);
        EXPECT_NEAR(cTarget.Twist(), c.fExpected, 1e-9) << c.bSourceStyle << c.bTargetStyle;
    }
}
