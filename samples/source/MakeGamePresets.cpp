// The game presets: what an engine user picks for each game format and the wind its engine runs. The
// Tessary / UnrealEngine formats offer them in their dialog; the runtime SDK and Lumberyard formats
// set their own options, so their engines' presets serve the FBX, OBJ and USD exports made for them. Every
// file holds the dialog's whole key set, so loading one sets every control and a preset never keeps a value
// of the export before it. Sizes are pixels, the billboard count an index from 3 faces, the units positions
// in the dialog's unit list (0 None, 2 Meter, 3 Centimeter).
#include "samples/source/MakeGamePresets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <cstdio>
#include <utility>
#include <vector>

namespace
{
struct SGamePreset
{
    const char* m_szFile;
    // Levels of detail: all levels and a billboard (the engines fade between them), or all levels.
    bool m_bBillboard;
    const char* m_szTextureFormat;
    int m_nMaxTextureSize;
    int m_nAtlasSize;
    int m_nBillboardSize;
    // Side views of the billboard (3 to 16) and whether it has a top-down view.
    int m_nBillboardFaces;
    bool m_bTopDown;
    int m_nConvertUnit;
    bool m_bSwapYZ;
    bool m_bFlipV;
    bool m_bLightmapUVs;
};

const SGamePreset c_asPresets[] = {
    // Tessary and UnrealEngine with the legacy wind: centimetres, Z up, DirectX texture rows, lightmap
    // coordinates for static lighting, 8 billboard views and a top-down one.
    {"Tessary_UnrealEngine_(Legacy_wind).ini", true, "TGA", 2048, 2048, 1024, 8, true, 3, false, true, true},
    // UnrealEngine with the games wind: as above.
    {"UnrealEngine_(Games_wind).ini", true, "TGA", 2048, 2048, 1024, 8, true, 3, false, true, true},
    // An engine running the games wind of the runtime SDK, fed FBX, OBJ or USD files: metres, Z up,
    // compressed textures, no lightmap coordinates.
    {"Games_(Grovix_SDK_wind).ini", true, "DDS", 2048, 2048, 1024, 8, true, 2, false, false, false},
    // Lumberyard with its own wind, fed FBX files: metres, Z up, TIFF sources for its resource
    // compiler, 6 views.
    {"Lumberyard.ini", true, "TIFF", 2048, 2048, 1024, 6, false, 2, false, false, false},
};
} // namespace

bool WriteGamePresets(const QString& strFolder)
{
    QDir().mkpath(strFolder);
    bool bAll = true;
    for (const SGamePreset& c : c_asPresets)
    {
        const QString strPath = QDir(strFolder).filePath(c.m_szFile);
        QFile::remove(strPath);
        {
            QSettings cFile(strPath, QSettings::IniFormat);
            cFile.beginGroup("Options");
            const std::vector<std::pair<const char*, QVariant>> vKeys = {
                {"LodHighest", false},
                {"LodAll", !c.m_bBillboard},
                {"LodAllBillboard", c.m_bBillboard},
                {"LodBillboard", false},
                {"TransformSwapYZ", c.m_bSwapYZ},
                {"TransformFlipX", false},
                {"TransformFlipY", false},
                {"TransformFlipZ", false},
                {"TransformScale", 1.0},
                {"TextureBillboardCount", c.m_nBillboardFaces - 3},
                {"TextureBillboardTopDown", c.m_bTopDown},
                {"TextureFlipV", c.m_bFlipV},
                {"TextureVariations", false},
                // Leaves and other cut-out pieces share one atlas; wrapping bark keeps its own textures.
                {"AtlasNone", false},
                {"AtlasNonWrapping", true},
                {"AtlasEverything", false},
                {"TextureUnwrapAllowVWrapping", true},
                {"TextureUnwrapAllowSeparateAtlases", true},
                {"TextureUnwrapSplitMergedMaterials", false},
                {"IncludeVertexBlends", true},
                {"IncludeLightmapUVs", c.m_bLightmapUVs},
                {"IncludeLeafReferences", false},
                {"TextureSkipWriting", false},
                {"IgnoreSmoothLOD", false},
                {"IncludeBones", false},
                {"ShowSummary", true},
                {"GroupHierarchyLevel", 0},
                {"ConvertUnit", c.m_nConvertUnit},
                {"TextureSaveFormat", c.m_szTextureFormat},
                {"TexturePacking", "Standard"},
                {"VertexPacking", "Standard"},
                {"BillboardVertexPacking", "Standard Billboard"},
                {"TextureMaxSize", c.m_nMaxTextureSize},
                {"TextureAtlasSize", c.m_nAtlasSize},
                {"TextureBillboardSize", c.m_nBillboardSize},
                {"BillboardTopDownHeight", 0.5},
                // Vertex colours: red, green and blue as painted, alpha 1.
                {"ColorRed", 2},
                {"ColorGreen", 3},
                {"ColorBlue", 4},
                {"ColorAlpha", 1},
            };
            for (const auto& [szKey, vValue] : vKeys)
                cFile.setValue(szKey, vValue);
            cFile.endGroup();
            cFile.sync();
            bAll &= cFile.status() == QSettings::NoError;
        }
        std::printf("%s %s\n", QFileInfo::exists(strPath) ? "wrote" : "failed",
                    strPath.toLocal8Bit().constData());
        bAll &= QFileInfo::exists(strPath);
    }
    return bAll;
}
