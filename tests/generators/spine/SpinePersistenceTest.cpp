// What the model file keeps of a spine generator: every property but the texture layer being edited.

#include "tests/generators/spine/SpineTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

namespace
{
class SpineFile : public CTreeDocumentTestBase
{
};

TEST_F(SpineFile, TheFileLeavesOutTheEditedTextureLayerAndKeepsTheRest)
{
    CGenerator* pSpines = AddGenerator("Spine", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pSpines, nullptr);
    pSpines->FindProperty("Texture Coordinates:Layer")->SetInt(2);
    static_cast<CSplineProperty*>(pSpines->FindProperty("Texture Coordinates:Base:U tile"))->SetValue(3.0f);
    pSpines->EyePropertyContainer::Update();
    const std::string strFile = Path("spine.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFile, false, false));
    const std::string strText = ReadDocumentText(strFile);
    EXPECT_EQ(strText.find("Texture Coordinates:Layer"), std::string::npos);
    EXPECT_NE(strText.find("Texture Coordinates:Base:U tile"), std::string::npos);
    EXPECT_NE(strText.find("Texture Coordinates:Detail:Style"), std::string::npos);
    EXPECT_NE(strText.find("Bifurcation:Web:Spread"), std::string::npos);
}
} // namespace
