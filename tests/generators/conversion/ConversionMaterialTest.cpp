// The material made from a set of baked maps: the chosen colour file and the companion files beside it
// fill the material's maps; of two files for one map the later of the pair wins.

#include "assets/Assets.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace
{
void Touch(const QTemporaryDir& rDir, const std::string& strName)
{
    QFile cFile(rDir.filePath(QString::fromStdString(strName)));
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    cFile.write("x");
}
} // namespace

TEST(ConversionMaterial, TheLaterFileOfOneMapReplacesTheEarlierOne)
{
    struct SCase
    {
        const char* szName;
        std::vector<std::string> vCompanions;
        int nMap;
        // The suffix of the file the map takes, or null when it stays empty.
        const char* szFile;
    };
    const SCase aCases[] = {
        {"normal: both", {"_NRM", "_Normal"}, CAssets::eMapNormal, "_Normal"},
        {"normal: the first only", {"_NRM"}, CAssets::eMapNormal, "_NRM"},
        {"ambient occlusion: both", {"_AO", "_AmbientOcclusion"}, CAssets::eMapAO, "_AmbientOcclusion"},
        {"subsurface colour: both",
         {"_Subsurface", "_SubsurfaceColor"},
         CAssets::eMapSubsurfaceColor,
         "_SubsurfaceColor"},
        {"gloss and roughness", {"_Roughness", "_Gloss"}, CAssets::eMapGloss, "_Gloss"},
        {"no companion", {}, CAssets::eMapNormal, nullptr},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        QTemporaryDir cDir;
        ASSERT_TRUE(cDir.isValid());
        ASSERT_NO_FATAL_FAILURE(Touch(cDir, "bark.png"));
        for (const std::string& strSuffix : c.vCompanions)
            ASSERT_NO_FATAL_FAILURE(Touch(cDir, "bark" + strSuffix + ".png"));
        CAssets cAssets(nullptr);
        const std::string strColour = cDir.filePath("bark.png").toStdString();
        const int32_t nId = cAssets.AddMaterialFromTexture(strColour, false);
        ASSERT_GE(nId, 0);
        const CAssets::SMaterial* pMaterial = cAssets.GetMaterial(nId);
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pMaterial->m_aMaps[CAssets::eMapColor].m_strTexFilename, strColour);
        const std::string strExpected =
            c.szFile != nullptr ? cDir.filePath(QString("bark%1.png").arg(c.szFile)).toStdString() : "";
        EXPECT_EQ(pMaterial->m_aMaps[c.nMap].m_strTexFilename, strExpected);
    }
}
