// A stitch's gizmo offset in the model file: kept through a save and an open (linking the loaded stitch to
// its parent does not reset it), and a damaged value in the file is not taken.

#include "generators/stitch/StitchNode.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QFile>

#include <regex>

namespace
{
class StitchPersistence : public CTreeDocumentTestBase
{
  protected:
    // Tree > Trunk > Stitches, computed, the stitch's offset set to fOffset and the file saved.
    std::string SaveWithOffset(float fOffset)
    {
        CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
        static_cast<CSplineProperty*>(pTrunk->FindProperty("Spine:Orientation:Start angle"))->SetValue(0.5f);
        pTrunk->EyePropertyContainer::Update();
        AddGenerator("Stitch", pTrunk, "Stitches");
        Model().MarkAllDirty();
        EXPECT_TRUE(Model().ComputeModel());
        CStitchNode* pStitch = FirstStitch(Model());
        EXPECT_NE(pStitch, nullptr);
        if (pStitch != nullptr)
            pStitch->m_fGizmoOffset = fOffset;
        const std::string strPath = Path("stitch.gxm");
        EXPECT_TRUE(m_pDocument->Save(strPath, false, false));
        return strPath;
    }
    static CStitchNode* FirstStitch(CTreeModel& rModel)
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == "Stitch" && !pGenerator->GetNodes().empty())
                return static_cast<CStitchNode*>(pGenerator->GetNodes().front());
        return nullptr;
    }
    // The first stitch of the file opened in a new document; null when the file was refused.
    CStitchNode* Open(const std::string& strPath)
    {
        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        const bool bOpened = rCopy.Open(strPath, false);
        m_pApp->m_pDocument = m_pDocument.get();
        return bOpened ? FirstStitch(rCopy.m_cTreeModel) : nullptr;
    }
};
} // namespace

TEST_F(StitchPersistence, GizmoOffsetSurvivesSaveAndOpen)
{
    const std::string strPath = SaveWithOffset(2.5f);
    CStitchNode* pLoaded = Open(strPath);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->m_fGizmoOffset, 2.5f);
    // A loaded stitch never applies a pending in-place placement.
    EXPECT_TRUE(pLoaded->m_bPlacementApplied);
}

TEST_F(StitchPersistence, DamagedGizmoOffsetIsNotTaken)
{
    const std::string strPath = SaveWithOffset(2.5f);
    std::string strText = ReadDocumentText(strPath);
    const std::regex cOffset("<m_fGizmoOffset>[^<]*</m_fGizmoOffset>");
    ASSERT_TRUE(std::regex_search(strText, cOffset));
    // Text that is no number: the reader refuses the file. A number far beyond any model: the stitch keeps
    // the offset it has.
    for (const auto& [szDamaged, bOpens] :
         {std::pair{"nan", false}, std::pair{"-inf", false}, std::pair{"1e30", true}})
    {
        SCOPED_TRACE(szDamaged);
        const std::string strDamaged = std::regex_replace(
            strText, cOffset, std::string("<m_fGizmoOffset>") + szDamaged + "</m_fGizmoOffset>");
        QFile cFile(QString::fromStdString(strPath));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cFile.write(strDamaged.data(), static_cast<qint64>(strDamaged.size()));
        cFile.close();
        CStitchNode* pLoaded = Open(strPath);
        if (!bOpens)
        {
            EXPECT_EQ(pLoaded, nullptr);
            continue;
        }
        ASSERT_NE(pLoaded, nullptr);
        EXPECT_TRUE(std::isfinite(pLoaded->m_fGizmoOffset));
        EXPECT_LE(std::fabs(pLoaded->m_fGizmoOffset), c_fMostCommonEditOffset);
        EXPECT_TRUE(std::isfinite(pLoaded->m_vCenter.x));
    }
}

// Every style a file can hold opens as itself, the snapping style (4) too although the style list offers
// no entry for it: reading it must not fall back to the list's first entry (Bake).
TEST_F(StitchPersistence, EveryStoredStyleOpensAsItself)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    CGenerator* pStitches = AddGenerator("Stitch", pTrunk, "Stitches");
    EyeProperty* pStyle = pStitches->FindProperty("Settings:Style");
    ASSERT_NE(pStyle, nullptr);
    const struct
    {
        int32_t nStyle;
        const char* szText;
    } aCases[] = {{0, "Wrap"}, {1, "Band"}, {2, "Cut"}, {3, "Disabled"}, {4, "Snap to loop"}, {5, "Bake"}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nStyle);
        pStyle->SetInt(c.nStyle);
        pStitches->EyePropertyContainer::Update();
        EXPECT_EQ(pStyle->GetInt(), c.nStyle);
        EXPECT_EQ(EyeProperty::ValueToText(EyeProperty::eInteger, pStyle->GetValue(), pStyle), c.szText);
        Model().MarkAllDirty();
        EXPECT_TRUE(Model().ComputeModel());
        ASSERT_NE(FirstStitch(Model()), nullptr);
        EXPECT_EQ(FirstStitch(Model())->GetStyle(), c.nStyle);
        const std::string strPath = Path("style.gxm");
        ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
        CStitchNode* pLoaded = Open(strPath);
        ASSERT_NE(pLoaded, nullptr);
        EXPECT_EQ(pLoaded->GetStyle(), c.nStyle);
        EyeProperty* pLoadedStyle = pLoaded->GetGenerator()->FindProperty("Settings:Style");
        ASSERT_NE(pLoadedStyle, nullptr);
        EXPECT_EQ(pLoadedStyle->GetInt(), c.nStyle);
    }
}
