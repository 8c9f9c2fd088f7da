// A new tree model: its names, node templates, Tree generator with the root node, draw flags, shader
// slots, statistics and curve properties; the node factory; the model's small services.

#include "tests/model/tree/TreeModelTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/PlainNodeKind.h"
#include "model/tree/NodeTemplates.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace TreeModelTest;

namespace
{
// Joins the sixteen bytes in the order Bytes() gives them, as upper-case hex without dashes, so a
// GUID always becomes 32 characters and a byte of 10 becomes "0A". The literals the tests compare
// with must have that same form.
std::string GuidBytes(const EyeGuid& guid)
{
    std::string str;
    char szByte[4];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(szByte, sizeof(szByte), "%02X", guid.Bytes()[i]);
        str += szByte;
    }
    return str;
}

// The name the user sees for a kind: its type key, but for the batched leaf.
std::string ShownKindName(const std::string& strKey)
{
    // Three keys differ from the name shown: this one, "Conversion-Tools" and "Leaf Mesh", the
    // last by the case of one letter. Any other key comes back unchanged, so a kind that gets its
    // own display name needs a branch here, or the template test and the identity test fail.
    if (strKey == "BatchedLeaf")
        return "Batched leaf";
    if (strKey == "Conversion-Tools")
        return "Mesh converter";
    return strKey == "Leaf Mesh" ? "Leaf mesh" : strKey;
}
} // namespace

// Pins the state the constructor leaves, before anything is computed or loaded. A changed default
// fails here first.
TEST(TreeModelTest, NewModelHasItsNamesFlagsAndDefaults)
{
    CTreeModel model;
    EXPECT_EQ(model.GetName(), "Tree Model");
    EXPECT_EQ(model.GetClassName(), "TreeModel");
    EXPECT_EQ(GuidBytes(model.GetClassGuid()), "E6899E8435EE1449A555902DE4483991");
    EXPECT_TRUE(model.m_bNeedsCompute);
    // 7711 is 4096 + 2048 + 1024 + 512 + 16 + 8 + 4 + 2 + 1, so bits 32, 64, 128 and 256 start
    // cleared. The shader slot test below relies on three of these.
    EXPECT_EQ(model.m_uiDrawFlags, 7711u);
    EXPECT_EQ(model.m_eCollisionQuality, 0);
    EXPECT_TRUE(model.m_bComputeVertexColors);
    EXPECT_EQ(model.m_eComputeStyle, 0);
    EXPECT_FALSE(model.m_bHasComputed);
    EXPECT_TRUE(model.m_bPostComputeDue);
    EXPECT_TRUE(model.m_bDrawDataDirty);
    EXPECT_TRUE(model.m_bProxyCullInitial);
    EXPECT_EQ(model.m_nDrawMaterial, -1);
    EXPECT_EQ(model.m_nLodCount, 1);
    EXPECT_FLOAT_EQ(model.m_fLodGrowScale, 2.0f);
    EXPECT_FLOAT_EQ(model.m_fFormatVersion, 8.0f);
    EXPECT_FLOAT_EQ(model.m_fSceneUnitScale, -1.0f);
    EXPECT_TRUE(model.Supports3DRendering());
    EXPECT_TRUE(model.SkipsChildTraversal());
}

// Position matters as well as presence: entry i of the model's list must match entry i of
// g_aNodeTemplateKinds, and other checks pick templates by index, such as 0 for "Tree" and 11 for
// "Target".
TEST(TreeModelTest, NewModelHasItsTwentyOneTemplatesInOrder)
{
    CTreeModel model;
    // Fatal on purpose, because the loop below indexes up to 20 and would read past a shorter
    // list.
    ASSERT_EQ(model.m_vNodeTemplates.size(), 21u);
    static const char* const s_aKeys[21] = {
        "Tree", "Branch", "Leaf Mesh",  "BatchedLeaf",      "Frond",  "Cap",
        "Fin",  "Knot",   "BranchMesh", "Conversion-Tools", "Stitch", "Target",
        "Zone", "Card",   "Cage",       "MeshDetail",       "Decal",  "Spine",
        "Leaf", "Proxy",  "SubDiv"};
    for (int i = 0; i < 21; ++i)
    {
        CNode* pTemplate = model.m_vNodeTemplates[static_cast<size_t>(i)];
        ASSERT_NE(pTemplate, nullptr) << i;
        EXPECT_EQ(pTemplate->GetTypeName(), ShownKindName(s_aKeys[i])) << i;
        // The class name is the raw type key even where the type name is a display name: template
        // 3 answers "BatchedLeaf" here and "Batched leaf" in the check before.
        EXPECT_EQ(pTemplate->GetClassName(), s_aKeys[i]) << i;
        EXPECT_EQ(std::string(g_aNodeTemplateKinds[i].m_szTypeKey), s_aKeys[i]);
        // Every template is its own object of its kind.
        EXPECT_EQ(pTemplate->GetGenerator(), nullptr) << i;
    }
    // The lookup compares with the type key, space included, so the spelling without it finds
    // nothing and gives null.
    EXPECT_EQ(model.FindNodeTemplateByClassName("Leaf Mesh"), model.m_vNodeTemplates[2]);
    EXPECT_EQ(model.FindNodeTemplateByClassName("LeafMesh"), nullptr);
    EXPECT_EQ(model.FindNodeTemplateByClassName("Target"), model.m_vNodeTemplates[11]);
    // The table's class name is the C++ one, unlike GetClassName() of the template, which returns
    // the key "Target".
    EXPECT_EQ(std::string(g_aNodeTemplateKinds[11].m_szClassName), "CTargetNode");
}

// Checks the root from both ends: the generator lists the node and the node points back to the
// generator. Its parent in the node hierarchy is the model itself, not the generator.
TEST(TreeModelTest, NewModelHasOneTreeGeneratorWithItsRootNode)
{
    CTreeModel model;
    ASSERT_EQ(model.m_vGenerators.size(), 1u);
    CGenerator* pTree = model.m_vGenerators.front();
    EXPECT_TRUE(pTree->IsRootGenerator());
    EXPECT_EQ(model.FindTreeGenerator(), pTree);
    EXPECT_EQ(pTree->GetLevel(), 0);
    EXPECT_EQ(pTree->GetTemplateNode(), model.m_vNodeTemplates.front());
    ASSERT_EQ(pTree->GetNodeCount(), 1u);
    ASSERT_NE(model.m_pRootNode, nullptr);
    EXPECT_EQ(pTree->GetNodes().front(), model.m_pRootNode);
    EXPECT_EQ(model.m_pRootNode->GetTypeName(), "Tree");
    EXPECT_EQ(model.m_pRootNode->GetGenerator(), pTree);
    EXPECT_EQ(model.m_pRootNode->GetParent(), &model);
    EXPECT_TRUE(model.m_vLinks.empty());
    // The compute order of a fresh model is the Tree generator alone.
    model.RebuildGeneratorOrder();
    ASSERT_EQ(model.m_vComputeOrder.size(), 1u);
    EXPECT_EQ(model.m_vComputeOrder.front(), pTree);
}

TEST(TreeModelTest, CurvePropertiesHaveTheirNamesAndProfiles)
{
    CTreeModel model;
    ASSERT_NE(model.m_pGrowthCurve, nullptr);
    ASSERT_NE(model.m_pWindCurve, nullptr);
    EXPECT_EQ(model.m_pGrowthCurve->GetName(), "Growth");
    EXPECT_EQ(model.m_pWindCurve->GetName(), "Wind Strength");
    // The timeline data refers to the same two property objects the model holds, so an edit
    // through either pointer is seen through the other.
    EXPECT_EQ(model.m_sTimelineData.m_pGrowthCurve, model.m_pGrowthCurve);
    EXPECT_EQ(model.m_sTimelineData.m_pWindCurve, model.m_pWindCurve);
    EXPECT_EQ(model.m_sTimelineData.m_uiEndFrame, 300u);
    // Neither is one of the container's own properties.
    EXPECT_EQ(model.FindProperty("Growth"), nullptr);
    EXPECT_EQ(model.FindProperty("Wind Strength"), nullptr);
    for (CSplineProperty* pCurve : {model.m_pGrowthCurve, model.m_pWindCurve})
    {
        EXPECT_FLOAT_EQ(pCurve->m_fValue, 1.0f);
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, 0.0f);
        EXPECT_FALSE(pCurve->m_bUseParentCurves);
        EXPECT_TRUE(pCurve->m_bUseProfileCurve);
    }
    // "Linear growth" rises from 0 to 1, "Max" stays at 1.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        // The rising curve may be off by a thousandth, so at 0.25 a value from 0.249 to 0.251
        // passes. The constant curve below is held to a millionth.
        EXPECT_NEAR(model.m_pGrowthCurve->EvaluateProfileCurve(t), t, 1e-3f) << t;
        EXPECT_NEAR(model.m_pWindCurve->EvaluateProfileCurve(t), 1.0f, 1e-6f) << t;
    }
}

// Both sets, the one for the whole model and the one for the selection, must start alike, so one
// loop checks them.
TEST(TreeModelTest, StatisticsStartInTheResetState)
{
    CTreeModel model;
    for (const SModelStatistics* pStatistics : {&model.m_sModelStatistics, &model.m_sSelectionStatistics})
    {
        for (int k = 0; k < c_nGeometryKindCount; ++k)
        {
            EXPECT_EQ(pStatistics->m_anPrimitives[k], 0) << k;
            EXPECT_EQ(pStatistics->m_anPrimitiveModes[k], 4) << k;
        }
        EXPECT_EQ(pStatistics->m_nGeometryForcePrimitiveMode, 4);
        EXPECT_EQ(pStatistics->m_nProxies + pStatistics->m_nBones + pStatistics->m_nCages, 0);
        EXPECT_FALSE(pStatistics->m_cBounds.IsValid());
        EXPECT_EQ(pStatistics->m_cBounds, EyeBounds());
    }
}

TEST(TreeModelTest, ShaderSlotsCarryTheirDrawBitsAndPasses)
{
    CTreeModel model;
    // Indexed by geometry kind, 0 to 21. Kinds may share a bit: 4 belongs to kinds 0 to 5 and 21,
    // so clearing it hides all seven. If the kind count grows, the entries not listed here become
    // 0, and the comparison fails for a new slot with a bit set.
    static const uint32_t s_aBits[c_nGeometryKindCount] = {4,  4,   4,   4,  4,   4,   8,   1,    2, 1,    2,
                                                           16, 128, 256, 32, 512, 512, 512, 4096, 2, 1024, 4};
    for (int k = 0; k < c_nGeometryKindCount; ++k)
    {
        EXPECT_EQ(model.m_aShaderSlots[k].m_uiDrawFlagBit, s_aBits[k]) << k;
        // The pass does not follow from the draw bit: kinds 0 and 1 share bit 4, yet only kind 1
        // is in pass 1.
        const bool bLatePass = k == 1 || k == 20 || k == 21;
        EXPECT_EQ(model.m_aShaderSlots[k].m_nDrawPass, bLatePass ? 1 : 0) << k;
    }
    // Captures the model by reference, so the same lambda sees the flags changed further down. For
    // kind 11, 7711 & 16 is 16 and it is drawn; for kind 12, 7711 & 128 is 0 and it is hidden.
    auto Drawn = [&model](int k)
    { return (model.m_uiDrawFlags & model.m_aShaderSlots[k].m_uiDrawFlagBit) != 0; };
    // With the default flags the extras of kinds 12 to 14 are hidden while kind 11 is drawn ...
    EXPECT_TRUE(Drawn(11));
    EXPECT_FALSE(Drawn(12));
    EXPECT_FALSE(Drawn(13));
    EXPECT_FALSE(Drawn(14));
    for (int k : {0, 1, 6, 7, 8, 15, 18, 20})
        EXPECT_TRUE(Drawn(k)) << k;
    // ... and the extras group shows them all.
    model.m_uiDrawFlags |= c_uiExtraDrawFlags;
    for (int k = 11; k <= 14; ++k)
        EXPECT_TRUE(Drawn(k)) << k;
}

TEST(TreeModelTest, HandDrawnInsertKeepsTheLastSegmentAndIsConsumedByTheCompute)
{
    STestModel tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, 2);
    bool bPending = false;
    // The stick nodes exist only once the generators have computed, and the insert below needs a
    // real node as its key.
    ASSERT_TRUE(tree.model.ComputeGenerators(bPending));
    ASSERT_EQ(pSticks->GetNodeCount(), 2u);
    CNode* pNode = pSticks->GetNodes().front();
    tree.model.AddHandDrawnInsert(pNode, 3);
    // The map has one entry per node, so this second call replaces segment 3 with 5 instead of
    // adding an entry.
    tree.model.AddHandDrawnInsert(pNode, 5);
    ASSERT_EQ(tree.model.m_mapHandDrawnInserts.size(), 1u);
    EXPECT_EQ(tree.model.m_mapHandDrawnInserts.at(pNode), 5);
    tree.model.MarkAllDirty();
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_TRUE(tree.model.m_mapHandDrawnInserts.empty());
}

// Plants the same node in six places where the model remembers nodes, deletes it, and expects each
// place to be cleared. These are plain pointers, so one left behind would dangle. A new member
// that remembers a node belongs in both halves of this test.
TEST(TreeModelTest, RemovedNodesLeaveNothingBehindInTheModel)
{
    STestModel tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, 2);
    bool bPending = false;
    ASSERT_TRUE(tree.model.ComputeGenerators(bPending));
    ASSERT_EQ(pSticks->GetNodeCount(), 2u);
    CNode* pNode = pSticks->GetNodes().front();
    tree.model.AddHandDrawnInsert(pNode, 1);
    tree.model.QueueControlPointRemoval(pNode);
    tree.model.m_pRayCastTarget = pNode;
    tree.model.m_pDrawnNode = pNode;
    tree.model.m_sDegradation.m_pComputeFocusNode = pNode;
    tree.model.m_pHoverObject = pNode;
    pNode->DeleteSubtree(true, false);
    EXPECT_TRUE(tree.model.m_mapHandDrawnInserts.empty());
    EXPECT_TRUE(tree.model.m_vControlPointRemovals.empty());
    EXPECT_EQ(tree.model.m_pRayCastTarget, nullptr);
    // Clearing the target also has to raise the change flag; a null pointer alone does not pass.
    EXPECT_TRUE(tree.model.m_bRayCastTargetChanged);
    EXPECT_EQ(tree.model.m_pDrawnNode, nullptr);
    EXPECT_EQ(tree.model.m_sDegradation.m_pComputeFocusNode, nullptr);
    EXPECT_EQ(tree.model.m_pHoverObject, nullptr);
}

TEST(TreeModelTest, DebugArrowsFromWorkerThreadsAreAllKept)
{
    CTreeModel model;
#pragma omp parallel for num_threads(4)
    for (int i = 0; i < 400; ++i)
    {
        SDebugArrow sArrow;
        sArrow.m_vStart = EyeVec3(static_cast<float>(i), 0.0f, 0.0f);
        model.AddDebugArrow(sArrow);
    }
    ASSERT_EQ(model.m_vDebugArrows.size(), 400u);
    // Threads finish in no fixed order, so the first arrow may come from any iteration. Only the
    // defaults, equal in all arrows, are checked, not the start point. The reference points into
    // the list and must not be used after the compute below empties it.
    const SDebugArrow& sArrow = model.m_vDebugArrows.front();
    EXPECT_FLOAT_EQ(sArrow.m_afColor[3], 1.0f);
    EXPECT_FLOAT_EQ(sArrow.m_fPointSize, 10.0f);
    EXPECT_FLOAT_EQ(sArrow.m_fLineWidth, 1.0f);
    EXPECT_TRUE(sArrow.m_strLabel.empty());
    // A generator compute starts with none.
    bool bPending = false;
    model.ComputeGenerators(bPending);
    EXPECT_TRUE(model.m_vDebugArrows.empty());
}

// Selecting a generator is enough: no compute has run, so the sticks have no nodes that could be
// selected.
TEST(TreeModelTest, AnySelectedAsksTheGenerators)
{
    STestModel tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, 1);
    EXPECT_FALSE(tree.model.AnySelected());
    pSticks->ToggleSelected();
    EXPECT_TRUE(tree.model.AnySelected());
}

// ---------------------------------------------------------------------------------------------
// Node factory

namespace
{
class CFactoryTestKind : public TPlainNodeKind<CFactoryTestKind>
{
  protected:
    const SNodeKindIdentity& GetIdentity() const override
    {
        // Static because the method returns a reference, which has to stay valid after the call.
        static const SNodeKindIdentity s_sIdentity = {"FactoryTestKind", {1, 2, 3}, {4, 5, 6}};
        return s_sIdentity;
    }
};
} // namespace

TEST(NodeFactoryTest, KindsAreCreatedByTypeKeyAndRegisteredOnce)
{
    // Has to exist before the refused registration below, whose error text it collects.
    CCapturedOutput output(false);
    // The registry outlives a single test run. The static makes the registration happen once per
    // process, so a repeated run reuses the first result and is not refused as a duplicate.
    static const bool s_bRegistered = CNodeFactory::RegisterNodeKind(
        "FactoryTestKind", "CFactoryTestKind", []() -> CNode* { return new CFactoryTestKind; });
    ASSERT_TRUE(s_bRegistered);
    // A second kind under the same key is refused and the first stays.
    EXPECT_FALSE(
        CNodeFactory::RegisterNodeKind("FactoryTestKind", "COther", []() -> CNode* { return nullptr; }));
    EXPECT_NE(output.Text().find("<error>"), std::string::npos);
    const SNodeKindInfo* pKind = CNodeFactory::FindNodeKind("FactoryTestKind");
    ASSERT_NE(pKind, nullptr);
    EXPECT_EQ(pKind->m_strClassName, "CFactoryTestKind");
    // The caller owns what the factory creates, hence the unique_ptr.
    std::unique_ptr<CNode> pNode(CNodeFactory::CreateNode("FactoryTestKind"));
    ASSERT_NE(pNode, nullptr);
    EXPECT_NE(dynamic_cast<CFactoryTestKind*>(pNode.get()), nullptr);
    EXPECT_EQ(pNode->GetTypeName(), "FactoryTestKind");
    // Keys are exact.
    EXPECT_EQ(CNodeFactory::CreateNode("factorytestkind"), nullptr);
    EXPECT_EQ(CNodeFactory::CreateNode(""), nullptr);
    // An empty key and a missing creator are both refused, each with an otherwise valid
    // registration, so one check cannot mask the other.
    EXPECT_FALSE(CNodeFactory::RegisterNodeKind("", "CEmpty", []() -> CNode* { return nullptr; }));
    EXPECT_FALSE(CNodeFactory::RegisterNodeKind("NoCreator", "CNoCreator", nullptr));
}

// Goes through the factory rather than constructing the classes, so it also shows that these kinds
// are registered under their keys.
TEST(NodeFactoryTest, PlainKindsAnswerTheirIdentity)
{
    struct SCase
    {
        const char* m_szKey;
        const char* m_szClassGuid;
        const char* m_szGeneratorGuid;
    };
    // Each row pairs a key with the GUID of the node class and that of its kind. They are separate
    // values except for "BatchedLeaf", which has the same one for both.
    static const SCase s_aCases[] = {
        {"Branch", "F8B96F49E7CA0542BAB0EAEC4B901732", "71D9FB961D937244946C55EA0B2E3193"},
        {"Leaf Mesh", "86D094A08EEF1649930328D23913A549", "37252D6701F7D448A6084FDCC79FCF9F"},
        {"BatchedLeaf", "70818E6CE29C8943BAD4D7313A3DA3A8", "70818E6CE29C8943BAD4D7313A3DA3A8"},
        {"Frond", "60185CC8FB49EA4EA011FD97E52284C7", "F1DCE2352B977443A446D7BFCB04964A"},
        {"Spine", "B6F5E5F956372F4D8A4683590BA7104B", "ABB3764287F4864EBB312598F94B70B5"},
        {"Target", "A21330A584E5844C90437DD6CB2F9F1C", "BA3BB7FACAF2F645A5716049A2461A9C"},
        {"Proxy", "A5C63CA686A2AE489EFD0B12E2B8B30F", "E72F610331AEAA43B8875636B717EBC3"},
        {"Conversion-Tools", "BF04F98A88244C4A981C16113B08FC9B", "1CC21BF263866143A7C0DC43E5268EB3"},
    };
    for (const SCase& sCase : s_aCases)
    {
        std::unique_ptr<CNode> pNode(CNodeFactory::CreateNode(sCase.m_szKey));
        ASSERT_NE(pNode, nullptr) << sCase.m_szKey;
        EXPECT_EQ(pNode->GetTypeName(), ShownKindName(sCase.m_szKey));
        EXPECT_EQ(pNode->GetClassName(), sCase.m_szKey);
        EXPECT_EQ(GuidBytes(pNode->GetClassGuid()), sCase.m_szClassGuid) << sCase.m_szKey;
        std::string strGenerator = sCase.m_szGeneratorGuid;
        // Lets a kind GUID in the table be written with spaces. The class GUID is compared as
        // written, so it must have none.
        std::erase(strGenerator, ' ');
        EXPECT_EQ(GuidBytes(pNode->GetKindGuid()), strGenerator) << sCase.m_szKey;
        // Instances are of the same kind.
        std::unique_ptr<CNode> pInstance(pNode->CreateInstance(1, nullptr));
        ASSERT_NE(pInstance, nullptr);
        EXPECT_EQ(pInstance->GetClassName(), sCase.m_szKey);
        // Kinds still without their schema have no records.
        if (dynamic_cast<CPlainNodeKind*>(pNode.get()) != nullptr)
        {
            EXPECT_TRUE(pNode->GetPropertyRecords().empty());
        }
    }
}
