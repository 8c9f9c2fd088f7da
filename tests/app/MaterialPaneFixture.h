#pragma once
// The asset-pane fixture with the material pane, for the tests of the pane and of the editors it
// opens: opening the sample, and which generators use a material.
#include "AssetPaneFixture.h"
#include "MainWindowTestSupport.h"
#include "assets/Assets.h"
#include "editors/AssetMaterialPane.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

class CMaterialPaneFixture : public CAssetPaneFixture<CAssetMaterialPane>
{
  protected:
    CMaterialPaneFixture() : CAssetPaneFixture("AssetMaterialPane") {}

    void Open(const QString& strPath)
    {
        ASSERT_TRUE(m_pWindow->OpenModelFile(strPath, false, false));
        // The idle pass hands the pane the new model.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_pPane->GetCurrentMaterial() != -1; }, 5000));
    }

    CAssets::SMaterial& Material() { return Assets().GetMaterials()[size_t(m_pPane->GetCurrentMaterial())]; }

    // Draws the active tree until nothing is left to compute; every generator is then up to date.
    void ComputeAll()
    {
        CTreeModel& rModel = Tree()->m_cTreeModel;
        QMdiSubWindow* pSubWindow = m_pWindow->GetMdiArea()->currentSubWindow();
        auto* pGroup =
            pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr;
        ASSERT_NE(pGroup, nullptr);
        QElapsedTimer cTimer;
        cTimer.start();
        rModel.m_eComputeStyle = 0;
        pGroup->GetView()->grabFramebuffer();
        while (cTimer.elapsed() < 60000 && (rModel.NeedsCompute() || rModel.m_bDeferredCompute))
            pGroup->GetView()->grabFramebuffer();
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            ASSERT_FALSE(pGenerator->m_bFullUpdate) << pGenerator->GetName();
    }
    // Whether the generator's choices or its nodes' choices hold the material.
    static bool UsesMaterial(CGenerator* pGenerator, int32_t nId)
    {
        std::set<int32_t> setMaterials, setMeshes, setDisplacements, setMasks;
        CTreeModel::CollectUsedAssets(pGenerator, setMaterials, setMeshes, setDisplacements, setMasks);
        for (CNode* pNode : pGenerator->GetNodes())
            CTreeModel::CollectUsedAssets(pNode, setMaterials, setMeshes, setDisplacements, setMasks);
        return setMaterials.count(nId) != 0;
    }

    // Makes a material current that some generators use and others not (not the default material
    // of id 0); its id, -1 when the model has none.
    int32_t ChoosePartlyUsedMaterial()
    {
        CTreeModel& rModel = Tree()->m_cTreeModel;
        auto* pNames = m_pPane->findChild<QComboBox*>("m_pwNameCombo");
        for (int i = 0; pNames != nullptr && i < pNames->count(); ++i)
        {
            const CAssets::SMaterial& r = Assets().GetMaterials()[size_t(pNames->itemData(i).toInt())];
            const auto nUsers = std::count_if(rModel.m_vGenerators.begin(), rModel.m_vGenerators.end(),
                                              [&](CGenerator* p) { return UsesMaterial(p, r.m_nID); });
            if (r.m_nID != 0 && nUsers > 0 && size_t(nUsers) < rModel.m_vGenerators.size())
            {
                pNames->setCurrentIndex(i);
                return Material().m_nID;
            }
        }
        return -1;
    }
    // Exactly the generators that use the material are to compute again.
    void ExpectUsersRecompute(int32_t nId, const char* szWhen)
    {
        CTreeModel& rModel = Tree()->m_cTreeModel;
        EXPECT_TRUE(rModel.NeedsCompute()) << szWhen;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            EXPECT_EQ(pGenerator->m_bFullUpdate, UsesMaterial(pGenerator, nId))
                << szWhen << " " << pGenerator->GetName();
    }

};
