#pragma once
// SExportMeshSettings: the state of the mesh export options without any widget. It holds what the
// mesh dialog's controls hold, reads and writes the key set of remembered settings and option files,
// keeps the dependencies between the options for a target's extension and gives the options record.
// The dialog shows and edits this state; a command-line export uses it alone, so a batch run never
// builds a widget.

#include "export/context/ExportOptions.h"

#include <string>

class CTreeModel;
class QSettings;
class QString;

struct SExportMeshSettings
{
    // Group by: 0 hierarchy, 1 material, 2 geometry type.
    int m_nGroupBy = 0;
    int m_nGroupHierarchyLevel = 0;
    bool m_bInclude3dGeometry = true;
    bool m_bIncludeBones = false;
    bool m_bIncludeLeafReferences = false;
    bool m_bIncludeBranchSpines = false;
    int m_nIncludeVertexBlends = 1;
    int m_nConvertUnit = 0;
    double m_fTransformScale = 1.0;
    bool m_bTransformSwapYZ = true;
    bool m_bTransformFlipX = false;
    bool m_bTransformFlipY = false;
    bool m_bTransformFlipZ = false;
    bool m_bTextureFlipV = false;
    // Indexes into ExportMeshTextureFormats() and ExportMeshTextureSizes().
    int m_nTextureSaveFormat = 4;
    int m_nTextureMaxSize = 0;
    bool m_bTextureUnwrapUVs = false;
    bool m_bTextureVariations = true;
    bool m_bTextureFlipOpacity = false;
    bool m_bTextureFlipNormalG = false;
    bool m_bTextureSkipWriting = false;
    bool m_bAnimationGrowth = false;
    bool m_bAnimationWind = false;
    bool m_bAnimationWindLoop = false;
    bool m_bAnimationWindGusting = false;
    // 0 current, 1 custom, 2 timeline.
    int m_nAnimationWindStrengthFrom = 0;
    double m_fAnimationWindStrength = 0.3;
    double m_fAnimationFPS = 30.0;
    double m_fAnimationLength = 5.0;
    int m_nFBXAxis = 0;
    int m_nCacheFBXFormat = 1;
    int m_nCacheAlembicLeafRefs = 0;
    bool m_bCacheFBXCompatible = false;
    bool m_bAnimationVelocities = false;
    bool m_bCacheFBXFilePerFrame = false;
    bool m_bCacheAlembicExtraAttributes = false;
    bool m_bBonesSmooth = true;
    bool m_bShowSummary = false;
};

// What the rules need of the target and the model.
struct SExportMeshTarget
{
    // Lower-cased extension of the target file.
    std::string m_strExtension;
    bool m_bTimelineWind = false;
    float m_fCurrentWindStrength = 0.0f;
    int m_nTimelineFrames = 0;
    // The wind object's draft quality, carried into the record.
    bool m_bWindQuality = false;
};

// Which controls the rules leave enabled (the dialog shows it; the values already obey it).
struct SExportMeshEnabling
{
    bool m_bIncludeBranchSpines = true;
    bool m_bAnimationGrowth = true;
    bool m_bTextureUnwrapUVs = true;
    bool m_bAnimationWind = true;
    bool m_bWindStrengthFrom = true;
    bool m_bWindStrengthFromTimeline = true;
    bool m_bAnimationWindLoop = true;
    bool m_bAnimationWindGusting = true;
    bool m_bWindStrengthLabel = true;
    bool m_bWindStrength = true;
    bool m_bAnimating = true;
    bool m_bCacheFBXFormat = true;
    bool m_bCacheFBXFilePerFrame = true;
    bool m_bCacheFBXCompatible = true;
    bool m_bAnimationLength = true;
    bool m_bBonesSmooth = true;
};

// The texture format names and the pixel sizes of the size choice ("Original" is 99999999), in the
// order of the dialog's entries, with their counts.
extern const char* const c_aszExportMeshTextureFormats[7];
extern const int c_anExportMeshTextureSizes[7];

// The rules' view of the model (null: no wind, no timeline) and of the target file's name.
SExportMeshTarget ExportMeshTarget(CTreeModel* pModel, const std::string& strFileName);
// What a number box holding the value shows: rounded to its decimals, then kept inside its range.
double NumberBoxValue(double fValue, double fMin, double fMax, int nDecimals);
// The settings group of an extension in the user settings.
QString ExportMeshSettingsGroup(const QString& strExtension);

// Reads the key set from a QSettings already inside its group; absent keys leave their values. The
// rules are not applied: call ApplyExportMeshRules after reading.
void ReadExportMeshSettings(const QSettings& rSettings, SExportMeshSettings& rState);
void WriteExportMeshSettings(QSettings& rSettings, const SExportMeshSettings& rState);
// The dependency rules: what the format cannot carry is forced off, disabled options are cleared and
// the wind strength follows its source. The animation length and frame count follow the timeline
// when growth or a non-current wind source drives them (ExportMeshTotalFrames).
SExportMeshEnabling ApplyExportMeshRules(SExportMeshSettings& rState, const SExportMeshTarget& rTarget);
// Total frames of the animation as the dialog shows them; sets the length from the timeline when
// the timeline decides it.
int ExportMeshTotalFrames(SExportMeshSettings& rState, const SExportMeshTarget& rTarget);
// The state a dialog opened for the target starts with: the defaults, then the remembered settings
// of the extension, the wind strength source checked, the rules and the animation length.
SExportMeshSettings RememberedExportMeshSettings(const SExportMeshTarget& rTarget);
// The options record (the game and selected-only flags are the caller's).
SExportOptions ExportMeshOptions(const SExportMeshSettings& rState, const SExportMeshTarget& rTarget);

// The options of a command-line mesh export: the remembered settings of the extension, then the keys
// of the option file when one is named (a missing one is reported and changes nothing).
SExportOptions CommandLineMeshExportOptions(CTreeModel* pModel, const std::string& strFile,
                                            const std::string& strOptionsFile);
