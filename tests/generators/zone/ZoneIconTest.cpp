// The zone generator's icon in the generation editor: the outline picture while meshes are off, the
// mesh picture once they are on; both load from the application's data folder as 64-pixel squares
// and show different pictures.

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/EyeImage.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "generators/zone/ZoneNode.h"
#include "model/graph/NodeKindSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

using ZoneKindIcon = CGLTest;

TEST_F(ZoneKindIcon, TheMeshSwitchPicksTheIcon)
{
    ReleaseKindIcons();
    BranchTest::SBranchModel tree;
    CGenerator* pZones = tree.AddGeneratorOf<CZoneNode>(tree.pTrunks, "Zones");
    CZoneNode* pTemplate = dynamic_cast<CZoneNode*>(pZones->GetTemplateNode());
    ASSERT_NE(pTemplate, nullptr);
    struct SCase
    {
        bool m_bMeshes;
        const char* m_szFile;
    };
    const SCase aCases[] = {{false, "generator_zone.tga"}, {true, "generator_zone_mesh.tga"}};
    std::vector<EyeTexture*> vIcons;
    std::vector<std::vector<unsigned char>> vPixels;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szFile);
        pZones->FindProperty("Meshes:Enable")->SetBool(c.m_bMeshes);
        EyeTexture* pIcon = pTemplate->GetIconTexture(pZones);
        ASSERT_NE(pIcon, nullptr);
        EXPECT_EQ(pIcon, BindKindIcon((std::string("/../app_data/") + c.m_szFile).c_str()));
        EXPECT_TRUE(pIcon->IsLoaded());
        EXPECT_EQ(pIcon->GetWidth(), 64);
        EXPECT_EQ(pIcon->GetHeight(), 64);
        vIcons.push_back(pIcon);

        EyeImage cFile;
        ASSERT_TRUE(
            cFile.Load((g_pSysApp->GetApplicationFolder() + "/../app_data/" + c.m_szFile).c_str(), 1));
        ASSERT_EQ(cFile.GetChannels(), 4);
        const unsigned char* p = cFile.GetPixels();
        vPixels.emplace_back(p, p + 4 * cFile.GetWidth() * cFile.GetHeight());
        // A glyph on a transparent square, as every kind icon is.
        size_t nCovered = 0;
        for (size_t i = 3; i < vPixels.back().size(); i += 4)
            nCovered += vPixels.back()[i] > 128 ? 1 : 0;
        EXPECT_GT(nCovered, 200u);
        EXPECT_LT(nCovered, 64u * 64u / 2u);
        EXPECT_EQ(vPixels.back()[3], 0) << "the corner is transparent";
    }
    EXPECT_NE(vIcons[0], vIcons[1]);
    EXPECT_NE(vPixels[0], vPixels[1]) << "the two pictures differ";
    ReleaseKindIcons();
}
