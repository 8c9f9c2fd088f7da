// Zones on an upright trunk: the zone's centre, radius and area from its placement values, shoots that
// grow only inside the disc, shoots on a zone mesh under surface adhesion and sink, the same shoots at one
// and at eight threads, and the zone's node record with its mesh skins.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "generators/zone/ZoneNode.h"
#include "model/geometry/MeshInfo.h"

#include <omp.h>

namespace
{
class ZoneTest : public CTreeDocumentTestBase
{
  protected:
    void SetUp() override
    {
        CTreeDocumentTestBase::SetUp();
        CGenerator* pTree = Model().FindTreeGenerator();
        m_pTrunk = AddGenerator("Branch", pTree, "Trunk");
        ASSERT_NE(m_pTrunk, nullptr);
        SetCurve(m_pTrunk, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(m_pTrunk, "Skin:Radius:Absolute", 1.0f);
        SetCurve(m_pTrunk, "Skin:Radius:+ % of parent", 0.0f);
        m_pZones = AddGenerator("Zone", m_pTrunk, "Zones");
        ASSERT_NE(m_pZones, nullptr);
        SetCurve(m_pZones, "Generation:Frequency", 1.0f);
        m_pLeaves = AddGenerator("Branch", m_pZones, "Shoots");
        ASSERT_NE(m_pLeaves, nullptr);
        SetCurve(m_pLeaves, "Generation:Frequency", 30.0f);
    }

    static void SetCurve(CGenerator* pGenerator, const char* szName, float fValue)
    {
        EyeProperty* p = pGenerator->FindProperty(szName);
        ASSERT_NE(p, nullptr) << szName;
        if (p->IsSplineProperty())
            static_cast<CSplineProperty*>(p)->SetValue(fValue);
        else
            p->SetReal(fValue);
        pGenerator->EyePropertyContainer::Update();
    }
    static void SetFlag(CGenerator* pGenerator, const char* szName, bool bValue)
    {
        EyeProperty* p = pGenerator->FindProperty(szName);
        ASSERT_NE(p, nullptr) << szName;
        p->SetBool(bValue);
        pGenerator->EyePropertyContainer::Update();
    }

    void Compute()
    {
        Model().MarkAllDirty();
        ASSERT_TRUE(Model().ComputeModel());
    }

    CZoneNode* Zone() const
    {
        return m_pZones->GetNodes().empty() ? nullptr
                                            : dynamic_cast<CZoneNode*>(m_pZones->GetNodes().front());
    }

    std::vector<CNode*> PlacedShoots() const
    {
        std::vector<CNode*> v;
        for (CNode* p : m_pLeaves->GetNodes())
            if (p != nullptr && p->m_bValidPosition && !p->m_bDeleted)
                v.push_back(p);
        return v;
    }

    // A mesh asset stored in the model file, of one triangle in the zone's plane (z = 0) and one tilted 45
    // degrees about the X axis, each of area 2, set as the mesh of every zone node; answers its id.
    int32_t UseTwoTriangleMesh()
    {
        CAssets* pAssets = Model().GetAssets();
        const unsigned nIndex = pAssets->AddMesh("Zone patch", 71);
        SMeshInfo& rMesh = static_cast<SMeshInfo&>(pAssets->GetMeshes()[nIndex]);
        SMeshData& rLevel = rMesh.m_vLods[0];
        const float c = std::sqrt(0.5f);
        const EyeVec3 aPositions[6] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0},
                                       {-1, 1, 0},  {1, 1, 0},  {0, 1 + c * 2, c * 2}};
        const EyeVec3 vTilted(0.0f, -c, c);
        rLevel.m_vVertices.assign(6, SMeshVertex());
        for (int i = 0; i < 6; ++i)
        {
            rLevel.m_vVertices[size_t(i)].m_vPosition = aPositions[i];
            rLevel.m_vVertices[size_t(i)].m_vNormal = i < 3 ? EyeVec3(0, 0, 1) : vTilted;
            // The flat triangle in the left part of the texture, the tilted one in the right.
            rLevel.m_vVertices[size_t(i)].m_vTexCoords = EyeVec2(i < 3 ? 0.2f : 0.9f, 0.5f);
        }
        rLevel.m_vIndices = {0, 1, 2, 3, 4, 5};
        // The library prepares the level as it does a loaded one (unitized, with its quads and lightmap
        // coordinates); the zones use it at its actual size.
        CAssets::SMesh& rAsset = pAssets->GetMeshes()[nIndex];
        rAsset.m_bEmbedded = true;
        pAssets->LoadMeshFile(rAsset, -1);
        const int32_t nId = pAssets->GetMeshes()[nIndex].m_nID;
        Model().RefreshMeshChoices(true, true);
        SetFlag(m_pZones, "Meshes:Enable", true);
        SetFlag(m_pZones, "Meshes:Include in model", true);
        SetFlag(m_pZones, "Meshes:Use actual size", true);
        // Every zone node carries the mesh as its own choice.
        Compute();
        for (CNode* pNode : m_pZones->GetNodes())
            pNode->SetSecondValue(0, nId);
        return nId;
    }

    CGenerator* m_pTrunk = nullptr;
    CGenerator* m_pZones = nullptr;
    CGenerator* m_pLeaves = nullptr;
};

TEST_F(ZoneTest, CentreRadiusAndAreaFollowThePlacementValues)
{
    struct SCase
    {
        const char* m_szName;
        float m_fMin, m_fMax, m_fDistance, m_fExponent, m_fRadius;
        float m_fExpectedDistance; // beyond the parent's surface
        float m_fExpectedRadius;
    };
    const SCase aCases[] = {
        {"halfway between the distances", 1.0f, 3.0f, 0.5f, 1.0f, 2.0f, 2.0f, 2.0f},
        {"distance 1 gives the maximum", 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f},
        {"exponent 0 gives the maximum", 0.0f, 2.0f, 0.25f, 0.0f, 1.0f, 2.0f, 1.0f},
        {"a minimum above the maximum wins", 3.0f, 1.0f, 0.9f, 1.0f, 0.5f, 3.0f, 0.5f},
        {"a radius of 0 keeps a tiny disc", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0001f},
    };
    // Flat profiles along the parent: the distances are their values.
    for (const char* szName : {"Placement:Min distance", "Placement:Max distance"})
        static_cast<CSplineProperty*>(m_pZones->FindProperty(szName))->GetProfileSpline().SetPreset(1);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SetCurve(m_pZones, "Placement:Min distance", c.m_fMin);
        SetCurve(m_pZones, "Placement:Max distance", c.m_fMax);
        SetCurve(m_pZones, "Placement:Distance", c.m_fDistance);
        // No variance: the distance is the value itself.
        static_cast<CSplineProperty*>(m_pZones->FindProperty("Placement:Distance"))->SetVariance(0.0f);
        SetCurve(m_pZones, "Placement:Exponent", c.m_fExponent);
        SetCurve(m_pZones, "Placement:Radius", c.m_fRadius);
        ASSERT_NO_FATAL_FAILURE(Compute());
        CZoneNode* pZone = Zone();
        ASSERT_NE(pZone, nullptr);
        ASSERT_TRUE(pZone->m_bValidPosition);
        // The parent answers 0.85 of its radius where the zone sits.
        const float fSurface = pZone->m_fParentRadius / 0.85f;
        EXPECT_GT(fSurface, 0.0f);
        const EyeVec3 vOut = pZone->m_vCentre - pZone->m_vecStart;
        EXPECT_NEAR(vOut.Length(), c.m_fExpectedDistance + fSurface, 1e-4f);
        EXPECT_NEAR(pZone->m_fRadius, c.m_fExpectedRadius, 1e-6f);
        EXPECT_NEAR(pZone->m_fArea, 6.2831855f * c.m_fExpectedRadius * c.m_fExpectedRadius, 1e-5f);
        EXPECT_NEAR(pZone->GetLength(), std::sqrt(pZone->m_fArea), 1e-6f);
    }
}

TEST_F(ZoneTest, AlignmentTurnsTheFrameTowardUp)
{
    // A leaning trunk: the zones' second axis does not point as high as it could.
    SetCurve(m_pTrunk, "Spine:Orientation:Start angle", 0.3f);
    SetCurve(m_pZones, "Placement:Orientation:Up rotation", 0.0f);
    std::vector<float> vUp;
    float fHighest = 0.0f;
    for (float fAlignment : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(fAlignment);
        SetCurve(m_pZones, "Placement:Orientation:Alignment", fAlignment);
        ASSERT_NO_FATAL_FAILURE(Compute());
        ASSERT_NE(Zone(), nullptr);
        const EyeMatrix3& F = Zone()->m_matStartFrame;
        // The highest the second axis can point, square to the third.
        const float fThirdUp = F.GetRow(2).z;
        fHighest = std::sqrt(std::max(0.0f, 1.0f - fThirdUp * fThirdUp));
        vUp.push_back(F.GetRow(1).z);
    }
    // Alignment 1 turns the second axis as high as it goes; halfway lies between.
    EXPECT_LT(vUp[0], fHighest - 0.05f) << "the case shows a turn";
    EXPECT_NEAR(vUp[2], fHighest, 1e-3f);
    EXPECT_GT(vUp[1], vUp[0]);
    EXPECT_LT(vUp[1], vUp[2]);
}

TEST_F(ZoneTest, HangAndPlaceAtOriginSetTheFrame)
{
    SetCurve(m_pZones, "Placement:Orientation:Hang", 1.0f);
    ASSERT_NO_FATAL_FAILURE(Compute());
    ASSERT_NE(Zone(), nullptr);
    const EyeVec3 z = Zone()->m_matStartFrame.GetRow(2);
    // Up rotation turns about Z and right rotation is 0: the third axis points straight up.
    EXPECT_NEAR(z.z, 1.0f, 1e-4f);

    SetFlag(m_pZones, "Meshes:Place at origin", true);
    ASSERT_NO_FATAL_FAILURE(Compute());
    CZoneNode* pZone = Zone();
    ASSERT_NE(pZone, nullptr);
    EXPECT_EQ(pZone->m_vCentre, EyeVec3(0, 0, 0));
    EyeMatrix3 I;
    I.SetIdentity();
    EXPECT_EQ(pZone->m_matStartFrame, I);
}

TEST_F(ZoneTest, ShootsGrowOnlyInsideTheDisc)
{
    SetCurve(m_pZones, "Placement:Radius", 1.5f);
    SetCurve(m_pZones, "Placement:Max distance", 0.5f);
    ASSERT_NO_FATAL_FAILURE(Compute());
    CZoneNode* pZone = Zone();
    ASSERT_NE(pZone, nullptr);
    const std::vector<CNode*> vLeaves = PlacedShoots();
    // One zone on the trunk and 30 shoots per zone (an absolute frequency, no knockout): each one finds
    // its place on the disc, so all 30 are placed.
    ASSERT_EQ(m_pZones->GetNodes().size(), 1u);
    ASSERT_EQ(vLeaves.size(), 30u);
    const EyeVec3 vAxis = pZone->m_matStartFrame.GetRow(2);
    size_t nInside = 0;
    for (CNode* pLeaf : vLeaves)
    {
        const EyeVec3 d = pLeaf->m_vecStart - pZone->m_vCentre;
        const bool bInside = std::fabs(d.Dot(vAxis)) < 1e-3f && d.Length() <= pZone->m_fRadius + 1e-3f;
        nInside += bInside ? 1 : 0;
    }
    EXPECT_EQ(nInside, vLeaves.size()) << "no shoot outside the zone";
    // The ring and the disc outline the zone: 256 segments for a small radius.
    EXPECT_EQ(pZone->m_cRingSkin.m_uiNumVertices, 258u);
    EXPECT_EQ(pZone->m_cRingSkin.m_uiNumIndices, 514u);
    EXPECT_EQ(pZone->m_cDiscSkin.m_uiNumIndices, 3u * 255u);
}

// A zone computed again in its place shows every shoot below it until the next cull decides.
TEST_F(ZoneTest, APlacedZoneClearsTheCullsBelowIt)
{
    ASSERT_NO_FATAL_FAILURE(Compute());
    CZoneNode* pZone = Zone();
    ASSERT_NE(pZone, nullptr);
    const std::vector<CNode*> vShoots = PlacedShoots();
    ASSERT_FALSE(vShoots.empty());
    for (CNode* pShoot : vShoots)
        pShoot->SetCulled(true);
    pZone->ComputeNode();
    ASSERT_TRUE(pZone->m_bValidPosition);
    for (CNode* pShoot : vShoots)
        EXPECT_FALSE(pShoot->IsCulled());
}

// A node-level change marks the zone for what its records ask: a compute, a geometry step or nothing
// (lighting values). Several values changed at once never lose a compute that one of them asks for.
TEST_F(ZoneTest, NodeLevelChangesMarkTheZoneForWhatTheyAsk)
{
    struct SCase
    {
        std::vector<const char*> m_vNames;
        bool m_bCompute, m_bGeometry;
    };
    const SCase aCases[] = {
        {{"Ambient Occlusion:Offset"}, false, false},
        {{"Meshes:Level of detail"}, false, true},
        {{"Placement:Radius"}, true, true},
        {{"Ambient Occlusion:Offset", "Placement:Radius"}, true, true},
        {{"Meshes:Level of detail", "Lightmap:Weight"}, true, true},
    };
    // Each case sets values no earlier case left as the node's edits.
    float fValue = 0.5f;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_vNames.front()) + (c.m_vNames.size() > 1 ? " and more" : ""));
        fValue += 0.05f;
        ASSERT_NO_FATAL_FAILURE(Compute());
        CZoneNode* pZone = Zone();
        ASSERT_NE(pZone, nullptr);
        pZone->RefreshNodeProperties();
        ASSERT_TRUE(pZone->m_bHasNodeProperties);
        ASSERT_FALSE(pZone->m_bNeedsCompute);
        ASSERT_FALSE(pZone->m_bNeedsGeometry);
        for (const char* szName : c.m_vNames)
        {
            EyeProperty* pProperty = pZone->FindProperty(szName);
            ASSERT_NE(pProperty, nullptr) << szName;
            if (pProperty->IsSplineProperty())
                static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
            else
                pProperty->SetReal(fValue);
            ASSERT_TRUE(pProperty->IsModified()) << szName;
        }
        pZone->EyePropertyContainer::Update();
        EXPECT_EQ(pZone->m_bNeedsCompute, c.m_bCompute);
        EXPECT_EQ(pZone->m_bNeedsGeometry, c.m_bGeometry);
        pZone->DeleteNodeProperties();
    }
}

TEST_F(ZoneTest, ShootsOnTheMeshFollowAdhesionAndSink)
{
    UseTwoTriangleMesh();
    struct SCase
    {
        const char* m_szName;
        float m_fAdhesion, m_fConstantSink, m_fSlopeSink;
    };
    const SCase aCases[] = {{"no adhesion, no sink", 0, 0, 0},
                            {"full adhesion", 1, 0, 0},
                            {"constant sink", 0, 0.25f, 0},
                            {"slope sink", 0, 0, 0.5f}};
    std::vector<EyeVec3> vUnsunk;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SetCurve(m_pZones, "Meshes:Growth:Surface Adhesion", c.m_fAdhesion);
        SetCurve(m_pZones, "Meshes:Growth:Constant sink", c.m_fConstantSink);
        SetCurve(m_pZones, "Meshes:Growth:Slope based sink", c.m_fSlopeSink);
        ASSERT_NO_FATAL_FAILURE(Compute());
        CZoneNode* pZone = Zone();
        ASSERT_NE(pZone, nullptr);
        ASSERT_TRUE(pZone->m_bMeshMode);
        ASSERT_EQ(pZone->m_vTriangles.size(), 2u);
        EXPECT_NEAR(pZone->m_fArea, 4.0f, 1e-3f);
        {
            // The skin holds the mesh where it is drawn and exported: the first corner at (-1, -1, 0) of
            // the zone frame about the centre.
            const CSkin& rSkin = pZone->m_vMeshSkins.front();
            const EyeVec3 vExpected =
                pZone->m_vCentre + pZone->m_matStartFrame.TransformVector(EyeVec3(-1.0f, -1.0f, 0.0f));
            EXPECT_LT((rSkin.m_pVertices[0].m_vPosition - vExpected).Length(), 1e-4f);
        }
        const std::vector<CNode*> vLeaves = PlacedShoots();
        ASSERT_GE(vLeaves.size(), 4u);
        const EyeMatrix3& F = pZone->m_matStartFrame;
        const EyeVec3 vAxis = F.GetRow(2);
        const EyeVec3 vTilted = F.TransformVector(EyeVec3(0.0f, -std::sqrt(0.5f), std::sqrt(0.5f)));
        size_t nFlat = 0, nTilted = 0;
        for (size_t i = 0; i < vLeaves.size(); ++i)
        {
            // Local coordinates of the leaf's place in the zone frame.
            const EyeVec3 d = vLeaves[i]->m_vecStart - pZone->m_vCentre;
            const EyeVec3 l(d.Dot(F.GetRow(0)), d.Dot(F.GetRow(1)), d.Dot(F.GetRow(2)));
            const bool bOnTilted = l.y > 1.0f + 1e-3f || std::fabs(l.z) > 1e-3f + c.m_fConstantSink;
            nTilted += bOnTilted ? 1 : 0;
            nFlat += bOnTilted ? 0 : 1;
            if (c.m_fConstantSink == 0.0f && c.m_fSlopeSink == 0.0f)
            {
                vUnsunk.push_back(vLeaves[i]->m_vecStart);
                // On the patch: z = 0 on the flat triangle, z = y - 1 on the tilted one.
                EXPECT_NEAR(bOnTilted ? l.z - (l.y - 1.0f) : l.z, 0.0f, 1e-3f);
            }
            else if (i < vUnsunk.size())
            {
                // The same child, moved against the zone axis by the sink.
                const float fSlopePart = bOnTilted ? (std::sqrt(0.5f) - 1.0f) * -0.5f * c.m_fSlopeSink : 0.0f;
                const EyeVec3 vMove = vLeaves[i]->m_vecStart - vUnsunk[i];
                EXPECT_NEAR(vMove.Dot(vAxis), -(c.m_fConstantSink + fSlopePart), 1e-3f);
            }
            if (c.m_fAdhesion == 1.0f && bOnTilted)
            {
                EXPECT_NEAR(vLeaves[i]->m_matAttachFrame.GetRow(2).Dot(vTilted), 1.0f, 1e-3f);
            }
            if (c.m_fAdhesion == 0.0f)
            {
                EXPECT_NEAR(vLeaves[i]->m_matAttachFrame.GetRow(2).Dot(vAxis), 1.0f, 1e-4f);
            }
        }
        EXPECT_GT(nFlat, 0u);
        EXPECT_GT(nTilted, 0u);
    }
}

TEST_F(ZoneTest, MeshSkinsTravelInTheNodeRecord)
{
    UseTwoTriangleMesh();
    ASSERT_NO_FATAL_FAILURE(Compute());
    CZoneNode* pZone = Zone();
    ASSERT_NE(pZone, nullptr);
    ASSERT_TRUE(pZone->m_bMeshMode);
    // Three levels of detail in the node.
    pZone->m_vMeshSkins.resize(3, pZone->m_vMeshSkins.front());
    pZone->m_vMeshSkins[2].ResizeVertices(3);
    pZone->SetSecondValue(0, -2);
    EyeMasterXMLInterface xml;
    xml.NewDocument("Node", "");
    pZone->Save(&xml);
    const std::string strText = xml.SaveToString();
    EXPECT_NE(strText.find("<AltOffset>-2</AltOffset>"), std::string::npos);
    EXPECT_NE(strText.find("ZoneMeshSkin"), std::string::npos);
    EXPECT_NE(strText.find("Count=\"2\""), std::string::npos);
    EXPECT_NE(strText.find("Level=\"2\""), std::string::npos);

    CZoneNode cRead;
    EyeMasterXMLInterface in;
    ASSERT_TRUE(in.LoadFromString(strText));
    cRead.Load(&in);
    EXPECT_EQ(cRead.GetSecondValue(0), -2);
    ASSERT_EQ(cRead.m_vMeshSkins.size(), 3u);
    EXPECT_EQ(cRead.m_vMeshSkins[0].m_uiNumVertices, pZone->m_vMeshSkins[0].m_uiNumVertices);
    EXPECT_EQ(cRead.m_vMeshSkins[2].m_uiNumVertices, 3u);
    // -2 stays -2 as the mesh id.
    EXPECT_EQ(cRead.GetMeshId(), -2);
}

TEST_F(ZoneTest, TextureMasksKeepShootsToTheirPartOfTheMesh)
{
    UseTwoTriangleMesh();
    CAssets* pAssets = Model().GetAssets();
    SAssetMask& rMask = pAssets->GetMasks()[pAssets->AddMask("Left half", 5)];
    rMask.m_eType = 1;
    rMask.m_fMinU = 0.0f;
    rMask.m_fMaxU = 0.5f;
    Model().RefreshMaskChoices();
    m_pLeaves->DropMask(5);
    SetFlag(m_pZones, "Meshes:Growth:Adapt to masks", true);
    SetCurve(m_pZones, "Meshes:Growth:Iteration scale", 2.0f);
    struct SCase
    {
        const char* m_szName;
        bool m_bExclusive;
    };
    for (const SCase& c :
         {SCase{"the mask's window", false}, SCase{"outside an exclusive mask's window", true}})
    {
        SCOPED_TRACE(c.m_szName);
        pAssets->GetMasks()[pAssets->GetMaskIndex(5)].m_bExclusive = c.m_bExclusive;
        Model().RefreshMaskChoices();
        ASSERT_NO_FATAL_FAILURE(Compute());
        CZoneNode* pZone = Zone();
        ASSERT_NE(pZone, nullptr);
        // An exclusive mask removes no triangle from the list; it turns the test of each point round.
        ASSERT_EQ(pZone->m_mapMaskedTriangles.size(), 1u);
        EXPECT_EQ(pZone->m_mapMaskedTriangles.begin()->second.m_vTriangles.size(), c.m_bExclusive ? 2u : 1u);
        const std::vector<CNode*> vShoots = PlacedShoots();
        ASSERT_GE(vShoots.size(), 2u);
        for (CNode* pShoot : vShoots)
        {
            const EyeVec3 d = pShoot->m_vecStart - pZone->m_vCentre;
            const bool bOnTilted = d.Dot(pZone->m_matStartFrame.GetRow(1)) > 1.0f + 1e-3f;
            EXPECT_EQ(bOnTilted, c.m_bExclusive);
        }
    }
}

TEST_F(ZoneTest, TheLevelOfDetailCurvePicksTheMeshLevel)
{
    const int32_t nMesh = UseTwoTriangleMesh();
    // Level 1 holds the flat triangle only, level 2 the tilted one.
    SMeshInfo* pMesh = Model().GetAssets()->GetMeshInfo(nMesh);
    ASSERT_NE(pMesh, nullptr);
    ASSERT_EQ(pMesh->m_vLods.size(), 3u);
    const std::vector<SMeshVertex> vAll = pMesh->m_vLods[0].m_vVertices;
    auto SetLevels = [&](bool bLower)
    {
        for (size_t L = 1; L < 3; ++L)
        {
            pMesh->m_vLods[L].m_vVertices.clear();
            pMesh->m_vLods[L].m_vIndices.clear();
            if (!bLower)
                continue;
            pMesh->m_vLods[L].m_vVertices.assign(vAll.begin() + (L == 1 ? 0 : 3),
                                                 vAll.begin() + (L == 1 ? 3 : 6));
            pMesh->m_vLods[L].m_vIndices = {0, 1, 2};
        }
    };
    struct SCase
    {
        float m_fCurve;
        bool m_bLowerLevels;
        uint32_t m_uiVertices;
        int m_nFirstOfAll; // the level's first vertex among the six, -1 for an empty skin
    };
    const SCase aCases[] = {{1.0f, true, 6, 0},
                            {0.5f, true, 3, 0},
                            {0.2f, true, 3, 3},
                            {0.2f, false, 6, 0},
                            {-0.1f, true, 0, -1}};
    CSplineProperty* pLod = static_cast<CSplineProperty*>(m_pZones->FindProperty("Meshes:Level of detail"));
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.m_fCurve << (c.m_bLowerLevels ? " with" : " without") << " lower levels");
        SetLevels(c.m_bLowerLevels);
        EyeBezierSpline& rCurve = pLod->GetProfileSpline();
        rCurve.Clear();
        rCurve.AddControlPoint(EyeVec2(0.0f, c.m_fCurve), EyeVec2(1.0f, 0.0f), 0.1f);
        rCurve.AddControlPoint(EyeVec2(1.0f, c.m_fCurve), EyeVec2(1.0f, 0.0f), 0.1f);
        pLod->NotifyChanged();
        m_pZones->EyePropertyContainer::Update();
        ASSERT_NO_FATAL_FAILURE(Compute());
        CZoneNode* pZone = Zone();
        ASSERT_NE(pZone, nullptr);
        ASSERT_EQ(pZone->m_vMeshSkins.size(), 1u);
        const CSkin& rSkin = pZone->m_vMeshSkins.front();
        EXPECT_EQ(rSkin.m_uiNumVertices, c.m_uiVertices);
        EXPECT_EQ(pZone->m_vTriangles.size(), c.m_uiVertices / 3);
        if (c.m_nFirstOfAll >= 0 && rSkin.m_uiNumVertices > 0)
        {
            const EyeVec3 vExpected =
                pZone->m_vCentre + pZone->m_matStartFrame.TransformVector(
                                       vAll[size_t(c.m_nFirstOfAll)].m_vPosition * pMesh->GetLevelBase(0));
            EXPECT_LT((rSkin.m_pVertices[0].m_vPosition - vExpected).Length(), 1e-3f);
        }
    }
}

TEST_F(ZoneTest, SkinsToDrawFollowTheModeAndThePass)
{
    ASSERT_NO_FATAL_FAILURE(Compute());
    CZoneNode* pZone = Zone();
    ASSERT_NE(pZone, nullptr);
    auto Skins = [&](int32_t nLod, bool bPass)
    {
        std::vector<CSkin*> v;
        pZone->CollectSkins(nLod, v, bPass);
        return v;
    };
    // An outline: the ring and the disc, the disc alone for the pass that takes hidden nodes.
    EXPECT_EQ(Skins(0, false), (std::vector<CSkin*>{&pZone->m_cRingSkin, &pZone->m_cDiscSkin}));
    EXPECT_EQ(Skins(0, true), (std::vector<CSkin*>{&pZone->m_cDiscSkin}));
    // While the occlusion volume is rendered only meshes that are part of the model count.
    Model().m_bOcclusionRender = true;
    EXPECT_TRUE(Skins(0, false).empty());
    Model().m_bOcclusionRender = false;
    // A hidden generator's zones give skins only to the pass that takes hidden nodes.
    m_pZones->SetHidden(true);
    EXPECT_TRUE(Skins(0, false).empty());
    EXPECT_EQ(Skins(0, true).size(), 1u);
    m_pZones->SetHidden(false);

    UseTwoTriangleMesh();
    ASSERT_NO_FATAL_FAILURE(Compute());
    pZone = Zone();
    ASSERT_NE(pZone, nullptr);
    ASSERT_TRUE(pZone->m_bMeshMode);
    EXPECT_EQ(Skins(0, false), (std::vector<CSkin*>{&pZone->m_vMeshSkins.front()}));
    EXPECT_TRUE(Skins(1, false).empty()) << "no skin beyond the zone's levels";
    Model().m_bOcclusionRender = true;
    EXPECT_EQ(Skins(0, false).size(), 1u);
    SetFlag(m_pZones, "Meshes:Include in model", false);
    ASSERT_NO_FATAL_FAILURE(Compute());
    pZone = Zone();
    ASSERT_NE(pZone, nullptr);
    EXPECT_TRUE(Skins(0, false).empty()) << "a mesh left out of the model casts no occlusion";
    Model().m_bOcclusionRender = false;
}

// The geometry kinds a zone's skins go to in its generator's batches: the ring as overlay lines and
// the disc as the dark overlay, a mesh as zone geometry, or with wind as branch geometry.
TEST_F(ZoneTest, SkinsUploadIntoTheBatchesOfTheirKind)
{
    auto UploadedKinds = [&]()
    {
        CZoneNode* pZone = Zone();
        std::vector<int32_t> vKinds;
        if (pZone == nullptr)
            return vKinds;
        m_pZones->ResizeGeometryBatches(1);
        for (auto& rRow : m_pZones->m_vGeometryBatches)
            rRow.resize(1);
        pZone->m_bShown = true;
        pZone->m_bGeometryUploaded = false;
        pZone->UploadGeometry(0, 0, 0, 1, true);
        EXPECT_TRUE(pZone->m_bGeometryUploaded);
        for (const auto& rEntry : m_pZones->m_vGeometryBatches[0][0])
            if (!rEntry.second->IsEmpty())
                vKinds.push_back(rEntry.first.m_nKind);
        return vKinds;
    };
    ASSERT_NO_FATAL_FAILURE(Compute());
    EXPECT_EQ(UploadedKinds(), (std::vector<int32_t>{16, 17}));
    UseTwoTriangleMesh();
    ASSERT_NO_FATAL_FAILURE(Compute());
    EXPECT_EQ(UploadedKinds(), (std::vector<int32_t>{15}));
    SetFlag(m_pZones, "Meshes:Apply wind", true);
    ASSERT_NO_FATAL_FAILURE(Compute());
    EXPECT_EQ(UploadedKinds(), (std::vector<int32_t>{0}));
    // With wind the skin is stored in world coordinates without an anchor.
    ASSERT_NE(Zone(), nullptr);
    EXPECT_FALSE(Zone()->m_vMeshSkins.front().m_bAnchorOffset);
}

TEST_F(ZoneTest, OnlyIncludedMeshesAreExported)
{
    UseTwoTriangleMesh();
    struct SCase
    {
        const char* m_szName;
        bool m_bMeshes, m_bInclude;
        int m_nLod;
        size_t m_nBatches;
    };
    const SCase aCases[] = {{"an included mesh", true, true, 0, 1},
                            {"a mesh left out of the model", true, false, 0, 0},
                            {"a level the zone has no skin for", true, true, 1, 0},
                            {"an outline", false, true, 0, 0}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SetFlag(m_pZones, "Meshes:Enable", c.m_bMeshes);
        SetFlag(m_pZones, "Meshes:Include in model", c.m_bInclude);
        ASSERT_NO_FATAL_FAILURE(Compute());
        CZoneNode* pZone = Zone();
        ASSERT_NE(pZone, nullptr);
        EXPECT_EQ(pZone->m_bHasSkin, c.m_bMeshes && c.m_bInclude);
        SExportOptions sOptions;
        sOptions.m_nCurrentLod = c.m_nLod;
        CExportContext cContext(&Model(), sOptions);
        pZone->CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), c.m_nBatches);
        if (c.m_nBatches == 0)
            continue;
        const SExportBatch& b = cContext.m_vBatches.front();
        EXPECT_EQ(b.m_eGeometryType, eExportMeshes);
        EXPECT_EQ(b.m_pNode, pZone);
        ASSERT_NE(b.m_pSkin, nullptr);
        EXPECT_EQ(b.m_pSkin->m_uiNumVertices, 6u);
        EXPECT_EQ(b.m_pSkin->GetTriangleCount(), 2u);
    }
}

// Saved, opened and saved again, a model whose zones carry an embedded mesh gives the same file, with the
// zones' mesh choice and their mesh skins in it.
TEST_F(ZoneTest, MeshZonesRoundTripThroughAModelFile)
{
    const int32_t nMesh = UseTwoTriangleMesh();
    ASSERT_NO_FATAL_FAILURE(Compute());
    const std::string strFirst = Path("zones.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    const std::string strFirstText =
        BranchTest::WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strFirst)));
    EXPECT_NE(strFirstText.find("<ZoneMeshSkin"), std::string::npos);
    EXPECT_NE(strFirstText.find("<AltOffset>" + std::to_string(nMesh) + "</AltOffset>"), std::string::npos);

    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFirst, false));
    rCopy.m_cTreeModel.MarkAllDirty();
    EXPECT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    CGenerator* pZones = FindGeneratorByName(rCopy, "Zones");
    ASSERT_NE(pZones, nullptr);
    ASSERT_FALSE(pZones->GetNodes().empty());
    auto* pZone = dynamic_cast<CZoneNode*>(pZones->GetNodes().front());
    ASSERT_NE(pZone, nullptr);
    EXPECT_TRUE(pZone->m_bMeshMode);
    ASSERT_EQ(pZone->m_vMeshSkins.size(), 1u);
    EXPECT_EQ(pZone->m_vMeshSkins.front().m_uiNumVertices, 6u);
    const std::string strSecond = Path("zones-again.gxm");
    ASSERT_TRUE(rCopy.Save(strSecond, false, false));
    m_pApp->m_pDocument = m_pDocument.get();
    EXPECT_EQ(FirstDifference(strFirstText,
                              BranchTest::WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strSecond)))),
              "");
}

class ZoneThreadCounts : public ZoneTest
{
};

TEST_F(ZoneThreadCounts, ShootsAreTheSameAtOneAndEightThreads)
{
    UseTwoTriangleMesh();
    SetCurve(m_pZones, "Generation:Frequency", 3.0f);
    SetCurve(m_pZones, "Meshes:Growth:Surface Adhesion", 0.5f);
    const int nThreads = omp_get_max_threads();
    std::vector<std::vector<float>> vRuns;
    for (int n : {1, 8})
    {
        omp_set_num_threads(n);
        ASSERT_NO_FATAL_FAILURE(Compute());
        std::vector<float> v;
        for (CNode* p : PlacedShoots())
            for (int k = 0; k < 3; ++k)
                v.push_back(p->m_vecStart[k]);
        vRuns.push_back(v);
    }
    omp_set_num_threads(nThreads);
    ASSERT_FALSE(vRuns[0].empty());
    EXPECT_EQ(vRuns[0], vRuns[1]);
}

// Shoots that adapt to masks share their zone's cache of masked triangle lists: with enough of them
// the nodes are computed by a team of workers that all reach the empty cache at once.
TEST_F(ZoneThreadCounts, MaskAdaptedShootsAreTheSameWhenComputedByATeam)
{
    UseTwoTriangleMesh();
    SetCurve(m_pZones, "Generation:Frequency", 3.0f);
    SetFlag(m_pZones, "Meshes:Growth:Adapt to masks", true);
    SetCurve(m_pZones, "Meshes:Growth:Iteration scale", 1.0f);
    SetCurve(m_pLeaves, "Generation:Frequency", 60.0f);
    const int nThreads = omp_get_max_threads();
    std::vector<std::vector<float>> vRuns;
    for (int n : {1, 8, 8, 8})
    {
        omp_set_num_threads(n);
        ASSERT_NO_FATAL_FAILURE(Compute());
        std::vector<float> v;
        for (CNode* p : PlacedShoots())
            for (int k = 0; k < 3; ++k)
                v.push_back(p->m_vecStart[k]);
        vRuns.push_back(v);
        // One cached list per zone: the shoots' one set of masks.
        for (CNode* pNode : m_pZones->GetNodes())
            EXPECT_EQ(static_cast<CZoneNode*>(pNode)->m_mapMaskedTriangles.size(), 1u) << n;
    }
    omp_set_num_threads(nThreads);
    ASSERT_GT(m_pLeaves->GetNodes().size(), 64u) << "enough shoots for a team";
    ASSERT_FALSE(vRuns[0].empty());
    for (size_t i = 1; i < vRuns.size(); ++i)
        EXPECT_EQ(vRuns[0], vRuns[i]) << i;
}
} // namespace
