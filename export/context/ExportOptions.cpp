#include "export/context/ExportOptions.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <cstdio>

namespace
{
// The value forms of option files: booleans read false for an empty text, "0" or "false" in any case.
bool ReadBool(const QSettings& cSettings, const char* szKey, bool bCurrent)
{
    if (!cSettings.contains(szKey))
        return bCurrent;
    const QString strValue = cSettings.value(szKey).toString().trimmed();
    return !(strValue.isEmpty() || strValue == "0" || strValue.compare("false", Qt::CaseInsensitive) == 0);
}

int ReadIndex(const QSettings& cSettings, const char* szKey, int nCurrent)
{
    if (!cSettings.contains(szKey))
        return nCurrent;
    bool bOk = false;
    const int nValue = cSettings.value(szKey).toString().trimmed().toInt(&bOk);
    return bOk ? nValue : 0;
}

float ReadReal(const QSettings& cSettings, const char* szKey, float fCurrent)
{
    if (!cSettings.contains(szKey))
        return fCurrent;
    bool bOk = false;
    const float fValue = cSettings.value(szKey).toString().trimmed().toFloat(&bOk);
    return bOk ? fValue : 0.0f;
}

} // namespace

namespace
{
// The game key set: levels of detail, transform, billboards, atlases, includes and packing.
void ReadGameKeys(const QSettings& cSettings, SExportOptions& o)
{
    // Radio buttons: the last one that reads true wins.
    const char* const aszLod[] = {"LodHighest", "LodAll", "LodAllBillboard", "LodBillboard"};
    for (int i = 0; i < 4; ++i)
        if (ReadBool(cSettings, aszLod[i], false))
            o.m_eLodMode = i;
    o.m_bTransformSwapYZ = ReadBool(cSettings, "TransformSwapYZ", o.m_bTransformSwapYZ);
    o.m_bTransformFlipX = ReadBool(cSettings, "TransformFlipX", o.m_bTransformFlipX);
    o.m_bTransformFlipY = ReadBool(cSettings, "TransformFlipY", o.m_bTransformFlipY);
    o.m_bTransformFlipZ = ReadBool(cSettings, "TransformFlipZ", o.m_bTransformFlipZ);
    o.m_fTransformScale = ReadReal(cSettings, "TransformScale", o.m_fTransformScale);
    const int nBillboards = ReadIndex(cSettings, "TextureBillboardCount", o.m_nTextureBillboardCount - 3);
    if (nBillboards >= 0 && nBillboards <= 13)
        o.m_nTextureBillboardCount = nBillboards + 3;
    o.m_bTextureBillboardTopDown =
        ReadBool(cSettings, "TextureBillboardTopDown", o.m_bTextureBillboardTopDown);
    o.m_bTextureFlipV = ReadBool(cSettings, "TextureFlipV", o.m_bTextureFlipV);
    o.m_bTextureVariations = ReadBool(cSettings, "TextureVariations", o.m_bTextureVariations);
    o.m_bIncludeLightmapUVs = ReadBool(cSettings, "IncludeLightmapUVs", o.m_bIncludeLightmapUVs);
    if (ReadBool(cSettings, "AtlasNone", false))
        o.m_bTextureUnwrapUVs = o.m_bAtlas = false;
    if (ReadBool(cSettings, "AtlasNonWrapping", false))
    {
        o.m_bTextureUnwrapUVs = o.m_bAtlas = true;
        o.m_bAtlasNonWrapping = true;
    }
    if (ReadBool(cSettings, "AtlasEverything", false))
    {
        o.m_bTextureUnwrapUVs = o.m_bAtlas = true;
        o.m_bAtlasNonWrapping = false;
    }
    o.m_bTextureUnwrapAllowVWrapping =
        ReadBool(cSettings, "TextureUnwrapAllowVWrapping", o.m_bTextureUnwrapAllowVWrapping);
    o.m_bTextureUnwrapAllowSeparateAtlases =
        ReadBool(cSettings, "TextureUnwrapAllowSeparateAtlases", o.m_bTextureUnwrapAllowSeparateAtlases);
    o.m_bTextureUnwrapSplitMergedMaterials =
        ReadBool(cSettings, "TextureUnwrapSplitMergedMaterials", o.m_bTextureUnwrapSplitMergedMaterials);
    o.m_nVertexBlends = ReadBool(cSettings, "IncludeVertexBlends", o.m_nVertexBlends != 0) ? 1 : 0;
    o.m_bIncludeLeafReferences = ReadBool(cSettings, "IncludeLeafReferences", o.m_bIncludeLeafReferences);
    o.m_bTextureSkipWriting = ReadBool(cSettings, "TextureSkipWriting", o.m_bTextureSkipWriting);
    o.m_bIgnoreSmoothLod = ReadBool(cSettings, "IgnoreSmoothLOD", o.m_bIgnoreSmoothLod);
    o.m_bIncludeBones = ReadBool(cSettings, "IncludeBones", o.m_bIncludeBones);
    o.m_bShowSummary = ReadBool(cSettings, "ShowSummary", o.m_bShowSummary);
    const int nLevel = ReadIndex(cSettings, "GroupHierarchyLevel", o.m_nGroupHierarchyLevel);
    if (nLevel >= 0 && nLevel <= 9)
        o.m_nGroupHierarchyLevel = nLevel;
    const int nUnit = ReadIndex(cSettings, "ConvertUnit", o.m_nConvertUnit);
    if (nUnit >= 0 && nUnit <= 7)
        o.m_nConvertUnit = nUnit;
    o.m_strTexturePacking = cSettings.value("TexturePacking", "Standard").toString().toStdString();
    o.m_strVertexPacking = cSettings.value("VertexPacking", "Standard").toString().toStdString();
    o.m_strBillboardVertexPacking =
        cSettings.value("BillboardVertexPacking", "Standard Billboard").toString().toStdString();
    o.m_fBillboardTopDownHeight = ReadReal(cSettings, "BillboardTopDownHeight", 0.5f);
    o.m_nColorRed = ReadIndex(cSettings, "ColorRed", 2);
    o.m_nColorGreen = ReadIndex(cSettings, "ColorGreen", 3);
    o.m_nColorBlue = ReadIndex(cSettings, "ColorBlue", 4);
    o.m_nColorAlpha = ReadIndex(cSettings, "ColorAlpha", 1);
    for (const char* szKey : {"TextureAtlasSize", "TextureBillboardSize"})
    {
        if (!cSettings.contains(szKey))
            continue;
        int nSize = ReadIndex(cSettings, szKey, 8192);
        if (nSize != 8192 && nSize != 4096 && nSize != 2048 && nSize != 1024 && nSize != 512 && nSize != 256)
            nSize = 8192;
        (std::string(szKey) == "TextureAtlasSize" ? o.m_nTextureAtlasSize : o.m_nTextureBillboardSize) =
            nSize;
    }
}
} // namespace

bool LoadExportOptionsFile(const std::string& strPath, SExportOptions& rOptions, bool bGame)
{
    const QString strFile = QString::fromStdString(strPath);
    if (!QFileInfo(strFile).isFile())
    {
        // Option files are read by batch runs: the messages go to the standard output.
        std::printf("<grovix error> Export option file [%s] cannot be found.\n", strPath.c_str());
        std::fflush(stdout);
        return false;
    }
    QSettings cSettings(strFile, QSettings::IniFormat);
    cSettings.beginGroup("Options");
    SExportOptions& o = rOptions;
    if (bGame)
        ReadGameKeys(cSettings, o);
    else
    {
        o.m_bInclude3dGeometry = ReadBool(cSettings, "Include3dGeometry", o.m_bInclude3dGeometry);
        const int nBlends = ReadIndex(cSettings, "IncludeVertexBlends", o.m_nVertexBlends);
        if (nBlends >= 0 && nBlends <= 2)
            o.m_nVertexBlends = nBlends;
        o.m_bIncludeBones = ReadBool(cSettings, "IncludeBones", o.m_bIncludeBones);
        o.m_bIncludeBranchSpines = ReadBool(cSettings, "IncludeBranchSpines", o.m_bIncludeBranchSpines);
        o.m_bIncludeLeafReferences = ReadBool(cSettings, "IncludeLeafReferences", o.m_bIncludeLeafReferences);
        // The grouping radio buttons: the last one that reads true wins, false deselects nothing.
        if (ReadBool(cSettings, "GroupHierarchy", false))
            o.m_eGrouping = 0;
        if (ReadBool(cSettings, "GroupMaterial", false))
            o.m_eGrouping = 1;
        if (ReadBool(cSettings, "GroupGeometryType", false))
            o.m_eGrouping = 2;
        const int nLevel = ReadIndex(cSettings, "GroupHierarchyLevel", o.m_nGroupHierarchyLevel);
        if (nLevel >= 0 && nLevel <= 16)
            o.m_nGroupHierarchyLevel = nLevel;
        o.m_bTransformSwapYZ = ReadBool(cSettings, "TransformSwapYZ", o.m_bTransformSwapYZ);
        o.m_bTransformFlipX = ReadBool(cSettings, "TransformFlipX", o.m_bTransformFlipX);
        o.m_bTransformFlipY = ReadBool(cSettings, "TransformFlipY", o.m_bTransformFlipY);
        o.m_bTransformFlipZ = ReadBool(cSettings, "TransformFlipZ", o.m_bTransformFlipZ);
        o.m_fTransformScale = ReadReal(cSettings, "TransformScale", o.m_fTransformScale);
        o.m_bTextureUnwrapUVs = ReadBool(cSettings, "TextureUnwrapUVs", o.m_bTextureUnwrapUVs);
        o.m_bTextureFlipV = ReadBool(cSettings, "TextureFlipV", o.m_bTextureFlipV);
        o.m_bTextureFlipOpacity = ReadBool(cSettings, "TextureFlipOpacity", o.m_bTextureFlipOpacity);
        o.m_bTextureFlipNormalG = ReadBool(cSettings, "TextureFlipNormalG", o.m_bTextureFlipNormalG);
        o.m_bTextureVariations = ReadBool(cSettings, "TextureVariations", o.m_bTextureVariations);
        o.m_bAnimationGrowth = ReadBool(cSettings, "AnimationGrowth", o.m_bAnimationGrowth);
        o.m_bAnimationWind = ReadBool(cSettings, "AnimationWind", o.m_bAnimationWind);
        o.m_bAnimationWindLoop = ReadBool(cSettings, "AnimationWindLoop", o.m_bAnimationWindLoop);
        o.m_bAnimationWindGusting = ReadBool(cSettings, "AnimationWindGusting", o.m_bAnimationWindGusting);
        o.m_fAnimationWindStrength = ReadReal(cSettings, "AnimationWindStrength", o.m_fAnimationWindStrength);
        const int nFrom = ReadIndex(cSettings, "AnimationWindStrengthFrom", o.m_nAnimationWindStrengthFrom);
        if (nFrom >= 0 && nFrom <= 2)
            o.m_nAnimationWindStrengthFrom = nFrom;
        o.m_fAnimationLength = ReadReal(cSettings, "AnimationLength", o.m_fAnimationLength);
        o.m_fAnimationFPS = ReadReal(cSettings, "AnimationFPS", o.m_fAnimationFPS);
        o.m_bAnimationVelocities = ReadBool(cSettings, "AnimationVelocities", o.m_bAnimationVelocities);
        const int nCache = ReadIndex(cSettings, "CacheFBXFormat", o.m_nCacheFBXFormat);
        if (nCache >= 0 && nCache <= 2)
            o.m_nCacheFBXFormat = nCache;
        o.m_bCacheFBXFilePerFrame = ReadBool(cSettings, "CacheFBXFilePerFrame", o.m_bCacheFBXFilePerFrame);
        o.m_bCacheFBXCompatible = ReadBool(cSettings, "CacheFBXCompatible", o.m_bCacheFBXCompatible);
        o.m_bBonesSmooth = ReadBool(cSettings, "BonesSmooth", o.m_bBonesSmooth);
        o.m_bTextureSkipWriting = ReadBool(cSettings, "TextureSkipWriting", o.m_bTextureSkipWriting);
        o.m_bCacheAlembicExtraAttributes =
            ReadBool(cSettings, "CacheAlembicExtraAttributes", o.m_bCacheAlembicExtraAttributes);
        const int nLeafRefs = ReadIndex(cSettings, "CacheAlembicLeafRefs", o.m_nCacheAlembicLeafRefs);
        if (nLeafRefs >= 0 && nLeafRefs <= 1)
            o.m_nCacheAlembicLeafRefs = nLeafRefs;
        o.m_bShowSummary = ReadBool(cSettings, "ShowSummary", o.m_bShowSummary);
        const int nAxis = ReadIndex(cSettings, "FBXAxis", o.m_nFBXAxis);
        if (nAxis >= 0 && nAxis <= 6)
            o.m_nFBXAxis = nAxis;
        const int nUnit = ReadIndex(cSettings, "ConvertUnit", o.m_nConvertUnit);
        if (nUnit >= 0 && nUnit <= 7)
            o.m_nConvertUnit = nUnit;
    }
    if (cSettings.contains("TextureSaveFormat"))
    {
        // Only the offered formats are taken, spelled exactly.
        const std::string strFormat = cSettings.value("TextureSaveFormat").toString().toStdString();
        for (const char* szFormat : {"BMP", "DDS", "EXR", "JPEG", "PNG", "TGA", "TIFF"})
            if (strFormat == szFormat)
                o.m_strTextureSaveFormat = strFormat;
    }
    if (cSettings.contains("TextureMaxSize"))
    {
        const int nSize = ReadIndex(cSettings, "TextureMaxSize", 99999999);
        o.m_nTextureMaxSize = 99999999;
        for (int nOffered : {8192, 4096, 2048, 1024, 512, 256})
            if (nSize == nOffered)
                o.m_nTextureMaxSize = nSize;
    }
    cSettings.endGroup();
    if (cSettings.status() != QSettings::NoError)
    {
        std::printf(
            "<grovix error> Export option file is malformed, and some options may not have been loaded.\n");
        std::fflush(stdout);
    }
    return true;
}
