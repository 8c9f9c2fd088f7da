// The tree model's copies of the root node's settings after a read: the root's reactions are held back
// while a document reads objects, so the model must take the values up once the read is over, whether
// the read opened a file or restored an undo or redo step.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/tree/TreeModel.h"

#include <functional>
#include <string>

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

    // The model's copies against its own root: the value of each record of the root node (its
    // generator's property, which the root's values follow); a switched-off dynamic LOD keeps one level.
    static void ExpectCopiesOfOwnRoot(const CTreeModel& rModel)
    {
        ASSERT_NE(rModel.m_pRootNode, nullptr);
        CGenerator* pTree = rModel.m_pRootNode->GetGenerator();
        ASSERT_NE(pTree, nullptr);
        auto Value = [pTree](const char* szRecord)
        {
            EyeProperty* pProperty = pTree->FindProperty(szRecord);
            if (pProperty == nullptr)
                return -1.0;
            if (pProperty->GetType() == EyeProperty::eReal)
                return pProperty->GetReal();
            if (pProperty->GetType() == EyeProperty::eBoolean)
                return pProperty->GetBool() ? 1.0 : 0.0;
            return static_cast<double>(pProperty->GetInt());
        };
        for (const SRootSetting& sSetting : RootSettings())
        {
            double dExpected = Value(sSetting.m_szRecord);
            if (std::string(sSetting.m_szRecord) == "Dynamic LOD:Number" &&
                Value("Dynamic LOD:Enabled") == 0.0)
                dExpected = 1.0;
            EXPECT_NEAR(sSetting.m_fnCopy(rModel), dExpected, 1e-6) << sSetting.m_szRecord;
        }
    }

    // Copies out of step with the root, as a reaction held back during a read leaves them.
    static void UnsettleCopies(CTreeModel& rModel)
    {
        rModel.m_fLeafCullTolerance = 0.123f;
        rModel.m_nAutomaticLeafCollision = 3;
        rModel.m_bAutomaticProxyCollision = !rModel.m_bAutomaticProxyCollision;
        rModel.m_fProxySpacing = 7.0f;
        rModel.m_nLodCount = 9;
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

TEST_F(RootSettingsRead, ImportingAFileKeepsTheCopiesInStepWithTheOwnRoot)
{
    // Both ways round: the imported file holds changed settings and the model defaults, or the other way.
    for (const bool bFileChanged : {true, false})
    {
        SCOPED_TRACE(bFileChanged ? "file changed" : "model changed");
        CTreeDocument& rSource = NewDocument();
        m_pApp->m_pDocument = &rSource;
        SetSettings(rSource, bFileChanged);
        const std::string strPath = Path(bFileChanged ? "changed.gxm" : "plain.gxm");
        ASSERT_TRUE(rSource.Save(strPath, false, false));

        CTreeDocument& rTarget = NewDocument();
        m_pApp->m_pDocument = &rTarget;
        SetSettings(rTarget, !bFileChanged);
        UnsettleCopies(rTarget.m_cTreeModel);
        ASSERT_TRUE(rTarget.ImportFile(strPath, STreeImportOptions()));
        ExpectCopiesOfOwnRoot(rTarget.m_cTreeModel);
    }
}

TEST_F(RootSettingsRead, LoadingATemplateKeepsTheCopiesInStepWithTheOwnRoot)
{
    // A template holds generators below the Tree generator, never the Tree generator itself: the
    // settings of the document it was saved from stay out of the reading model.
    SetSettings(*m_pDocument, true);
    const std::string strPath = Path("empty.gxt");
    ASSERT_TRUE(m_pDocument->SaveAsTemplate(strPath));

    CTreeDocument& rTarget = NewDocument();
    m_pApp->m_pDocument = &rTarget;
    SetSettings(rTarget, false);
    UnsettleCopies(rTarget.m_cTreeModel);
    ASSERT_TRUE(rTarget.LoadTemplate(strPath, true, true));
    ExpectCopiesOfOwnRoot(rTarget.m_cTreeModel);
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
