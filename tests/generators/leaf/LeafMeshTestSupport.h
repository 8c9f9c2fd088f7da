#pragma once
// A small model for the leaf-mesh tests: a trunk on the Tree generator with leaf meshes on it, under
// an application stand-in that gives generator table rows their curve cells.

#include "eye/EyeMultiProperty.h"
#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "support/AnchoredLeafMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace LeafMeshTest
{
// Stands in for the application while it lives: generator table rows get their curve cells (the
// "Leaves:Type" weights), everything else goes to the application it replaced.
class CLeafRowCellsApp : public EyeSysApp
{
  public:
    CLeafRowCellsApp() : EyeSysApp(Detach(this)) {}
    ~CLeafRowCellsApp() override { g_pSysApp = m_pPrevious; }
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

struct SLeafAppHolder
{
    CLeafRowCellsApp m_cApp;
};

// A trunk standing on the Tree generator with nLeaves leaf meshes on it.
struct SLeafModel : SLeafAppHolder, BranchTest::SBranchModel
{
    explicit SLeafModel(int nLeaves = 6)
    {
        CLeafMeshNode* pTemplate = new CLeafMeshNode;
        pTemplate->BuildPropertyRecords();
        pTemplate->BuildRecordIndexMap();
        model.AddNodeTemplate(pTemplate);
        pLeaves = model.CreateGenerator(pTemplate);
        pLeaves->SetName("Leaves");
        model.CreateLink(pTrunks, pLeaves);
        SetCurve(pLeaves, "Generation:Frequency", static_cast<float>(nLeaves));
        EXPECT_EQ(GetMaterialListProperty(pLeaves, CLeafMeshNode::eType)->GetRowCount(), 1u);
        FixSeeds(pLeaves);
    }
    std::vector<CLeafMeshNode*> Leaves() const
    {
        std::vector<CLeafMeshNode*> v;
        for (CNode* pNode : pLeaves->GetNodes())
            v.push_back(static_cast<CLeafMeshNode*>(pNode));
        return v;
    }
    // Every vertex word of every leaf's front skin.
    std::vector<uint32_t> SkinWords() const
    {
        std::vector<uint32_t> vWords;
        for (CLeafMeshNode* pLeaf : Leaves())
        {
            const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
            const size_t nBytes = rSkin.m_uiNumVertices * sizeof(SSkinVertex);
            const size_t nFirst = vWords.size();
            vWords.resize(nFirst + nBytes / 4);
            if (nBytes > 0)
                std::memcpy(vWords.data() + nFirst, rSkin.m_pVertices, nBytes);
        }
        return vWords;
    }
    CGenerator* pLeaves = nullptr;
};

using TestSupport::AddAnchoredLeafMesh;

} // namespace LeafMeshTest
