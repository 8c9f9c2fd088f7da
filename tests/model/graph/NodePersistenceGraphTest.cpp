// A whole generator graph with node edits, forces, hand-drawn and freehand data written to a document
// and read into a new model: the same graph, the same edits and, after computing, the same nodes.
// The document is laid out as the model file lays out its sections (generators, links, nodes breadth
// first, each object's own block inside "Extra").

#include "support/GeneratorTestKinds.h"
#include "tests/model/graph/NodePersistenceTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Link.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

using namespace PersistTest;

namespace
{
// Gives the GUID as Base64 of its raw bytes, the key used in the maps and sets below. SReadModel
// looks these keys up with the text it reads from "SourceGUID" or "ParentGUID", so this form has
// to match what EyeWriteGuid puts into the document.
std::string GuidText(const EyeGuid& guid)
{
    return Base64(guid.Bytes(), static_cast<int>(sizeof(EyeGuid)));
}

// Binds the force to the generator as the model's force list does.
void BindForce(CGenerator* pGenerator, CForceObject* pForce)
{
    SGeneratorForce binding;
    binding.m_pOwner = pGenerator;
    binding.m_pForce = pForce;
    binding.m_strForceName = "Wind";
    binding.m_strPrefix = "Forces:";
    // The property's name is the prefix and the force's name joined: "Forces:" and "Wind" give
    // "Forces:Wind".
    binding.m_pStrengthProperty = AddSplineProperty(pGenerator, "Forces:Wind");
    binding.m_pStrengthProperty->m_bUseEnabled = 1;
    binding.m_pStrengthProperty->m_bEnabled = 1;
    binding.m_pStrengthProperty->m_fValue = 0.5f;
    // The vector takes a copy of the binding, so all its fields have to be set before this point.
    pGenerator->m_vGeneratorForces.push_back(binding);
}

// Leaves the cursor inside the new element, so that the caller can add its own values. The caller
// closes the element with Parent().
void WriteObjectHeader(EyeMasterXMLInterface& doc, const char* szElement, const std::string& strType,
                       const EyeGuid& guid)
{
    doc.AppendChild(szElement);
    doc.WriteStringAttribute("Type", strType);
    EyeWriteGuid(&doc, "GUID", guid);
}

// The object's own block inside "Extra", with "Extra" as the base of the cursor.
template <class TObject> void WriteExtra(EyeMasterXMLInterface& doc, TObject* pObject)
{
    // Parent() at the end climbs one level, from "Extra" to the object's element. SetBase and
    // ClearBase have to stay paired around Save, because each object written sets its own base.
    doc.AppendChild("Extra");
    doc.SetBase();
    pObject->Save(&doc);
    doc.ClearBase();
    doc.Parent();
}

// The counterpart of WriteExtra. Without an "Extra" element Load is not called and the object
// keeps the state it had.
template <class TObject> void ReadExtra(EyeMasterXMLInterface& doc, TObject* pObject)
{
    if (!doc.EnterChild("Extra"))
        return;
    doc.SetBase();
    pObject->Load(&doc);
    doc.ClearBase();
    doc.Parent();
}

// The order of the sections serves the reader. Links and nodes name their generators by GUID, so
// the generators come first. Writing nodes breadth first puts a parent ahead of its children, so
// the reader has met each "ParentGUID" before it needs it. The root must not be null.
std::string WriteModel(CTreeModel& rModel, CNode* pRoot)
{
    EyeMasterXMLInterface doc;
    doc.NewDocument("Grovix", std::string());
    doc.AppendChild("Generators");
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        // The type written is that of the generator's template node. The reader uses it to pick
        // the registered template from which it builds the generator.
        WriteObjectHeader(doc, "Generator", pGenerator->GetTemplateNode()->GetTypeName(), pGenerator->m_guid);
        doc.WriteInt("Level", pGenerator->GetLevel());
        WriteExtra(doc, pGenerator);
        // The properties go straight into the "Generator" element, beside "Extra" and not inside
        // it. SReadModel reads them from the same place, after the block.
        pGenerator->SaveProperties(&doc);
        doc.Parent();
    }
    doc.Parent();
    doc.AppendChild("Links");
    for (CLink* pLink : rModel.m_vLinks)
    {
        doc.AppendChild("Link");
        EyeWriteGuid(&doc, "SourceGUID", pLink->GetParent()->m_guid);
        EyeWriteGuid(&doc, "TargetGUID", pLink->GetChild()->m_guid);
        doc.Parent();
    }
    doc.Parent();
    doc.AppendChild("Nodes");
    std::deque<CNode*> queue{pRoot};
    while (!queue.empty())
    {
        CNode* pNode = queue.front();
        queue.pop_front();
        WriteObjectHeader(doc, "Node", pNode->GetTypeName(), pNode->m_guid);
        EyeWriteGuid(&doc, "GeneratorGUID", pNode->GetGenerator()->m_guid);
        // The root has no parent node and so gets no "ParentGUID". The reader recognises the root
        // by that absence.
        if (CNode* pParent = pNode->GetParentNode())
            EyeWriteGuid(&doc, "ParentGUID", pParent->m_guid);
        WriteExtra(doc, pNode);
        doc.Parent();
        // The children are display objects of any kind, so IsNode has to be asked before the cast.
        for (EyeDisplayObject* pChild : pNode->GetChildren())
            if (pChild->IsNode())
                queue.push_back(static_cast<CNode*>(pChild));
    }
    doc.Parent();
    return doc.SaveToString();
}

// A model with the node templates of the test tree, read from the document. The force is bound to
// the generators that had it (named in vForceGenerators by GUID text) before their properties load.
struct SReadModel
{
    // The default initialisers of the members have run before this body, so the values assigned
    // here stay. Both templates are registered before any element is read, because generators and
    // nodes are looked up by the class names of these templates.
    SReadModel(const std::string& strText, CForceObject* pForce,
               const std::set<std::string>& setForceGenerators)
    {
        // Counted before the document adds anything, so that the test can tell the model's own
        // generators from those read.
        nInitialGenerators = model.m_vGenerators.size();
        model.AddNodeTemplate(new CTestRootNode);
        model.AddNodeTemplate(new CTestStickNode);
        EyeMasterXMLInterface doc;
        EXPECT_TRUE(doc.LoadFromString(strText));
        std::map<std::string, CGenerator*> mapGenerators;
        if (doc.EnterChild("Generators") && doc.FirstChild())
        {
            do
            {
                CNode* pTemplate = model.FindNodeTemplateByClassName(doc.ReadStringAttribute("Type", ""));
                EXPECT_NE(pTemplate, nullptr);
                CGenerator* pGenerator = new CGenerator(&model, pTemplate);
                // Replaces the new generator's GUID with the written one. It has to happen before
                // strGuid is taken, or links and nodes would not find the generator in the map.
                EyeReadGuid(&doc, "GUID", pGenerator->m_guid);
                const std::string strGuid = GuidText(pGenerator->m_guid);
                // BindForce also creates the "Forces:Wind" property, so the property exists when
                // LoadProperties reaches its saved values.
                if (setForceGenerators.count(strGuid) != 0)
                    BindForce(pGenerator, pForce);
                ReadExtra(doc, pGenerator);
                pGenerator->LoadProperties(&doc);
                model.AddGenerator(pGenerator);
                // The generator's first update (a new generation seed drops nodes) runs before nodes arrive.
                pGenerator->EyePropertyContainer::Update();
                mapGenerators[strGuid] = pGenerator;
            } while (doc.NextSibling());
            // The cursor went down two levels, into the section and onto its first child, so it
            // takes two steps to get back up.
            doc.Parent();
            doc.Parent();
        }
        if (doc.EnterChild("Links") && doc.FirstChild())
        {
            // The order of the arguments is parent, then child, as WriteModel wrote source and
            // target. A GUID that matches no generator makes at() throw, which fails the test.
            do
                model.CreateLink(mapGenerators.at(doc.ReadString("SourceGUID", "")),
                                 mapGenerators.at(doc.ReadString("TargetGUID", "")));
            while (doc.NextSibling());
            doc.Parent();
            doc.Parent();
        }
        std::map<std::string, CNode*> mapNodes;
        if (doc.EnterChild("Nodes") && doc.FirstChild())
        {
            do
            {
                CGenerator* pGenerator = mapGenerators.at(doc.ReadString("GeneratorGUID", ""));
                CNode* pNode = model.FindNodeTemplateByClassName(doc.ReadStringAttribute("Type", ""))
                                   ->CreateInstance(1, pGenerator);
                // The written GUID has to be in place before the node enters mapNodes, since its
                // children ask for it by that key.
                EyeReadGuid(&doc, "GUID", pNode->m_guid);
                const std::string strParent = doc.ReadString("ParentGUID", "");
                if (strParent.empty())
                {
                    model.AddChild(pNode, true);
                    pRoot = pNode;
                }
                else
                    mapNodes.at(strParent)->AddChild(pNode, true);
                // Node and generator are tied together in both directions before the node's block
                // is read. The edit indices in the block refer to the node's derived records and
                // force bindings, so these have to exist by then.
                pNode->SetGenerator(pGenerator);
                pGenerator->AddNode(pNode);
                ReadExtra(doc, pNode);
                pNode->Invalidate();
                pGenerator->AssignNodeSeeds(pNode, true, true);
                mapNodes[GuidText(pNode->m_guid)] = pNode;
            } while (doc.NextSibling());
            doc.Parent();
            doc.Parent();
        }
        // The test root read back heads the model's compute.
        if (pRoot != nullptr)
            model.m_pRootNode = pRoot;
    }

    CTreeModel model;
    size_t nInitialGenerators = 0;
    CNode* pRoot = nullptr;
};

// What a compute made of a node and what the user made of it.
struct SNodeState
{
    // The generator is held as GUID text, since pointers from two different models could not be
    // compared.
    std::string m_strGenerator;
    EyeVec3 m_vecStart;
    EyeMatrix3 m_matStartFrame;
    float m_fLength = 0.0f;
    bool m_bValidPosition = false, m_bDeleted = false;
    // The offsets are kept as raw 32-bit patterns, so the comparison is exact whether an edit
    // holds a float or an integer.
    std::vector<uint32_t> m_vOffsets;
    std::vector<int16_t> m_vOverrides;
    std::vector<int32_t> m_vIndices;
    std::vector<EyeVec3> m_vStroke;
    size_t m_nBends = 0, m_nClicks = 0;
};

// Walks the tree in the same breadth-first order as WriteModel. Entry i of two snapshots therefore
// describes the same node, provided that reading keeps the order of siblings.
std::vector<SNodeState> Snapshot(CNode* pRoot)
{
    std::vector<SNodeState> vStates;
    std::deque<CNode*> queue{pRoot};
    while (!queue.empty())
    {
        CNode* pNode = queue.front();
        queue.pop_front();
        SNodeState s;
        s.m_strGenerator = GuidText(pNode->GetGenerator()->m_guid);
        s.m_vecStart = pNode->m_vecStart;
        s.m_matStartFrame = pNode->m_matStartFrame;
        s.m_fLength = pNode->GetLength();
        s.m_bValidPosition = pNode->m_bValidPosition;
        s.m_bDeleted = pNode->m_bDeleted;
        for (const SNodeEdit& rEdit : pNode->m_vEdits)
        {
            s.m_vOffsets.push_back(rEdit.m_uOffset);
            s.m_vOverrides.push_back(rEdit.m_nOverride);
        }
        // Three tables go into one list: the common edits, the derived records, then the force
        // bindings. An index that ends up with the wrong owner shows as a difference at its
        // position.
        s.m_vIndices.assign(pNode->m_anEditIndex, pNode->m_anEditIndex + CNode::eCommonEditCount);
        for (int32_t i = 0; i < pNode->m_nNumDerivedValues; ++i)
            s.m_vIndices.push_back(pNode->m_pDerivedValues[i].m_nEditIndex);
        for (const SNodeForce& rBinding : pNode->m_vForces)
            s.m_vIndices.push_back(rBinding.m_nEditIndex);
        if (pNode->m_pHandDrawn)
            s.m_vStroke = pNode->m_pHandDrawn->m_vHandDrawnPoints;
        if (pNode->m_pFreeHand)
        {
            s.m_nBends = pNode->m_pFreeHand->m_vBends.size();
            s.m_nClicks = pNode->m_pFreeHand->m_vClickSpots.size();
        }
        vStates.push_back(s);
        for (EyeDisplayObject* pChild : pNode->GetChildren())
            if (pChild->IsNode())
                queue.push_back(static_cast<CNode*>(pChild));
    }
    return vStates;
}
} // namespace

TEST(NodePersistenceGraphTest, GraphWrittenAndReadBackComputesTheSameNodes)
{
    CScopedApp app;
    // Declared outside the block below because both models bind it, one after the other.
    CForceObject force(nullptr);
    std::vector<SNodeState> vUnedited, vBefore;
    std::string strDocument;
    size_t nWrittenGenerators = 0;
    std::set<std::string> setForceGenerators;
    {
        // The first model lives only in this block. What reaches the second one is the document
        // text, the set of GUIDs and the force; the snapshots hold copies.
        STestTree tree;
        CGenerator* pTrunks = tree.AddSticks(tree.pRootGenerator);
        CGenerator* pBranches = tree.AddSticks(pTrunks);
        // Two trunks on the root and three branches on each trunk give 2 and 2 * 3 = 6 nodes, the
        // counts asserted below.
        static_cast<CSplineProperty*>(pTrunks->FindProperty("Generation:Frequency"))->SetValue(2.0f);
        static_cast<CSplineProperty*>(pBranches->FindProperty("Generation:Frequency"))->SetValue(3.0f);
        static_cast<CSplineProperty*>(pBranches->FindProperty("Stick:Length"))->SetValue(2.5f);
        BindForce(pBranches, &force);
        setForceGenerators.insert(GuidText(pBranches->m_guid));
        // New generators seed from the clock; with some seeds the edited trunk stands at the very start
        // of the root, where its position edit is clamped away. Fixed seeds grow the same tree each time.
        FixModelSeeds(tree.model);
        tree.Compute();
        ASSERT_EQ(pTrunks->GetNodeCount(), 2u);
        ASSERT_EQ(pBranches->GetNodeCount(), 6u);
        vUnedited = Snapshot(tree.pRoot);

        // Edits of every owner kind, a deleted node, a hand-drawn branch and freehand data.
        CNode* pTrunk = pTrunks->GetNodes()[1];
        pTrunk->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(-0.3f);
        pTrunk->EnsureCommonEdit(CNode::eEditRotation).SetOffsetFloat(0.125f);
        pTrunk->m_vEdits.emplace_back();
        pTrunk->m_vEdits.back().SetOffsetFloat(1.5f);
        pTrunk->m_vEdits.back().m_pProfile = new EyeBezierSpline(0.2f, 0.3f, 0.8f, 0.3f);
        // The edit was just appended, so its index is the size less one. Indices are stored in 16
        // bits, hence the cast.
        pTrunk->m_pDerivedValues[CTestStickNode::eRecordLength].m_nEditIndex =
            static_cast<int16_t>(pTrunk->m_vEdits.size() - 1);
        // The edits were written straight into the node's members, so the node is marked here for
        // the next compute.
        pTrunk->Invalidate();
        CNode* pBranch = pBranches->GetNodes()[4];
        pBranch->m_vEdits.emplace_back();
        pBranch->m_vEdits.back().m_nOverride = 2;
        // The edit appended above is the branch's first, at index 0. at() throws if the
        // generator's force did not reach this node.
        pBranch->m_vForces.at(0).m_nEditIndex = 0;
        pBranches->GetNodes()[2]->MarkDeleted();
        CNode* pDrawn = pBranches->GetNodes()[0];
        EyeVec3 vStart = pDrawn->m_vecStart;
        pDrawn->SetHandDrawn(true, vStart, pDrawn->m_matStartFrame, 1.0f);
        std::vector<EyeVec3> vStroke;
        // The stroke begins at the node's start and bends away along x: point 9 lies 8.1 along x
        // and 4.5 along z from it.
        for (int i = 0; i < 10; ++i)
            vStroke.push_back(vStart +
                              EyeVec3(0.1f * static_cast<float>(i * i), 0.0f, 0.5f * static_cast<float>(i)));
        pDrawn->FitHandDrawnStroke(vStroke, 1.0f, 2);
        pDrawn->m_pFreeHand = new SFreeHandData();
        pDrawn->m_pFreeHand->m_vBends.resize(2);
        pTrunks->GetNodes()[0]->AddClickSpot(0.5f, 0.25f, 2);
        // Computed again, so that the snapshot and the document show the tree with the edits
        // applied.
        tree.Compute();

        vBefore = Snapshot(tree.pRoot);
        nWrittenGenerators = tree.model.m_vGenerators.size();
        strDocument = WriteModel(tree.model, tree.pRoot);
        pBranches->m_vGeneratorForces.clear();
    }
    // One root, two trunks and six branches. The branch marked deleted still counts, since marking
    // leaves it in the tree.
    ASSERT_EQ(vBefore.size(), 9u);

    SReadModel read(strDocument, &force, setForceGenerators);
    ASSERT_NE(read.pRoot, nullptr);
    // A new model starts with its own Tree generator; the written ones come on top.
    EXPECT_EQ(read.model.m_vGenerators.size(), read.nInitialGenerators + nWrittenGenerators);
    // One link from the root's generator to the trunks and one from the trunks to the branches.
    EXPECT_EQ(read.model.m_vLinks.size(), 2u);
    bool bChanged = false;
    read.model.ComputeGenerators(bChanged);
    // Neither loading nor computing may have reported anything.
    EXPECT_EQ(app.TakeOutput(), "");

    const std::vector<SNodeState> vAfter = Snapshot(read.pRoot);
    ASSERT_EQ(vAfter.size(), vBefore.size());
    for (size_t i = 0; i < vBefore.size(); ++i)
    {
        SCOPED_TRACE(i);
        const SNodeState &a = vBefore[i], &b = vAfter[i];
        EXPECT_EQ(a.m_strGenerator, b.m_strGenerator);
        // Positions and frames are computed anew and compared within a tolerance; the stored
        // edits, indices and strokes further down have to match exactly.
        EXPECT_NEAR(a.m_vecStart.x, b.m_vecStart.x, 1e-5f);
        EXPECT_NEAR(a.m_vecStart.y, b.m_vecStart.y, 1e-5f);
        EXPECT_NEAR(a.m_vecStart.z, b.m_vecStart.z, 1e-5f);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(a.m_matStartFrame[k], b.m_matStartFrame[k], 1e-5f) << k;
        EXPECT_FLOAT_EQ(a.m_fLength, b.m_fLength);
        EXPECT_EQ(a.m_bValidPosition, b.m_bValidPosition);
        EXPECT_EQ(a.m_bDeleted, b.m_bDeleted);
        EXPECT_EQ(a.m_vOffsets, b.m_vOffsets);
        EXPECT_EQ(a.m_vOverrides, b.m_vOverrides);
        EXPECT_EQ(a.m_vIndices, b.m_vIndices);
        EXPECT_EQ(a.m_vStroke, b.m_vStroke);
        EXPECT_EQ(a.m_nBends, b.m_nBends);
        EXPECT_EQ(a.m_nClicks, b.m_nClicks);
    }
    // The edits took effect: the edited trunk and the branches on it moved.
    ASSERT_EQ(vUnedited.size(), vBefore.size());
    size_t nMoved = 0;
    for (size_t i = 0; i < vBefore.size(); ++i)
        if ((vBefore[i].m_vecStart - vUnedited[i].m_vecStart).Length() > 1e-3f)
            ++nMoved;
    // The edited trunk and its three branches make 4 of the 9 nodes. The others have to stay
    // within the threshold of 0.001.
    EXPECT_EQ(nMoved, 4u);
    for (CGenerator* pGenerator : read.model.m_vGenerators)
        pGenerator->m_vGeneratorForces.clear();
}
