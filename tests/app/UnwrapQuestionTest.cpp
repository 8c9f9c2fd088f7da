// The many-tiles question of the unwrap layout in an interactive program: "No" keeps the layout and
// renders no tile, "Yes" renders them.

#include "MainWindowTestSupport.h"
#include "app/MainWindow.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"
#include "model/geometry/Skin.h"

#include <gtest/gtest.h>

namespace
{
// The replacement renderer below captures nothing, so it counts its calls here. The test sets the
// counter back to zero before each export.
int g_nQuestionRenders = 0;

class UnwrapQuestionTest : public MainWindowFixture
{
};
} // namespace

TEST_F(UnwrapQuestionTest, ManyTilesAskBeforeTheyAreRendered)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
    CSysAppScope cScope(pWindow.get());
    // The program's own hooks come back at the end, for the tests that follow.
    const TUnwrapSettingsReader pfnReader = g_pfnReadUnwrapSettings;
    const TUnwrapRenderer pfnRenderer = g_pfnRenderUnwrappedTextures;
    g_pfnReadUnwrapSettings = [](SUnwrapSettings& r)
    {
        r.m_bAtlas = false;
        r.m_nSize = 128;
    };
    // Stands in for the real renderer and draws nothing. It counts calls, not tiles, so a "Yes" is
    // expected to give 1, not 9999.
    g_pfnRenderUnwrappedTextures = [](CExportContext&, bool, const EyeVec2&, const std::string&, int, bool)
    { ++g_nQuestionRenders; };

    CSkin cSkin;
    std::vector<SSkinVertex> vVertices(3);
    for (int i = 0; i < 3; ++i)
    {
        vVertices[i].InitWhite();
        // The corners come out as (0,0,0), (1,0,0) and (0,1,0). The texture coordinates repeat x
        // and y, so the triangle stays within the unit UV square.
        vVertices[i].m_vPosition = EyeVec3(i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 0.0f);
        vVertices[i].m_vTexCoords = EyeVec2(vVertices[i].m_vPosition.x, vVertices[i].m_vPosition.y);
    }
    cSkin.SetVertices(vVertices);
    cSkin.ResizeTriangleIndices(3);
    for (uint32_t i = 0; i < 3; ++i)
        cSkin.m_pIndices[i] = i;

    struct SCase
    {
        const char* m_szButton;
        int m_nRenders;
    };
    // The ampersand is Qt's mnemonic mark and belongs to the button's text.
    const SCase aCases[] = {{"&No", 0}, {"&Yes", 1}};
    for (const SCase& c : aCases)
    {
        SExportOptions o;
        o.m_bTextureUnwrapUVs = true;
        CExportContext cContext(nullptr, o);
        // Each batch has a material number of its own, 1 to 9999, and the layout is expected to
        // count as many tiles. The batches share one skin by pointer, so cSkin has to outlive
        // every context.
        for (int i = 1; i <= 9999; ++i)
        {
            SExportBatch b;
            b.m_pSkin = &cSkin;
            b.m_nMaterial = i;
            cContext.m_vBatches.push_back(b);
        }
        g_nQuestionRenders = 0;
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = c.m_szButton;
        // Declining the question is not a failure: the export is expected to answer true for both
        // buttons.
        EXPECT_TRUE(ExportUnwrappedTextures(cContext, "/out/tiles.obj", nullptr, false, false, nullptr));
        // This has to stop the test on a mismatch, because the next check reads the first box.
        ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1) << c.m_szButton;
        EXPECT_EQ(cAnswerer.m_astrBoxes[0].toStdString(),
                  "Export Unwrapped|Your settings will create >9999 UDIM tiles, which many apps will not "
                  "support.\n\nDo you wish to continue rendering the tiles?");
        EXPECT_EQ(g_nQuestionRenders, c.m_nRenders) << c.m_szButton;
        // Either way the layout and the references stand.
        EXPECT_EQ(cContext.m_nNumUdimTiles, 9999);
        EXPECT_FALSE(cContext.m_strUnwrapName.empty());
    }
    g_pfnReadUnwrapSettings = pfnReader;
    g_pfnRenderUnwrappedTextures = pfnRenderer;
}
