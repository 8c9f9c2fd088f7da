// The deprecated leaf kind: its schema, the deprecation message on every compute, placement by distance,
// card and mesh skins for fixed settings, bounds, the keep test and the node record in the model file
// (collision offset, stored skins and a checked slot count).

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/HandOverSupport.h"
#include "tests/generators/common/LeafTypeRowsSupport.h"
#include "tests/generators/common/NodeEditSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "eye/EyeMultiProperty.h"
#include "generators/common/Manipulator.h"
#include "generators/leaf/LeafNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/tree/SceneObjectFactory.h"
#include "support/NodeTestKinds.h"
#include "support/TestEnvironment.h"
#include "platform/OpenGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>

namespace
{
// Stands in for the application while it lives: generator table rows get their cells (the "Leaves:Type"
// rows), everything else goes to the application it replaced.
class CLeafKindRowApp : public EyeSysApp
{
  public:
    CLeafKindRowApp() : EyeSysApp(Detach(this)) {}
    ~CLeafKindRowApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    int GetWindMode() override { return m_pPrevious->GetWindMode(); }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious; // set by Detach before the members are initialised
};

struct SLeafKindAppHolder
{
    CLeafKindRowApp m_cApp;
};

// A trunk standing on the Tree generator with nLeaves deprecated leaves on it; the card and size rows
// have no variance, so that every leaf gets the row's value.
struct SOldLeafModel : SLeafKindAppHolder, BranchTest::SBranchModel
{
    explicit SOldLeafModel(int nLeaves = 6)
    {
        pLeaves = AddGeneratorOf<CLeafNode>(pTrunks, "Old leaves");
        SetCurve(pLeaves, "Generation:Frequency", static_cast<float>(nLeaves));
        for (const char* szName :
             {"Leaves:Size", "Cards:Aspect ratio", "Cards:X pivot offset", "Cards:Y pivot offset",
              "Cards:Leaf card offset A", "Cards:Leaf card offset B", "Cards:Leaf card offset C",
              "Cards:Leaf card offset D", "Placement:Distance"})
            Curve(pLeaves, szName)->SetVariance(0.0f);
        pLeaves->EyePropertyContainer::Update();
        FixSeeds(pLeaves);
    }
    // The list's one row draws cards (its Geometry cell 0) instead of the simple leaf.
    void UseCards()
    {
        EyeMultiProperty* pList = GetMaterialListProperty(pLeaves, CLeafNode::eType);
        ASSERT_NE(pList, nullptr);
        ASSERT_EQ(pList->GetRowCount(), 1u);
        pList->GetRow(0).at(0)->SetInt(0);
        pLeaves->EyePropertyContainer::Update();
    }
    std::vector<CLeafNode*> Leaves() const
    {
        std::vector<CLeafNode*> v;
        for (CNode* pNode : pLeaves->GetNodes())
            v.push_back(static_cast<CLeafNode*>(pNode));
        return v;
    }
    CGenerator* pLeaves = nullptr;
};

// A leaf without generator or parent: its curves answer 1, its size scalar is 1 and it has no sink, so
// placement and bounds follow from the values set on it alone.
struct SLoneLeaf
{
    SLoneLeaf()
    {
        cLeaf.m_matStartFrame.SetIdentity();
        cLeaf.m_vecStart = EyeVec3(1.0f, 2.0f, 3.0f);
    }
    void Set(int32_t nRecord, float fValue) { cLeaf.m_aNodeValues[nRecord].SetFloat(fValue); }
    // Gives the record a node edit with the code (1 ticked, 2 cleared) or the float offset.
    void EditInt(int32_t nRecord, int32_t nCode)
    {
        cLeaf.m_vEdits.emplace_back();
        cLeaf.m_vEdits.back().SetOffsetInt(nCode);
        cLeaf.m_aNodeValues[nRecord].m_nEditIndex = static_cast<int16_t>(cLeaf.m_vEdits.size() - 1);
    }
    void EditFloat(int32_t nRecord, float fOffset)
    {
        cLeaf.m_vEdits.emplace_back();
        cLeaf.m_vEdits.back().SetOffsetFloat(fOffset);
        cLeaf.m_aNodeValues[nRecord].m_nEditIndex = static_cast<int16_t>(cLeaf.m_vEdits.size() - 1);
    }
    CLeafNode cLeaf;
};

void ExpectNear(const EyeVec3& a, const EyeVec3& b, float fTolerance, const std::string& strWhat)
{
    EXPECT_NEAR(a.x, b.x, fTolerance) << strWhat;
    EXPECT_NEAR(a.y, b.y, fTolerance) << strWhat;
    EXPECT_NEAR(a.z, b.z, fTolerance) << strWhat;
}
} // namespace

using OldLeafDrawing = CGLTest;

// The vertex points of a level: one point per index of its skin, drawn at 12 pixels; the point size
// the caller had is back afterwards, so later point draws are not enlarged.
TEST_F(OldLeafDrawing, VertexPointsLeaveThePointSizeAsItWas)
{
    SOldLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Leaves().empty());
    CLeafNode* pLeaf = tree.Leaves().front();
    ASSERT_FALSE(pLeaf->m_vSkinSlots.empty());
    const CSkin* pSkin = pLeaf->m_vSkinSlots[0].m_pSkin.get();
    ASSERT_NE(pSkin, nullptr);
    ASSERT_GT(pSkin->m_uiNumIndices, 0u);

    glPointSize(3.0f);
    std::vector<GLfloat> vBuffer(8 * pSkin->m_uiNumIndices + 16);
    // A view large enough that no vertex is clipped.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1e4, 1e4, -1e4, 1e4, -1e4, 1e4);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D, vBuffer.data());
    glRenderMode(GL_FEEDBACK);
    pLeaf->DrawSelectedPoints(0);
    const GLint nValues = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Each point in feedback is its token and x, y, z.
    ASSERT_EQ(nValues, static_cast<GLint>(4 * pSkin->m_uiNumIndices));
    for (GLint i = 0; i < nValues; i += 4)
        EXPECT_EQ(vBuffer[static_cast<size_t>(i)], static_cast<GLfloat>(GL_POINT_TOKEN)) << i;
    GLfloat fSize = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &fSize);
    EXPECT_EQ(fSize, 3.0f);
    glPointSize(1.0f);

    // A level without a skin draws nothing and leaves the size alone.
    glPointSize(5.0f);
    pLeaf->DrawSelectedPoints(7);
    glGetFloatv(GL_POINT_SIZE, &fSize);
    EXPECT_EQ(fSize, 5.0f);
    glPointSize(1.0f);
}

TEST(OldLeafSchema, SeedRowsThenTheRecordsInOrder)
{
    SOldLeafModel tree;
    CLeafNode* pTemplate = static_cast<CLeafNode*>(tree.pLeaves->GetTemplateNode());
    const TPropertyRecords& vRecords = pTemplate->GetPropertyRecords();
    ASSERT_EQ(vRecords.size(), 77u);
    std::vector<int32_t> vOrder = pTemplate->GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), 77u);
    EXPECT_EQ(pTemplate->GetRandomSeedNames(),
              (std::vector<std::string>{"Random Seeds:Placement", "Random Seeds:Skin",
                                        "Random Seeds:Level of detail"}));
    EXPECT_EQ(pTemplate->GetClassName(), "Leaf");
    EXPECT_EQ(pTemplate->GetLodStyle(), 5);

    std::vector<std::string> vNames;
    for (size_t i = 0; i < tree.pLeaves->GetPropertyCount(); ++i)
        vNames.push_back(tree.pLeaves->GetProperty(i)->GetName());
    const auto itFirst = std::find(vNames.begin(), vNames.end(), "Random Seeds:Generation");
    ASSERT_NE(itFirst, vNames.end());
    std::vector<std::string> vExpected = {"Random Seeds:Generation",      "Random Seeds:Forces",
                                          "Random Seeds:Placement",       "Random Seeds:Skin",
                                          "Random Seeds:Level of detail", "Random Seeds:Randomize all"};
    for (int32_t r : vOrder)
        vExpected.push_back(vRecords[static_cast<size_t>(r)].m_strName);
    ASSERT_GE(static_cast<size_t>(vNames.end() - itFirst), vExpected.size());
    EXPECT_EQ(std::vector<std::string>(itFirst, itFirst + static_cast<std::ptrdiff_t>(vExpected.size())),
              vExpected);
    EXPECT_EQ(vExpected[6], "Placement:Weld");
    EXPECT_EQ(vExpected[vExpected.size() - 2], "Season:Visibility style");
    EXPECT_EQ(vExpected.back(), "Lightmap:Weight");

    // Records the computation reads by position, with their defaults and flags.
    struct SRecordCase
    {
        int32_t m_nRecord;
        const char* m_szName;
        float m_fDefault;
        int32_t m_nSeed;
    };
    const SRecordCase aCases[] = {
        {CLeafNode::eSize, "Leaves:Size", 4.0f, 1},
        {CLeafNode::eMaxDistance, "Placement:Max distance", 4.0f, 0},
        {CLeafNode::eAngle, "Placement:Angle", 0.35f, 0},
        {CLeafNode::eKeep, "Level of Detail:Keep", 0.25f, 2},
        {CLeafNode::eLightingRange, "Lighting:Range", 0.0f, -1},
        {CLeafNode::eWindScalar, "Wind:Scalar", 1.0f, 1},
        {CLeafNode::eCardOffsetB, "Cards:Leaf card offset B", 0.0f, 1},
    };
    for (const SRecordCase& c : aCases)
    {
        const SPropertyRecord& r = vRecords[static_cast<size_t>(c.m_nRecord)];
        EXPECT_EQ(r.m_strName, c.m_szName);
        EXPECT_FLOAT_EQ(r.GetDefaultFloat(), c.m_fDefault) << c.m_szName;
        EXPECT_EQ(r.m_nSeedIndex, c.m_nSeed) << c.m_szName;
    }
    EXPECT_TRUE(vRecords[CLeafNode::eType].m_bMaterialList);
    EXPECT_TRUE(vRecords[CLeafNode::eType].m_bGeometryColumn);
    EXPECT_FALSE(vRecords[CLeafNode::eFaceCamera].m_bPersistent);
    EXPECT_TRUE(vRecords[CLeafNode::eEditGlobalWind].m_bPlainBoolean);
    EXPECT_TRUE(vRecords[CLeafNode::eMaxDistance].m_bReplaceChildren);
    EXPECT_EQ(vRecords[CLeafNode::eOrientation].m_vChoiceNames,
              (std::vector<std::string>{"Default", "Sky sensitive", "Camera facing"}));
    size_t nUnsaved = 0;
    for (const SPropertyRecord& r : vRecords)
        nUnsaved += r.m_bPersistent ? 0 : 1;
    EXPECT_EQ(nUnsaved, 1u);

    // A second build changes nothing; the order names every record once.
    pTemplate->BuildPropertyRecords();
    EXPECT_EQ(pTemplate->GetPropertyRecords().size(), 77u);
    EXPECT_EQ(pTemplate->GetPropertyOrder().size(), 77u);
    std::sort(vOrder.begin(), vOrder.end());
    std::vector<int32_t> vAll(77);
    std::iota(vAll.begin(), vAll.end(), 0);
    EXPECT_EQ(vOrder, vAll);
}

TEST(OldLeafCompute, EveryComputeRaisesTheDeprecationMessage)
{
    SOldLeafModel tree(4);
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        ASSERT_TRUE(tree.Compute());
        const std::vector<CLeafNode*> vLeaves = tree.Leaves();
        ASSERT_EQ(vLeaves.size(), 4u);
        for (CLeafNode* pLeaf : vLeaves)
        {
            EXPECT_TRUE(BranchTest::HasMessage(tree.pLeaves, pLeaf, 103)) << "pass " << nPass;
            EXPECT_TRUE(pLeaf->m_bValidPosition);
            EXPECT_TRUE(pLeaf->m_bHasSkin);
        }
    }
    // The branches raise no such message.
    EXPECT_FALSE(BranchTest::HasMessage(tree.pTrunks, tree.Trunk(), 103));
}

TEST(OldLeafPlacement, DistanceFromTheParent)
{
    // Identity start frame at (1, 2, 3): the out axis is +z unless the angle turns it.
    struct SCase
    {
        const char* m_szWhat;
        float m_fMin, m_fMax, m_fDistance, m_fExponent, m_fParentRadius, m_fAngle, m_fMaxEdit;
        EyeVec3 m_vExpected;
    };
    const SCase aCases[] = {
        {"between min and max", 0.5f, 4.0f, 0.5f, 1.0f, -1.0f, 0.0f, 0.0f, EyeVec3(1, 2, 3 + 2.25f)},
        {"max below min stays at min", 2.0f, 1.0f, 0.9f, 1.0f, -1.0f, 0.0f, 0.0f, EyeVec3(1, 2, 5)},
        {"distance 0 with an exponent gives min", 0.5f, 4.0f, 0.0f, 2.0f, -1.0f, 0.0f, 0.0f,
         EyeVec3(1, 2, 3.5f)},
        {"negative distance counts as 0", 0.5f, 4.0f, -0.5f, 1.0f, -1.0f, 0.0f, 0.0f, EyeVec3(1, 2, 3.5f)},
        {"exponent bends the distance", 0.0f, 4.0f, 0.5f, 2.0f, -1.0f, 0.0f, 0.0f, EyeVec3(1, 2, 4)},
        {"parent radius 0.85 adds one", 0.5f, 0.5f, 0.5f, 1.0f, 0.85f, 0.0f, 0.0f, EyeVec3(1, 2, 4.5f)},
        {"parent radius 0 adds nothing", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, EyeVec3(1, 2, 3.5f)},
        {"max distance edit is added after the curve", 0.0f, 2.0f, 1.0f, 1.0f, -1.0f, 0.0f, 1.0f,
         EyeVec3(1, 2, 6)},
        {"angle 0.5 turns out onto -y", 1.0f, 1.0f, 0.5f, 1.0f, -1.0f, 0.5f, 0.0f, EyeVec3(1, 1, 3)},
        {"angle 1 turns out onto -z", 1.0f, 1.0f, 0.5f, 1.0f, -1.0f, 1.0f, 0.0f, EyeVec3(1, 2, 2)},
    };
    for (const SCase& c : aCases)
    {
        SLoneLeaf s;
        s.Set(CLeafNode::eMinDistance, c.m_fMin);
        s.Set(CLeafNode::eMaxDistance, c.m_fMax);
        s.Set(CLeafNode::eDistance, c.m_fDistance);
        s.Set(CLeafNode::eExponent, c.m_fExponent);
        s.Set(CLeafNode::eAngle, c.m_fAngle);
        if (c.m_fMaxEdit != 0.0f)
            s.EditFloat(CLeafNode::eMaxDistance, c.m_fMaxEdit);
        s.cLeaf.m_fParentRadius = c.m_fParentRadius;
        s.cLeaf.PlaceLeaf();
        ExpectNear(s.cLeaf.m_vLeafPosition, c.m_vExpected, 1e-5f, c.m_szWhat);
        ExpectNear(s.cLeaf.m_vPlacedPosition, c.m_vExpected, 1e-5f, c.m_szWhat);
        ExpectNear(s.cLeaf.m_vOutDirection, s.cLeaf.m_matStartFrame.GetRow(2), 1e-6f, c.m_szWhat);
    }
}

TEST(OldLeafPlacement, CollisionOffsetMovesTheNextPlacementOnce)
{
    SLoneLeaf s;
    s.Set(CLeafNode::eMinDistance, 1.0f);
    s.Set(CLeafNode::eMaxDistance, 1.0f);
    s.cLeaf.m_vCollisionOffset = EyeVec3(1.0f, 2.0f, 3.0f);
    s.cLeaf.PlaceLeaf();
    ExpectNear(s.cLeaf.m_vPlacedPosition, EyeVec3(1, 2, 4), 1e-6f, "placed");
    ExpectNear(s.cLeaf.m_vLeafPosition, EyeVec3(2, 4, 7), 1e-6f, "moved by the offset");
    EXPECT_EQ(s.cLeaf.m_vCollisionOffset, EyeVec3());
    s.cLeaf.m_matStartFrame.SetIdentity();
    s.cLeaf.PlaceLeaf();
    ExpectNear(s.cLeaf.m_vLeafPosition, EyeVec3(1, 2, 4), 1e-6f, "second placement");

    // The collision hooks: a spread moves the leaf and remembers the offset; a restore puts it back.
    static_cast<CNode&>(s.cLeaf).UpdateDrop(EyeVec3(1.0f, 2.0f, 5.0f));
    ExpectNear(s.cLeaf.m_vCollisionOffset, EyeVec3(0, 0, 1), 1e-6f, "offset kept");
    s.cLeaf.UpdateDrop(EyeVec3());
    EXPECT_EQ(s.cLeaf.m_vLeafPosition, EyeVec3(0.0f, 0.0f, 0.0001f));
    s.cLeaf.ResetDrop();
    EXPECT_EQ(s.cLeaf.m_vLeafPosition, s.cLeaf.m_vPlacedPosition);
    EXPECT_EQ(s.cLeaf.m_vCollisionOffset, EyeVec3());
    // A welded leaf is not spread.
    s.cLeaf.m_uFlags |= CLeafNode::eFlagWelded;
    s.cLeaf.UpdateDrop(EyeVec3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(s.cLeaf.m_vLeafPosition, s.cLeaf.m_vPlacedPosition);
}

TEST(OldLeafBounds, CardsByTheirDiagonalMeshesByTheirBox)
{
    struct SCase
    {
        float m_fWidth, m_fHeight, m_fHalf;
    };
    for (const SCase& c :
         {SCase{3.0f, 4.0f, 2.5f}, SCase{1.0f, 2.0f, 0.5f * std::sqrt(5.0f)}, SCase{0.0f, 0.0f, 0.0f}})
    {
        SLoneLeaf s;
        s.cLeaf.m_vLeafPosition = EyeVec3(10.0f, -2.0f, 1.0f);
        s.cLeaf.m_fWidth = c.m_fWidth;
        s.cLeaf.m_fHeight = c.m_fHeight;
        s.cLeaf.UpdateBounds();
        const EyeBounds cBox = s.cLeaf.GetBoundingBox();
        ExpectNear(cBox.vMin, EyeVec3(10.0f - c.m_fHalf, -2.0f - c.m_fHalf, 1.0f - c.m_fHalf), 1e-5f, "min");
        ExpectNear(cBox.vMax, EyeVec3(10.0f + c.m_fHalf, -2.0f + c.m_fHalf, 1.0f + c.m_fHalf), 1e-5f, "max");
    }
    // A mesh choice without a mesh (no tree model here) has a box of zero size at the leaf.
    SLoneLeaf s;
    s.cLeaf.m_vLeafPosition = EyeVec3(1.0f, 1.0f, 1.0f);
    s.cLeaf.m_fWidth = s.cLeaf.m_fHeight = 3.0f;
    s.cLeaf.SetSecondValue(0, 42);
    s.cLeaf.UpdateBounds();
    EXPECT_EQ(s.cLeaf.GetBoundingBox().vMin, EyeVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(s.cLeaf.GetBoundingBox().vMax, EyeVec3(1.0f, 1.0f, 1.0f));
}

TEST(OldLeafChoices, OverrideAndFlipRules)
{
    struct STypeCase
    {
        int32_t m_nChoice, m_nOverride, m_nResolved;
    };
    for (const STypeCase& c : {STypeCase{7, 0, 7}, STypeCase{7, -1, 0}, STypeCase{0, -2, -2},
                               STypeCase{0, -3, -3}, STypeCase{7, 9, 9}})
    {
        CLeafNode cLeaf;
        cLeaf.SetSecondValueByRow(0, c.m_nChoice);
        cLeaf.SetSecondValue(0, c.m_nOverride);
        EXPECT_EQ(cLeaf.GetMaterialSetIndex(0), c.m_nResolved) << c.m_nChoice << " " << c.m_nOverride;
        EXPECT_EQ(cLeaf.IsSecondValueEmpty(0), c.m_nOverride == 0);
    }

    struct SFlipCase
    {
        bool m_bFlip;
        uint32_t m_uiSeedId;
        int32_t m_nNodeCode; // 0 no node edit
        bool m_bFlipped;
    };
    const SFlipCase aFlips[] = {{true, 4, 0, true},  {true, 5, 0, false}, {false, 4, 0, false},
                                {false, 5, 1, true}, {true, 4, 2, false}, {true, 5, 3, false}};
    for (const SFlipCase& c : aFlips)
    {
        SLoneLeaf s;
        s.cLeaf.m_aNodeValues[CLeafNode::eFlip].SetBool(c.m_bFlip);
        s.cLeaf.m_uiSeedId = c.m_uiSeedId;
        if (c.m_nNodeCode != 0)
            s.EditInt(CLeafNode::eFlip, c.m_nNodeCode);
        EXPECT_EQ(s.cLeaf.IsFlipped(), c.m_bFlipped)
            << c.m_bFlip << " " << c.m_uiSeedId << " " << c.m_nNodeCode;
    }
}

TEST(OldLeafBounds, SphereAtThePlacedOrCurrentPositionOrAroundTheSkin)
{
    SOldLeafModel tree(2);
    tree.UseCards();
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:Aspect ratio", 0.75f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Leaves:Size", 4.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:Jitter", 0.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:X pivot offset", 0.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:Y pivot offset", 0.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Leaves().empty());
    for (CLeafNode* pLeaf : tree.Leaves())
    {
        // A spread moved the leaf off its placed position.
        const EyeVec3 vPlaced = pLeaf->m_vPlacedPosition;
        pLeaf->m_vLeafPosition = vPlaced + EyeVec3(0.0f, 0.0f, 2.0f);
        float afSphere[4];
        pLeaf->GetLeafDimensions(afSphere, true, false);
        ExpectNear(EyeVec3(afSphere[0], afSphere[1], afSphere[2]), vPlaced, 1e-6f, "placed");
        EXPECT_FLOAT_EQ(afSphere[3], 1.0f); // a third of the width 3
        static_cast<CNode*>(pLeaf)->GetLeafDimensions(afSphere);
        ExpectNear(EyeVec3(afSphere[0], afSphere[1], afSphere[2]), vPlaced + EyeVec3(0.0f, 0.0f, 2.0f), 1e-6f,
                   "current");
        EXPECT_FLOAT_EQ(afSphere[3], 1.0f);
        // Around the 3 x 4 card built at the placed position: its half-diagonal 2.5.
        pLeaf->GetLeafDimensions(afSphere, false, true);
        ExpectNear(EyeVec3(afSphere[0], afSphere[1], afSphere[2]), vPlaced, 1e-4f, "skin centre");
        EXPECT_NEAR(afSphere[3], 2.5f, 1e-4f);
    }
    // Without a skin the sphere is empty.
    SLoneLeaf s;
    s.cLeaf.m_vLeafPosition = EyeVec3(1.0f, 2.0f, 3.0f);
    float afSphere[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    s.cLeaf.GetLeafDimensions(afSphere, false, true);
    EXPECT_EQ(std::vector<float>(afSphere, afSphere + 4), std::vector<float>(4, 0.0f));
}

TEST(OldLeafCards, CornersFollowSizePivotAndFlip)
{
    // Corner offsets from the leaf position for the Data model's vertex order (+x+y, -x+y, -x-y, +x-y).
    struct SCase
    {
        const char* m_szWhat;
        float m_fAspect, m_fSize, m_fPivotX, m_fPivotY;
        bool m_bFlip;
        float m_afX[4];
        float m_afY[4];
    };
    const SCase aCases[] = {
        {"half-wide card", 0.5f, 2.0f, 0.0f, 0.0f, false, {0.5f, -0.5f, -0.5f, 0.5f}, {1, 1, -1, -1}},
        {"3 x 4 card", 0.75f, 4.0f, 0.0f, 0.0f, false, {1.5f, -1.5f, -1.5f, 1.5f}, {2, 2, -2, -2}},
        {"pivot on the +x+y corner", 1.0f, 2.0f, 0.5f, 0.5f, false, {0, -2, -2, 0}, {0, 0, -2, -2}},
        {"flipped leaf mirrors the x pivot", 1.0f, 2.0f, 0.5f, 0.5f, true, {2, 0, 0, 2}, {0, 0, -2, -2}},
    };
    for (const SCase& c : aCases)
    {
        SOldLeafModel tree(6);
        tree.UseCards();
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:Aspect ratio", c.m_fAspect);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Leaves:Size", c.m_fSize);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:X pivot offset", c.m_fPivotX);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:Y pivot offset", c.m_fPivotY);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:Jitter", 0.0f);
        BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Flip", c.m_bFlip);
        ASSERT_TRUE(tree.Compute());
        size_t nChecked = 0;
        for (CLeafNode* pLeaf : tree.Leaves())
        {
            // With "Leaves:Flip" on only the leaves of even seed id are flipped; this case checks those.
            if (c.m_bFlip != pLeaf->IsFlipped())
                continue;
            ASSERT_EQ(pLeaf->m_vSkinSlots.size(), 1u);
            const CSkin* pSkin = pLeaf->m_vSkinSlots[0].m_pSkin.get();
            ASSERT_NE(pSkin, nullptr) << c.m_szWhat;
            ASSERT_EQ(pSkin->m_uiNumVertices, 4u);
            ASSERT_EQ(pSkin->m_uiNumIndices, 6u);
            EXPECT_EQ(std::vector<uint32_t>(pSkin->m_pIndices, pSkin->m_pIndices + 6),
                      (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
            const float s = pLeaf->GetSizeScalar();
            EXPECT_NEAR(pLeaf->m_fHeight, c.m_fSize * s, 1e-5f);
            EXPECT_NEAR(pLeaf->m_fWidth, c.m_fAspect * c.m_fSize * s, 1e-5f);
            EXPECT_NE(pLeaf->m_uFlags & CLeafNode::eFlagFacing, 0);
            const float afU[4] = {1, 0, 0, 1};
            const float afV[4] = {1, 1, 0, 0};
            for (uint32_t i = 0; i < 4; ++i)
            {
                const SSkinVertex& v = pSkin->m_pVertices[i];
                const EyeVec3 d = v.m_vPosition - pLeaf->m_vLeafPosition;
                EXPECT_NEAR(d.x, c.m_afX[i] * s, 1e-4f) << c.m_szWhat << " vertex " << i;
                EXPECT_NEAR(d.y, c.m_afY[i] * s, 1e-4f) << c.m_szWhat << " vertex " << i;
                EXPECT_NEAR(d.z, 0.0f, 1e-5f) << c.m_szWhat << " (no jitter: flat)";
                EXPECT_FLOAT_EQ(v.m_vTexCoords.x, c.m_bFlip ? 1.0f - afU[i] : afU[i]) << c.m_szWhat;
                EXPECT_FLOAT_EQ(v.m_vTexCoords.y, afV[i]) << c.m_szWhat;
                EXPECT_FLOAT_EQ(v.m_fLodDataW, 1.0f);
                EXPECT_EQ(v.m_vLodPosition, v.m_vPosition);
                EXPECT_FLOAT_EQ(pSkin->m_pVertexExtras[i].m_vTexCoords2.x, v.m_vTexCoords.x);
            }
            // The card's box holds the corners around its pivot: half its diagonal.
            const EyeBounds cBox = pLeaf->GetBoundingBox();
            EXPECT_NEAR(
                cBox.vMax.x - pLeaf->m_vLeafPosition.x,
                0.5f * std::sqrt(pLeaf->m_fWidth * pLeaf->m_fWidth + pLeaf->m_fHeight * pLeaf->m_fHeight),
                1e-4f);
            ++nChecked;
        }
        EXPECT_GT(nChecked, 0u) << c.m_szWhat;
    }
}

TEST(OldLeafCards, JitterLiftsCornersByTheirOffsets)
{
    SOldLeafModel tree(3);
    tree.UseCards();
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:Aspect ratio", 1.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Leaves:Size", 2.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Cards:Jitter", 0.5f);
    const float afOffsets[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const char* aszNames[4] = {"Cards:Leaf card offset A", "Cards:Leaf card offset B",
                               "Cards:Leaf card offset C", "Cards:Leaf card offset D"};
    for (int i = 0; i < 4; ++i)
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, aszNames[i], afOffsets[i]);
    ASSERT_TRUE(tree.Compute());
    for (CLeafNode* pLeaf : tree.Leaves())
    {
        const CSkin* pSkin = pLeaf->m_vSkinSlots.at(0).m_pSkin.get();
        ASSERT_NE(pSkin, nullptr);
        const float J = 0.5f * pLeaf->m_fWidth;
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(pSkin->m_pVertices[i].m_vPosition.z - pLeaf->m_vLeafPosition.z, afOffsets[i] * J,
                        1e-4f);
        // The leaf's random value is the same on all four corners.
        EXPECT_EQ(pSkin->m_pVertices[0].m_fBinormalW, pSkin->m_pVertices[3].m_fBinormalW);
    }
}

TEST(OldLeafMeshes, SimpleLeafPlacedInTheFrame)
{
    // "Camera facing" with every rotation 0 places the mesh in the identity frame: each vertex is the
    // mesh position times the leaf size, x mirrored when flipped, around the leaf position.
    for (bool bFlip : {false, true})
    {
        SOldLeafModel tree(4);
        BranchTest::SBranchModel::SetInt(tree.pLeaves, "Meshes:Orientation", 2);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Leaves:Size", 1.5f);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Lighting:Local smoothing", 0.0f);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Lighting:Global smoothing", 0.0f);
        BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Flip", bFlip);
        ASSERT_TRUE(tree.Compute());
        for (CNode* pNode : tree.pLeaves->GetNodes())
            pNode->SetSecondValue(0, -3);
        ASSERT_TRUE(tree.Compute());
        const SMeshData& rLevel = tree.model.m_sLeafMeshUp.m_vLods.at(0);
        ASSERT_FALSE(rLevel.m_vVertices.empty());
        size_t nChecked = 0;
        for (CLeafNode* pLeaf : tree.Leaves())
        {
            if (pLeaf->IsFlipped() != bFlip)
                continue;
            const CSkin* pSkin = pLeaf->m_vSkinSlots.at(0).m_pSkin.get();
            ASSERT_NE(pSkin, nullptr);
            ASSERT_EQ(pSkin->m_uiNumVertices, rLevel.m_vVertices.size());
            ASSERT_EQ(pSkin->m_uiNumIndices, rLevel.m_vIndices.size());
            const float s = pLeaf->m_fWidth;
            EXPECT_NEAR(s, 1.5f * pLeaf->GetSizeScalar(), 1e-5f);
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            {
                EyeVec3 q = rLevel.m_vVertices[i].m_vPosition * s;
                if (bFlip)
                    q.x = -q.x;
                if (q.Length() < 0.001f * s)
                    q.z += 0.001f * s;
                ExpectNear(pSkin->m_pVertices[i].m_vPosition - pLeaf->m_vLeafPosition, q, 1e-4f, "vertex");
                EXPECT_EQ(pSkin->m_pVertices[i].m_vAnchor, pLeaf->m_vLeafPosition);
                EXPECT_EQ(pSkin->m_pVertices[i].m_vTexCoords, rLevel.m_vVertices[i].m_vTexCoords);
            }
            // A flipped leaf reverses the winding of its triangles.
            for (uint32_t t = 0; t + 2 < pSkin->m_uiNumIndices; t += 3)
            {
                if (bFlip)
                {
                    EXPECT_EQ(pSkin->m_pIndices[t + 1], rLevel.m_vIndices[t + 2]);
                    EXPECT_EQ(pSkin->m_pIndices[t + 2], rLevel.m_vIndices[t + 1]);
                }
                else
                    EXPECT_EQ(pSkin->m_pIndices[t + 1], rLevel.m_vIndices[t + 1]);
            }
            ++nChecked;
        }
        EXPECT_GT(nChecked, 0u);
    }
}

TEST(OldLeafMeshes, MeshIndexPicksTheLevel)
{
    // Level 0 of the built-in leaf as it is, level 1 with one triangle, level 2 empty or with one vertex
    // more: the mesh index value picks trunc((1 - v) x 2 + 0.5), an empty level falls back to the finer one.
    struct SCase
    {
        float m_fIndex;
        bool m_bLevelTwoEmpty;
        int m_nLevel;
    };
    const SCase aCases[] = {{1.0f, false, 0},  {0.75f, false, 1}, {0.5f, false, 1},
                            {0.25f, false, 2}, {0.0f, false, 2},  {0.0f, true, 1}};
    for (const SCase& c : aCases)
    {
        SOldLeafModel tree(2);
        SMeshInfo& rMesh = tree.model.m_sLeafMeshUp;
        ASSERT_GE(rMesh.m_vLods.size(), 3u);
        const SMeshData cLevel0 = rMesh.m_vLods[0];
        rMesh.m_vLods[1] = cLevel0;
        rMesh.m_vLods[1].m_vVertices.resize(3);
        rMesh.m_vLods[1].m_vIndices = {0, 1, 2};
        rMesh.m_vLods[2] = cLevel0;
        rMesh.m_vLods[2].m_vVertices.resize(c.m_bLevelTwoEmpty ? 0 : 5);
        rMesh.m_vLods[2].m_vIndices =
            c.m_bLevelTwoEmpty ? std::vector<uint32_t>{} : std::vector<uint32_t>{0, 1, 4};
        const size_t anCounts[3] = {cLevel0.m_vVertices.size(), 3, 5};
        ASSERT_NE(anCounts[0], 3u);
        ASSERT_NE(anCounts[0], 5u);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Level of Detail:Mesh index", c.m_fIndex);
        ASSERT_TRUE(tree.Compute());
        for (CNode* pNode : tree.pLeaves->GetNodes())
            pNode->SetSecondValue(0, -3);
        ASSERT_TRUE(tree.Compute());
        for (CLeafNode* pLeaf : tree.Leaves())
        {
            const CSkin* pSkin = pLeaf->m_vSkinSlots.at(0).m_pSkin.get();
            ASSERT_NE(pSkin, nullptr);
            EXPECT_EQ(pSkin->m_uiNumVertices, anCounts[c.m_nLevel]) << "index " << c.m_fIndex;
        }
    }
}

TEST(OldLeafLod, KeepTestAndItsNodeOverride)
{
    // Without a generator every curve answers 1: the kept level is 1 and nothing is removed, unless the
    // node's own keep-override edit says otherwise.
    struct SCase
    {
        int32_t m_nOverride; // 0 no edit
        float x;
        bool m_bRemoved;
    };
    for (const SCase& c : {SCase{0, 0.0f, false}, SCase{0, 1.0f, false}, SCase{2, 1.0f, true},
                           SCase{2, 0.0f, false}, SCase{1, 1.0f, false}})
    {
        SLoneLeaf s;
        s.Set(CLeafNode::eKeep, 0.0f);
        if (c.m_nOverride != 0)
            s.EditInt(CLeafNode::eKeepOverride, c.m_nOverride);
        EXPECT_EQ(s.cLeaf.IsRemovedAtLod(c.x), c.m_bRemoved) << c.m_nOverride << " at " << c.x;
    }

    // In a model: "Level of Detail:Keep" 1 keeps every leaf at every fraction.
    SOldLeafModel tree(5);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Level of Detail:Keep", 1.0f);
    ASSERT_TRUE(tree.Compute());
    for (CLeafNode* pLeaf : tree.Leaves())
        for (float x : {0.0f, 0.5f, 1.0f})
            EXPECT_FALSE(pLeaf->IsRemovedAtLod(x)) << x;
    // The size table of the generator holds the largest and smallest leaf size.
    CLeafNode* pTemplate = static_cast<CLeafNode*>(tree.pLeaves->GetTemplateNode());
    const std::pair<float, float>* pBasis = pTemplate->GetLodBasisData(tree.pLeaves);
    ASSERT_NE(pBasis, nullptr);
    EXPECT_GE(pBasis->first, pBasis->second);
}

TEST(OldLeafLighting, RangeCurveReshapesNormals)
{
    SOldLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafNode* pLeaf = tree.Leaves().at(0);
    // The default range curve is the diagonal: normals stay.
    ExpectNear(pLeaf->ApplyLightingRange(EyeVec3(0.6f, 0.0f, 0.8f)), EyeVec3(0.6f, 0.0f, 0.8f), 1e-4f,
               "diagonal");
    // A range curve of 0.75 at t = 1 turns a straight-up normal into normalize(0, 0, 0.5).
    CSplineProperty* pRange = BranchTest::SBranchModel::Curve(tree.pLeaves, "Lighting:Range");
    ASSERT_NE(pRange, nullptr);
    pRange->EnsureProfileCurve();
    pRange->m_pProfileCurve->Clear();
    pRange->m_pProfileCurve->AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.75f), 0.3f);
    pRange->m_pProfileCurve->AddControlPoint(EyeVec2(1.0f, 0.75f), EyeVec2(1.0f, 0.75f), 0.3f);
    pRange->NotifyChanged();
    ExpectNear(pLeaf->ApplyLightingRange(EyeVec3(0.0f, 0.0f, 1.0f)), EyeVec3(0.0f, 0.0f, 1.0f), 1e-3f, "up");
    ExpectNear(pLeaf->ApplyLightingRange(EyeVec3(0.8f, 0.0f, 0.6f)),
               EyeVec3(0.8f, 0.0f, 2.0f * (0.75f * 0.8f - 0.5f)).Normalized(), 2e-3f, "tilted");
}

TEST(OldLeafExport, OneBatchPerLeafWithItsOrientation)
{
    SOldLeafModel tree(3);
    tree.UseCards();
    ASSERT_TRUE(tree.Compute());
    SExportOptions sOptions;
    sOptions.m_nCurrentLod = 0;
    CExportContext cContext(&tree.model, sOptions);
    for (CLeafNode* pLeaf : tree.Leaves())
        pLeaf->CollectExportBatches(&cContext);
    ASSERT_EQ(cContext.m_vBatches.size(), 3u);
    for (const SExportBatch& rBatch : cContext.m_vBatches)
    {
        const CLeafNode* pLeaf = static_cast<const CLeafNode*>(rBatch.m_pNode);
        EXPECT_EQ(rBatch.m_eGeometryType, eExportCameraFacingLeaves);
        EXPECT_EQ(rBatch.m_vLeafPosition, pLeaf->m_vLeafPosition);
        // A card's frame is the identity: its orientation is the half turn about z.
        EXPECT_NEAR(std::fabs(rBatch.m_vLeafRotationAxis.z), 1.0f, 1e-5f);
        EXPECT_NEAR(rBatch.m_fLeafRotationAngle, 180.0f, 1e-3f);
        EXPECT_EQ(rBatch.m_bWindLeaf2, 0);
    }
    // A level the leaf has no skin for gives no batch.
    sOptions.m_nCurrentLod = 1;
    CExportContext cOther(&tree.model, sOptions);
    for (CLeafNode* pLeaf : tree.Leaves())
        pLeaf->CollectExportBatches(&cOther);
    EXPECT_TRUE(cOther.m_vBatches.empty());
}

// A leaf goes out only when the tree shows it: a hidden, deleted or rejected trunk keeps the leaves on
// it out, as the leaf's own marks do.
TEST(OldLeafExport, LeavesUnderAnUnshownBranchStayOut)
{
    SOldLeafModel tree(3);
    tree.UseCards();
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pTrunks->GetNodes().size(), 1u);
    CNode* pTrunk = tree.pTrunks->GetNodes().front();
    for (CLeafNode* pLeaf : tree.Leaves())
        ASSERT_EQ(pLeaf->GetParentNode(), pTrunk);
    const auto Exported = [&]()
    {
        SExportOptions sOptions;
        sOptions.m_nCurrentLod = 0;
        CExportContext cContext(&tree.model, sOptions);
        for (CLeafNode* pLeaf : tree.Leaves())
            pLeaf->CollectExportBatches(&cContext);
        return cContext.m_vBatches.size();
    };
    const struct
    {
        const char* szName;
        bool bHidden;
        bool bDeleted;
        bool bRejected;
    } aCases[] = {{"shown", false, false, false},
                  {"hidden trunk", true, false, false},
                  {"deleted trunk", false, true, false},
                  {"rejected trunk", false, false, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        pTrunk->SetHidden(c.bHidden);
        pTrunk->m_bDeleted = c.bDeleted;
        pTrunk->m_bRejected = c.bRejected;
        const bool bShown = !c.bHidden && !c.bDeleted && !c.bRejected;
        EXPECT_EQ(Exported(), bShown ? 3u : 0u);
    }
    pTrunk->SetHidden(false);
    pTrunk->m_bDeleted = false;
    pTrunk->m_bRejected = false;
}

// Instance records: one per leaf under its material's name (the generator's name without a material),
// holding the centre of its skin's sphere, its start frame row by row and the sphere's radius.
TEST(OldLeafExport, InstanceRecordsByMaterialName)
{
    SOldLeafModel tree(3);
    tree.model.GetAssets()->AddMaterial("Maple", 7);
    ASSERT_TRUE(tree.Compute());
    std::vector<CLeafNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 3u);
    vLeaves[0]->m_aNodeValues[CLeafNode::eType].SetInt(0);
    vLeaves[1]->m_aNodeValues[CLeafNode::eType].SetInt(7);
    vLeaves[2]->m_aNodeValues[CLeafNode::eType].SetInt(7);
    std::map<std::string, std::vector<std::vector<float>>> mapInstances;
    for (CLeafNode* pLeaf : vLeaves)
        pLeaf->CollectInstancesByMaterial(mapInstances);
    ASSERT_EQ(mapInstances.size(), 2u);
    ASSERT_EQ(mapInstances["Old leaves"].size(), 1u);
    ASSERT_EQ(mapInstances["Maple"].size(), 2u);
    const std::pair<const char*, CLeafNode*> aExpected[] = {
        {"Old leaves", vLeaves[0]}, {"Maple", vLeaves[1]}, {"Maple", vLeaves[2]}};
    size_t nMaple = 0;
    for (const auto& rEntry : aExpected)
    {
        const std::vector<float>& v = rEntry.first == std::string("Maple")
                                          ? mapInstances["Maple"][nMaple++]
                                          : mapInstances["Old leaves"][0];
        ASSERT_EQ(v.size(), 13u);
        const CSkin* pSkin = rEntry.second->GetSkin(0, 0);
        ASSERT_NE(pSkin, nullptr);
        float afSphere[4];
        pSkin->ComputeBoundingSphere(afSphere);
        EXPECT_GT(afSphere[3], 0.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)], afSphere[i]) << rEntry.first;
        for (int nRow = 0; nRow < 3; ++nRow)
        {
            const EyeVec3 vRow = rEntry.second->m_matStartFrame.GetRow(nRow);
            EXPECT_EQ(EyeVec3(v[3 + 3 * nRow], v[4 + 3 * nRow], v[5 + 3 * nRow]), vRow) << nRow;
        }
        EXPECT_FLOAT_EQ(v[12], afSphere[3]);
    }
}

TEST(OldLeafExport, LeavesCarryTheBoneOfTheTrunkAtTheirPlace)
{
    // No trunk bones: the leaves hang from the root bone 0. Three bones: each leaf from the last bone
    // starting at or before its place along the trunk.
    for (int nBones : {0, 3})
    {
        SCOPED_TRACE(nBones);
        SOldLeafModel tree(5);
        tree.UseCards();
        BranchTest::SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", static_cast<float>(nBones));
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();
        CBranchNode* pTrunk = tree.Trunk();
        const std::vector<SBone>& vBones = pTrunk->m_sLod0.m_vBones;
        ASSERT_EQ(vBones.empty(), nBones == 0);

        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        for (CLeafNode* pLeaf : tree.Leaves())
            pLeaf->CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 5u);
        std::set<uint32_t> setSeen;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            CLeafNode* pLeaf = static_cast<CLeafNode*>(rBatch.m_pNode);
            int32_t nExpected = 0;
            float fStart = pTrunk->m_sLod0.m_vSpine.front().m_fPercent;
            for (const SBone& rBone : vBones)
            {
                if (fStart > pLeaf->GetEffectiveStartPercent())
                    break;
                nExpected = rBone.m_nId;
                fStart = rBone.m_fEndParameter;
            }
            ASSERT_NE(rBatch.m_pSkin, nullptr);
            ASSERT_GT(rBatch.m_pSkin->m_uiNumVertices, 0u);
            for (uint32_t i = 0; i < rBatch.m_pSkin->m_uiNumVertices; ++i)
                EXPECT_EQ(rBatch.m_pSkin->m_pVertexExtras[i].m_uiBoneId, static_cast<uint32_t>(nExpected))
                    << pLeaf->GetEffectiveStartPercent();
            setSeen.insert(static_cast<uint32_t>(nExpected));
        }
        // The leaves spread along the trunk reach more than one of its bones.
        if (nBones > 0)
        {
            EXPECT_GE(setSeen.size(), 2u);
        }
    }
}

namespace
{
class OldLeafPersistence : public CTreeDocumentTestBase
{
  protected:
    CGenerator* BuildLeaves()
    {
        CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
        CGenerator* pLeaves = AddGenerator("Leaf", pTrunk, "Old leaves");
        if (pLeaves == nullptr)
            return nullptr;
        static_cast<CSplineProperty*>(pLeaves->FindProperty("Generation:Frequency"))->SetValue(3.0f);
        pLeaves->EyePropertyContainer::Update();
        Model().MarkAllDirty();
        EXPECT_TRUE(Model().ComputeModel());
        return pLeaves;
    }
    // The written file read into a document of its own, without computing.
    void OpenCopy(const std::string& strPath, CTreeDocument*& rpCopy)
    {
        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        const bool bOpened = rCopy.Open(strPath, true);
        m_pApp->m_pDocument = m_pDocument.get();
        ASSERT_TRUE(bOpened);
        rpCopy = &rCopy;
    }
    static std::vector<CLeafNode*> LeavesOf(CTreeDocument& rDocument)
    {
        std::vector<CLeafNode*> v;
        for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (pNode->GetTypeName() == "Leaf")
                    v.push_back(static_cast<CLeafNode*>(pNode));
        return v;
    }
};
} // namespace

TEST_F(OldLeafPersistence, CollisionAndStoredSkinsRoundTrip)
{
    CGenerator* pLeaves = BuildLeaves();
    ASSERT_NE(pLeaves, nullptr);
    std::vector<CLeafNode*> vLeaves = LeavesOf(*m_pDocument);
    ASSERT_EQ(vLeaves.size(), 3u);
    vLeaves[0]->m_vCollisionOffset = EyeVec3(1.0f, 2.0f, 3.0f);
    vLeaves[1]->m_bCulled = true;
    vLeaves[2]->SetSecondValue(0, -1);
    const uint32_t uiVertices = vLeaves[0]->m_vSkinSlots.at(0).m_pSkin->m_uiNumVertices;
    ASSERT_EQ(uiVertices, 4u);

    const std::string strPath = Path("old_leaves.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);
    const float afOffset[3] = {1.0f, 2.0f, 3.0f};
    std::string strBase64;
    EyeBase64Encode(afOffset, 12, strBase64);
    EXPECT_NE(strText.find("<CollisionOffset>" + strBase64 + "</CollisionOffset>"), std::string::npos);
    EXPECT_NE(strText.find("<LODs Count=\"1\">"), std::string::npos);
    EXPECT_NE(strText.find("<AltOffset>-1</AltOffset>"), std::string::npos);

    // Read without computing: the offset, culling and override are back, and the stored skins give
    // their ambient occlusion to the next build. A culled leaf is not visible and stores no skins.
    std::vector<std::array<float, 4>> vOcclusion;
    const CSkin& rSaved = *vLeaves[0]->m_vSkinSlots.at(0).m_pSkin;
    for (uint32_t i = 0; i < rSaved.m_uiNumVertices; ++i)
        vOcclusion.push_back(rSaved.m_pVertexExtras[i].m_vAmbientOcclusion);
    CTreeDocument* pCopy = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenCopy(strPath, pCopy));
    CTreeDocument& rCopy = *pCopy;
    std::vector<CLeafNode*> vRead = LeavesOf(rCopy);
    ASSERT_EQ(vRead.size(), 3u);
    EXPECT_EQ(vRead[0]->m_vCollisionOffset, EyeVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vRead[2]->m_vCollisionOffset, EyeVec3());
    EXPECT_TRUE(vRead[1]->m_bCulled);
    EXPECT_FALSE(vRead[0]->m_bCulled);
    EXPECT_EQ(vRead[2]->GetSecondValue(0), -1);
    EXPECT_EQ(vRead[0]->GetSecondValue(0), 0);
    EXPECT_TRUE(vRead[1]->m_vSkinSlots.empty());
    for (CLeafNode* pLeaf : {vRead[0], vRead[2]})
    {
        ASSERT_EQ(pLeaf->m_vSkinSlots.size(), 1u);
        ASSERT_NE(pLeaf->m_vSkinSlots[0].m_pSkin, nullptr);
        EXPECT_EQ(pLeaf->m_vSkinSlots[0].m_pSkin->m_aAmbientOcclusion.size(), uiVertices);
    }
    EXPECT_EQ(vRead[0]->m_vSkinSlots[0].m_pSkin->m_aAmbientOcclusion, vOcclusion);

    // The next compute moves the leaf by the stored offset once and clears it.
    rCopy.m_cTreeModel.m_bComputeDisabled = false;
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    ExpectNear(vRead[0]->m_vLeafPosition - vRead[0]->m_vPlacedPosition, EyeVec3(1.0f, 2.0f, 3.0f), 1e-5f,
               "moved");
    EXPECT_EQ(vRead[0]->m_vCollisionOffset, EyeVec3());
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    EXPECT_EQ(vRead[0]->m_vLeafPosition, vRead[0]->m_vPlacedPosition);
}

// A leaf's own choice of geometry is the user's edit: a leaf that is not shown when the file is written
// (culled, or hidden with its generator) keeps it, as one that is shown does.
TEST_F(OldLeafPersistence, ALeafNotShownKeepsItsOwnChoiceOfGeometry)
{
    CGenerator* pLeaves = BuildLeaves();
    ASSERT_NE(pLeaves, nullptr);
    std::vector<CLeafNode*> vLeaves = LeavesOf(*m_pDocument);
    ASSERT_EQ(vLeaves.size(), 3u);
    const struct
    {
        const char* m_szWhy;
        std::function<void()> m_fnHide;
    } aCases[] = {
        {"culled", [&] { vLeaves[1]->m_bCulled = true; }},
        {"generator hidden", [&] { pLeaves->SetHidden(true); }},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szWhy);
        vLeaves[1]->SetSecondValue(0, -1);
        rCase.m_fnHide();
        ASSERT_FALSE(vLeaves[1]->IsVisibleInTree(false));
        const std::string strPath = Path(std::string(rCase.m_szWhy) + ".gxm");
        ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
        CTreeDocument* pCopy = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenCopy(strPath, pCopy));
        std::vector<CLeafNode*> vRead = LeavesOf(*pCopy);
        ASSERT_EQ(vRead.size(), 3u);
        EXPECT_EQ(vRead[1]->GetSecondValue(0), -1);
        EXPECT_EQ(vRead[0]->GetSecondValue(0), 0);
    }
}

TEST_F(OldLeafPersistence, StoredSlotCountIsChecked)
{
    ASSERT_NE(BuildLeaves(), nullptr);
    const std::string strPath = Path("counted.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);
    ASSERT_NE(strText.find("<LODs Count=\"1\">"), std::string::npos);

    struct SCase
    {
        const char* m_szCount;
        bool m_bOpens;
        size_t m_nSlots;
        const char* m_szLevel = "0";
    };
    // A count with fewer LOD elements gives empty slots, and LOD elements past the count are skipped; a
    // negative count, or one above the most levels a model can have (10,000), is a damaged file.
    const SCase aCases[] = {{"2", true, 2},          {"2", true, 2, "5"}, {"0", true, 0},
                            {"10000", true, 10000},  {"-1", false, 0},    {"10001", false, 0},
                            {"100000000", false, 0}, {"many", false, 0}};
    for (const SCase& c : aCases)
    {
        std::string strChanged = strText;
        for (size_t n = strChanged.find("<LODs Count=\"1\">"); n != std::string::npos;
             n = strChanged.find("<LODs Count=\"1\">", n + 1))
            strChanged.replace(n, 16, std::string("<LODs Count=\"") + c.m_szCount + "\">");
        for (size_t n = strChanged.find("<LOD Level=\"0\">"); n != std::string::npos;
             n = strChanged.find("<LOD Level=\"0\">", n + 1))
            strChanged.replace(n, 15, std::string("<LOD Level=\"") + c.m_szLevel + "\">");
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(strChanged));
        const std::string strChangedPath =
            Path(std::string("count_") + c.m_szCount + "_" + c.m_szLevel + ".gxm");
        ASSERT_TRUE(xml.Save(strChangedPath, false));

        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        CCapturedOutput cOutput(false);
        const bool bOpened = rCopy.Open(strChangedPath, true);
        m_pApp->m_pDocument = m_pDocument.get();
        EXPECT_EQ(bOpened, c.m_bOpens) << c.m_szCount;
        if (!c.m_bOpens)
        {
            EXPECT_NE(cOutput.Text().find("<alert>File [" + strChangedPath + "] is invalid or corrupt.\n"),
                      std::string::npos)
                << cOutput.Text();
            EXPECT_TRUE(LeavesOf(rCopy).empty());
            continue;
        }
        const std::vector<CLeafNode*> vRead = LeavesOf(rCopy);
        ASSERT_EQ(vRead.size(), 3u);
        for (CLeafNode* pLeaf : vRead)
        {
            ASSERT_EQ(pLeaf->m_vSkinSlots.size(), c.m_nSlots) << c.m_szCount;
            if (c.m_nSlots == 2)
            {
                // Only the stored level 0 fills its slot.
                EXPECT_EQ(pLeaf->m_vSkinSlots[0].m_pSkin != nullptr, std::string(c.m_szLevel) == "0");
                EXPECT_EQ(pLeaf->m_vSkinSlots[1].m_pSkin, nullptr);
            }
        }
    }
}

TEST(OldLeafRows, GeneratorRowsFollowTheirSwitches)
{
    SOldLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    CGenerator* g = tree.pLeaves;
    auto Shown = [g](const char* szName)
    {
        EyeProperty* pProperty = g->FindProperty(szName);
        EXPECT_NE(pProperty, nullptr) << szName;
        return pProperty != nullptr && g->IsPropertyVisible(pProperty);
    };
    auto Editable = [g](const char* szName)
    {
        EyeProperty* pProperty = g->FindProperty(szName);
        EXPECT_NE(pProperty, nullptr) << szName;
        return pProperty != nullptr && g->IsPropertyVisible(pProperty) && pProperty->m_bEditable;
    };
    // Rows that are never shown, and whole groups the leaf does not offer.
    for (const char* szName :
         {"Placement:Distance", "Placement:Ignore spread", "Cards:Leaf card offset A", "Meshes:Face camera",
          "Level of Detail:Keep", "Growth:Speed scale", "Season:Visibility style"})
        EXPECT_FALSE(Shown(szName)) << szName;
    for (const char* szName : {"Leaves:Size", "Cards:Aspect ratio", "Wind:Scalar", "Lightmap:Weight"})
        EXPECT_TRUE(Shown(szName)) << szName;

    struct SOrientationCase
    {
        int32_t m_nOrientation;
        bool m_bDefaultRows, m_bSkyRows;
    };
    for (const SOrientationCase& c : {SOrientationCase{0, true, false}, SOrientationCase{1, false, true},
                                      SOrientationCase{2, false, false}})
    {
        BranchTest::SBranchModel::SetInt(g, "Meshes:Orientation", c.m_nOrientation);
        EXPECT_EQ(Shown("Meshes:Hang"), c.m_bDefaultRows) << c.m_nOrientation;
        EXPECT_EQ(Shown("Meshes:Alignment"), c.m_bDefaultRows) << c.m_nOrientation;
        EXPECT_EQ(Shown("Meshes:Sensitivity:Sky"), c.m_bSkyRows) << c.m_nOrientation;
        EXPECT_EQ(Shown("Meshes:Sensitivity:Parent amount"), c.m_bSkyRows) << c.m_nOrientation;
    }
    for (int32_t nStyle : {0, 1})
    {
        BranchTest::SBranchModel::SetInt(g, "Lighting:Global style", nStyle);
        EXPECT_EQ(Shown("Lighting:Global reference"), nStyle == 0);
        EXPECT_EQ(Shown("Lighting:Global anchor"), nStyle == 1);
    }
    for (bool bOn : {false, true})
    {
        BranchTest::SBranchModel::SetBool(g, "Placement:Weld", bOn);
        BranchTest::SBranchModel::SetBool(g, "Leaves:Use actual size", bOn);
        EXPECT_EQ(Editable("Placement:Surface adhesion"), bOn);
        EXPECT_EQ(Editable("Placement:Min distance"), !bOn);
        EXPECT_EQ(Editable("Placement:Exponent"), !bOn);
        EXPECT_EQ(Editable("Leaves:Size"), !bOn);
    }
    // The two buttons reach the leaf; other rows do not.
    EXPECT_TRUE(g->IsDrivingProperty(g->FindProperty("Wind:Edit global wind")));
    EXPECT_TRUE(g->IsDrivingProperty(g->FindProperty("Placement:Edit leaf collision...")));
    EXPECT_FALSE(g->IsDrivingProperty(g->FindProperty("Leaves:Size")));
}

TEST(OldLeafRows, ButtonsOfAGeneratorWithoutNodesReachItsModel)
{
    // The buttons are answered by the kind's shared template, which has no generator of its own: the
    // model is the pressed row's generator's.
    SOldLeafModel tree(1);
    CGenerator* pEmpty = tree.AddGeneratorOf<CLeafNode>(tree.pTrunks, "No leaves");
    BranchTest::SBranchModel::SetCurve(pEmpty, "Generation:Frequency", 0.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_TRUE(pEmpty->GetNodes().empty());

    EyeDisplayObject* pWind = GetFanObject(tree.model.m_pFan);
    ASSERT_NE(pWind, nullptr);
    pWind->SetSelected(false);
    pEmpty->OnPropertyChanged(pEmpty->FindProperty("Wind:Edit global wind"));
    EXPECT_TRUE(pWind->IsSelected());

    CGenerator* pTree = tree.model.FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    pTree->SetSelected(false);
    pEmpty->OnPropertyChanged(pEmpty->FindProperty("Placement:Edit leaf collision..."));
    EXPECT_TRUE(pTree->IsSelected());
}

TEST(OldLeafRows, WindWizardChoiceSetsGroupOrZeroesTheScalar)
{
    SOldLeafModel tree(1);
    CGenerator* g = tree.pLeaves;
    CLeafNode* pTemplate = static_cast<CLeafNode*>(g->GetTemplateNode());
    CSplineProperty* pScalar = BranchTest::SBranchModel::Curve(g, "Wind:Scalar");
    ASSERT_NE(pScalar, nullptr);
    pScalar->EnsureProfileCurve();
    pScalar->m_pProfileCurve->SetPreset(4);
    const EyeBezierSpline cBefore = *pScalar->m_pProfileCurve;

    pTemplate->ApplyWindMode(g->GetDerivedProperties(), 0, false);
    EXPECT_EQ(g->FindProperty("Wind:Group")->GetInt(), 0);
    EXPECT_EQ(pScalar->m_pProfileCurve->GetControlPoints().size(), cBefore.GetControlPoints().size());
    EXPECT_FLOAT_EQ(pScalar->m_fValue, 1.0f);

    pTemplate->ApplyWindMode(g->GetDerivedProperties(), 1, false);
    EXPECT_EQ(g->FindProperty("Wind:Group")->GetInt(), 1);
    EXPECT_FLOAT_EQ(EvaluateCurve(pScalar->m_pProfileCurve, 0.0f), 1.0f); // shape 1 "Max"

    pTemplate->ApplyWindMode(g->GetDerivedProperties(), 3, false);
    EXPECT_FLOAT_EQ(pScalar->m_fValue, 0.0f);
    EXPECT_EQ(g->FindProperty("Wind:Group")->GetInt(), 1);
}

TEST(OldLeafRows, NodeRowsAndTabs)
{
    SOldLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafNode* pLeaf = tree.Leaves().at(0);
    pLeaf->RefreshNodeProperties();
    ASSERT_TRUE(pLeaf->m_bHasNodeProperties);
    auto Shown = [pLeaf](int32_t nRecord)
    {
        EyeProperty* pRow = pLeaf->GetNodeRow(nRecord);
        EXPECT_NE(pRow, nullptr) << nRecord;
        return pRow != nullptr && pLeaf->IsPropertyVisible(pRow);
    };
    for (int32_t nHidden : {CLeafNode::eMaxDistance, CLeafNode::eMinDistance, CLeafNode::eCardOffsetC,
                            CLeafNode::eFaceCamera, CLeafNode::eEditLeafCollision, CLeafNode::eKeep,
                            CLeafNode::eSensitivitySky, CLeafNode::eGlobalAnchor})
        EXPECT_FALSE(Shown(nHidden)) << nHidden;
    for (int32_t nShown : {CLeafNode::eSize, CLeafNode::eDistance, CLeafNode::eHang,
                           CLeafNode::eGlobalReference, CLeafNode::eEditGlobalWind})
        EXPECT_TRUE(Shown(nShown)) << nShown;
    EXPECT_FALSE(pLeaf->IsPropertyVisible(pLeaf->m_apNodeProperties[CNode::ePropNumChildren]));
    EXPECT_TRUE(pLeaf->IsDrivingProperty(pLeaf->GetNodeRow(CLeafNode::eEditGlobalWind)));
    EXPECT_TRUE(pLeaf->IsDrivingProperty(pLeaf->GetNodeRow(CLeafNode::eEditLeafCollision)));
    EXPECT_FALSE(pLeaf->IsDrivingProperty(pLeaf->GetNodeRow(CLeafNode::eSize)));

    std::vector<SPropertyTab> vTabs;
    pLeaf->GetPropertyTabs(vTabs, nullptr);
    ASSERT_GE(vTabs.size(), 6u);
    std::vector<std::string> vLast;
    for (size_t i = vTabs.size() - 6; i < vTabs.size(); ++i)
        vLast.push_back(vTabs[i].m_strTabName + "=" + vTabs[i].m_strFilter);
    EXPECT_EQ(vLast, (std::vector<std::string>{
                         "Placement=Generation:|Placement:|Leaves:|Meshes:", "Meshes=Leaves:|Meshes:",
                         "Cards=Leaves:|Cards:", "Lighting=Normal|Ambient|Lighting|Lightmap",
                         "LOD=Level of Detail:", "Animation=Wind|Growth|Season"}));
}

TEST(OldLeafLod, SizeTableForgetsDeletedGenerators)
{
    SOldLeafModel tree(2);
    CGenerator* pSecond = tree.model.CreateGenerator(tree.pLeaves->GetTemplateNode());
    tree.model.CreateLink(tree.pTrunks, pSecond);
    BranchTest::SBranchModel::SetCurve(pSecond, "Leaves:Size", 3.0f);
    ASSERT_TRUE(tree.Compute());
    const CGenerator* pFirst = tree.pLeaves;
    EXPECT_TRUE(CLeafNode::HasLodBasis(pFirst));
    EXPECT_TRUE(CLeafNode::HasLodBasis(pSecond));
    ASSERT_TRUE(tree.model.DeleteObjects({tree.pLeaves}, false));
    tree.pLeaves = nullptr;
    ASSERT_TRUE(tree.Compute());
    EXPECT_FALSE(CLeafNode::HasLodBasis(pFirst));
    EXPECT_TRUE(CLeafNode::HasLodBasis(pSecond));
}

TEST(OldLeafRows, ResettingTheLightmapScalarsClearsTheNodeRowToo)
{
    SOldLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    CLeafNode* pNode = tree.Leaves().front();
    // The node carries an edit of "Lightmap:Weight"; its row shows it once the rows exist.
    pNode->m_vEdits.emplace_back();
    pNode->m_vEdits.back().SetOffsetFloat(0.5f);
    pNode->m_aNodeValues[CLeafNode::eLightmapWeight].m_nEditIndex =
        static_cast<int16_t>(pNode->m_vEdits.size() - 1);
    pNode->RefreshNodeProperties();
    const SPropertyRecord& rRecord = pNode->GetPropertyRecords()[CLeafNode::eLightmapWeight];
    ASSERT_GE(rRecord.m_nNodePropertyIndex, 0);
    EyeProperty* pRow = pNode->GetProperty(static_cast<size_t>(rRecord.m_nNodePropertyIndex));
    ASSERT_NE(pRow, nullptr);
    ASSERT_FLOAT_EQ(pRow->GetReal(), 0.5f);

    pNode->ResetLightmapScalars();
    EXPECT_TRUE(pNode->m_aNodeValues[CLeafNode::eLightmapWeight].IsUnedited());
    EXPECT_FLOAT_EQ(pRow->GetReal(), 0.0f);
}

TEST(OldLeafLod, SizeTableForgetsTheLastGeneratorAndTheModelAtOnce)
{
    // Deleting the only leaf generator drops its entry right away, before any further compute.
    {
        SOldLeafModel tree(2);
        ASSERT_TRUE(tree.Compute());
        const CGenerator* pOnly = tree.pLeaves;
        ASSERT_TRUE(CLeafNode::HasLodBasis(pOnly));
        ASSERT_TRUE(tree.model.DeleteObjects({tree.pLeaves}, false));
        tree.pLeaves = nullptr;
        EXPECT_FALSE(CLeafNode::HasLodBasis(pOnly));
    }
    // Destroying the model drops the entries of all its leaf generators.
    std::vector<const CGenerator*> vGenerators;
    {
        auto pTree = std::make_unique<SOldLeafModel>(2);
        CGenerator* pSecond = pTree->model.CreateGenerator(pTree->pLeaves->GetTemplateNode());
        pTree->model.CreateLink(pTree->pTrunks, pSecond);
        ASSERT_TRUE(pTree->Compute());
        vGenerators = {pTree->pLeaves, pSecond};
        for (const CGenerator* pGenerator : vGenerators)
            ASSERT_TRUE(CLeafNode::HasLodBasis(pGenerator));
    }
    for (const CGenerator* pGenerator : vGenerators)
        EXPECT_FALSE(CLeafNode::HasLodBasis(pGenerator));
}

TEST(OldLeafPlacement, WeldedLeavesSitOnTheTrunkSurface)
{
    SOldLeafModel tree(5);
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Placement:Weld", true);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Leaves:Size", 6.0f);
    ASSERT_TRUE(tree.Compute());
    const CSkin* pTrunkSkin = tree.Trunk()->GetSkin(0, 0);
    ASSERT_NE(pTrunkSkin, nullptr);
    ASSERT_GT(pTrunkSkin->m_uiNumIndices, 0u);
    for (CLeafNode* pLeaf : tree.Leaves())
    {
        ASSERT_TRUE(pLeaf->m_bValidPosition);
        ASSERT_NE(pLeaf->m_uFlags & CLeafNode::eFlagWelded, 0) << "the ray from outside meets the trunk";
        const float r = pLeaf->m_fParentRadius / 0.85f;
        const EyeVec3 vFromStart = pLeaf->m_vLeafPosition - pLeaf->m_vecStart;
        // On the surface: about a radius from the spine point, not at the distance placement's spot.
        EXPECT_GT(vFromStart.Length(), 0.5f * r);
        EXPECT_LT(vFromStart.Length(), 3.0f * r);
        EXPECT_EQ(pLeaf->m_vPlacedPosition, pLeaf->m_vLeafPosition);
        // Full adhesion: the leaf's out axis is the surface normal, which points away from the spine.
        EXPECT_GT(pLeaf->m_matStartFrame.GetRow(2).Dot(vFromStart.Normalized()), 0.5f);
        EXPECT_NEAR(pLeaf->m_matStartFrame.GetRow(2).Length(), 1.0f, 1e-4f);
    }
}

// The weld makes the spine attachment record on the first compute with the weld on and keeps it after
// the weld is turned off; leaves that never weld have none.
TEST(OldLeafPlacement, WeldKeepsAnAttachmentRecord)
{
    SOldLeafModel tree(4);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Leaves:Size", 6.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Leaves().empty());
    for (CLeafNode* pLeaf : tree.Leaves())
        EXPECT_EQ(pLeaf->m_pAttachment, nullptr);
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Placement:Weld", true);
    tree.model.MarkAllDirty();
    ASSERT_TRUE(tree.Compute());
    std::vector<const SSpineAttachment*> vRecords;
    for (CLeafNode* pLeaf : tree.Leaves())
    {
        ASSERT_NE(pLeaf->m_pAttachment, nullptr);
        EXPECT_NE(pLeaf->m_uFlags & CLeafNode::eFlagWelded, 0);
        vRecords.push_back(pLeaf->m_pAttachment.get());
    }
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Placement:Weld", false);
    tree.model.MarkAllDirty();
    ASSERT_TRUE(tree.Compute());
    std::vector<const SSpineAttachment*> vAfter;
    for (CLeafNode* pLeaf : tree.Leaves())
    {
        EXPECT_EQ(pLeaf->m_uFlags & CLeafNode::eFlagWelded, 0);
        vAfter.push_back(pLeaf->m_pAttachment.get());
    }
    EXPECT_EQ(vAfter, vRecords);
}

namespace
{
// A parent whose surface query answers a set hit (or none) and remembers what it was asked.
class COldLeafWeldParent : public CTestNode
{
  public:
    COldLeafWeldParent() : CTestNode(DefaultTestKindConfig()) {}
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& /*rExtra*/, float fAccept, int32_t nHintIndex, float fHintDistance) override
    {
        ++m_nCalls;
        m_vOrigin = vOrigin;
        m_vDirection = vDirection;
        m_fAccept = fAccept;
        m_nHintIndex = nHintIndex;
        m_fHintDistance = fHintDistance;
        if (!m_bHit)
            return false;
        rVertex = SSkinVertex();
        rVertex.m_vPosition = EyeVec3(5.0f, 6.0f, 7.0f);
        rVertex.m_vTangent = EyeVec3(0.0f, 1.0f, 0.0f);
        rVertex.m_vBinormal = EyeVec3(0.0f, 0.0f, 1.0f);
        rVertex.m_vNormal = EyeVec3(1.0f, 0.0f, 0.0f);
        return true;
    }
    using CTestNode::IntersectRay;
    bool m_bHit = true;
    int m_nCalls = 0;
    EyeVec3 m_vOrigin, m_vDirection;
    float m_fAccept = -1.0f;
    int32_t m_nHintIndex = -7;
    float m_fHintDistance = -1.0f;
};
} // namespace

// The weld ray goes to the parent's surface query: from a leaf size out along the frame's z axis back
// toward the start, accepting hits within the leaf size, with the attachment record as the hint (none
// without a record). A hit places the leaf there with the surface frame (full adhesion); a miss falls
// back to distance placement and clears the weld flag.
TEST(OldLeafPlacement, WeldAsksTheParentsSurfaceQuery)
{
    struct SCase
    {
        bool bRecord;
        bool bHit;
        int32_t nHintIndex;
        float fHintDistance;
    };
    for (const SCase& c : {SCase{true, true, 3, 0.25f}, SCase{false, true, -1, 0.0f}, SCase{true, false, 0, 0.0f}})
    {
        // Deleting the subtree frees the leaf and releases the parent.
        COldLeafWeldParent* pParent = new COldLeafWeldParent();
        CLeafNode* pLeaf = new CLeafNode();
        pParent->AddChild(pLeaf, true);
        pParent->m_bHit = c.bHit;
        pLeaf->m_matStartFrame.SetIdentity();
        pLeaf->m_vecStart = EyeVec3(1.0f, 2.0f, 3.0f);
        pLeaf->m_aNodeValues[CLeafNode::eSize].SetFloat(2.0f);
        pLeaf->m_aNodeValues[CLeafNode::eSurfaceAdhesion].SetFloat(1.0f);
        pLeaf->m_aNodeValues[CLeafNode::eMinDistance].SetFloat(1.0f);
        pLeaf->m_aNodeValues[CLeafNode::eMaxDistance].SetFloat(1.0f);
        if (c.bRecord)
        {
            pLeaf->m_pAttachment = std::make_unique<SSpineAttachment>();
            pLeaf->m_pAttachment->m_nIndex = c.nHintIndex;
            pLeaf->m_pAttachment->m_fDistance = c.fHintDistance;
        }
        pLeaf->m_uFlags |= CLeafNode::eFlagWelded;
        pLeaf->PlaceLeaf();
        ASSERT_EQ(pParent->m_nCalls, 1);
        ExpectNear(pParent->m_vOrigin, EyeVec3(1.0f, 2.0f, 5.0f), 1e-6f, "ray origin");
        ExpectNear(pParent->m_vDirection, EyeVec3(0.0f, 0.0f, -1.0f), 1e-6f, "ray direction");
        EXPECT_FLOAT_EQ(pParent->m_fAccept, 2.0f);
        EXPECT_EQ(pParent->m_nHintIndex, c.nHintIndex);
        EXPECT_FLOAT_EQ(pParent->m_fHintDistance, c.fHintDistance);
        EXPECT_EQ((pLeaf->m_uFlags & CLeafNode::eFlagWelded) != 0, c.bHit);
        if (c.bHit)
        {
            ExpectNear(pLeaf->m_vLeafPosition, EyeVec3(5.0f, 6.0f, 7.0f), 1e-6f, "on the hit");
            ExpectNear(pLeaf->m_matStartFrame.GetRow(2), EyeVec3(1.0f, 0.0f, 0.0f), 1e-5f, "surface normal");
        }
        else
            ExpectNear(pLeaf->m_vLeafPosition, EyeVec3(1.0f, 2.0f, 4.0f), 1e-6f, "distance placement");
        pParent->DeleteSubtree(false, false);
    }
}

TEST(OldLeafMeshes, LightingStepsBendTheNormals)
{
    // No smoothing and no puffiness keep the mesh normals as placed; puffiness 1 turns every normal away
    // from the leaf's centre; the dimming darkens the occlusion.
    struct SCase
    {
        const char* m_szWhat;
        float m_fPuffiness, m_fDimming;
    };
    for (const SCase& c : {SCase{"as placed", 0.0f, 0.0f}, SCase{"puffy", 1.0f, 1.0f}})
    {
        SOldLeafModel tree(3);
        BranchTest::SBranchModel::SetInt(tree.pLeaves, "Meshes:Orientation", 2);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Lighting:Local smoothing", 0.0f);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Lighting:Global smoothing", 0.0f);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Lighting:Puffiness", c.m_fPuffiness);
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Ambient Occlusion:Dimming", c.m_fDimming);
        BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Flip", false);
        ASSERT_TRUE(tree.Compute());
        const SMeshData& rLevel = tree.model.m_sLeafMeshUp.m_vLods.at(0);
        for (CLeafNode* pLeaf : tree.Leaves())
        {
            const CSkin* pSkin = pLeaf->m_vSkinSlots.at(0).m_pSkin.get();
            ASSERT_NE(pSkin, nullptr);
            ASSERT_EQ(pSkin->m_uiNumVertices, rLevel.m_vVertices.size());
            if (c.m_fDimming > 0.0f)
            {
                EXPECT_GT(pLeaf->GetValueFloat(CLeafNode::eDimming), 0.0f);
            }
            EyeVec3 vCentre;
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                vCentre += pSkin->m_pVertices[i].m_vPosition;
            vCentre = vCentre / static_cast<float>(pSkin->m_uiNumVertices);
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            {
                const SSkinVertex& v = pSkin->m_pVertices[i];
                const EyeVec3 vExpected = c.m_fPuffiness == 0.0f ? rLevel.m_vVertices[i].m_vNormal
                                                                 : (v.m_vPosition - vCentre).Normalized();
                ExpectNear(v.m_vNormal, vExpected, 1e-3f, c.m_szWhat);
                // The Dimming curve ("Max") is 1 everywhere: occlusion 1 - the leaf's dimming (which its
                // parent curve lowers along the trunk).
                EXPECT_NEAR(pSkin->m_pVertexExtras[i].m_vAmbientOcclusion[3],
                            std::clamp(1.0f - pLeaf->GetValueFloat(CLeafNode::eDimming), 0.0f, 1.0f), 1e-5f)
                    << c.m_szWhat;
            }
        }
    }
}

TEST(OldLeafMeshes, OrientationModesAndFixedRotations)
{
    // Frames as rows x, y, z. The start frames: upright (out axis +x, up +z) and tilted (up turned 30
    // degrees toward -y about the out axis, or the out axis lying along +x with up +y).
    const EyeMatrix3 cUpright(EyeVec3(0, 1, 0), EyeVec3(0, 0, 1), EyeVec3(1, 0, 0));
    const float c30 = std::cos(30.0f / 57.29578f);
    const float s30 = std::sin(30.0f / 57.29578f);
    const EyeVec3 vTiltedY(0.0f, c30, s30);
    const EyeMatrix3 cTilted(vTiltedY.Cross(EyeVec3(1, 0, 0)), vTiltedY, EyeVec3(1, 0, 0));
    struct SCase
    {
        const char* m_szWhat;
        EyeMatrix3 m_cStart;
        int32_t m_nMode;
        float m_fAlignment, m_fHang, m_fUp;
        EyeVec3 m_vY, m_vZ; // expected rows 1 and 2
    };
    const SCase aCases[] = {
        {"camera facing is the identity", cTilted, 2, 1.0f, 1.0f, 0.0f, EyeVec3(0, 1, 0), EyeVec3(0, 0, 1)},
        {"up rotation 1 is half a turn about x", cTilted, 2, 0.0f, 0.0f, 1.0f, EyeVec3(0, -1, 0),
         EyeVec3(0, 0, -1)},
        {"alignment 1 brings up to world up", cTilted, 0, 1.0f, 0.0f, 0.0f, EyeVec3(0, 0, 1),
         EyeVec3(1, 0, 0)},
        {"hang 1 turns the out axis up", cUpright, 0, 0.0f, 1.0f, 0.0f, EyeVec3(-1, 0, 0), EyeVec3(0, 0, 1)},
        {"hang 0.5 turns it half way", cUpright, 0, 0.0f, 0.5f, 0.0f,
         EyeVec3(-1, 0, 1) * (1.0f / std::sqrt(2.0f)), EyeVec3(1, 0, 1) * (1.0f / std::sqrt(2.0f))},
    };
    for (const SCase& c : aCases)
    {
        SLoneLeaf s;
        s.cLeaf.m_matStartFrame = c.m_cStart;
        s.cLeaf.m_aNodeValues[CLeafNode::eOrientation].SetInt(c.m_nMode);
        s.Set(CLeafNode::eAlignment, c.m_fAlignment);
        s.Set(CLeafNode::eHang, c.m_fHang);
        s.Set(CLeafNode::eUpRotation, c.m_fUp);
        s.Set(CLeafNode::eSize, 2.0f);
        EyeMatrix3 F;
        EyeVec3 N, B, T;
        s.cLeaf.OrientMeshLeaf(7, F, N, B, T);
        ExpectNear(F.GetRow(1), c.m_vY, 1e-4f, c.m_szWhat);
        ExpectNear(F.GetRow(2), c.m_vZ, 1e-4f, c.m_szWhat);
        EXPECT_EQ(N, F.GetRow(2));
        EXPECT_EQ((s.cLeaf.m_uFlags & CLeafNode::eFlagFacing) != 0, c.m_nMode == 2) << c.m_szWhat;
        EXPECT_FLOAT_EQ(s.cLeaf.m_fWidth, 2.0f);
        EXPECT_FLOAT_EQ(s.cLeaf.m_fHeight, 2.0f);
    }

    // Sky sensitive with every sensitivity 0 only levels the frame: x horizontal, y kept.
    SLoneLeaf sSky;
    sSky.cLeaf.m_matStartFrame = cTilted;
    sSky.cLeaf.m_aNodeValues[CLeafNode::eOrientation].SetInt(1);
    EyeMatrix3 F;
    EyeVec3 N, B, T;
    sSky.cLeaf.OrientMeshLeaf(7, F, N, B, T);
    EXPECT_NEAR(F.GetRow(0).z, 0.0f, 1e-5f);
    ExpectNear(F.GetRow(1), cTilted.GetRow(1), 1e-5f, "sky keeps y");

    // Unified orientation mirrors the out rotation of leaves placed in the first half turn.
    for (const auto& [fAngle, bMirrored] :
         {std::pair<float, bool>{0.25f, true}, std::pair<float, bool>{0.75f, false}})
    {
        SLoneLeaf sUnify;
        sUnify.cLeaf.m_aNodeValues[CLeafNode::eUnifyOrientation].SetBool(true);
        sUnify.cLeaf.m_aNodeValues[CLeafNode::eOrientation].SetInt(2);
        sUnify.Set(CLeafNode::eOutRotation, 0.5f);
        sUnify.cLeaf.m_nFlip = 2;
        sUnify.cLeaf.m_fAngleStartPercent = fAngle;
        sUnify.cLeaf.OrientMeshLeaf(7, F, N, B, T);
        ExpectNear(F.GetRow(0), EyeVec3(0.0f, bMirrored ? -1.0f : 1.0f, 0.0f), 1e-5f, "out rotation");
    }
}

TEST(OldLeafLighting, CardSmoothingTiltsTheCornerFrames)
{
    // Without card smoothing the four corners share the lighting normal; smoothing 1 tilts each corner's
    // frame by 90 degrees about an axis in the card's plane, so every corner normal stands at right
    // angles to the unsmoothed one (which the normal code keeps).
    for (float fSmoothing : {0.0f, 1.0f})
    {
        SOldLeafModel tree(3);
        tree.UseCards();
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Lighting:Card smoothing", fSmoothing);
        ASSERT_TRUE(tree.Compute());
        for (CLeafNode* pLeaf : tree.Leaves())
        {
            const CSkin* pSkin = pLeaf->m_vSkinSlots.at(0).m_pSkin.get();
            ASSERT_NE(pSkin, nullptr);
            const EyeVec3 vLighting = UnpackDirection(pSkin->m_pVertices[0].m_fWindExtraZ);
            for (uint32_t i = 0; i < 4; ++i)
            {
                const SSkinVertex& v = pSkin->m_pVertices[i];
                EXPECT_EQ(v.m_fWindExtraZ, pSkin->m_pVertices[0].m_fWindExtraZ);
                EXPECT_NEAR(v.m_vNormal.Length(), 1.0f, 1e-4f);
                if (fSmoothing == 0.0f)
                    ExpectNear(v.m_vNormal, vLighting, 0.05f, "shared normal");
                else
                    EXPECT_NEAR(v.m_vNormal.Dot(vLighting), 0.0f, 0.05f) << "corner " << i;
            }
        }
    }
}

TEST(OldLeafLighting, AnatomicalPointClampsItsFraction)
{
    SOldLeafModel tree(3);
    ASSERT_TRUE(tree.Compute());
    for (CLeafNode* pLeaf : tree.Leaves())
    {
        ASSERT_GT(pLeaf->m_fPathValue, 0.0f);
        ExpectNear(pLeaf->FindAnatomicalPoint(0.0f), pLeaf->FindAnatomicalPoint(0.01f), 1e-5f, "anchor 0");
        ExpectNear(pLeaf->FindAnatomicalPoint(1.0f), pLeaf->FindAnatomicalPoint(0.99f), 1e-5f, "anchor 1");
        // Near the leaf's end of the chain the point lies on the trunk below the leaf.
        const EyeVec3 p = pLeaf->FindAnatomicalPoint(0.01f);
        EXPECT_LE(p.z, pLeaf->m_vecStart.z + 1e-3f);
    }
    // A leaf at the tree base (path length 0) has no anatomical point.
    SLoneLeaf s;
    EXPECT_EQ(s.cLeaf.FindAnatomicalPoint(0.5f), EyeVec3());
}

// The three handles of a leaf: the size dial at its spot on the trunk, the position and rotation
// handles at its start; a short list is written as far as it reaches.
TEST(OldLeafManipulators, ThreeRecordsFromTheFirstIndex)
{
    SOldLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    CLeafNode* pLeaf = tree.Leaves().at(0);
    pLeaf->RefreshNodeProperties();
    std::vector<void*> vRoom(4, nullptr);
    pLeaf->AddManipulators(vRoom);
    ASSERT_EQ(pLeaf->m_nFirstManipulator, 4);
    ASSERT_EQ(vRoom.size(), 7u);
    std::vector<SManipulator> vList(7);
    pLeaf->BuildManipulators(vList, nullptr);
    const SManipulator& rSize = vList[4];
    const SManipulator& rPosition = vList[5];
    const SManipulator& rRotation = vList[6];
    EXPECT_EQ(rSize.m_strName, "Size");
    EXPECT_EQ(rSize.m_nKind, 4);
    EXPECT_EQ(rSize.m_pProperty, pLeaf->GetNodeRow(CLeafNode::eSize));
    EXPECT_NE(rSize.m_pProperty, nullptr);
    EXPECT_EQ(rSize.m_nValueIndex, 0);
    EXPECT_EQ(rSize.m_uDialMode, 1);
    EXPECT_FLOAT_EQ(rSize.m_fInnerRadius, 1.5f);
    EXPECT_FLOAT_EQ(rSize.m_fOuterRadius, 1.95f);
    EXPECT_FLOAT_EQ(rSize.m_fEndAngle, 0.61086524f);
    EXPECT_EQ(rSize.m_nSegments, 69);
    EXPECT_EQ(rPosition.m_strName, "Position");
    EXPECT_EQ(rPosition.m_nKind, 5);
    EXPECT_EQ(rPosition.m_pProperty, pLeaf->m_apNodeProperties[CNode::ePropPosition]);
    EXPECT_EQ(rPosition.m_uActive, 0);
    EXPECT_FLOAT_EQ(rPosition.m_afDragScale[0], 30.0f * tree.Trunk()->GetLength());
    EXPECT_FLOAT_EQ(rPosition.m_afDragScale[1], 1000.0f);
    EXPECT_EQ(rPosition.m_matFrame, pLeaf->m_matStartFrame);
    EXPECT_EQ(rRotation.m_strName, "Rotation");
    EXPECT_EQ(rRotation.m_pProperty, pLeaf->m_apNodeProperties[CNode::ePropRotation]);
    EXPECT_FLOAT_EQ(rRotation.m_fEndAngle, 1.0995574f);
    EXPECT_EQ(rRotation.m_nSegments, 90);
    EXPECT_EQ(rPosition.m_vPosition, pLeaf->m_vecStart);
    EXPECT_EQ(rRotation.m_vLabelPoint, pLeaf->m_vecStart + pLeaf->m_matStartFrame.GetRow(2));
    for (const SManipulator* p : {&rSize, &rPosition, &rRotation})
        EXPECT_FLOAT_EQ(p->m_fHandleWidth, 0.015f);

    std::vector<SManipulator> vShort(6);
    pLeaf->BuildManipulators(vShort, nullptr);
    EXPECT_EQ(vShort[4].m_strName, "Size");
    EXPECT_EQ(vShort[5].m_strName, "Position");
}

// Through the node's slot the viewport's list (each slot an SManipulator) receives the same three
// records, leaves the records before the node's first index alone, and stops at an empty slot.
TEST(OldLeafManipulators, PlacedThroughTheNodeSlotIntoTheViewportList)
{
    SOldLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    CLeafNode* pLeaf = tree.Leaves().at(0);
    pLeaf->RefreshNodeProperties();
    CNode* pAsNode = pLeaf;
    std::vector<void*> vSlots(2, nullptr);
    pAsNode->AddManipulators(vSlots);
    ASSERT_EQ(vSlots.size(), 5u);
    std::vector<SManipulator> vRecords(5);
    vRecords[1].m_strName = "Other";
    for (size_t i = 0; i < vSlots.size(); ++i)
        vSlots[i] = &vRecords[i];
    pAsNode->PlaceManipulators(vSlots);
    std::vector<SManipulator> vBuilt(5);
    pLeaf->BuildManipulators(vBuilt, nullptr);
    EXPECT_EQ(vRecords[1].m_strName, "Other");
    const char* const aszNames[3] = {"Size", "Position", "Rotation"};
    for (size_t i = 2; i < 5; ++i)
    {
        EXPECT_EQ(vRecords[i].m_strName, aszNames[i - 2]);
        EXPECT_EQ(vRecords[i].m_pOwner, pLeaf) << i;
        EXPECT_EQ(vRecords[i].m_pProperty, vBuilt[i].m_pProperty) << i;
        EXPECT_EQ(vRecords[i].m_vPosition, vBuilt[i].m_vPosition) << i;
        EXPECT_EQ(vRecords[i].m_matFrame, vBuilt[i].m_matFrame) << i;
    }

    std::vector<SManipulator> vShort(5);
    std::vector<void*> vShortSlots(5, nullptr);
    for (size_t i = 0; i < 3; ++i)
        vShortSlots[i] = &vShort[i];
    pAsNode->PlaceManipulators(vShortSlots);
    EXPECT_EQ(vShort[2].m_strName, "Size");
    EXPECT_TRUE(vShort[3].m_strName.empty());
}

namespace
{
class COldLeafOverlayTest : public CGLTest
{
  protected:
    // The line segments and points the leaf's overlays hand to OpenGL, in feedback mode.
    static std::pair<int, int> CountOverlay(CLeafNode* pLeaf)
    {
        std::vector<GLfloat> vBuffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D, vBuffer.data());
        glRenderMode(GL_FEEDBACK);
        pLeaf->DrawNode(false, 0, 0, nullptr);
        const GLint nValues = glRenderMode(GL_RENDER);
        int nLines = 0;
        int nPoints = 0;
        for (GLint i = 0; i < nValues;)
        {
            const GLfloat fToken = vBuffer[static_cast<size_t>(i)];
            if (fToken == GL_LINE_TOKEN || fToken == GL_LINE_RESET_TOKEN)
            {
                ++nLines;
                i += 7;
            }
            else if (fToken == GL_POINT_TOKEN)
            {
                ++nPoints;
                i += 4;
            }
            else
            {
                ADD_FAILURE() << "token " << fToken;
                break;
            }
        }
        return {nLines, nPoints};
    }
};

// A selected leaf (or one of a selected generator) shows its vertices as points, its vertex frames with
// the "Normals" flag and, with the "Hints" flag, the sensitivity point of a sky-sensitive mesh leaf as a
// point with a cross; an unselected leaf shows nothing.
TEST_F(COldLeafOverlayTest, OverlaysFollowTheSelectionAndTheDrawFlags)
{
    SOldLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    CLeafNode* pLeaf = tree.Leaves().at(0);
    const CSkin* pSkin = pLeaf->GetSkin(0, 0);
    ASSERT_NE(pSkin, nullptr);
    const int nVertexPoints = static_cast<int>(pSkin->m_uiNumIndices);
    ASSERT_GT(nVertexPoints, 0);
    pLeaf->m_aNodeValues[CLeafNode::eOrientation].SetInt(1);
    const HandOverTest::CFeedbackView cView;
    struct SCase
    {
        uint32_t uiFlags;
        bool bNodeSelected;
        bool bGeneratorSelected;
        bool bLines;
        int nLeastPoints;
        int nMostPoints;
    };
    const SCase aCases[] = {
        {0x000, true, false, false, nVertexPoints, nVertexPoints},
        {0x100, false, true, true, nVertexPoints, nVertexPoints},
        {0x080, true, false, true, nVertexPoints + 1, nVertexPoints + 2},
        {0x180, false, false, false, 0, 0},
    };
    for (const SCase& c : aCases)
    {
        tree.model.m_uiDrawFlags = c.uiFlags;
        // The flags themselves: in generator edit mode selecting a node would select its generator.
        if (pLeaf->IsSelected() != c.bNodeSelected)
            pLeaf->ToggleSelected();
        if (tree.pLeaves->IsSelected() != c.bGeneratorSelected)
            tree.pLeaves->ToggleSelected();
        const std::pair<int, int> nCounts = CountOverlay(pLeaf);
        EXPECT_EQ(nCounts.first > 0, c.bLines) << c.uiFlags << " " << c.bNodeSelected;
        EXPECT_GE(nCounts.second, c.nLeastPoints) << c.uiFlags << " " << c.bNodeSelected;
        EXPECT_LE(nCounts.second, c.nMostPoints) << c.uiFlags << " " << c.bNodeSelected;
    }
}

// A leaf whose placement is knocked out after it was built keeps its skin, but draws no overlay and is
// neither collected, uploaded nor exported.
TEST_F(COldLeafOverlayTest, ARejectedLeafIsNeitherDrawnCollectedUploadedNorExported)
{
    SOldLeafModel tree(12);
    tree.UseCards();
    ASSERT_TRUE(tree.Compute());
    SOldLeafModel::SetCurve(tree.pLeaves, "Generation:Knockout", 0.5f);
    ASSERT_TRUE(tree.Compute());
    tree.model.m_uiDrawFlags = 0x100;
    tree.pLeaves->ToggleSelected();
    tree.pLeaves->ResizeGeometryBatches(1);
    tree.pLeaves->m_vGeometryBatches[0].resize(1);
    const HandOverTest::CFeedbackView cView;
    int nRejected = 0;
    int nShown = 0;
    for (CLeafNode* pLeaf : tree.Leaves())
    {
        const std::pair<int, int> nOverlay = CountOverlay(pLeaf);
        SExportOptions sOptions;
        sOptions.m_nCurrentLod = 0;
        const HandOverTest::SHandedOver s = HandOverTest::HandOver(pLeaf, &tree.model, sOptions);
        if (!pLeaf->IsRejected())
        {
            nShown += nOverlay.first > 0 && !s.vBatches.empty() && s.bUploaded && s.nExportBatches > 0 ? 1 : 0;
            continue;
        }
        ++nRejected;
        ASSERT_NE(pLeaf->GetSkin(0, 0), nullptr);
        EXPECT_GT(pLeaf->GetSkin(0, 0)->m_uiNumIndices, 0u);
        EXPECT_EQ(nOverlay, std::make_pair(0, 0));
        EXPECT_TRUE(s.vBatches.empty());
        EXPECT_TRUE(s.vLevel.empty());
        EXPECT_FALSE(s.bUploaded);
        EXPECT_EQ(s.nExportBatches, 0u);
    }
    EXPECT_GT(nRejected, 2);
    EXPECT_GT(nShown, 2);
}

// Gives the node row of the record another value, the way the property bar does.
void EditOldLeafRow(CLeafNode* pLeaf, int32_t nRecord)
{
    EyeProperty* pRow = pLeaf->GetNodeRow(nRecord);
    ASSERT_NE(pRow, nullptr) << nRecord;
    NodeEditTest::EditNodeRow(pRow, pLeaf);
}

// A node-level edit invalidates the leaf for a record of the whole node, only its geometry for a
// geometry-only record (its size, its lighting), and rebuilds a selected leaf's rows for a record that
// shapes them.
TEST(OldLeafRecordChanges, EachRecordInvalidatesWhatItChangesAndRefreshesTheRowsItShapes)
{
    const struct
    {
        int32_t nRecord;
        const char* szName;
        bool bWholeNode;
        bool bGeometry;
        bool bRefreshBar;
    } aCases[] = {
        {CLeafNode::eWeld, "Placement:Weld", true, true, true},
        {CLeafNode::eOrientation, "Meshes:Orientation", true, true, true},
        {CLeafNode::eWindGroup, "Wind:Group", true, true, false},
        {CLeafNode::eIgnoreSpread, "Placement:Ignore spread", true, true, false},
        {CLeafNode::eSize, "Leaves:Size", false, true, false},
        {CLeafNode::eCardSmoothing, "Lighting:Card smoothing", false, true, false},
    };
    for (const auto& c : aCases)
        for (bool bSelected : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.szName << (bSelected ? " selected" : ""));
            SOldLeafModel tree(1);
            ASSERT_TRUE(tree.Compute());
            CLeafNode* pLeaf = tree.Leaves().at(0);
            ASSERT_EQ(pLeaf->GetPropertyRecords()[static_cast<size_t>(c.nRecord)].m_strName, c.szName);
            pLeaf->RefreshNodeProperties();
            if (bSelected)
                pLeaf->ToggleSelected();
            ASSERT_EQ(pLeaf->IsSelected(), bSelected);
            ASSERT_FALSE(pLeaf->m_bNeedsCompute);
            ASSERT_FALSE(pLeaf->m_bNeedsGeometry);
            NodeEditTest::CBarRequestApp cApp;
            EditOldLeafRow(pLeaf, c.nRecord);
            EXPECT_EQ(pLeaf->m_bNeedsCompute, c.bWholeNode);
            EXPECT_EQ(pLeaf->m_bNeedsGeometry, c.bWholeNode || c.bGeometry);
            const std::vector<std::pair<bool, bool>> vExpected =
                c.bRefreshBar && bSelected ? std::vector<std::pair<bool, bool>>{{true, false}}
                                           : std::vector<std::pair<bool, bool>>{};
            EXPECT_EQ(cApp.m_vRequests, vExpected);
        }
}

// A size edit rebuilds the card where the leaf stands: the next compute makes its skin again at the new
// size without placing the leaf anew.
TEST(OldLeafRecordChanges, ASizeEditRebuildsTheCardWithoutPlacingTheLeafAgain)
{
    SOldLeafModel tree(1);
    tree.UseCards();
    ASSERT_TRUE(tree.Compute());
    CLeafNode* pLeaf = tree.Leaves().at(0);
    pLeaf->RefreshNodeProperties();
    // The card's extent: the largest distance between two of its corners.
    auto Extent = [pLeaf]
    {
        const CSkin* pSkin = pLeaf->GetSkin(0, 0);
        float fExtent = 0.0f;
        for (uint32_t i = 0; pSkin != nullptr && i < pSkin->m_uiNumVertices; ++i)
            for (uint32_t j = 0; j < pSkin->m_uiNumVertices; ++j)
                fExtent = std::max(
                    fExtent,
                    (pSkin->m_pVertices[i].m_vPosition - pSkin->m_pVertices[j].m_vPosition).Length());
        return fExtent;
    };
    const float fBefore = Extent();
    ASSERT_GT(fBefore, 0.0f);
    // Placing the leaf would write its parent radius again; the geometry step leaves it alone.
    pLeaf->m_fParentRadius2 = -7.0f;
    EditOldLeafRow(pLeaf, CLeafNode::eSize);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_FALSE(pLeaf->m_bNeedsGeometry);
    EXPECT_EQ(pLeaf->m_fParentRadius2, -7.0f);
    EXPECT_GT(Extent(), fBefore * 1.05f);
}

// Records the status texts (property-bar filters) while it lives.
class COldLeafStatusApp : public CStandInApp
{
  public:
    int GetWindMode() override { return PreviousApp()->GetWindMode(); }
    void SetPropertyBarFilter(const std::string& strFilter) override { m_vFilters.push_back(strFilter); }
    std::vector<std::string> m_vFilters;
};

// "Placement:Edit leaf collision..." says "Leaf Collision" before it takes the user to the Tree generator;
// "Wind:Edit global wind" clears the text.
TEST(OldLeafRows, TheLeafCollisionButtonShowsItsStatusText)
{
    SOldLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CGenerator* pTree = tree.model.FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    pTree->SetSelected(false);
    COldLeafStatusApp cApp;
    tree.pLeaves->OnPropertyChanged(tree.pLeaves->FindProperty("Placement:Edit leaf collision..."));
    EXPECT_TRUE(pTree->IsSelected());
    EXPECT_EQ(cApp.m_vFilters, std::vector<std::string>{"Leaf Collision"});
    tree.pLeaves->OnPropertyChanged(tree.pLeaves->FindProperty("Wind:Edit global wind"));
    EXPECT_EQ(cApp.m_vFilters, (std::vector<std::string>{"Leaf Collision", ""}));
}

// A leaf without skin slots (never built, or placed nowhere) offers no manipulators: it takes no room in
// the list and its first index is -1; a built leaf takes its three.
TEST(OldLeafManipulators, ALeafWithoutSkinSlotsOffersNone)
{
    SOldLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafNode* pBuilt = tree.Leaves().at(0);
    ASSERT_FALSE(pBuilt->m_vSkinSlots.empty());
    CLeafNode* pUnbuilt = static_cast<CLeafNode*>(tree.pLeaves->GetTemplateNode());
    ASSERT_TRUE(pUnbuilt->m_vSkinSlots.empty());
    std::vector<void*> vList(2, nullptr);
    pUnbuilt->m_nFirstManipulator = 5;
    pUnbuilt->AddManipulators(vList);
    EXPECT_EQ(pUnbuilt->m_nFirstManipulator, -1);
    EXPECT_EQ(vList.size(), 2u);
    pBuilt->AddManipulators(vList);
    EXPECT_EQ(pBuilt->m_nFirstManipulator, 2);
    EXPECT_EQ(vList.size(), 5u);
}

// The leaf-type rows (geometry, material, weight) go over to a leaf generator whose list is empty.
TEST(OldLeafRows, LeafTypeRowsCopyIntoAnEmptyList)
{
    SOldLeafModel tree(1);
    CGenerator* pTarget = tree.AddGeneratorOf<CLeafNode>(tree.pTrunks, "Target leaves");
    const std::vector<int32_t> vMaterials = LeafTypeRowsTest::AddTwoMaterials(tree.model);
    ASSERT_EQ(vMaterials.size(), 2u);
    LeafTypeRowsTest::ExpectLeafTypeRowsCopied(*tree.pLeaves->GetTemplateNode(), tree.pLeaves, pTarget,
                                               CLeafNode::eType, {{0, vMaterials[0]}, {-3, vMaterials[1]}});
}
} // namespace
