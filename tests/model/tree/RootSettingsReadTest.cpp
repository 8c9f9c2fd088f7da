// The tree model's copies of the root node's settings after a read: the root's reactions are held back
// while a document reads objects, so the model must take the values up once the read is over, whether
// the read opened a file or restored an undo or redo step.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/tree/TreeModel.h"

#include <functional>

namespace
{
// One setting of the Tree generator and the model's copy of it.
struct SRootSetting
{
    const char* m_szRecord;
    // The value the test gives the property (Integer and Boolean rows take it as a whole number).
    double m_dValue;
    // The model's copy, as a number to compare with m_dValue.
    std::function<double(const CTreeModel&)> m_fnCopy;
};

const std::vector<SRootSetting>& RootSettings()
{
    static const std::vector<SRootSetting> s_vSettings = {
        {"Leaf Collision:Cull tolerance", 0.8, [](const CTreeModel& m) { return m.m_fLeafCullTolerance; }},
        {"Leaf Collision:Spread factor", 2.5, [](const CTreeModel& m) { return m.m_fLeafSpreadFactor; }},
        {"Leaf Collision:Automatic", 2, [](const CTreeModel& m) { return m.m_nAutomaticLeafCollision; }},
        {"Leaf Collision:Style", 0, [](const CTreeModel& m) { return m.m_nLeafCollisionStyle; }},
        {"Leaf Collision:Enabled", 1, [](const CTreeModel& m) { return m.m_bLeafCollisionEnabled ? 1 : 0; }},
        {"Proxy Collision:Automatic", 1,
         [](const CTreeModel& m) { return m.m_bAutomaticProxyCollision ? 1 : 0; }},
        {"Proxy Collision:Scale", 3.0, [](const CTreeModel& m) { return m.m_fProxySpacing; }},
        {"Generation:Geometry:Branches/Caps", 1,
         [](const CTreeModel& m) { return m.UseQuadsForBranches() ? 1 : 0; }},
        {"Generation:Geometry:Leaves/Fronds/Meshes", 1,
         [](const CTreeModel& m) { return m.UseQuadsForMeshes() ? 1 : 0; }},
        {"Generation:Geometry:Subdivision", 1,
         [](const CTreeModel& m) { return m.UseQuadsForSubdivision() ? 1 : 0; }},
        {"Dynamic LOD:Enabled", 1, [](const CTreeModel& m) { return m.m_bLodEnabled ? 1 : 0; }},
        // With dynamic LOD on, the model keeps the number of levels.
        {"Dynamic LOD:Number", 4, [](const CTreeModel& m) { return m.m_nLodCount; }},
    };
    return s_vSettings;
}

class RootSettingsRead : public CTreeDocumentTestBase
{
  protected:
    static CGenerator* TreeGenerator(CTreeDocument& rDocument)
    {
        return rDocument.m_cTreeModel.FindTreeGenerator();
    }

    // Sets the rows the way the property bar does and lets the generator hand them to the root.
    static void SetSettings(CTreeDocument& rDocument, bool bChanged)
    {
        CGenerator* pTree = TreeGenerator(rDocument);
        ASSERT_NE(pTree, nullptr);
        for (const SRootSetting& sSetting : RootSettings())
        {
            EyeProperty* pProperty = pTree->FindProperty(sSetting.m_szRecord);
            ASSERT_NE(pProperty, nullptr) << sSetting.m_szRecord;
            const double dValue = bChanged ? sSetting.m_dValue : DefaultOf(sSetting);
            if (pProperty->GetType() == EyeProperty::eReal)
                pProperty->SetReal(dValue);
            else if (pProperty->GetType() == EyeProperty::eBoolean)
                pProperty->SetBool(dValue != 0.0);
            else
                pProperty->SetInt(static_cast<int32_t>(dValue));
            pTree->EyePropertyContainer::Update();
        }
    }

    // The copy a freshly made model keeps.
    static double DefaultOf(const SRootSetting& sSetting)
    {
        CTreeDocument cFresh;
        return sSetting.m_fnCopy(cFresh.m_cTreeModel);
    }

    static void ExpectCopies(const CTreeModel& rModel, bool bChanged)
    {
        for (const SRootSetting& sSetting : RootSettings())
        {
            const double dExpected = bChanged ? sSetting.m_dValue : DefaultOf(sSetting);
            EXPECT_NEAR(sSetting.m_fnCopy(rModel), dExpected, 1e-6) << sSetting.m_szRecord;
        }
    }
};

TEST_F(RootSettingsRead, TheCasesDifferFromANewModel)
{
    // Otherwise the tests below could not tell a read copy from a default.
    CTreeDocument cFresh;
    for (const SRootSetting& sSetting : RootSettings())
        EXPECT_NE(sSetting.m_fnCopy(cFresh.m_cTreeModel), sSetting.m_dValue) << sSetting.m_szRecord;
}

TEST_F(RootSettingsRead, OpeningAFileGivesTheModelTheRootsSettings)
{
    SetSettings(*m_pDocument, true);
    ExpectCopies(Model(), true);
    const std::string strPath = Path("settings.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strPath, false));
    ExpectCopies(rOther.m_cTreeModel, true);
    // The down leaf mesh follows the quads choice too.
    EXPECT_EQ(rOther.m_cTreeModel.m_sLeafMeshDown.m_vLods[0].m_vQuadIndices,
              (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(RootSettingsRead, OpeningAFileWithDefaultsResetsChangedCopies)
{
    const std::string strPath = Path("defaults.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    SetSettings(rOther, true);
    ASSERT_TRUE(rOther.Open(strPath, false));
    ExpectCopies(rOther.m_cTreeModel, false);
}

TEST_F(RootSettingsRead, UndoAndRedoOfTheTreeGeneratorCarryTheCopies)
{
    CGenerator* pTree = TreeGenerator(*m_pDocument);
    m_pDocument->AddUndo(pTree, "property change", false);
    SetSettings(*m_pDocument, true);
    m_pDocument->FlushPendingUndo();
    ExpectCopies(Model(), true);

    m_pDocument->Undo();
    {
        SCOPED_TRACE("after undo");
        ExpectCopies(Model(), false);
    }
    m_pDocument->Redo();
    {
        SCOPED_TRACE("after redo");
        ExpectCopies(Model(), true);
    }
}
} // namespace
