// A branch generator's property rows: which rows the property bar shows for a generator and for a node
// (by "Decorator:Enabled", "Skin:Type", the wind mode, the tiling style ...) and which it enables, the
// rows that act as buttons and the rows with a randomize button; and their upkeep: the bone count
// rounds to whole bones in the "Absolute" bone style, absolute V coordinates get a settings warning,
// and the material rows and texture-coordinate settings of an older file's properties are carried over.

#include "generators/branch/BranchNode.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/LegacyRows.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"
#include "model/tree/TreeModel.h"

#include <cfloat>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace
{
// Record ids such as ePhysicsBones index the list directly, so the list must be in record order.
// An id out of range and an empty slot both come back as null, which leaves callers a single check
// to make.
EyeProperty* BranchRowProperty(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    return nRecord >= 0 && static_cast<size_t>(nRecord) < vProperties.size()
               ? vProperties[static_cast<size_t>(nRecord)]
               : nullptr;
}

// A missing record reads as 0, the same as a stored 0, so callers cannot tell the two apart. A
// spline row gives its m_fValue converted to an integer by EyeTruncToInt, not its GetInt.
int32_t BranchRowInt(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    EyeProperty* pProperty = BranchRowProperty(vProperties, nRecord);
    if (pProperty == nullptr)
        return 0;
    if (pProperty->IsSplineProperty())
        return EyeTruncToInt(static_cast<CSplineProperty*>(pProperty)->m_fValue);
    return pProperty->GetInt();
}

using TRowNames = std::initializer_list<const char*>;

// Full row names, compared exactly. Being hidden does not stop a row from counting:
// "Decorator:Enabled" is in this list, yet its value still picks which half of both visibility
// methods runs.
const TRowNames c_lAlwaysHidden = {"Vertex Color:Hidden Green:Value",
                                   "Spine:Debug",
                                   "Decorator:Enabled",
                                   "Skin:Splits:Blend",
                                   "Skin:Intersection:Texture Blend:Enabled",
                                   "Skin:Intersection:Texture Blend:Pull",
                                   "Skin:Intersection:Texture Blend:Offset",
                                   "Hand Drawn:Convert to hand drawn",
                                   "Hand Drawn:New:Curve fit",
                                   "Hand Drawn:New:Control point style",
                                   "Hand Drawn:Resample:Curve fit scalar",
                                   "Hand Drawn:Resample:Control point style",
                                   "Hand Drawn:Fit to mesh",
                                   "Spine:Length:Nearest whole v tile"};
const TRowNames c_lTilingRows = {"UV Mapping:Tiling:Style", "UV Mapping:Tiling:Optimize segments",
                                 "UV Mapping:Tiling:V tolerance", "UV Mapping:Tiling:Seed"};
// The tiling rows without "UV Mapping:Tiling:Style". They are disabled while tiling is off, and
// the style has to stay out of the list or it could not be used to turn tiling on again.
const TRowNames c_lTilingSettings = {"UV Mapping:Tiling:Optimize segments", "UV Mapping:Tiling:V tolerance",
                                     "UV Mapping:Tiling:Seed"};
// Fragments for RowContainsAny, not full names: a row that contains one of them stays visible on a
// decorator. Passing this list to RowIn would match next to nothing.
const TRowNames c_lDecoratorGroups = {"Decorator:", "Materials:Branch", "UV Mapping:", "Lightmap:"};
const TRowNames c_lDecoratorSettings = {"Decorator:Position", "Decorator:Scale", "Decorator:Extension style"};
// Hidden in every wind mode. The match is exact, so "Wind:Apply" here does not catch
// "Wind:Games:Apply", which WindModeHidesRow decides.
const TRowNames c_lHiddenWindRows = {"Wind:Offset",
                                     "Wind:Rotation",
                                     "Wind:Edit global wind",
                                     "Segments:Resolution:Length",
                                     "Segments:Resolution:Radial",
                                     "Segments:Resolution:Features",
                                     "Wind:Apply",
                                     "Wind:Weight",
                                     "Wind:Weight:Amount",
                                     "Wind:Weight:Style",
                                     "Wind:Level offset",
                                     "Wind:Inherited weight scale"};
// This list and the three after it each belong to one wind mode. A new mode-specific row must be
// added to its list, because a row in none of them is shown in every mode.
const TRowNames c_lGamesWindRows = {"Wind:Games:Apply", "Wind:Games:Weight:Style", "Wind:Games:Weight:Value",
                                    "Wind:Games:Weight:Amount", "Wind:Games:Level offset"};
const TRowNames c_lVfxWindRows = {"Wind:VFX:Apply", "Wind:VFX:Weight", "Wind:VFX:Inherited weight scale",
                                  "Wind:VFX:Level offset"};
const TRowNames c_lLegacyWindRows = {"Wind:Legacy UE4/Tessary:Apply", "Wind:Legacy UE4/Tessary:Weight",
                                     "Wind:Legacy UE4/Tessary:Rotation"};
const TRowNames c_lLumberyardWindRows = {"Wind:Lumberyard:Apply", "Wind:Lumberyard:Weight"};
const TRowNames c_lURows = {"UV Mapping:U:Absolute",        "UV Mapping:U:+ Relative",
                            "UV Mapping:U:Offset",          "UV Mapping:U:Fractional:Enable",
                            "UV Mapping:U:Fractional:Auto", "UV Mapping:U:Fractional:Value",
                            "UV Mapping:U:Twist:Amount",    "UV Mapping:U:Twist:Random flip"};
const TRowNames c_lVRows = {"UV Mapping:V:Style", "UV Mapping:V:Anchor", "UV Mapping:V:Scale",
                            "UV Mapping:V:Pinch", "UV Mapping:V:Offset"};
// V rows that are disabled for tiling style 2. "UV Mapping:V:Skew correction" is not in c_lVRows,
// which is why the generator method names it separately when it enables the V rows.
const TRowNames c_lPatchLimitedVRows = {"UV Mapping:V:Scale", "UV Mapping:V:Offset", "UV Mapping:V:Pinch",
                                        "UV Mapping:V:Skew correction"};
const TRowNames c_lShapeControlSphereRows = {"Shape Control:Position", "Shape Control:Size:Absolute",
                                             "Shape Control:Size:+ % of size",
                                             "Shape Control:Distribution style"};
const TRowNames c_lButtonRows = {"Wind:Edit global wind", "Hand Drawn:Convert to hand drawn",
                                 "Hand Drawn:Fit to mesh"};
const TRowNames c_lRandomizedRows = {"Spine:Noise:Seed", "Spine:Break:Seed", "Displacement:Seed",
                                     "Displacement:Flares:Seed"};

// Compares characters, not pointers, and is case sensitive. Passing the list by value copies only
// a small handle; the names themselves live as long as the constants at namespace scope.
bool RowIn(std::string_view strName, TRowNames lNames)
{
    for (const char* szName : lNames)
        if (strName == szName)
            return true;
    return false;
}

// Matches a fragment at any position in the name, not just at the start.
bool RowContainsAny(const std::string& strName, TRowNames lParts)
{
    for (const char* szPart : lParts)
        if (strName.find(szPart) != std::string::npos)
            return true;
    return false;
}

// The value of a generator row found by name (0 when the generator has no such row).
int32_t GeneratorRowInt(const TGeneratorProperties& vProperties, const char* szName)
{
    // The first row with the name wins and null slots are skipped. Since an absent row also gives
    // 0, tests such as "!= 0" treat a generator without the row as having the option off.
    for (EyeProperty* pProperty : vProperties)
        if (pProperty != nullptr && pProperty->GetName() == szName)
        {
            if (pProperty->IsSplineProperty())
                return EyeTruncToInt(static_cast<CSplineProperty*>(pProperty)->m_fValue);
            pProperty->Refresh();
            return pProperty->GetValue().GetInt();
        }
    return 0;
}

// The wind rows of the other wind modes are hidden; the Games weight rows follow its weight style.
bool WindModeHidesRow(const std::string& strName, int32_t nGamesWeightStyle, int nMode)
{
    switch (nMode)
    {
    // Within the Games rows, style 0 shows Value and hides Amount, style 1 does the reverse, and
    // any other style hides both.
    case 6:
        if (strName == "Wind:Games:Weight:Value" && nGamesWeightStyle != 0)
            return true;
        if (strName == "Wind:Games:Weight:Amount" && nGamesWeightStyle != 1)
            return true;
        return RowIn(strName, c_lVfxWindRows) || RowIn(strName, c_lLegacyWindRows) ||
               RowIn(strName, c_lLumberyardWindRows);
    case 7:
        return RowIn(strName, c_lGamesWindRows) || RowIn(strName, c_lLegacyWindRows) ||
               RowIn(strName, c_lLumberyardWindRows);
    case 8:
        return RowIn(strName, c_lGamesWindRows) || RowIn(strName, c_lVfxWindRows) ||
               RowIn(strName, c_lLegacyWindRows);
    // Every mode other than 6, 7 and 8 ends here and keeps only the legacy wind rows.
    default:
        return RowIn(strName, c_lGamesWindRows) || RowIn(strName, c_lVfxWindRows) ||
               RowIn(strName, c_lLumberyardWindRows);
    }
}

// Sets the row's enabled state when it is one of the rows.
void EnableRowIn(EyeProperty* pProperty, TRowNames lNames, bool bEnabled)
{
    // A row outside the list keeps its current state, so calls can follow one another; when two
    // lists share a row, the later call decides.
    if (RowIn(pProperty->GetName(), lNames))
        pProperty->SetEditable(bEnabled);
}

// The shape-control rows by "Shape Control:Style" (0 none, 1 sphere, 2 geometry forces).
void EnableShapeControlRows(EyeProperty* pProperty, int32_t nStyle)
{
    // Style 2 leaves the sphere rows disabled but enables "Shape Control:Distribution". The exact
    // comparison keeps that row apart from "Shape Control:Distribution style", which is a sphere
    // row.
    EnableRowIn(pProperty, c_lShapeControlSphereRows, nStyle == 1);
    if (pProperty->GetName() == "Shape Control:Distribution")
        pProperty->SetEditable(nStyle != 0);
}
} // namespace

// Besides answering, this sets the row's enabled state on the way. An early return leaves that
// state as it was, so the order of the tests matters. Settings are read by name from the given
// list, not from this node's own values.
bool CBranchNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                             const TGeneratorProperties& vGeneratorProperties,
                                             bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    const TGeneratorProperties& P = vGeneratorProperties;
    CTreeModel* pModel = GetTreeModel();
    // Looks for the prefix at position 0 only. Without a model the vertex color rows go on to the
    // later tests.
    if (pModel != nullptr && !pModel->m_bComputeVertexColors && strName.rfind("Vertex Color:", 0) == 0)
        return false;
    if (RowIn(strName, c_lAlwaysHidden))
        return false;
    if (GeneratorRowInt(P, "Decorator:Enabled") != 0)
    {
        // Must come before the group test: "UV Mapping:Tiling:Seed" contains "UV Mapping:" and
        // would otherwise pass as a decorator row.
        if (RowIn(strName, c_lTilingRows))
            return false;
        // Returns at once because the name contains none of the decorator groups and the next test
        // would hide it.
        if (strName.find("Generation:Knockout") != std::string::npos)
            return true;
        if (!RowContainsAny(strName, c_lDecoratorGroups))
            return false;
    }
    else
    {
        if (RowIn(strName, c_lDecoratorSettings))
            return false;
        EnableShapeControlRows(pProperty, GeneratorRowInt(P, "Shape Control:Style"));
        if (strName == "Spine:Break:Broken")
            return false;
        if (strName == "Skin:Type")
            return true;
        const int32_t nSkinType = GeneratorRowInt(P, "Skin:Type");
        // The whole Subdivision group stays visible but can be edited only for skin types 1 and 2.
        if (strName.find("Subdivision:") != std::string::npos)
            pProperty->SetEditable(nSkinType == 1 || nSkinType == 2);
    }
    if (RowIn(strName, c_lHiddenWindRows))
        return false;
    if (WindModeHidesRow(strName, GeneratorRowInt(P, "Wind:Games:Weight:Style"),
                         CTreeModel::GetWindMode(GetTreeModel())))
        return false;
    const int32_t nTiling = GeneratorRowInt(P, "UV Mapping:Tiling:Style");
    EnableRowIn(pProperty, c_lTilingSettings, nTiling != 0);
    // The patch rows are recognized by their class, whatever their name, and appear only with a
    // tiling style other than 0.
    if (dynamic_cast<CUvPatchProperty*>(pProperty) != nullptr && nTiling == 0)
        return false;
    if (strName == "Segments:Features:Mesh:LOD offset")
        pProperty->SetEditable(GeneratorRowInt(P, "Segments:Features:Mesh:Enabled") != 0);
    // The extension rules apply only when this node is the generator's sole node. The size is
    // checked before front(), which must not be called on an empty list.
    if (m_pGenerator != nullptr && m_pGenerator->GetNodes().size() == 1 &&
        m_pGenerator->GetNodes().front() == this && IsExtensionNode())
    {
        if (strName.find("Materials:Branch") != std::string::npos)
            return false;
        // Override 0 disables both the U and V rows, 1 and 3 enable both, and 2 enables V alone.
        const int32_t nOverride = GeneratorRowInt(P, "UV Mapping:V:Override V coords for extensions");
        EnableRowIn(pProperty, c_lURows, nOverride == 1 || nOverride == 3);
        EnableRowIn(pProperty, c_lVRows, nOverride >= 1);
        if (strName == "UV Mapping:Tiling:Style")
            pProperty->SetEditable(nOverride >= 1);
        // Leaves before the general rule below, which would enable the U and V rows again whatever
        // the override says.
        return true;
    }
    // The enabled state stays on the property between calls, so it is set back to true explicitly
    // here.
    if (RowIn(strName, c_lURows) || RowIn(strName, c_lVRows) || strName == "UV Mapping:V:Skew correction" ||
        strName == "UV Mapping:Tiling:Style")
        pProperty->SetEditable(true);
    // Has to follow the step above, which would undo it. With tiling style 2, Scale, Offset, Pinch
    // and Skew correction end up disabled while Style and Anchor stay enabled.
    EnableRowIn(pProperty, c_lPatchLimitedVRows, nTiling != 2);
    return true;
}

// The node's counterpart of IsGeneratorPropertyVisible, with the same side effect on the enabled
// state. It reads this node's own values by record id and has no knockout exception and no
// extension rules.
bool CBranchNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        strName.find("Vertex Color:") != std::string::npos)
        return false;
    if (RowIn(strName, c_lAlwaysHidden))
        return false;
    if (GetValueBool(eDecoratorEnabled))
    {
        if (RowIn(strName, c_lTilingRows))
            return false;
        if (!RowContainsAny(strName, c_lDecoratorGroups))
            return false;
    }
    else
    {
        if (strName == "Decorator:Enabled" || RowIn(strName, c_lDecoratorSettings))
            return false;
        // The rows of the length a shape control gives: only a branch under an ancestor's shape control
        // has one (a branch that stops shape control has none).
        if (strName == "Spine:Length:Shape scale" || strName == "Spine:Length:Stop shape control")
        {
            // FindShapeControlOwner needs these outputs, but only its returned bool is used here.
            CBranchNode* pOwner = nullptr;
            CNode* pChildOnPath = nullptr;
            int32_t nLevelsBelow = 0;
            pProperty->SetEditable(FindShapeControlOwner(pOwner, pChildOnPath, nLevelsBelow));
        }
        EnableShapeControlRows(pProperty, GetValueChoice(eShapeControlStyle));
        const int32_t nSkinType = GetValueChoice(eSkinType);
        if (strName.find("Subdivision:") != std::string::npos)
            pProperty->SetEditable(nSkinType == 1 || nSkinType == 2);
        // The opposite of the Subdivision rule: for any skin type exactly one of the two groups
        // can be edited.
        if (strName.find("Welding:") != std::string::npos)
            pProperty->SetEditable(nSkinType != 1 && nSkinType != 2);
        // Absolute and relative U give way to the fractional value and back. "UV
        // Mapping:U:Fractional:Enable" is left alone, so the choice can be reversed.
        const bool bFractional = GetValueBool(eUvFractionalEnable);
        if (strName == "UV Mapping:U:Absolute" || strName == "UV Mapping:U:+ Relative")
            pProperty->SetEditable(!bFractional);
        if (strName == "UV Mapping:U:Fractional:Value")
            pProperty->SetEditable(bFractional);
    }
    if (RowIn(strName, c_lHiddenWindRows))
        return false;
    if (WindModeHidesRow(strName, GetValueChoice(eWindGamesWeightStyle),
                         CTreeModel::GetWindMode(GetTreeModel())))
        return false;
    // Goes by whether the node holds a tiling object, where the generator method reads the style
    // row.
    EnableRowIn(pProperty, c_lTilingSettings, m_pUvTiling != nullptr);
    if (strName == "Segments:Features:Mesh:LOD offset")
        pProperty->SetEditable(GetValueBool(eFeaturesMeshEnabled));
    return true;
}

bool CBranchNode::IsDrivingProperty(EyeProperty* pProperty)
{
    // A null property is not rejected here but passed on to CNode, as is any row that is not a
    // button.
    if (pProperty != nullptr && RowIn(pProperty->GetName(), c_lButtonRows))
        return true;
    return CNode::IsDrivingProperty(pProperty);
}

bool CBranchNode::IsStructuralProperty(EyeProperty* pProperty)
{
    // Asked for every record a file read applies: the stored name, no copy.
    return pProperty != nullptr && RowIn(pProperty->GetStoredName(), c_lButtonRows);
}

bool CBranchNode::HasRandomizeButton(EyeProperty* pProperty)
{
    return pProperty != nullptr && RowIn(pProperty->GetName(), c_lRandomizedRows);
}

void CBranchNode::OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties)
{
    // The type check guards the static_cast below; a bone row that is missing or not a spline
    // leaves everything unchanged.
    EyeProperty* pBones = BranchRowProperty(vGeneratorProperties, ePhysicsBones);
    if (pBones == nullptr || !pBones->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pBones);
    // The flag is off only for bone style 1. A missing style row reads as 0 and therefore turns it
    // on.
    pCurve->SetHalfOffsetFlag(BranchRowInt(vGeneratorProperties, ePhysicsBoneStyle) != 1);
    pCurve->NotifyChanged();
    // The limits are plain fields written directly, so NotifyChanged is called once more after
    // them. The count cannot go below 0 and has no practical upper limit.
    pCurve->m_fValueMin = 0.0f;
    pCurve->m_fValueMax = FLT_MAX;
    pCurve->NotifyChanged();
}

void CBranchNode::RefreshPropertyLabels()
{
    // Nothing is done until the node has both its derived values and its own property rows.
    if (m_pDerivedValues == nullptr || !m_bHasNodeProperties || m_apNodeProperties == nullptr)
        return;
    EyeProperty* pBones = FindProperty(GetPropertyRecords()[ePhysicsBones].m_strName);
    if (pBones == nullptr || !pBones->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pBones);
    // Keeps the node's bone row on the same rule as the generator's, but leaves its limits alone.
    pCurve->SetHalfOffsetFlag(GetValueChoice(ePhysicsBoneStyle) != 1);
    pCurve->NotifyChanged();
}

void CBranchNode::DescribeDirection(std::vector<std::string>& vLines)
{
    if (m_pGenerator == nullptr)
        return;
    const TGeneratorProperties& P = m_pGenerator->GetDerivedProperties();
    // All three must be 0: not a decorator, V style 0 and no match to one V tile. Setting any one
    // of them drops the warning. Rows missing from the list count as 0 as well.
    if (BranchRowInt(P, eDecoratorEnabled) == 0 && BranchRowInt(P, eUvVStyle) == 0 &&
        BranchRowInt(P, eSpineLengthMatchOneVTile) == 0)
    {
        static const std::string c_strAbsoluteV =
            "<warning>Absolute V coord style used, consider relative to maintain aspect ratio\n";
        // Appends a copy, so the shared text is built once and lines already in the list are kept.
        vLines.push_back(c_strAbsoluteV);
    }
}

void CBranchNode::DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                         bool bWithTexCoords) const
{
    if (pSource == nullptr || pTarget == nullptr)
        return;
    // The third argument is the row group read from the source, the fourth the group it is carried
    // to in the target. Branch and cap materials are always carried over; texture coordinates only
    // when the caller asks.
    CopyLegacyMaterialRows(pSource, pTarget, "Geometry Types:Branch", "Materials:Branch", true);
    CopyLegacyMaterialRows(pSource, pTarget, "Geometry Types:Cap", "Materials:Cap", true);
    if (bWithTexCoords)
        CopyLegacyTexCoordRows(pSource, pTarget, true);
}
