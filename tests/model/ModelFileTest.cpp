// The model file: layout and order of the written document, value encodings, saving and opening again
// without change, and the refusal of missing, foreign and damaged files.

#include "TreeDocumentTestSupport.h"

#include "model/ModelFileValues.h"
#include "model/Node.h"

#include <zlib.h>

namespace
{
class ModelFileTest : public CTreeDocumentTestBase
{
  protected:
    // Saves the rich model twice (the second save carries the file's name as title) and answers the path.
    std::string SaveRichModel(const std::string& strName)
    {
        BuildRichModel(*m_pDocument);
        const std::string strPath = Path(strName);
        EXPECT_TRUE(m_pDocument->Save(strPath, false, false));
        EXPECT_TRUE(m_pDocument->Save(strPath, false, false));
        return strPath;
    }
};

TEST_F(ModelFileTest, SaveOpenSaveGivesTheSameDocument)
{
    const std::string strFirst = SaveRichModel("oak.gxm");
    const std::string strFirstText = ReadDocumentText(strFirst);
    ASSERT_FALSE(strFirstText.empty());

    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strFirst, false));
    EXPECT_FALSE(rOther.m_bModified);
    EXPECT_EQ(rOther.GetFileName(), strFirst);
    EXPECT_EQ(rOther.GetName(), "oak.gxm");
    const std::string strSecond = Path("copy.gxm");
    ASSERT_TRUE(rOther.Save(strSecond, false, false));
    const std::string strDifference =
        FirstDifference(WithoutSaveDate(ReadDocumentText(strSecond)), WithoutSaveDate(strFirstText));
    EXPECT_TRUE(strDifference.empty()) << strDifference;

    // The objects came back with their identities and links.
    CTreeModel& rModel = rOther.m_cTreeModel;
    ASSERT_EQ(rModel.m_vGenerators.size(), Model().m_vGenerators.size());
    for (size_t i = 0; i < rModel.m_vGenerators.size(); ++i)
    {
        EXPECT_EQ(rModel.m_vGenerators[i]->m_guid, Model().m_vGenerators[i]->m_guid);
        EXPECT_EQ(rModel.m_vGenerators[i]->GetName(), Model().m_vGenerators[i]->GetName());
        EXPECT_EQ(rModel.m_vGenerators[i]->GetLevel(), Model().m_vGenerators[i]->GetLevel());
    }
    ASSERT_EQ(rModel.m_vLinks.size(), 3u);
    EXPECT_EQ(rModel.m_vLinks[1]->GetParent()->GetName(), "Trunk");
    EXPECT_EQ(rModel.m_vLinks[1]->GetChild()->GetName(), "Limbs");
    EXPECT_TRUE(FindGeneratorByName(rOther, "Twigs")->IsHidden());
    ASSERT_EQ(rModel.m_vForces.size(), 1u);
    EXPECT_EQ(rModel.m_vForces[0]->GetName(), "Wind Gust");
    EXPECT_EQ(rModel.m_sTimelineData.m_uiCurrentFrame, 17u);
    EXPECT_EQ(rModel.m_sTimelineData.m_strPlaybackFPS, "24");
    EXPECT_EQ(rModel.m_uiDrawFlags, 0x1234u);
    EXPECT_EQ(rOther.m_mapQuickSaveSettings.at("gx"), "options=1");
    EXPECT_EQ(rOther.FindProperty("Test:Tint")->GetColor(), 0x00FF00FFu);
    EXPECT_EQ(rOther.FindProperty("Test:Note")->GetString(), "bark & <moss>");
    EXPECT_EQ(rOther.FindProperty("Test:Texture")->GetString(), m_cFolder.path().toStdString() + "/maps/bark.png");
    EXPECT_EQ(FindGeneratorByName(rOther, "Limbs")->m_pGenerationSeedProperty->GetInt(), 4242);
}
} // namespace
