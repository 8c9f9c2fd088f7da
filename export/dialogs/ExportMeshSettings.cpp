#include "export/dialogs/ExportMeshSettings.h"

#include "export/dialogs/ExportDialogHooks.h"
#include "export/dialogs/OptionValues.h"
#include "eye/EyeProperty.h"
#include "model/tree/TreeModel.h"
#include "scene/Fan.h"

#include <QSettings>
#include <QString>
#include <cmath>

const char* const c_aszExportMeshTextureFormats[7] = {"BMP", "DDS", "EXR", "JPEG", "PNG", "TGA", "TIFF"};
const int c_anExportMeshTextureSizes[7] = {99999999, 8192, 4096, 2048, 1024, 512, 256};

namespace
{
// The entry counts of the index choices.
constexpr int c_nVertexBlendEntries = 3;
constexpr int c_nHierarchyLevelEntries = 17;
constexpr int c_nWindSourceEntries = 3;
constexpr int c_nCacheFormatEntries = 3;
constexpr int c_nLeafRefEntries = 2;
constexpr int c_nAxisEntries = 7;
constexpr int c_nUnitEntries = 8;

bool IsMeshExtension(const SExportMeshTarget& rTarget, const char* szExtension)
{
    return rTarget.m_strExtension == szExtension;
}

// An index key selects its entry only when it names one; any other value is refused.
void ReadMeshIndex(const QSettings& rSettings, const char* szKey, int nCount, int& rnIndex)
{
    ReadOptionChoice(rSettings, szKey, nCount, rnIndex);
}

void ReadMeshBool(const QSettings& rSettings, const char* szKey, bool& rbValue)
{
    rbValue = ReadOptionBool(rSettings, szKey, rbValue);
}

void ReadMeshReal(const QSettings& rSettings, const char* szKey, double fMin, double fMax, int nDecimals,
                  double& rfValue)
{
    rfValue =
        NumberBoxValue(ReadOptionReal(rSettings, szKey, static_cast<float>(rfValue)), fMin, fMax, nDecimals);
}

// Clears an option the rules disable.
bool EnableMeshOption(bool& rbValue, bool bEnabled)
{
    if (!bEnabled)
        rbValue = false;
    return bEnabled;
}

bool EnableMeshChoice(int& rnIndex, bool bEnabled)
{
    if (!bEnabled)
        rnIndex = 0;
    return bEnabled;
}

double WindStrengthBoxValue(float fStrength)
{
    return NumberBoxValue(fStrength, 0.0, 1.0, 3);
}
} // namespace

SExportMeshTarget ExportMeshTarget(CTreeModel* pModel, const std::string& strFileName)
{
    SExportMeshTarget sTarget;
    sTarget.m_strExtension = ExportFileExtension(QString::fromStdString(strFileName)).toStdString();
    if (pModel == nullptr)
        return sTarget;
    sTarget.m_bTimelineWind = pModel->m_sTimelineData.m_bWind;
    bool bTimeline = false;
    sTarget.m_fCurrentWindStrength = pModel->GetCurrentWindStrength(bTimeline);
    sTarget.m_nTimelineFrames = static_cast<int>(pModel->m_sTimelineData.m_uiEndFrame);
    if (pModel->m_pFan != nullptr)
        if (EyeProperty* pQuality = pModel->m_pFan->FindProperty("Main:Quality"))
            sTarget.m_bWindQuality = pQuality->GetInt() != 0;
    return sTarget;
}

double NumberBoxValue(double fValue, double fMin, double fMax, int nDecimals)
{
    // The same rounding as the number box: through its decimal text.
    const double fRounded = QString::number(fValue, 'f', nDecimals).toDouble();
    if (fRounded < fMin)
        return fMin;
    if (fRounded > fMax)
        return fMax;
    return fRounded;
}

QString ExportMeshSettingsGroup(const QString& strExtension)
{
    return "ExportMeshDialog3_" + strExtension;
}

void ReadExportMeshSettings(const QSettings& rSettings, SExportMeshSettings& s)
{
    ReadMeshBool(rSettings, "Include3dGeometry", s.m_bInclude3dGeometry);
    ReadMeshIndex(rSettings, "IncludeVertexBlends", c_nVertexBlendEntries, s.m_nIncludeVertexBlends);
    ReadMeshBool(rSettings, "IncludeBones", s.m_bIncludeBones);
    ReadMeshBool(rSettings, "IncludeBranchSpines", s.m_bIncludeBranchSpines);
    ReadMeshBool(rSettings, "IncludeLeafReferences", s.m_bIncludeLeafReferences);
    // The grouping keys: the last one that reads true decides; false decides nothing.
    if (ReadOptionBool(rSettings, "GroupHierarchy", false))
        s.m_nGroupBy = 0;
    ReadMeshIndex(rSettings, "GroupHierarchyLevel", c_nHierarchyLevelEntries, s.m_nGroupHierarchyLevel);
    if (ReadOptionBool(rSettings, "GroupMaterial", false))
        s.m_nGroupBy = 1;
    if (ReadOptionBool(rSettings, "GroupGeometryType", false))
        s.m_nGroupBy = 2;
    ReadMeshBool(rSettings, "TransformSwapYZ", s.m_bTransformSwapYZ);
    ReadMeshBool(rSettings, "TransformFlipX", s.m_bTransformFlipX);
    ReadMeshBool(rSettings, "TransformFlipY", s.m_bTransformFlipY);
    ReadMeshBool(rSettings, "TransformFlipZ", s.m_bTransformFlipZ);
    ReadMeshReal(rSettings, "TransformScale", 0.0, 1e9, 2, s.m_fTransformScale);
    ReadMeshBool(rSettings, "TextureUnwrapUVs", s.m_bTextureUnwrapUVs);
    ReadMeshBool(rSettings, "TextureFlipV", s.m_bTextureFlipV);
    ReadMeshBool(rSettings, "TextureFlipOpacity", s.m_bTextureFlipOpacity);
    ReadMeshBool(rSettings, "TextureFlipNormalG", s.m_bTextureFlipNormalG);
    ReadMeshBool(rSettings, "TextureVariations", s.m_bTextureVariations);
    ReadMeshBool(rSettings, "AnimationGrowth", s.m_bAnimationGrowth);
    ReadMeshBool(rSettings, "AnimationWind", s.m_bAnimationWind);
    ReadMeshBool(rSettings, "AnimationWindLoop", s.m_bAnimationWindLoop);
    ReadMeshBool(rSettings, "AnimationWindGusting", s.m_bAnimationWindGusting);
    ReadMeshReal(rSettings, "AnimationWindStrength", 0.0, 1.0, 3, s.m_fAnimationWindStrength);
    ReadMeshIndex(rSettings, "AnimationWindStrengthFrom", c_nWindSourceEntries,
                  s.m_nAnimationWindStrengthFrom);
    ReadMeshReal(rSettings, "AnimationLength", 0.1, 600.0, 1, s.m_fAnimationLength);
    ReadMeshReal(rSettings, "AnimationFPS", 1.0, 1000.0, 1, s.m_fAnimationFPS);
    ReadMeshBool(rSettings, "AnimationVelocities", s.m_bAnimationVelocities);
    ReadMeshIndex(rSettings, "CacheFBXFormat", c_nCacheFormatEntries, s.m_nCacheFBXFormat);
    ReadMeshBool(rSettings, "CacheFBXFilePerFrame", s.m_bCacheFBXFilePerFrame);
    ReadMeshBool(rSettings, "CacheFBXCompatible", s.m_bCacheFBXCompatible);
    ReadMeshBool(rSettings, "BonesSmooth", s.m_bBonesSmooth);
    ReadMeshBool(rSettings, "TextureSkipWriting", s.m_bTextureSkipWriting);
    ReadMeshBool(rSettings, "CacheAlembicExtraAttributes", s.m_bCacheAlembicExtraAttributes);
    ReadMeshIndex(rSettings, "CacheAlembicLeafRefs", c_nLeafRefEntries, s.m_nCacheAlembicLeafRefs);
    ReadMeshBool(rSettings, "ShowSummary", s.m_bShowSummary);
    ReadMeshIndex(rSettings, "FBXAxis", c_nAxisEntries, s.m_nFBXAxis);
    ReadMeshIndex(rSettings, "ConvertUnit", c_nUnitEntries, s.m_nConvertUnit);
    // A format name counts only spelt exactly as an entry.
    const QString strFormat =
        rSettings.value("TextureSaveFormat", c_aszExportMeshTextureFormats[s.m_nTextureSaveFormat])
            .toString();
    for (int i = 0; i < 7; ++i)
        if (strFormat == QLatin1String(c_aszExportMeshTextureFormats[i]))
            s.m_nTextureSaveFormat = i;
    // A size not in the list selects the first entry.
    const int nSize =
        ReadOptionIndex(rSettings, "TextureMaxSize", c_anExportMeshTextureSizes[s.m_nTextureMaxSize]);
    s.m_nTextureMaxSize = 0;
    for (int i = 0; i < 7; ++i)
        if (c_anExportMeshTextureSizes[i] == nSize)
        {
            s.m_nTextureMaxSize = i;
            break;
        }
}

void WriteExportMeshSettings(QSettings& rSettings, const SExportMeshSettings& s)
{
    rSettings.setValue("Include3dGeometry", s.m_bInclude3dGeometry);
    rSettings.setValue("IncludeVertexBlends", s.m_nIncludeVertexBlends);
    rSettings.setValue("IncludeBones", s.m_bIncludeBones);
    rSettings.setValue("IncludeBranchSpines", s.m_bIncludeBranchSpines);
    rSettings.setValue("IncludeLeafReferences", s.m_bIncludeLeafReferences);
    rSettings.setValue("GroupHierarchy", s.m_nGroupBy == 0);
    rSettings.setValue("GroupHierarchyLevel", s.m_nGroupHierarchyLevel);
    rSettings.setValue("GroupMaterial", s.m_nGroupBy == 1);
    rSettings.setValue("GroupGeometryType", s.m_nGroupBy == 2);
    rSettings.setValue("TransformSwapYZ", s.m_bTransformSwapYZ);
    rSettings.setValue("TransformFlipX", s.m_bTransformFlipX);
    rSettings.setValue("TransformFlipY", s.m_bTransformFlipY);
    rSettings.setValue("TransformFlipZ", s.m_bTransformFlipZ);
    rSettings.setValue("TransformScale", s.m_fTransformScale);
    rSettings.setValue("TextureUnwrapUVs", s.m_bTextureUnwrapUVs);
    rSettings.setValue("TextureFlipV", s.m_bTextureFlipV);
    rSettings.setValue("TextureFlipOpacity", s.m_bTextureFlipOpacity);
    rSettings.setValue("TextureFlipNormalG", s.m_bTextureFlipNormalG);
    rSettings.setValue("TextureVariations", s.m_bTextureVariations);
    rSettings.setValue("AnimationGrowth", s.m_bAnimationGrowth);
    rSettings.setValue("AnimationWind", s.m_bAnimationWind);
    rSettings.setValue("AnimationWindLoop", s.m_bAnimationWindLoop);
    rSettings.setValue("AnimationWindGusting", s.m_bAnimationWindGusting);
    rSettings.setValue("AnimationWindStrength", s.m_fAnimationWindStrength);
    rSettings.setValue("AnimationWindStrengthFrom", s.m_nAnimationWindStrengthFrom);
    rSettings.setValue("AnimationLength", s.m_fAnimationLength);
    rSettings.setValue("AnimationFPS", s.m_fAnimationFPS);
    rSettings.setValue("AnimationVelocities", s.m_bAnimationVelocities);
    rSettings.setValue("CacheFBXFormat", s.m_nCacheFBXFormat);
    rSettings.setValue("CacheFBXFilePerFrame", s.m_bCacheFBXFilePerFrame);
    rSettings.setValue("CacheFBXCompatible", s.m_bCacheFBXCompatible);
    rSettings.setValue("BonesSmooth", s.m_bBonesSmooth);
    rSettings.setValue("TextureSkipWriting", s.m_bTextureSkipWriting);
    rSettings.setValue("CacheAlembicExtraAttributes", s.m_bCacheAlembicExtraAttributes);
    rSettings.setValue("CacheAlembicLeafRefs", s.m_nCacheAlembicLeafRefs);
    rSettings.setValue("ShowSummary", s.m_bShowSummary);
    rSettings.setValue("FBXAxis", s.m_nFBXAxis);
    rSettings.setValue("ConvertUnit", s.m_nConvertUnit);
    rSettings.setValue("TextureSaveFormat", QString(c_aszExportMeshTextureFormats[s.m_nTextureSaveFormat]));
    rSettings.setValue("TextureMaxSize", c_anExportMeshTextureSizes[s.m_nTextureMaxSize]);
}

SExportMeshEnabling ApplyExportMeshRules(SExportMeshSettings& s, const SExportMeshTarget& rTarget)
{
    SExportMeshEnabling e;
    const bool bAbcUsd = IsMeshExtension(rTarget, "abc") || IsMeshExtension(rTarget, "usd");
    if (!bAbcUsd)
        s.m_bAnimationGrowth = false;
    if (IsMeshExtension(rTarget, "c4d"))
    {
        s.m_bTransformSwapYZ = true;
        s.m_bTransformFlipX = true;
        s.m_bTransformFlipY = false;
        s.m_bTransformFlipZ = false;
    }
    else if (!IsMeshExtension(rTarget, "fbx") && !bAbcUsd && !IsMeshExtension(rTarget, "xml"))
    {
        s.m_bIncludeBones = false;
        s.m_bIncludeBranchSpines = false;
        s.m_bIncludeLeafReferences = false;
    }
    if (IsMeshExtension(rTarget, "obj"))
        s.m_nIncludeVertexBlends = 0;
    e.m_bIncludeBranchSpines = EnableMeshOption(s.m_bIncludeBranchSpines, s.m_nGroupBy == 0);

    const bool bGrowthAllowed =
        !s.m_bIncludeLeafReferences && !(s.m_nGroupBy == 0 && s.m_nGroupHierarchyLevel != 0);
    e.m_bAnimationGrowth = EnableMeshOption(s.m_bAnimationGrowth, bGrowthAllowed);
    const bool bGrowth = s.m_bAnimationGrowth;
    e.m_bTextureUnwrapUVs = EnableMeshOption(s.m_bTextureUnwrapUVs, !bGrowth);
    e.m_bAnimationWind = EnableMeshOption(s.m_bAnimationWind, !s.m_bIncludeLeafReferences);
    const bool bWind = s.m_bAnimationWind;

    e.m_bWindStrengthFrom = EnableMeshChoice(s.m_nAnimationWindStrengthFrom, bWind);
    e.m_bWindStrengthFromTimeline = rTarget.m_bTimelineWind;
    if (!rTarget.m_bTimelineWind && s.m_nAnimationWindStrengthFrom == 2)
        s.m_nAnimationWindStrengthFrom = 0;
    const int nSource = s.m_nAnimationWindStrengthFrom;
    e.m_bAnimationWindLoop = EnableMeshOption(s.m_bAnimationWindLoop, bWind && !bGrowth);
    e.m_bAnimationWindGusting =
        EnableMeshOption(s.m_bAnimationWindGusting, bWind && nSource != 2 && !s.m_bAnimationWindLoop);
    e.m_bWindStrengthLabel = bWind;
    e.m_bWindStrength = bWind && nSource == 1;
    if (nSource == 0)
        s.m_fAnimationWindStrength = WindStrengthBoxValue(rTarget.m_fCurrentWindStrength);

    const bool bAnimating = bWind || bGrowth;
    e.m_bAnimating = bAnimating;
    // Alembic and USD keep their cache options whatever animates.
    if (!bAbcUsd)
    {
        e.m_bCacheFBXFormat = EnableMeshChoice(s.m_nCacheFBXFormat, bAnimating);
        e.m_bCacheFBXFilePerFrame = EnableMeshOption(s.m_bCacheFBXFilePerFrame, bAnimating);
        e.m_bCacheFBXCompatible = EnableMeshOption(s.m_bCacheFBXCompatible, bAnimating);
    }
    e.m_bAnimationLength = bAnimating && !bGrowth && !(bWind && nSource == 2);
    e.m_bBonesSmooth = EnableMeshOption(s.m_bBonesSmooth, s.m_bIncludeBones);
    return e;
}

int ExportMeshTotalFrames(SExportMeshSettings& s, const SExportMeshTarget& rTarget)
{
    const float fFps = static_cast<float>(s.m_fAnimationFPS);
    if (s.m_bAnimationGrowth || s.m_nAnimationWindStrengthFrom != 0)
    {
        s.m_fAnimationLength =
            NumberBoxValue(static_cast<double>(rTarget.m_nTimelineFrames) / fFps, 0.1, 600.0, 1);
        return rTarget.m_nTimelineFrames;
    }
    return static_cast<int>(std::ceil(fFps * static_cast<float>(s.m_fAnimationLength)));
}

SExportMeshSettings RememberedExportMeshSettings(const SExportMeshTarget& rTarget)
{
    SExportMeshSettings s;
    QSettings cSettings;
    cSettings.beginGroup(ExportMeshSettingsGroup(QString::fromStdString(rTarget.m_strExtension)));
    ReadExportMeshSettings(cSettings, s);
    cSettings.endGroup();
    ApplyExportMeshRules(s, rTarget);
    ExportMeshTotalFrames(s, rTarget);
    return s;
}

SExportOptions ExportMeshOptions(const SExportMeshSettings& s, const SExportMeshTarget& rTarget)
{
    SExportOptions o;
    o.m_eGrouping = s.m_nGroupBy == 0 ? 0 : (s.m_nGroupBy == 1 ? 1 : 2);
    o.m_nGroupHierarchyLevel = s.m_nGroupBy == 0 ? s.m_nGroupHierarchyLevel : 0;
    o.m_bInclude3dGeometry = s.m_bInclude3dGeometry;
    o.m_bIncludeBones = s.m_bIncludeBones;
    o.m_bIncludeBranchSpines = s.m_bIncludeBranchSpines;
    o.m_bIncludeLeafReferences = s.m_bIncludeLeafReferences;
    o.m_nVertexBlends = s.m_nIncludeVertexBlends;
    o.m_bTransformSwapYZ = s.m_bTransformSwapYZ;
    o.m_bTransformFlipX = s.m_bTransformFlipX;
    o.m_bTransformFlipY = s.m_bTransformFlipY;
    o.m_bTransformFlipZ = s.m_bTransformFlipZ;
    o.m_fTransformScale = static_cast<float>(s.m_fTransformScale);
    o.m_nConvertUnit = s.m_nConvertUnit;
    o.m_bTextureFlipV = s.m_bTextureFlipV;
    o.m_bTextureUnwrapUVs = s.m_bTextureUnwrapUVs;
    o.m_bTextureFlipOpacity = s.m_bTextureFlipOpacity;
    o.m_bTextureFlipNormalG = s.m_bTextureFlipNormalG;
    o.m_bTextureVariations = s.m_bTextureVariations;
    o.m_bTextureSkipWriting = s.m_bTextureSkipWriting;
    o.m_strTextureSaveFormat = c_aszExportMeshTextureFormats[s.m_nTextureSaveFormat];
    o.m_nTextureMaxSize = c_anExportMeshTextureSizes[s.m_nTextureMaxSize];
    o.m_bAnimationGrowth = s.m_bAnimationGrowth;
    o.m_bAnimationWind = s.m_bAnimationWind;
    o.m_bAnimationWindLoop = s.m_bAnimationWindLoop;
    o.m_bAnimationWindGusting = s.m_bAnimationWindGusting;
    o.m_bAnimationVelocities = s.m_bAnimationVelocities;
    o.m_nAnimationWindStrengthFrom = s.m_nAnimationWindStrengthFrom;
    o.m_fAnimationWindStrength = static_cast<float>(s.m_fAnimationWindStrength);
    o.m_fAnimationLength = static_cast<float>(s.m_fAnimationLength);
    o.m_fAnimationFPS = static_cast<float>(s.m_fAnimationFPS);
    o.m_nCacheFBXFormat = s.m_nCacheFBXFormat;
    o.m_bCacheFBXFilePerFrame = s.m_bCacheFBXFilePerFrame;
    o.m_bCacheFBXCompatible = s.m_bCacheFBXCompatible;
    o.m_nFBXAxis = s.m_nFBXAxis;
    o.m_bBonesSmooth = s.m_bBonesSmooth;
    o.m_bCacheAlembicExtraAttributes = s.m_bCacheAlembicExtraAttributes;
    o.m_nCacheAlembicLeafRefs = s.m_nCacheAlembicLeafRefs;
    o.m_bShowSummary = s.m_bShowSummary;

    if (o.m_eGrouping != 0)
        o.m_bIncludeBranchSpines = false;
    if (o.m_bIncludeLeafReferences)
        o.m_bAnimationGrowth = o.m_bAnimationWind = o.m_bAnimationWindGusting = false;
    if (o.m_eGrouping == 0 && o.m_nGroupHierarchyLevel > 0)
        o.m_bAnimationGrowth = false;
    if (o.m_bAnimationGrowth)
        o.m_bTextureUnwrapUVs = false;
    o.m_bWindQuality = rTarget.m_bWindQuality;
    return o;
}

SExportOptions CommandLineMeshExportOptions(CTreeModel* pModel, const std::string& strFile,
                                            const std::string& strOptionsFile)
{
    const SExportMeshTarget sTarget = ExportMeshTarget(pModel, strFile);
    SExportMeshSettings s = RememberedExportMeshSettings(sTarget);
    if (!strOptionsFile.empty())
        LoadExportOptionsFileInto(nullptr, strOptionsFile,
                                  [&s, &sTarget](QSettings& rSettings)
                                  {
                                      ReadExportMeshSettings(rSettings, s);
                                      ApplyExportMeshRules(s, sTarget);
                                      ExportMeshTotalFrames(s, sTarget);
                                  });
    return ExportMeshOptions(s, sTarget);
}
