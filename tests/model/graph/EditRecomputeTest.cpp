// A generator edit on a computed sample: the recompute that follows touches only the nodes the edit
// changes (a skin-only row rebuilds the skins of the edited generator and nothing else; a row that
// moves the spines recomputes the generator and what hangs on it, never the levels above), and it
// leaves the tree exactly as a compute from scratch of the sample with the same edit does: the same
// nodes with the same placement and frames (the leaves' matrices among them) and the same skins, bit
// for bit.

#include "eye/RandomTable.h"
#include "assets/Assets.h"
#include "generators/batched_leaf/BatchedLeafNode.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/ComputeBudget.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/AnchoredLeafMesh.h"
#include "support/ModelWords.h"
#include "support/SampleReadApp.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <omp.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
using TestSupport::AddGeneratorOfKind;
using TestSupport::CSampleReadApp;

using TestSupport::ReadGeneratorWords;
using TestSupport::ReadModelWords;
using TestSupport::SModelWords;

CGenerator* FindGenerator(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// Sets a curve row of the generator as the property bar does: the value, then the generator's update.
void SetRow(CGenerator& rGenerator, const char* szRow, float fValue)
{
    CSplineProperty* pRow = dynamic_cast<CSplineProperty*>(rGenerator.FindProperty(szRow));
    ASSERT_NE(pRow, nullptr) << szRow;
    pRow->SetValue(fValue);
    rGenerator.EyePropertyContainer::Update();
}

// Which nodes of a group of generators the recompute reached.
struct SReached
{
    int m_nComputed = 0;
    int m_nRebuilt = 0;
};

// Marks the recompute clears: the compute marker of a node that computes, the upload mark of a node
// whose compute or skin rebuild ran.
void MarkEveryNodeUnreached(CTreeModel& rModel)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
        {
            pNode->m_nComputeMarker = 1;
            pNode->m_bGeometryUploaded = true;
        }
}

SReached Reached(const std::vector<CGenerator*>& vGenerators)
{
    SReached s;
    for (CGenerator* pGenerator : vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
        {
            s.m_nComputed += pNode->m_nComputeMarker == 0 ? 1 : 0;
            s.m_nRebuilt += pNode->m_bGeometryUploaded ? 0 : 1;
        }
    return s;
}

// The generator named szParent and its child generator named szChild, each none when missing.
std::pair<CGenerator*, CGenerator*> FindParentAndChild(CTreeModel& rModel, const char* szParent, const char* szChild)
{
    CGenerator* pParent = FindGenerator(rModel, szParent);
    if (pParent == nullptr)
        return {nullptr, nullptr};
    std::vector<CGenerator*> vChildren;
    rModel.GetChildren(pParent, vChildren);
    const auto it = std::find_if(vChildren.begin(), vChildren.end(),
                                 [szChild](CGenerator* pGenerator) { return pGenerator->GetName() == szChild; });
    return {pParent, it != vChildren.end() ? *it : nullptr};
}

// What an edit recompute left (cEdited) against a compute of every node with the same values, both read
// by fnRead.
template <class TRead> void ExpectAsAComputeOfEveryNode(CTreeModel& rModel, const SModelWords& cEdited, TRead fnRead)
{
    rModel.MarkAllDirty();
    EXPECT_TRUE(rModel.ComputeModel());
    const SModelWords cEvery = fnRead();
    ASSERT_GT(cEvery.m_nSkinVertices, 100u);
    EXPECT_EQ(cEdited.m_nNodes, cEvery.m_nNodes);
    EXPECT_EQ(cEdited.m_nSkinVertices, cEvery.m_nSkinVertices);
    EXPECT_TRUE(cEdited.m_vNodeWords == cEvery.m_vNodeWords);
    EXPECT_TRUE(cEdited.m_vSkinWords == cEvery.m_vSkinWords);
}

struct SEditCase
{
    const char* m_szSample;
    const char* m_szGenerator;
    const char* m_szRow;
    float m_fValue;
    bool m_bEditedComputes;   // the edited generator's nodes compute (else only their skins are rebuilt)
    bool m_bChildrenComputed; // the generators below compute again
};

const SEditCase c_aCases[] = {
    // A displacement changes the skin, not the spine the twigs' leaves sit on.
    {"Broadleaf.gxm", "Twigs", "Displacement:Shape:Amount", 0.3f, false, false},
    {"Broadleaf.gxm", "Twigs", "Displacement:Amount", 0.9f, false, false},
    // Gravity bends the spines: the twigs and their leaves compute again.
    {"Broadleaf.gxm", "Twigs", "Spine:Shape:Gravity", 0.45f, true, true},
};
} // namespace

TEST(EditRecompute, AnEditRecomputesWhatItChangesAndGivesTheTreeOfAComputeFromScratch)
{
    for (const SEditCase& c : c_aCases)
    {
        SCOPED_TRACE(std::string(c.m_szSample) + " " + c.m_szGenerator + " " + c.m_szRow);
        SModelWords cEdited;
        {
            CSampleReadApp cApp;
            CTreeDocument cDocument;
            cApp.OpenAndComputeSample(cDocument, c.m_szSample);
            CTreeModel& rModel = cDocument.m_cTreeModel;
            CGenerator* pEdited = FindGenerator(rModel, c.m_szGenerator);
            ASSERT_NE(pEdited, nullptr);
            std::vector<CGenerator*> vBelow, vAbove;
            rModel.GetDescendants(pEdited, vBelow);
            rModel.GetAncestors(pEdited, vAbove);
            ASSERT_FALSE(vBelow.empty());
            ASSERT_FALSE(vAbove.empty());
            MarkEveryNodeUnreached(rModel);
            SetRow(*pEdited, c.m_szRow, c.m_fValue);
            EXPECT_TRUE(rModel.ComputeModel());

            const SReached sEdited = Reached({pEdited});
            const SReached sBelow = Reached(vBelow);
            const SReached sAbove = Reached(vAbove);
            EXPECT_GT(sEdited.m_nRebuilt, 0);
            if (c.m_bEditedComputes)
            {
                EXPECT_GT(sEdited.m_nComputed, 0);
            }
            else
            {
                EXPECT_EQ(sEdited.m_nComputed, 0);
            }
            if (c.m_bChildrenComputed)
            {
                EXPECT_GT(sBelow.m_nComputed, 0);
            }
            else
            {
                EXPECT_EQ(sBelow.m_nComputed, 0);
                EXPECT_EQ(sBelow.m_nRebuilt, 0);
            }
            EXPECT_EQ(sAbove.m_nComputed, 0);
            EXPECT_EQ(sAbove.m_nRebuilt, 0);
            cEdited = ReadModelWords(rModel);
        }

        // The same sample with the same edit, computed from scratch.
        SModelWords cFresh;
        {
            CSampleReadApp cApp;
            CTreeDocument cDocument;
            g_nNodeRandomIndex = 0;
            ASSERT_TRUE(cApp.OpenSample(cDocument, c.m_szSample));
            CTreeModel& rModel = cDocument.m_cTreeModel;
            CGenerator* pEdited = FindGenerator(rModel, c.m_szGenerator);
            ASSERT_NE(pEdited, nullptr);
            SetRow(*pEdited, c.m_szRow, c.m_fValue);
            rModel.MarkAllDirty();
            EXPECT_TRUE(rModel.ComputeModel());
            cFresh = ReadModelWords(rModel);
        }
        ASSERT_GT(cFresh.m_nNodes, 2u);
        ASSERT_GT(cFresh.m_nSkinVertices, 100u);
        EXPECT_EQ(cEdited.m_nNodes, cFresh.m_nNodes);
        EXPECT_EQ(cEdited.m_nSkinVertices, cFresh.m_nSkinVertices);
        EXPECT_TRUE(cEdited.m_vNodeWords == cFresh.m_vNodeWords);
        EXPECT_TRUE(cEdited.m_vSkinWords == cFresh.m_vSkinWords);
    }
}

// An extension starts from the ring of its parent it continues and welds its first ring into it
// (positions of the parent's ring, normals and frames the mean of both sides); a fin sits on its
// parent's spine and casts its vertices back onto the parent's skin. A skin-only edit of the parent
// rebuilds the parent's skin and places no child again: the extensions follow the new ring and weld into
// it again, the fins are rebuilt on the new skin from the places they keep, and both sides, and what hangs
// on the children, are what a compute of every node with the same values gives.
struct SSkinChildCase
{
    const char* m_szSample;
    const char* m_szParent;
    const char* m_szChild;
    int m_nExtendParent; // the child's "Extend parent" choice (7 continues the parent's base), -1 as is
    const char* m_szParentRow;
    float m_fValue;
};

TEST(EditRecompute, AParentsSkinEditKeepsItsExtensionsWeldedAsAComputeOfEveryNodeDoes)
{
    const SSkinChildCase aCases[] = {
        {"Cactus.gxm", "Stem", "Arms", 1, "Displacement:Amount", 0.9f},
        {"Cactus.gxm", "Stem", "Arms", 1, "Skin:Roll", 0.3f},
        {"Palm.gxm", "Trunk", "Stalks", 7, "Displacement:Amount", 0.9f},
        {"Conifer.gxm", "Trunk", "Whorls", 7, "Skin:Roll", 0.3f},
        // Fins along the parent: placed as before, rebuilt on the new skin.
        {"Cactus.gxm", "Stem", "Spines", -1, "Displacement:Amount", 0.9f},
        {"Cactus.gxm", "Stem", "Spines", -1, "Skin:Roll", 0.3f},
        {"Cactus.gxm", "Arms", "Spines", -1, "Skin:Roll", 0.3f},
    };
    for (const SSkinChildCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_szSample) + " " + c.m_szChild + " on " + c.m_szParent + "'s " +
                     c.m_szParentRow);
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, c.m_szSample);
        CTreeModel& rModel = cDocument.m_cTreeModel;
        auto [pParent, pChild] = FindParentAndChild(rModel, c.m_szParent, c.m_szChild);
        ASSERT_TRUE(pParent != nullptr && pChild != nullptr);
        const bool bExtension = c.m_nExtendParent >= 0;
        if (bExtension)
        {
            pChild->FindProperty("Generation:Shared:Extend parent")->SetInt(c.m_nExtendParent);
            pChild->EyePropertyContainer::Update();
            EXPECT_TRUE(rModel.ComputeModel());
        }
        std::vector<CGenerator*> vJoint;
        rModel.GetParents(pChild, vJoint);
        ASSERT_EQ(vJoint.size(), 1u);
        ASSERT_EQ(vJoint.front(), pParent);
        vJoint.push_back(pChild);
        rModel.GetDescendants(pChild, vJoint);
        size_t nExtensions = 0;
        for (CNode* pNode : pChild->GetNodes())
            nExtensions += pNode->m_bAtParentEnd ? 1 : 0;
        if (bExtension)
            ASSERT_GT(nExtensions, 0u);
        else
            ASSERT_EQ(nExtensions, 0u);
        ASSERT_GT(pChild->GetNodeCount(), 0u);
        const SModelWords cBefore = ReadGeneratorWords(vJoint);
        MarkEveryNodeUnreached(rModel);
        SetRow(*pParent, c.m_szParentRow, c.m_fValue);
        EXPECT_TRUE(rModel.ComputeModel());
        for (CNode* pNode : pParent->GetNodes())
            EXPECT_NE(pNode->m_nComputeMarker, 0) << "the parent's skin edit computed its nodes";
        if (!bExtension)
        {
            // Only the fins' skins are rebuilt: none is placed or computed again.
            const SReached sChild = Reached({pChild});
            EXPECT_EQ(sChild.m_nComputed, 0);
            EXPECT_EQ(sChild.m_nRebuilt, static_cast<int>(pChild->GetNodeCount()));
        }
        const SModelWords cEdited = ReadGeneratorWords(vJoint);
        EXPECT_FALSE(cEdited.m_vSkinWords == cBefore.m_vSkinWords) << "the edit changes no skin";
        ExpectAsAComputeOfEveryNode(rModel, cEdited, [&vJoint]() { return ReadGeneratorWords(vJoint); });
    }
}

// A generator its budget stopped has its nodes placed again at its next change. When its nodes came
// back another way first (its parent placed them again, its budget raised: the parent's value put back,
// or the parent's edit undone), its next skin-only edit is what it is for a generator never stopped: no
// node computes again, none below. When only some parent nodes placed theirs again, that edit places
// the others'. Either way the tree is the one a compute of every node gives.
TEST(EditRecompute, AGeneratorBackFromABudgetStopTakesItsNextSkinEditAsAnyOther)
{
    enum class EBack
    {
        eParentValuePutBack,
        eParentEditUndone,
        eOneParentNodePlacedAgain,
    };
    for (const EBack eBack :
         {EBack::eParentValuePutBack, EBack::eParentEditUndone, EBack::eOneParentNodePlacedAgain})
    {
        SCOPED_TRACE(static_cast<int>(eBack));
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, "Broadleaf.gxm");
        CTreeModel& rModel = cDocument.m_cTreeModel;
        CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
        ASSERT_NE(pTwigs, nullptr);
        std::vector<CGenerator*> vParents, vBelow;
        rModel.GetParents(pTwigs, vParents);
        rModel.GetDescendants(pTwigs, vBelow);
        ASSERT_EQ(vParents.size(), 1u);
        ASSERT_FALSE(vBelow.empty());
        CGenerator* pParent = vParents.front();
        ASSERT_GT(pParent->GetNodeCount(), 1u);
        const size_t nTwigs = pTwigs->GetNodeCount();
        ASSERT_GT(nTwigs, 0u);

        // A budget too small for the twigs the parent places again stops them.
        pTwigs->m_sComputeBudget.m_uiLimit = 1;
        auto* pGravity = dynamic_cast<CSplineProperty*>(pParent->FindProperty("Spine:Shape:Gravity"));
        ASSERT_NE(pGravity, nullptr);
        const float fGravity = pGravity->m_fValue;
        cDocument.AddUndo(pParent, "property change", false);
        SetRow(*pParent, "Spine:Shape:Gravity", fGravity + 0.2f);
        cDocument.FlushPendingUndo();
        EXPECT_TRUE(rModel.ComputeModel());
        ASSERT_EQ(pTwigs->GetNodeCount(), 0u);

        // The budget raised, the parent places them again.
        pTwigs->m_sComputeBudget.m_uiLimit = SComputeBudget::c_uiGeneratorBytes;
        switch (eBack)
        {
        case EBack::eParentValuePutBack:
            SetRow(*pParent, "Spine:Shape:Gravity", fGravity);
            break;
        case EBack::eParentEditUndone:
            cDocument.Undo();
            pParent = FindGenerator(rModel, pParent->GetName());
            pTwigs = FindGenerator(rModel, "Twigs");
            ASSERT_TRUE(pParent != nullptr && pTwigs != nullptr);
            break;
        case EBack::eOneParentNodePlacedAgain:
            pParent->GetNodes().front()->InvalidatePlacement();
            break;
        }
        EXPECT_TRUE(rModel.ComputeModel());
        const bool bAllBack = eBack != EBack::eOneParentNodePlacedAgain;
        if (bAllBack)
            ASSERT_EQ(pTwigs->GetNodeCount(), nTwigs);
        else
            ASSERT_LT(pTwigs->GetNodeCount(), nTwigs);

        for (CGenerator* pGenerator : rModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                pNode->m_nComputeMarker = 1;
        SetRow(*pTwigs, "Displacement:Amount", 0.9f);
        EXPECT_TRUE(rModel.ComputeModel());
        int nComputed = 0;
        for (CGenerator* pGenerator : vBelow)
            for (CNode* pNode : pGenerator->GetNodes())
                nComputed += pNode->m_nComputeMarker == 0 ? 1 : 0;
        for (CNode* pNode : pTwigs->GetNodes())
            nComputed += pNode->m_nComputeMarker == 0 ? 1 : 0;
        if (bAllBack)
        {
            EXPECT_EQ(nComputed, 0) << "nodes the skin edit computed again";
        }
        else
        {
            EXPECT_GT(nComputed, 0) << "the twigs of the other parent nodes were not made";
        }
        const SModelWords cEdited = ReadModelWords(rModel);

        rModel.MarkAllDirty();
        EXPECT_TRUE(rModel.ComputeModel());
        const SModelWords cEvery = ReadModelWords(rModel);
        EXPECT_EQ(cEdited.m_nNodes, cEvery.m_nNodes);
        EXPECT_TRUE(cEdited.m_vNodeWords == cEvery.m_vNodeWords);
        EXPECT_TRUE(cEdited.m_vSkinWords == cEvery.m_vSkinWords);
    }
}

// A new seed value of a generator draws every record of that seed again, and the skins come out as a
// compute from scratch with the same seed makes them (the material a node picks from its list is drawn
// by its compute from the seed too).
TEST(EditRecompute, ANewSeedValueRecomputesTheGeneratorAsAComputeFromScratchDoes)
{
    for (const char* szGenerator : {"Twigs", "Leaves"})
    {
        SCOPED_TRACE(szGenerator);
        size_t nSeeds = 0;
        for (size_t s = 0;; ++s)
        {
            SModelWords cEdited;
            {
                CSampleReadApp cApp;
                CTreeDocument cDocument;
                cApp.OpenAndComputeSample(cDocument, "Broadleaf.gxm");
                CTreeModel& rModel = cDocument.m_cTreeModel;
                CGenerator* pEdited = FindGenerator(rModel, szGenerator);
                ASSERT_NE(pEdited, nullptr);
                nSeeds = pEdited->GetSeedProperties().size();
                if (s >= nSeeds)
                    break;
                EyeProperty* pSeed = pEdited->GetSeedProperties()[s].m_pProperty;
                pSeed->SetInt(pSeed->GetInt() + 7);
                pEdited->EyePropertyContainer::Update();
                EXPECT_TRUE(rModel.ComputeModel());
                cEdited = ReadModelWords(rModel);
            }
            SModelWords cFresh;
            {
                CSampleReadApp cApp;
                CTreeDocument cDocument;
                g_nNodeRandomIndex = 0;
                ASSERT_TRUE(cApp.OpenSample(cDocument, "Broadleaf.gxm"));
                CTreeModel& rModel = cDocument.m_cTreeModel;
                CGenerator* pEdited = FindGenerator(rModel, szGenerator);
                ASSERT_NE(pEdited, nullptr);
                EyeProperty* pSeed = pEdited->GetSeedProperties()[s].m_pProperty;
                pSeed->SetInt(pSeed->GetInt() + 7);
                pEdited->EyePropertyContainer::Update();
                rModel.MarkAllDirty();
                EXPECT_TRUE(rModel.ComputeModel());
                cFresh = ReadModelWords(rModel);
            }
            EXPECT_EQ(cEdited.m_nSkinVertices, cFresh.m_nSkinVertices) << "seed " << s;
            EXPECT_TRUE(cEdited.m_vSkinWords == cFresh.m_vSkinWords) << "seed " << s;
        }
        EXPECT_GT(nSeeds, 0u);
    }
}

namespace
{
// The program with background computing on, as the main window runs: an edit after the first compute
// takes the time-sliced road.
class CBackgroundReadApp : public CSampleReadApp
{
  public:
    bool UseBackgroundComputing() override { return true; }
};

// What the view draws from, as words: per generator of the compute order, each batch of the full-detail
// row with its kind and material, then the geometry and pick index of its vertices and its indices.
std::vector<uint32_t> ReadBatchWords(CTreeModel& rModel)
{
    std::vector<uint32_t> vWords;
    for (CGenerator* pGenerator : rModel.m_vComputeOrder)
    {
        vWords.push_back(0xfeedu);
        if (pGenerator->m_vGeometryBatches.empty())
            continue;
        for (const TGeometryBatchBucket& rBucket : pGenerator->m_vGeometryBatches[0])
            for (const auto& [sKey, pBatch] : rBucket)
            {
                const uint32_t auHead[] = {static_cast<uint32_t>(sKey.m_nKind), sKey.m_uiMaterial,
                                           pBatch->GetVertexCount(), pBatch->GetIndexCount()};
                TestSupport::AppendWords(vWords, auHead, std::size(auHead));
                for (uint32_t v = 0; v < pBatch->GetVertexCount(); ++v)
                {
                    SSkinVertex sVertex;
                    std::memcpy(&sVertex, pBatch->m_aVertices.data() + size_t(v) * CGpuBatch::k_uiVertexBytes,
                                sizeof(sVertex));
                    const EyeVec3 avFrame[] = {sVertex.m_vPosition, sVertex.m_vNormal, sVertex.m_vTangent};
                    TestSupport::AppendWords(vWords, avFrame, std::size(avFrame));
                    TestSupport::AppendWords(vWords, &sVertex.m_vTexCoords, 1);
                    vWords.push_back(sVertex.m_uiPickIndex);
                }
                TestSupport::AppendWords(vWords, pBatch->m_aIndices.data(), pBatch->m_aIndices.size());
            }
    }
    return vWords;
}

struct SWindowEditCase
{
    const char* m_szRow;
    float m_fValue;
    bool m_bChildBatchesKept; // the batches of the generators below stay as they were
};

class EditRecomputeInTheWindow : public CGLTest
{
};
} // namespace

// The window's road: the edit after the first compute runs as a time-sliced pass, which walks the
// generators below the edited one too. Their batches are rebuilt only when their nodes change (a skin
// edit of the twigs leaves the leaves' batches alone; gravity moves the leaves), and the tree and the
// batches end as a compute from scratch with the edit makes them, on one thread and on eight.
TEST_F(EditRecomputeInTheWindow,
       ATimeSlicedEditRebuildsOnlyChangedBatchesAndGivesTheTreeOfAComputeFromScratch)
{
    const SWindowEditCase aCases[] = {
        {"Displacement:Shape:Amount", 0.3f, true},
        {"Spine:Shape:Gravity", 0.45f, false},
    };
    const int nSavedThreads = omp_get_max_threads();
    for (int nThreads : {1, 8})
        for (const SWindowEditCase& c : aCases)
        {
            SCOPED_TRACE(std::string(c.m_szRow) + ", threads " + std::to_string(nThreads));
            omp_set_num_threads(nThreads);
            SModelWords cEdited;
            std::vector<uint32_t> vEditedBatches;
            {
                CBackgroundReadApp cApp;
                CTreeDocument cDocument;
                cApp.OpenAndComputeSample(cDocument, "Broadleaf.gxm");
                CTreeModel& rModel = cDocument.m_cTreeModel;
                rModel.RebuildGeneratorBatches(0, false);
                CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
                ASSERT_NE(pTwigs, nullptr);
                std::vector<CGenerator*> vBelow, vAbove;
                rModel.GetDescendants(pTwigs, vBelow);
                rModel.GetAncestors(pTwigs, vAbove);
                ASSERT_FALSE(vBelow.empty());
                for (CGenerator* pGenerator : rModel.m_vGenerators)
                    ASSERT_FALSE(pGenerator->m_bBatchesDirty) << pGenerator->GetName();
                pTwigs->m_bProgressiveDone = false;

                SetRow(*pTwigs, c.m_szRow, c.m_fValue);
                EXPECT_TRUE(rModel.ComputeModel());
                // A loaded machine may take past the first slice's time: the pass goes on as the
                // paints of the view continue it.
                for (int n = 0; n < 1000 && rModel.m_bDeferredCompute; ++n)
                {
                    bool bChanged = false;
                    rModel.ComputeProgressive(bChanged);
                }
                EXPECT_TRUE(pTwigs->m_bProgressiveDone) << "the edit did not take the time-sliced road";
                EXPECT_FALSE(rModel.NeedsCompute());

                EXPECT_TRUE(pTwigs->m_bBatchesDirty);
                for (CGenerator* pGenerator : vBelow)
                    EXPECT_EQ(pGenerator->m_bBatchesDirty, !c.m_bChildBatchesKept) << pGenerator->GetName();
                for (CGenerator* pGenerator : vAbove)
                    EXPECT_FALSE(pGenerator->m_bBatchesDirty) << pGenerator->GetName();
                rModel.RebuildGeneratorBatches(0, false);
                cEdited = ReadModelWords(rModel);
                vEditedBatches = ReadBatchWords(rModel);
            }

            SModelWords cFresh;
            std::vector<uint32_t> vFreshBatches;
            {
                CBackgroundReadApp cApp;
                CTreeDocument cDocument;
                g_nNodeRandomIndex = 0;
                ASSERT_TRUE(cApp.OpenSample(cDocument, "Broadleaf.gxm"));
                CTreeModel& rModel = cDocument.m_cTreeModel;
                CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
                ASSERT_NE(pTwigs, nullptr);
                SetRow(*pTwigs, c.m_szRow, c.m_fValue);
                rModel.MarkAllDirty();
                EXPECT_TRUE(rModel.ComputeModel());
                rModel.RebuildGeneratorBatches(0, false);
                cFresh = ReadModelWords(rModel);
                vFreshBatches = ReadBatchWords(rModel);
            }
            ASSERT_GT(cFresh.m_nSkinVertices, 100u);
            EXPECT_EQ(cEdited.m_nNodes, cFresh.m_nNodes);
            EXPECT_TRUE(cEdited.m_vNodeWords == cFresh.m_vNodeWords);
            EXPECT_TRUE(cEdited.m_vSkinWords == cFresh.m_vSkinWords);
            ASSERT_GT(vFreshBatches.size(), 1000u);
            EXPECT_EQ(vEditedBatches.size(), vFreshBatches.size());
            EXPECT_TRUE(vEditedBatches == vFreshBatches);
        }
    omp_set_num_threads(nSavedThreads);
}

// Children that read their parent's skin where they stand: leaves and cards welded onto it in their
// geometry step, welded leaves of the old kind and children set on the parent's mesh triangles (their
// compute reads the skin), children on the anchors of a welded leaf mesh (their compute reads the leaf's
// skin the parent's skin moved), children chosen by a texture-coordinate mask or by a relative elevation
// in the box the parent's skin spans (their placement reads them), and the levels below fins. A skin-only
// edit of the parent rebuilds or computes again what read the old skin, nothing more where a rebuild does,
// and leaves the parent's subtree as a compute of every node with the same values does.
namespace
{
enum class EReads
{
    eLeafMeshWeld,
    eBatchedLeafWeld,
    eCardWeld,
    eLegacyLeafWeld,
    eClickOnMesh,
    eWeldedLeafAnchors,
    eTexcoordMask,
    eRelativeElevationMask,
    eFinOnFin,
    eLeavesOnFin,
    eBranchWeld,
    eBranchWeldStart,
    eLeavesUnderSpineOnly,
    eWeldStartUnderSpineOnly,
    eTargetOnParent,
    eOnTargetHit,
    eAsSampled,
};

struct SSkinReaderCase
{
    const char* m_szSample;
    const char* m_szParent;
    const char* m_szChild;
    EReads m_eReads;
    bool m_bChildComputes; // the child's nodes compute again (else only their geometry is rebuilt)
    const char* m_szParentRow;
    float m_fValue;
};

void SetBoolRow(CGenerator& rGenerator, const char* szRow, bool bValue)
{
    EyeProperty* pRow = rGenerator.FindProperty(szRow);
    ASSERT_NE(pRow, nullptr) << szRow;
    pRow->SetBool(bValue);
    rGenerator.EyePropertyContainer::Update();
}

// A new mask asset without fuzziness among the generator's masks, for the caller to fill in before the
// children are placed; none without an asset library.
CAssets::SMask* AddMaskWithoutFuzziness(CTreeModel& rModel, CGenerator& rGenerator, const char* szName,
                                        int32_t nId)
{
    CAssets* pAssets = rModel.GetAssets();
    if (pAssets == nullptr)
        return nullptr;
    CAssets::SMask& rMask = pAssets->GetMasks()[pAssets->AddMask(szName, nId)];
    rMask.m_fFuzziness = 0.0f;
    rGenerator.DropMask(nId);
    rGenerator.EyePropertyContainer::Update();
    return &rMask;
}

// Puts the child generator into the mode of the case (some modes add the generator that reads the skin).
void SwitchToReadingMode(CTreeModel& rModel, CGenerator& rParent, CGenerator*& rpChild, EReads eReads)
{
    switch (eReads)
    {
    case EReads::eLeafMeshWeld:
    case EReads::eBatchedLeafWeld:
        SetBoolRow(*rpChild, "Leaves:Weld", true);
        break;
    case EReads::eCardWeld:
    case EReads::eLegacyLeafWeld:
    {
        const bool bCards = eReads == EReads::eCardWeld;
        rpChild = AddGeneratorOfKind(rModel, bCards ? "Card" : "Leaf", &rParent, "Welded");
        ASSERT_NE(rpChild, nullptr);
        SetRow(*rpChild, "Generation:Frequency", 6.0f);
        SetBoolRow(*rpChild, bCards ? "Leaves:Weld" : "Placement:Weld", true);
        break;
    }
    case EReads::eClickOnMesh:
    {
        // A few spots on triangles along the first parent node's skin.
        ASSERT_FALSE(rParent.GetNodes().empty());
        CNode* pNode = rParent.GetNodes().front();
        const CSkin* pSkin = pNode->GetSkin(0, 0);
        ASSERT_NE(pSkin, nullptr);
        const uint32_t nTriangles = pSkin->m_uiNumIndices / 3;
        ASSERT_GT(nTriangles, 8u);
        const int32_t nGroup = rpChild->FindProperty("Generation:Shared:Click place")->GetInt();
        for (uint32_t k = 1; k < 8; ++k)
            pNode->AddClickSpotOnMesh(static_cast<int32_t>(3 * (nTriangles * k / 8)), 0.25f, 0.3f, nGroup);
        break;
    }
    case EReads::eWeldedLeafAnchors:
    {
        // The welded leaves take a mesh with an anchor, and a leaf stands on each anchor.
        CAssets* pAssets = rModel.GetAssets();
        ASSERT_NE(pAssets, nullptr);
        const int32_t nMesh = TestSupport::AddAnchoredLeafMesh(rModel);
        for (CNode* pLeaf : rpChild->GetNodes())
        {
            CAssets::SMaterial* pMaterial =
                pAssets->GetMaterial(static_cast<CLeafMeshNode*>(pLeaf)->m_nMaterial);
            ASSERT_NE(pMaterial, nullptr);
            pMaterial->m_nCutoutMeshID = nMesh;
        }
        SetBoolRow(*rpChild, "Leaves:Weld", true);
        rpChild = AddGeneratorOfKind(rModel, "Leaf Mesh", rpChild, "On anchors");
        ASSERT_NE(rpChild, nullptr);
        break;
    }
    case EReads::eRelativeElevationMask:
    {
        // Children only in a band of the parent's height.
        CAssets::SMask* pMask = AddMaskWithoutFuzziness(rModel, *rpChild, "Middle band", 72);
        ASSERT_NE(pMask, nullptr);
        pMask->m_eType = 0;
        pMask->m_bUseRelative = true;
        pMask->m_fMinElevation = 0.3f;
        pMask->m_fMaxElevation = 0.7f;
        break;
    }
    case EReads::eTexcoordMask:
    {
        CAssets::SMask* pMask = AddMaskWithoutFuzziness(rModel, *rpChild, "One side", 71);
        ASSERT_NE(pMask, nullptr);
        pMask->m_eType = 1;
        pMask->m_fMinU = 0.1f;
        pMask->m_fMaxU = 0.45f;
        pMask->m_fMinV = -1000.0f;
        pMask->m_fMaxV = 1000.0f;
        break;
    }
    case EReads::eFinOnFin:
    case EReads::eLeavesOnFin:
    {
        // A fin has no length to spread children along: they stand on spots clicked on a few fins.
        CGenerator* pFins = rpChild;
        const bool bFins = eReads == EReads::eFinOnFin;
        rpChild = AddGeneratorOfKind(rModel, bFins ? "Fin" : "Leaf Mesh", pFins, "On spines");
        ASSERT_NE(rpChild, nullptr);
        if (!bFins)
            SetBoolRow(*rpChild, "Leaves:Weld", true);
        const int32_t nGroup = rpChild->FindProperty("Generation:Shared:Click place")->GetInt();
        const std::vector<CNode*>& vFins = pFins->GetNodes();
        ASSERT_GT(vFins.size(), 20u);
        for (size_t i = 0; i < vFins.size(); i += vFins.size() / 8)
            vFins[i]->AddClickSpot(0.5f, 0.25f, nGroup);
        break;
    }
    case EReads::eBranchWeld:
        SetBoolRow(*rpChild, "Skin:Welding:Enabled", true);
        break;
    case EReads::eBranchWeldStart:
        SetBoolRow(*rpChild, "Spine:Orientation:Weld start", true);
        break;
    case EReads::eLeavesUnderSpineOnly:
    case EReads::eWeldStartUnderSpineOnly:
    {
        // The child shows no skin of its own: its welded leaves, or the branches it starts on its
        // surface, stand on the parent's skin.
        EyeProperty* pType = rpChild->FindProperty("Skin:Type");
        ASSERT_NE(pType, nullptr);
        pType->SetInt(3);
        rpChild->EyePropertyContainer::Update();
        std::vector<CGenerator*> vBelow;
        rModel.GetChildren(rpChild, vBelow);
        ASSERT_EQ(vBelow.size(), 1u);
        rpChild = vBelow.front();
        SetBoolRow(*rpChild,
                   eReads == EReads::eLeavesUnderSpineOnly ? "Leaves:Weld" : "Spine:Orientation:Weld start",
                   true);
        break;
    }
    case EReads::eTargetOnParent:
        rpChild = AddGeneratorOfKind(rModel, "Target", &rParent, "On the parent");
        ASSERT_NE(rpChild, nullptr);
        break;
    case EReads::eOnTargetHit:
    {
        // The target finds its hit on the parent's skin in its compute; a leaf grows where it hit.
        CGenerator* pTarget = AddGeneratorOfKind(rModel, "Target", &rParent, "Aiming");
        ASSERT_NE(pTarget, nullptr);
        rpChild = AddGeneratorOfKind(rModel, "Leaf Mesh", pTarget, "At the hit");
        ASSERT_NE(rpChild, nullptr);
        break;
    }
    case EReads::eAsSampled:
        break;
    }
}

// The words of the leaves a batched generator holds (it keeps them in batches, not in skins of its nodes).
void AppendBatchedLeafWords(const std::vector<CGenerator*>& vGenerators, std::vector<uint32_t>& rvWords)
{
    for (CGenerator* pGenerator : vGenerators)
    {
        auto* pBatched = dynamic_cast<CBatchedLeafNode*>(pGenerator->m_pBatchedNode);
        if (pBatched == nullptr)
            continue;
        std::map<std::string, std::vector<std::vector<float>>> mapInstances;
        pBatched->CollectInstancesByMaterial(mapInstances);
        for (const auto& [strMaterial, vInstances] : mapInstances)
        {
            rvWords.push_back(static_cast<uint32_t>(vInstances.size()));
            for (const std::vector<float>& vInstance : vInstances)
                TestSupport::AppendWords(rvWords, vInstance.data(), vInstance.size());
        }
    }
}

size_t LeafCount(CGenerator& rGenerator)
{
    size_t n = rGenerator.GetNodeCount();
    if (auto* pBatched = dynamic_cast<CBatchedLeafNode*>(rGenerator.m_pBatchedNode))
    {
        std::map<std::string, std::vector<std::vector<float>>> mapInstances;
        pBatched->CollectInstancesByMaterial(mapInstances);
        for (const auto& [strMaterial, vInstances] : mapInstances)
            n += vInstances.size();
    }
    return n;
}

void CheckSkinReaderCase(const SSkinReaderCase& c)
{
    SCOPED_TRACE(std::string(c.m_szSample) + " " + c.m_szChild + " on " + c.m_szParent + "'s " +
                 c.m_szParentRow + " mode " + std::to_string(static_cast<int>(c.m_eReads)));
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, c.m_szSample);
    CTreeModel& rModel = cDocument.m_cTreeModel;
    auto [pParent, pChild] = FindParentAndChild(rModel, c.m_szParent, c.m_szChild);
    ASSERT_TRUE(pParent != nullptr && pChild != nullptr);
    SwitchToReadingMode(rModel, *pParent, pChild, c.m_eReads);
    ASSERT_NE(pChild, nullptr);
    EXPECT_TRUE(rModel.ComputeModel());
    ASSERT_GT(LeafCount(*pChild), 0u);

    std::vector<CGenerator*> vJoint = {pParent};
    rModel.GetDescendants(pParent, vJoint);
    const auto ReadWords = [&vJoint]()
    {
        SModelWords s = ReadGeneratorWords(vJoint);
        AppendBatchedLeafWords(vJoint, s.m_vSkinWords);
        // The parent radius each node took where it was placed (a target's comes from the box its
        // parent spans).
        for (CGenerator* pGenerator : vJoint)
            for (CNode* pNode : pGenerator->GetNodes())
                TestSupport::AppendWords(s.m_vNodeWords, &pNode->m_fParentRadius, 1);
        return s;
    };
    std::vector<CGenerator*> vBelow(vJoint.begin() + 1, vJoint.end());
    SModelWords cBelowBefore = ReadGeneratorWords(vBelow);
    AppendBatchedLeafWords(vBelow, cBelowBefore.m_vSkinWords);
    MarkEveryNodeUnreached(rModel);
    SetRow(*pParent, c.m_szParentRow, c.m_fValue);
    EXPECT_TRUE(rModel.ComputeModel());
    for (CNode* pNode : pParent->GetNodes())
        EXPECT_NE(pNode->m_nComputeMarker, 0) << "the parent's skin edit computed its nodes";
    if (!c.m_bChildComputes)
    {
        EXPECT_EQ(Reached({pChild}).m_nComputed, 0) << "a rebuild was enough";
    }
    const SModelWords cEdited = ReadWords();
    // The children's words alone: the parent's own skin always changes with the edit.
    SModelWords cBelowAfter = ReadGeneratorWords(vBelow);
    AppendBatchedLeafWords(vBelow, cBelowAfter.m_vSkinWords);
    // Fronds as sampled stand on the parent's spine, and a target on the parent's start in the box its
    // spine spans, which a skin edit leaves alone; every other reader stands on the skin and must move
    // with it.
    const bool bChildrenMoved = !(cBelowAfter.m_vSkinWords == cBelowBefore.m_vSkinWords &&
                                  cBelowAfter.m_vNodeWords == cBelowBefore.m_vNodeWords);
    EXPECT_EQ(bChildrenMoved, c.m_eReads != EReads::eAsSampled && c.m_eReads != EReads::eTargetOnParent)
        << "the edit moved the children";
    ExpectAsAComputeOfEveryNode(rModel, cEdited, ReadWords);
}
} // namespace

TEST(EditRecompute, AParentsSkinEditLeavesTheChildrenThatReadItsSkinAsAComputeOfEveryNodeDoes)
{
    const SSkinReaderCase aCases[] = {
        // Welded in the geometry step: rebuilt on the new skin.
        {"Broadleaf.gxm", "Twigs", "Leaves", EReads::eLeafMeshWeld, false, "Displacement:Amount", 0.9f},
        {"Broadleaf.gxm", "Twigs", "Leaves", EReads::eLeafMeshWeld, false, "Skin:Roll", 0.3f},
        {"Conifer.gxm", "Whorls", "Needles", EReads::eBatchedLeafWeld, false, "Displacement:Amount", 0.9f},
        {"Broadleaf.gxm", "Twigs", "Leaves", EReads::eCardWeld, false, "Displacement:Amount", 0.9f},
        // Placed on the skin in their compute: computed again.
        {"Broadleaf.gxm", "Twigs", "Leaves", EReads::eLegacyLeafWeld, true, "Displacement:Amount", 0.9f},
        {"Sapling.gxm", "Stem", "Leaves", EReads::eClickOnMesh, true, "Displacement:Amount", 0.9f},
        {"Sapling.gxm", "Stem", "Leaves", EReads::eClickOnMesh, true, "Skin:Roll", 0.3f},
        // On the anchors of leaves the parent's skin moves: computed again.
        {"Broadleaf.gxm", "Twigs", "Leaves", EReads::eWeldedLeafAnchors, true, "Displacement:Amount", 0.9f},
        // Chosen by the skin's texture coordinates, or by a band of the box the skin spans: placed again.
        {"Broadleaf.gxm", "Limbs", "Twigs", EReads::eTexcoordMask, true, "Skin:Roll", 0.3f},
        {"Broadleaf.gxm", "Limbs", "Twigs", EReads::eRelativeElevationMask, true, "Displacement:Amount",
         0.9f},
        // Below the fins, and fronds along their parent.
        {"Cactus.gxm", "Stem", "Spines", EReads::eFinOnFin, false, "Displacement:Amount", 0.9f},
        {"Cactus.gxm", "Stem", "Spines", EReads::eLeavesOnFin, false, "Displacement:Amount", 0.9f},
        {"Palm.gxm", "Stalks", "Fronds", EReads::eAsSampled, false, "Displacement:Amount", 0.9f},
        // Branches welded to the skin, or started on it, in their compute: computed again.
        {"Broadleaf.gxm", "Limbs", "Twigs", EReads::eBranchWeld, true, "Displacement:Amount", 0.9f},
        {"Broadleaf.gxm", "Limbs", "Twigs", EReads::eBranchWeldStart, true, "Displacement:Amount", 0.9f},
        {"Broadleaf.gxm", "Trunk", "Limbs", EReads::eBranchWeldStart, true, "Skin:Roll", 0.3f},
        // Leaves welded through a child without a skin of its own onto the parent's: rebuilt.
        {"Broadleaf.gxm", "Limbs", "Twigs", EReads::eLeavesUnderSpineOnly, false, "Displacement:Amount",
         0.9f},
        {"Broadleaf.gxm", "Trunk", "Limbs", EReads::eWeldStartUnderSpineOnly, true, "Displacement:Amount",
         0.9f},
        // A target on the parent's start, as wide as the box the parent's spine spans: it looks for its hit
        // on the new skin again, and stays.
        {"Sapling.gxm", "Stem", "Leaves", EReads::eTargetOnParent, true, "Displacement:Amount", 0.9f},
        // What stands on a target's hit on the parent's skin: the target computes again.
        {"Sapling.gxm", "Stem", "Leaves", EReads::eOnTargetHit, true, "Displacement:Amount", 0.9f},
    };
    for (const SSkinReaderCase& c : aCases)
        CheckSkinReaderCase(c);
}
