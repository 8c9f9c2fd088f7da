// The proxy node: its schema, the spike it builds with its collision sphere, its own rotation and sink,
// the geometry override, culling (also through the tree model's proxy culling), the change visit of
// its node-level rows, its record and the instances it hands to the world-building export.

#include "eye/EyeMultiProperty.h"
#include "generators/spine/ProxyNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/Manipulator.h"
#include "model/graph/NodeFactory.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
// Checks each axis on its own with an absolute tolerance, because the expected values come out of
// float trigonometry. The EXPECT form lets a wrong x still report y and z.
void ExpectProxyVec(const EyeVec3& v, const EyeVec3& e, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, fTolerance);
    EXPECT_NEAR(v.y, e.y, fTolerance);
    EXPECT_NEAR(v.z, e.z, fTolerance);
}

// A test tree with a proxy generator below its root stick.
struct SProxyTree : STestTree
{
    // The template has to exist before the generator made from it, and both are in the model
    // before the link hangs the generator below the root. The fixture keeps plain pointers and
    // deletes neither.
    SProxyTree()
    {
        m_pTemplate = new CProxyNode;
        model.AddNodeTemplate(m_pTemplate);
        m_pProxies = new CGenerator(&model, m_pTemplate);
        model.AddGenerator(m_pProxies);
        model.CreateLink(pRootGenerator, m_pProxies);
        // Settles the generator's first compute before nodes are added by hand.
        m_pProxies->EyePropertyContainer::Update();
    }
    // A proxy node on the root with the generator's values.
    CProxyNode* AddProxy()
    {
        // CreateNode hands back a base pointer; the cast holds because the generator's template is
        // a CProxyNode.
        CProxyNode* p = static_cast<CProxyNode*>(m_pProxies->CreateNode(1));
        p->SetGenerator(m_pProxies);
        m_pProxies->AddNode(p);
        p->LinkTo(pRoot, true);
        // Fills every record's derived value from the generator, so a test has to override only
        // the values it is about.
        for (uint32_t r = 0; r < CProxyNode::eRecordCount; ++r)
            m_pProxies->AssignNodeProperty(p, r);
        return p;
    }
    // Writes the derived value directly, past the property rows and their change visit. The skin
    // shows the new value after the next Build.
    void SetValue(CProxyNode* p, int32_t nRecord, float fValue)
    {
        p->m_aDerivedValues[nRecord].SetFloat(fValue);
    }
    // Compute and geometry step of one node.
    void Build(CProxyNode* p)
    {
        // The compute step goes first: the spike stands on the start point and frame of the node,
        // so geometry made before it would use the old placement.
        p->ComputeNode();
        p->ComputeGeometry();
    }

    CProxyNode* m_pTemplate = nullptr;
    CGenerator* m_pProxies = nullptr;
};
} // namespace

TEST(ProxyNode, KindIdentityAndSchema)
{
    std::unique_ptr<CNode> pNode(CNodeFactory::CreateNode("Proxy"));
    ASSERT_NE(dynamic_cast<CProxyNode*>(pNode.get()), nullptr);
    CProxyNode& r = static_cast<CProxyNode&>(*pNode);
    r.BuildPropertyRecords();
    const TPropertyRecords& v = r.GetPropertyRecords();
    // The fatal form protects the indexed loop below: with fewer records, v[i] would run past the
    // end.
    ASSERT_EQ(v.size(), 10u);
    const char* aszNames[] = {
        "Geometry:Spike height",  "Geometry:Spike radius", "Geometry:Mesh",          "Rotation:Up",
        "Rotation:Out",           "Rotation:Right",        "Collision:Global scale", "Collision:Self scale",
        "Collision:Weight scale", "Collision:Allow"};
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i].m_strName, aszNames[i]);
    EXPECT_TRUE(v[CProxyNode::eMesh].m_bMaterialList);
    EXPECT_TRUE(v[CProxyNode::eMesh].m_bGeometryColumn);
    EXPECT_FALSE(v[CProxyNode::eMesh].m_bCardsChoice);
    // Display order is given as record numbers: the three rotations (3, 4, 5), then the geometry
    // rows (0, 1, 2), then "Collision:Allow" (9) ahead of the three collision scales (6, 7, 8).
    EXPECT_EQ(r.GetPropertyOrder(), (std::vector<int32_t>{3, 4, 5, 0, 1, 2, 9, 6, 7, 8}));
    EXPECT_EQ(r.GetRandomSeedNames(), (std::vector<std::string>{"Random Seeds:Skin"}));
    // Compares addresses, so the slot must be the node's own storage and not a copy of the seed.
    EXPECT_EQ(r.GetSeedSlot(0), &r.m_aSeedValues[0]);
    EXPECT_TRUE(r.HasProxyGeometry());
    EXPECT_TRUE(r.IsSecondaryGeometry());
    EXPECT_FALSE(r.AcceptsChildGenerators());
    EyeVec3 vPosition;
    EyeMatrix3 m0, m1;
    float fPath = 0.0f, fRadius = 0.0f;
    // A proxy refuses attachments even for a valid place along it, in agreement with
    // AcceptsChildGenerators above.
    EXPECT_FALSE(r.AttachChild(0.5f, 0.0f, -1, vPosition, m0, m1, fPath, fRadius, nullptr, 0, nullptr, true));
}

TEST(ProxyNode, TheGeometryOverrideResolvesTheListChoice)
{
    struct SCase
    {
        int32_t m_nOwn;
        int32_t m_nOverride;
        int32_t m_nChoice;
    };
    // Override 0 keeps the node's own choice (5 stays 5), -1 turns it into 0, and other values
    // replace it as they are, so -2 gives -2 and 7 gives 7.
    const SCase aCases[] = {{5, 0, 5}, {5, -1, 0}, {5, -2, -2}, {5, 7, 7}, {0, 0, 0}};
    for (const SCase& c : aCases)
    {
        CProxyNode cNode;
        cNode.SetSecondValueByRow(0, c.m_nOwn);
        cNode.SetSecondValue(0, c.m_nOverride);
        EXPECT_EQ(cNode.GetGeometryChoice(), c.m_nChoice) << c.m_nOwn << " " << c.m_nOverride;
        // Empty means exactly 0. An override of -1 resolves to choice 0 but still counts as set.
        EXPECT_EQ(cNode.IsSecondValueEmpty(0), c.m_nOverride == 0);
    }
}

TEST(ProxyNode, SpikeHasFourVerticesThreeSidesAndItsCollisionSphere)
{
    SProxyTree t;
    CProxyNode* p = t.AddProxy();
    t.SetValue(p, CProxyNode::eSpikeHeight, 20.0f);
    t.SetValue(p, CProxyNode::eSpikeRadius, 1.5f);
    t.SetValue(p, CProxyNode::eCollisionGlobalScale, 2.0f);
    t.SetValue(p, CProxyNode::eCollisionWeightScale, 3.0f);
    // The size scalar multiplies both spike sizes: height 20 * 2 = 40 and radius 1.5 * 2 = 3, the
    // values expected below.
    p->SetSizeScalar(2.0f);
    t.Build(p);
    ASSERT_TRUE(p->m_bValidPosition);
    ASSERT_TRUE(p->m_bHasSkin);
    const CSkin& s = p->m_cProxySkin;
    ASSERT_EQ(s.m_uiNumVertices, 4u);
    ASSERT_EQ(s.m_uiNumIndices, 9u);
    // Vertex 3 is the tip and 0 to 2 are the base ring. The nine indices make three sides and no
    // base triangle; with the ring running clockwise, this order turns each side's face outward in
    // a right-handed frame.
    const uint32_t auiExpected[9] = {0, 3, 1, 1, 3, 2, 2, 3, 0};
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(s.m_pIndices[i], auiExpected[i]) << i;

    const EyeVec3 P = p->m_vecStart;
    const EyeMatrix3& F = p->m_matStartFrame;
    EXPECT_FLOAT_EQ(p->m_fSpikeHeight, 40.0f);
    EXPECT_FLOAT_EQ(p->m_fSpikeRadius, 3.0f);
    ExpectProxyVec(s.m_pVertices[3].m_vPosition, P + F.GetRow(2) * 40.0f);
    ExpectProxyVec(s.m_pVertices[3].m_vNormal, F.GetRow(2));
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The negative sign runs the ring clockwise about the local Z axis: vertex 1 lies at -120
        // degrees and vertex 2 at -240. Reversing it would no longer match the index order.
        const double dTheta = (i / 3.0) * (-2.0 * std::numbers::pi);
        const EyeVec3 vOut = F.GetRow(0) * static_cast<float>(std::cos(dTheta)) +
                             F.GetRow(1) * static_cast<float>(std::sin(dTheta));
        ExpectProxyVec(s.m_pVertices[i].m_vPosition, P + vOut * 3.0f);
        // Base normals point straight out from the axis; they do not lean with the slope of the
        // side.
        ExpectProxyVec(s.m_pVertices[i].m_vNormal, vOut);
    }
    EXPECT_FLOAT_EQ(s.m_pVertices[3].m_vTexCoords.x, 0.5f);
    // The sphere is the global scale times the spike radius; the weight is the weight scale.
    EXPECT_FLOAT_EQ(p->GetProxyFirstValue(), 6.0f);
    // The size scalar reaches the sphere through the scaled radius (2 * 3 = 6) but leaves the
    // weight alone: it stays 3, not 6.
    EXPECT_FLOAT_EQ(p->GetProxySecondValue(), 3.0f);
    EXPECT_FLOAT_EQ(p->GetLength(), 40.0f);
    EXPECT_TRUE(p->GetBoundingBox().IsValid());

    // A choice that names no mesh asset gives the spike, its sphere from the spike's box.
    p->SetSecondValueByRow(0, 12345);
    t.Build(p);
    EXPECT_EQ(p->m_cProxySkin.m_uiNumVertices, 4u);
    // The box encloses a spike 40 units high, so a sphere taken from it is larger than the 6 that
    // came from the radius. Just this lower bound is checked.
    EXPECT_GT(p->GetProxyFirstValue(), 6.0f);
}

TEST(ProxyNode, RotationTurnsTheFrameByWholeTurnsAndTheSinkLowersIt)
{
    SProxyTree t;
    CProxyNode* p = t.AddProxy();
    // "Rotation:Up" varies by default: start from no turn.
    for (int32_t nRecord : {CProxyNode::eRotationUp, CProxyNode::eRotationOut, CProxyNode::eRotationRight})
        t.SetValue(p, nRecord, 0.0f);
    t.Build(p);
    // Frame and position are copied, not referenced: the later builds overwrite the members, and a
    // reference would compare the new frame with itself.
    const EyeMatrix3 F = p->m_matStartFrame;
    const EyeVec3 P = p->m_vecStart;

    t.SetValue(p, CProxyNode::eRotationUp, 0.25f);
    t.Build(p);
    // A quarter turn about the local Z axis: X goes to where Y was.
    ExpectProxyVec(p->m_matStartFrame.GetRow(0), F.GetRow(1));
    ExpectProxyVec(p->m_matStartFrame.GetRow(2), F.GetRow(2));

    // One whole turn must give the starting frame again. It also shows that each build starts from
    // the unrotated frame: added to the earlier quarter, the total of 1.25 turns would leave X on
    // Y.
    t.SetValue(p, CProxyNode::eRotationUp, 1.0f);
    t.Build(p);
    for (int i = 0; i < 3; ++i)
        ExpectProxyVec(p->m_matStartFrame.GetRow(i), F.GetRow(i));

    // The turn is taken back first, so the sink is measured against the original frame. The sink
    // moves the start along the node's own Z row, not along the world's.
    t.SetValue(p, CProxyNode::eRotationUp, 0.0f);
    p->m_fSink = 2.0f;
    t.Build(p);
    ExpectProxyVec(p->m_vecStart, P - F.GetRow(2) * 2.0f);
}

TEST(ProxyNode, CullingObeysCollisionAllowAndHidesTheProxy)
{
    SProxyTree t;
    CProxyNode* p = t.AddProxy();
    t.Build(p);
    struct SCase
    {
        bool m_bAllow;
        bool m_bCull;
        bool m_bCulled;
    };
    const SCase aCases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    // All cases share one node, so the second also shows that SetCulled(false) clears the state
    // left by the first.
    for (const SCase& c : aCases)
    {
        // The permission is set before the cull request, so it is already in force when SetCulled
        // runs. With it off, a request to cull leaves the proxy shown.
        p->m_aDerivedValues[CProxyNode::eCollisionAllow].SetBool(c.m_bAllow);
        p->SetCulled(c.m_bCull);
        EXPECT_EQ(p->IsCulled(), c.m_bCulled) << c.m_bAllow << c.m_bCull;
        std::vector<CSkin*> vSkins;
        p->CollectSkins(0, vSkins);
        EXPECT_EQ(vSkins.empty(), c.m_bCulled);
        EXPECT_EQ(p->IsSelectable(false), !c.m_bCulled);
    }
}

// A hidden proxy stays out of the skin list unless the caller asks for hidden nodes too; a culled one
// is left out either way. Asked through the node interface, as the tree's passes ask.
TEST(ProxyNode, HiddenProxiesListTheirSkinOnlyWhenAskedFor)
{
    SProxyTree t;
    CProxyNode* p = t.AddProxy();
    t.Build(p);
    // A default argument is taken from the static type of the object, so calling through CNode
    // tests the default declared there.
    CNode& rNode = *p;
    struct SCase
    {
        bool m_bHidden;
        bool m_bCulled;
        bool m_bIncludeHidden;
        bool m_bListed;
    };
    const SCase aCases[] = {{false, false, false, true}, {false, false, true, true},
                            {true, false, false, false}, {true, false, true, true},
                            {true, true, true, false},   {false, true, false, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_bHidden << c.m_bCulled << c.m_bIncludeHidden);
        p->SetHidden(c.m_bHidden);
        // Without this permission the culled cases would not be culled at all.
        p->m_aDerivedValues[CProxyNode::eCollisionAllow].SetBool(true);
        p->SetCulled(c.m_bCulled);
        std::vector<CSkin*> vSkins;
        rNode.CollectSkins(0, vSkins, c.m_bIncludeHidden);
        // Compares whole lists of pointers: a shown proxy gives its own skin exactly once, with
        // nothing beside it.
        EXPECT_EQ(vSkins, c.m_bListed ? std::vector<CSkin*>{&p->m_cProxySkin} : std::vector<CSkin*>{});
        if (!c.m_bIncludeHidden)
        {
            // Leaving out the last argument must mean the same as passing false.
            std::vector<CSkin*> vPlain;
            rNode.CollectSkins(0, vPlain);
            EXPECT_EQ(vPlain, vSkins);
        }
    }
    p->SetHidden(false);
    p->SetCulled(false);
}

TEST(ProxyNode, ModelCullingKeepsTheHeavierOfOverlappingProxies)
{
    SProxyTree t;
    CProxyNode* a = t.AddProxy();
    CProxyNode* b = t.AddProxy();
    CProxyNode* c = t.AddProxy();
    for (CProxyNode* p : {a, b, c})
        t.Build(p);
    // Three spheres of radius 1 in a row, 1.5 apart; the middle one is the heaviest.
    const float afX[3] = {0.0f, 1.5f, 3.0f};
    // Neighbours overlap, as 1.5 is less than the two radii together (2), while the outer two are
    // 3 apart and do not touch. So the middle one, with weight 5, is what removes both a and c.
    const float afWeight[3] = {1.0f, 5.0f, 2.0f};
    CProxyNode* apNodes[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        // These members are set after the builds because building computes them anew; another
        // Build here would undo the arrangement.
        apNodes[i]->m_vecStart = EyeVec3(afX[i], 0.0f, 0.0f);
        apNodes[i]->m_fProxyRadius = 1.0f;
        apNodes[i]->m_fProxyWeight = afWeight[i];
    }
    t.model.m_fProxySpacing = 1.0f;
    t.model.CullProxies();
    EXPECT_TRUE(a->IsCulled());
    EXPECT_FALSE(b->IsCulled());
    EXPECT_TRUE(c->IsCulled());

    // A proxy that does not allow collision is never culled.
    c->m_aDerivedValues[CProxyNode::eCollisionAllow].SetBool(false);
    // c still carries the culled state of the first pass, so this also covers a proxy that becomes
    // visible again.
    t.model.CullProxies();
    EXPECT_FALSE(c->IsCulled());
}

TEST(ProxyNode, EveryChangedNodeRowBecomesAnEdit)
{
    SProxyTree t;
    CProxyNode* p = t.AddProxy();
    // Creates the node-level rows; m_apNodeProperties and the property indices used below depend
    // on it.
    p->RefreshNodeProperties();
    ASSERT_TRUE(p->m_bHasNodeProperties);
    // Starting with no edits makes the later count of two come from the two changes alone.
    ASSERT_TRUE(p->m_vEdits.empty());
    // Nothing grows on a proxy by count.
    EXPECT_FALSE(p->IsPropertyVisible(p->m_apNodeProperties[CNode::ePropNumChildren]));
    EXPECT_TRUE(p->IsPropertyVisible(p->m_apNodeProperties[CNode::ePropSink]));
    const TPropertyRecords& v = p->GetPropertyRecords();
    // A record's number is not its property's index: the record holds the index, and this looks it
    // up.
    auto NodeProperty = [&](int32_t nRecord)
    { return p->GetProperty(static_cast<size_t>(v[static_cast<size_t>(nRecord)].m_nNodePropertyIndex)); };
    // Two rows changed in one visit, a curve row before a geometry row.
    NodeProperty(CProxyNode::eRotationUp)->SetReal(0.5);
    NodeProperty(CProxyNode::eCollisionWeightScale)->SetReal(4.0);
    // The qualified name runs the base container's visit directly. One call has to pick up both
    // changes; stopping after the first would leave a single edit.
    p->EyePropertyContainer::Update();
    EXPECT_FALSE(p->m_aDerivedValues[CProxyNode::eRotationUp].IsUnedited());
    EXPECT_FALSE(p->m_aDerivedValues[CProxyNode::eCollisionWeightScale].IsUnedited());
    EXPECT_EQ(p->m_vEdits.size(), 2u);
    EXPECT_TRUE(p->m_bNeedsCompute);
}

TEST(ProxyNode, AltOffsetIsWrittenOnlyWhenSet)
{
    for (int32_t nOverride : {0, -1, 42})
    {
        CProxyNode cNode;
        cNode.SetSecondValue(0, nOverride);
        EyeMasterXMLInterface xml;
        xml.NewDocument("Object", "");
        cNode.Save(&xml);
        // 777 is the fallback ReadInt gives for a missing attribute, so getting it back for
        // override 0 proves that nothing was written.
        EXPECT_EQ(xml.ReadInt("AltOffset", 777), nOverride == 0 ? 777 : nOverride);
        CProxyNode cRead;
        // The reader starts with a different value, so loading a record without the attribute must
        // reset the override to 0 and not just leave it.
        cRead.SetSecondValue(0, 5);
        cRead.Load(&xml);
        EXPECT_EQ(cRead.GetSecondValue(0), nOverride);
    }
}

TEST(ProxyNode, ShownProxiesFeedTheWorldBuildingExport)
{
    SProxyTree t;
    t.m_pProxies->SetName("Rocks");
    CProxyNode* a = t.AddProxy();
    CProxyNode* b = t.AddProxy();
    for (CProxyNode* p : {a, b})
        t.Build(p);
    // The size changes after the build and the node is not built again, so the exported scale must
    // come from the current size scalar.
    b->SetSizeScalar(3.0f);
    t.model.m_uiDrawFlags = 4096u;

    SWorldBuildingData sData;
    TWorldBuildingMap& mapInstances = sData.m_mapRecords;
    t.pRoot->CollectWorldBuilding(sData, eWorldNameMeshName, "/tmp");
    // Must be fatal, since begin() is read next. The key is the generator's name, so both proxies
    // share one entry.
    ASSERT_EQ(mapInstances.size(), 1u);
    ASSERT_EQ(mapInstances.begin()->first, "Rocks");
    const std::vector<SWorldBuildingRecord>& v = mapInstances.begin()->second;
    ASSERT_EQ(v.size(), 2u);
    // A record holds the position in 0 to 2, the nine frame values in 3 to 11 and the scale in 12.
    // Index 1 is b, the second proxy added.
    EXPECT_FLOAT_EQ(v[1][0], b->m_vecStart.x);
    EXPECT_FLOAT_EQ(v[1][2], b->m_vecStart.z);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(v[1][static_cast<size_t>(3 + i)], b->m_matStartFrame[i]);
    EXPECT_FLOAT_EQ(v[1][12], 3.0f);

    // A culled proxy is not exported; without the draw flag nothing is.
    a->SetCulled(true);
    // The map is emptied so that the next count covers one collection. This ends the life of the
    // reference v, which must not be used from here on.
    mapInstances.clear();
    t.pRoot->CollectWorldBuilding(sData, eWorldNameMeshName, "/tmp");
    // Indexing creates an empty entry when the name is missing, so a failed export shows as size
    // 0. That entry is also why the map is cleared again before the last check.
    ASSERT_EQ(mapInstances["Rocks"].size(), 1u);
    t.model.m_uiDrawFlags = 0u;
    mapInstances.clear();
    t.pRoot->CollectWorldBuilding(sData, eWorldNameMeshName, "/tmp");
    EXPECT_TRUE(mapInstances.empty());
}

TEST(ProxyNode, SixManipulatorsFollowTheNode)
{
    SProxyTree t;
    CProxyNode* p = t.AddProxy();
    t.Build(p);
    // One slot is taken beforehand, as if by another node. The proxy must append its six after it,
    // giving seven, and remember that its own start at 1.
    std::vector<void*> vSlots(1, nullptr);
    CNode* pAsNode = p;
    pAsNode->AddManipulators(vSlots);
    ASSERT_EQ(vSlots.size(), 7u);
    std::vector<SManipulator> vList(vSlots.size());
    // The slots point into vList, so it must not be resized once they are filled.
    for (size_t i = 0; i < vSlots.size(); ++i)
        vSlots[i] = &vList[i];
    p->m_bRefitPending = true;
    pAsNode->PlaceManipulators(vSlots);
    const char* aszNames[] = {"Right rotation", "Out rotation", "Up rotation",
                              "X offset",       "Y offset",     "Z offset"};
    for (int i = 0; i < 6; ++i)
    {
        const SManipulator& m = vList[static_cast<size_t>(1 + i)];
        EXPECT_EQ(m.m_strName, aszNames[i]);
        EXPECT_EQ(m.m_nKind, i < 3 ? 4 : 5);
    }
    // The slot ahead of the node's first one is left untouched.
    EXPECT_EQ(vList[0].m_pOwner, nullptr);
    // Slot 4 is the X offset (1 + 3); its handle sits one unit from the start along the node's own
    // X row.
    ExpectProxyVec(vList[4].m_vPosition, p->m_vecStart + p->m_matStartFrame.GetRow(0));
    EXPECT_EQ(vList[6].m_pProperty,
              p->m_apNodeProperties != nullptr ? p->m_apNodeProperties[CNode::ePropZ] : nullptr);
    EXPECT_FALSE(p->m_bRefitPending);

    // Too short a list, or a slot without a record: the filling stops and the recomputed mark stays.
    std::vector<SManipulator> vShort(7);
    std::vector<void*> vShortSlots(4, nullptr);
    for (size_t i = 0; i < vShortSlots.size(); ++i)
        vShortSlots[i] = &vShort[i];
    p->m_bRefitPending = true;
    pAsNode->PlaceManipulators(vShortSlots);
    EXPECT_EQ(vShort[3].m_strName, "Up rotation");
    EXPECT_TRUE(p->m_bRefitPending);
    // The list is now long enough, but slots 5 and 6 are null. Filling gets one step further than
    // before, through the X offset in slot 4, and then stops.
    vShortSlots.assign(7, nullptr);
    for (size_t i = 0; i < 5; ++i)
        vShortSlots[i] = &vShort[i];
    pAsNode->PlaceManipulators(vShortSlots);
    EXPECT_EQ(vShort[4].m_strName, "X offset");
    EXPECT_EQ(vShort[5].m_strName, "");
    EXPECT_TRUE(p->m_bRefitPending);
}

// A node-level change redoes only what the row feeds: spike sizes and the mesh list the geometry step,
// rotations, collision scales and "Collision:Allow" the node; the parent is never invalidated, and
// every changed row of one visit takes its effect.
TEST(ProxyNode, ChangedRowsRedoOnlyWhatTheyFeed)
{
    struct SCase
    {
        std::vector<int32_t> vRecords;
        bool bNeedsCompute;
        bool bNeedsGeometry;
    };
    // Every case needs the geometry step; what separates them is whether the node itself is
    // recomputed. A geometry row alone must leave that flag off.
    const SCase aCases[] = {
        {{CProxyNode::eSpikeHeight}, false, true},
        {{CProxyNode::eSpikeRadius}, false, true},
        {{CProxyNode::eMesh}, false, true},
        {{CProxyNode::eRotationUp}, true, true},
        {{CProxyNode::eRotationRight}, true, true},
        {{CProxyNode::eCollisionSelfScale}, true, true},
        {{CProxyNode::eCollisionAllow}, true, true},
        // The geometry row comes first; the later rotation row still recomputes the node.
        {{CProxyNode::eSpikeRadius, CProxyNode::eRotationOut}, true, true},
    };
    for (const SCase& c : aCases)
    {
        // A fresh tree for each case keeps edits and flags from carrying over.
        SProxyTree t;
        CProxyNode* p = t.AddProxy();
        t.Build(p);
        p->RefreshNodeProperties();
        ASSERT_TRUE(p->m_bHasNodeProperties);
        // Building and refreshing may leave marks behind. Clearing them on the node, the root and
        // the model makes any flag seen later the work of the visit.
        p->m_bNeedsCompute = p->m_bNeedsGeometry = false;
        t.pRoot->m_bNeedsCompute = t.pRoot->m_bNeedsGeometry = false;
        t.model.m_bNeedsCompute = false;
        const TPropertyRecords& v = p->GetPropertyRecords();
        for (int32_t nRecord : c.vRecords)
        {
            EyeProperty* pProperty =
                p->GetProperty(static_cast<size_t>(v[static_cast<size_t>(nRecord)].m_nNodePropertyIndex));
            ASSERT_NE(pProperty, nullptr) << nRecord;
            if (nRecord == CProxyNode::eMesh)
            {
                // The node's one row: its last cell (the material choice) changes.
                ASSERT_TRUE(pProperty->IsMultiProperty());
                EyeMultiProperty* pTable = static_cast<EyeMultiProperty*>(pProperty);
                ASSERT_EQ(pTable->GetRowCount(), 1u) << pTable->GetColumnCount();
                EyeProperty* pCell = pTable->GetRow(0).back();
                ASSERT_NE(pCell, nullptr);
                // The cell may hold a real or an integer. Adding 1 to the integer guarantees a
                // different value whatever it held.
                if (pCell->GetType() == EyeProperty::eReal)
                    pCell->SetReal(0.25);
                else
                    pCell->SetInt(pCell->GetInt() + 1);
                // Confirms that the cell registered the change; otherwise the visit would have
                // nothing to find and the flags below would mislead.
                ASSERT_TRUE(pCell->IsModified());
            }
            else if (nRecord == CProxyNode::eCollisionAllow)
                pProperty->SetInt(2);
            else
                pProperty->SetReal(0.75);
        }
        // Runs once after all rows of the case are changed, which is what lets the last case test
        // two rows in one visit.
        p->EyePropertyContainer::Update();
        const std::string strCase = "first row " + std::to_string(c.vRecords.front());
        EXPECT_EQ(p->m_bNeedsCompute, c.bNeedsCompute) << strCase;
        EXPECT_EQ(p->m_bNeedsGeometry, c.bNeedsGeometry) << strCase;
        EXPECT_FALSE(t.pRoot->m_bNeedsCompute) << strCase;
        // The model is marked in every case, even for geometry alone, while the root above the
        // proxy stays unmarked.
        EXPECT_TRUE(t.model.m_bNeedsCompute) << strCase;
    }
}
