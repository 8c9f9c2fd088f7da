// The force object: its properties and defaults, what a change of them sets in motion, naming,
// visibility, the behaviour rows of a Geometry force and the persistent record.
#include "model/graph/ForceObject.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/ForceSolverSettings.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace
{
// Indexed directly by the stored type number, so the order must follow the numbers: Geometry is 6
// and Return is 7 here, although the choice list in the constructor shows Geometry last. Compute
// also takes a force's new name from this table.
const char* const s_apszTypeNames[eForceTypeCount] = {"Direction",    "Magnet",      "Gnarl",    "Twist",
                                                      "Curl",         "Planar",      "Geometry", "Return",
                                                      "Season light", "Season wind", "Knockout"};

// Built-in curve shapes (EyeBezierSpline::SetPreset).
constexpr int c_nPresetConstant = 1;
constexpr int c_nPresetFalling = 5;

// Upper end of the clamp on the integer settings that have a lower limit, "Mesh:Max iterations"
// and "Animation:Duration".
constexpr int32_t c_nIntMax = 1073741823;

// The columns of "Behavior:Actions".
constexpr int c_nColumnId = 0;
// The column numbers must keep the order of the names and types given to CreateMultiProperty in
// the constructor, since the defaults, the choices and each GetChild call address cells by them.
constexpr int c_nColumnName = 1;
constexpr int c_nColumnForce = 2;
constexpr int c_nColumnCollide = 3;

// Advances by one per constructed force; chooses the default "Force:Color".
std::atomic<uint32_t> s_uiForceCounter{0};

// True while stored values are being put back, by a document load or by undo and redo. Compute
// then leaves stored names alone instead of deriving or correcting them.
bool ReadingObjects()
{
    return IsLoadingDocument() || IsRestoringUndo();
}

// Base of the other Make helpers. The name identifies the property in the tests of
// IsPropertyVisible, while the label is a separate text: "Mesh:Source" carries the label
// "Geometry:Source". Returns null when the property could not be created, and the callers check
// for that before they set anything on it.
EyeProperty* MakeProperty(CForceObject& rForce, const char* pszName, int32_t eType,
                          const char* pszLabel = nullptr)
{
    EyeProperty* pProperty = rForce.CreateProperty(pszName, eType, true);
    if (pProperty != nullptr && pszLabel != nullptr)
        pProperty->SetLabel(pszLabel);
    return pProperty;
}

// With bNonNegative the value is limited to 0 and above. Without it no limit is set, so
// "Force:Strength" and "Mesh:Obstruction distance" may go negative.
EyeProperty* MakeReal(CForceObject& rForce, const char* pszName, double dValue, bool bNonNegative,
                      const char* pszLabel = nullptr)
{
    EyeProperty* pProperty = MakeProperty(rForce, pszName, EyeProperty::eReal, pszLabel);
    if (pProperty == nullptr)
        return nullptr;
    if (bNonNegative)
        pProperty->SetClamp(0.0f, FLT_MAX);
    pProperty->SetReal(dValue);
    return pProperty;
}

// vValues runs parallel to vNames and gives the number stored for each name, which need not be its
// position: "Prune" is second in the give-up list and stores 2. nValue is a stored number, not a
// position.
EyeProperty* MakeChoice(CForceObject& rForce, const char* pszName, int32_t nValue,
                        const std::vector<std::string>& vNames, const std::vector<int32_t>& vValues,
                        const char* pszLabel = nullptr)
{
    EyeProperty* pProperty = MakeProperty(rForce, pszName, EyeProperty::eInteger, pszLabel);
    if (pProperty == nullptr)
        return nullptr;
    // The list goes in before the value, so that the value is set on a property that already knows
    // its choices.
    pProperty->SetChoices(vNames, vValues);
    pProperty->SetInt(nValue);
    return pProperty;
}

// A profile-only curve property (no Value, no Variance, no parent curves).
CSplineProperty* MakeProfileCurve(CForceObject& rForce, const char* pszName, int nPreset,
                                  const char* pszLabel)
{
    CSplineProperty* pProperty = AddSplineProperty(&rForce, pszName);
    if (pProperty == nullptr)
        return nullptr;
    if (pszLabel != nullptr)
        pProperty->SetLabel(pszLabel);
    // Switches off the parts that a plain curve over a range does not need. What remains is the
    // profile, filled with the preset shape and read through GetProfileSpline, as
    // EvaluateLifetimeCurve does.
    pProperty->m_bUseValue = 0;
    pProperty->m_bUseVariance = 0;
    pProperty->m_bUseParentCurves = 0;
    pProperty->m_bUseProfileCurve = 1;
    pProperty->EnsureProfileCurve(nPreset);
    return pProperty;
}

// A missing property counts as unmodified, so Compute can test each one without a null check of
// its own.
bool Modified(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->IsModified();
}

// Pass true when properties may have appeared, vanished or changed their editability, as after a
// change of type or source, and false when just a shown text changed, as after a behaviour name
// was made unique. Does nothing when there is no application object.
void RequestPropertyBar(bool bRebuild)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(bRebuild, false);
}

// The legacy "Mesh:" actions and the columns of the behaviour rows share these lists. That is what
// lets Compute copy a legacy number into a row without translating it.
const std::vector<std::string> s_vAttenuationNames = {"None", "Linear", "Quadratic", "Hard"};
const std::vector<std::string> s_vForceActionNames = {"Avoid", "Attract", "None"};
const std::vector<std::string> s_vCollideNames = {"None", "Obstruct", "Prune", "Stop"};
} // namespace

// Gives an empty string for a number outside the table, which includes the -1 that GetForceType
// returns when the type property is missing.
const char* GetForceTypeName(int32_t nType)
{
    if (nType < 0 || nType >= eForceTypeCount)
        return "";
    return s_apszTypeNames[nType];
}

// Finds the Geometry forces whose name contains at least one word of strText, as a case-sensitive
// substring. "Rock wall" thus picks both "Rock 2" and "Drywall". Matches are appended in the order
// of vForces; what vResult already holds is kept, and the asking force is left out so that it
// cannot contain itself.
void ResolveContainerForces(const std::vector<CForceObject*>& vForces, const std::string& strText,
                            std::vector<CForceObject*>& vResult, const CForceObject* pAsking)
{
    if (strText.empty())
        return;
    std::vector<std::string> vWords;
    std::istringstream stream(strText);
    std::string strWord;
    while (std::getline(stream, strWord, ' '))
    {
        // Two spaces in a row yield an empty word. It has to be dropped, because find("") succeeds
        // in every string and would match all Geometry forces.
        if (!strWord.empty())
            vWords.push_back(strWord);
    }
    for (CForceObject* pForce : vForces)
    {
        if (pForce == nullptr || pForce == pAsking || pForce->GetForceType() != eForceGeometry)
            continue;
        const std::string strName = pForce->GetName();
        bool bMatch = false;
        for (const std::string& rWord : vWords)
            bMatch = bMatch || strName.find(rWord) != std::string::npos;
        // vResult may hold entries from an earlier call, so the search covers the whole list and
        // not just this call's matches.
        if (bMatch && std::find(vResult.begin(), vResult.end(), pForce) == vResult.end())
            vResult.push_back(pForce);
    }
}

// Construction --------------------------------------------------------------------------------------

CForceObject::CForceObject(CTreeModel* pModel) : m_pTreeModel(pModel)
{
    // The properties live as long as the object (nothing deletes, replaces or renames them), so the
    // readers, run for every force binding during placement, keep pointers instead of looking up names.
    m_pEnabledProperty = MakeProperty(*this, "Force:Enabled", EyeProperty::eBoolean);
    if (m_pEnabledProperty != nullptr)
        m_pEnabledProperty->SetBool(true);

    // The choice list puts Geometry last; the values keep the type numbers.
    m_pTypeProperty = MakeChoice(*this, "Force:Type", eForceDirection,
                                 {"Direction", "Magnet", "Gnarl", "Twist", "Curl", "Planar", "Return",
                                  "Season light", "Season wind", "Knockout", "Geometry"},
                                 {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 6});
    // No lower limit: a negative strength is accepted here, unlike the align strength below.
    m_pStrengthProperty = MakeReal(*this, "Force:Strength", 0.5, false);
    m_pAlignStrengthProperty = MakeReal(*this, "Force:Align strength", 0.0, true);
    m_pColorProperty = MakeProperty(*this, "Force:Color", EyeProperty::eColor);
    if (m_pColorProperty != nullptr)
    {
        static const float s_aafColors[4][4] = {{0.75f, 1.0f, 1.0f, 1.0f},
                                                {1.0f, 0.88f, 0.75f, 1.0f},
                                                {0.75f, 1.0f, 0.75f, 1.0f},
                                                {1.0f, 0.75f, 1.0f, 1.0f}};
        // fetch_add returns the count before the increment, so the first force takes colour 0, the
        // fourth colour 3 and the fifth colour 0 again. The counter is atomic, so forces
        // constructed on different threads still draw different counts.
        const float* c = s_aafColors[s_uiForceCounter.fetch_add(1) % 4];
        m_pColorProperty->SetColorRGBA(c[0], c[1], c[2], c[3]);
    }
    m_pIndicatorScaleProperty = MakeReal(*this, "Force:Indicator scale", 1.0, true);

    // Settings of an earlier format, kept in the record and never shown.
    m_pLegacyForceActionProperty = MakeChoice(*this, "Mesh:Force action", eForceActionNone,
                                              s_vForceActionNames, {}, "Behavior:Force action");
    m_pLegacyCollideActionProperty = MakeChoice(*this, "Mesh:Collide action", eCollideNone, s_vCollideNames,
                                                {}, "Behavior:Collide action");
    m_pKeepActionProperty =
        MakeChoice(*this, "Mesh:Keep action", 0, {"All", "Hits", "Misses"}, {}, "Behavior:Keep action");

    // Decides where a Geometry force gets its surface. Compute copies the value to m_eSource,
    // which the visibility, transform and click handling read.
    m_pSourceProperty = MakeChoice(*this, "Mesh:Source", eForceSourceMeshAsset, {"Mesh asset", "Generators"},
                                   {}, "Geometry:Source");
    // A boolean that serves as a button: its value is not read in this code. OnPropertyChanged
    // takes the click and selects the generators of the set.
    m_pSelectGeneratorsProperty = MakeProperty(*this, "Geometry:Select generators", EyeProperty::eBoolean,
                                               "Geometry:Select generators (0)");

    // One row per behaviour, four cells per row. The names, the types and the c_nColumn constants
    // must stay in step; %d stands for the row's number in the cell name.
    m_pActionsProperty = CreateMultiProperty(
        "Behavior:Actions", {":Set %d:Hidden ID", ":Set %d:Name", ":Set %d:Force", ":Set %d:Collide"},
        {EyeProperty::eInteger, EyeProperty::eString, EyeProperty::eInteger, EyeProperty::eInteger}, true);
    if (m_pActionsProperty != nullptr)
    {
        // Values for a newly added row. The id of -1 marks the row as not yet numbered, and
        // AssignBehaviorIds looks for exactly that value. A new row attracts and obstructs until
        // it is edited.
        std::vector<EyePropertyValue> vDefaults(4);
        vDefaults[c_nColumnId] = EyePropertyValue(EyeProperty::eInteger);
        vDefaults[c_nColumnId].SetInt(-1);
        vDefaults[c_nColumnName] = EyePropertyValue(EyeProperty::eString);
        vDefaults[c_nColumnForce] = EyePropertyValue(EyeProperty::eInteger);
        vDefaults[c_nColumnForce].SetInt(eForceActionAttract);
        vDefaults[c_nColumnCollide] = EyePropertyValue(EyeProperty::eInteger);
        vDefaults[c_nColumnCollide].SetInt(eCollideObstruct);
        m_pActionsProperty->SetDefaultValues(vDefaults);
        m_pActionsProperty->SetColumnChoices(c_nColumnForce, s_vForceActionNames, {}, {});
        m_pActionsProperty->SetColumnChoices(c_nColumnCollide, s_vCollideNames, {}, {});
        m_pActionsProperty->m_bUserRows = 1;
    }

    // Starts with "None" as its one choice. SetMeshChoices supplies the model's meshes later, and
    // SetMaterialChoices does the same for the material list below.
    m_pMeshProperty = MakeChoice(*this, "Mesh:Mesh", 0, {"None"}, {0}, "Geometry:Mesh Asset:Mesh");
    m_pIncludeInModelProperty = MakeProperty(*this, "Mesh:Include in model", EyeProperty::eBoolean,
                                             "Geometry:Mesh Asset:Include in model");
    m_pAmbientOccluderProperty = MakeProperty(*this, "Mesh:Ambient occluder", EyeProperty::eBoolean,
                                              "Geometry:Mesh Asset:Ambient occluder");
    m_pMeshColorProperty =
        MakeProperty(*this, "Mesh:Material:Color", EyeProperty::eColor, "Geometry:Mesh Asset:Display color");
    if (m_pMeshColorProperty != nullptr)
        m_pMeshColorProperty->SetColorRGBA(127.0f / 255.0f, 127.0f / 255.0f, 140.0f / 255.0f, 1.0f);
    m_pMaterialProperty =
        MakeChoice(*this, "Mesh:Material:Material", 0, {"None"}, {0}, "Geometry:Mesh Asset:Material");
    m_pLodProperty = MakeProfileCurve(*this, "Mesh:Level of detail", c_nPresetFalling,
                                      "Geometry:Mesh Asset:Level of detail");
    if (m_pLodProperty != nullptr)
        m_pLodProperty->m_bHighlightProfile = 1;
    m_pLightmapScaleProperty =
        MakeReal(*this, "Mesh:Material:Lightmap:Scale", 1.0, true, "Geometry:Mesh Asset:Lightmap scale");

    m_pObstructionDistanceProperty =
        MakeReal(*this, "Mesh:Obstruction distance", 0.0, false, "Behavior:Obstruction distance");
    m_pMaxIterationsProperty =
        MakeProperty(*this, "Mesh:Max iterations", EyeProperty::eInteger, "Behavior:Max iterations");
    if (m_pMaxIterationsProperty != nullptr)
    {
        // At least one iteration is enforced, so zero or a negative count cannot be stored through
        // the clamp.
        m_pMaxIterationsProperty->SetClamp(1, c_nIntMax);
        m_pMaxIterationsProperty->SetInt(30);
    }
    m_pMaxAngleProperty = MakeProperty(*this, "Mesh:Max angle", EyeProperty::eReal, "Behavior:Max angle");
    if (m_pMaxAngleProperty != nullptr)
    {
        m_pMaxAngleProperty->SetClamp(0.0f, 1.0f);
        m_pMaxAngleProperty->SetReal(0.5);
    }
    // The stored numbers skip 1, so they differ from the list positions and must be compared by
    // value.
    m_pGiveUpActionProperty =
        MakeChoice(*this, "Mesh:Give up action", 0, {"None", "Prune", "Stop", "Destroy"}, {0, 2, 3, 4},
                   "Behavior:Give up action");
    m_pDebugProperty = MakeProperty(*this, "Behavior:Debug", EyeProperty::eInteger);

    m_pAttenuationTypeProperty =
        MakeChoice(*this, "Attenuation:Type", eAttenuationNone, s_vAttenuationNames, {});
    m_pAttenuationDistanceProperty = MakeReal(*this, "Attenuation:Distance", 15.0, true);
    m_pFalloffDistanceProperty = MakeReal(*this, "Attenuation:Falloff distance", 5.0, true);
    m_pAlignTypeProperty =
        MakeChoice(*this, "Attenuation:Align:Type", eAttenuationNone, s_vAttenuationNames, {});
    m_pAlignDistanceProperty = MakeReal(*this, "Attenuation:Align:Distance", 1.0, true);
    m_pAlignFalloffDistanceProperty = MakeReal(*this, "Attenuation:Align:Falloff distance", 0.5, true);
    m_pIncludeContainersProperty =
        MakeProperty(*this, "Attenuation:Container forces:Include", EyeProperty::eString);
    m_pExcludeContainersProperty =
        MakeProperty(*this, "Attenuation:Container forces:Exclude", EyeProperty::eString);
    m_pIndicatorProperty =
        MakeChoice(*this, "Attenuation:Indicator", eIndicatorSelected, {"Selected", "Always", "Never"}, {});

    m_pStartFrameProperty = MakeProperty(*this, "Animation:Start frame", EyeProperty::eInteger);
    m_pDurationProperty = MakeProperty(*this, "Animation:Duration", EyeProperty::eInteger);
    if (m_pDurationProperty != nullptr)
    {
        // The lower limit of 0 matters because Compute casts the duration to an unsigned number.
        m_pDurationProperty->SetClamp(0, c_nIntMax);
        m_pDurationProperty->SetInt(300);
    }
    m_pProfileProperty = MakeProfileCurve(*this, "Animation:Profile", c_nPresetConstant, nullptr);
    m_pLifetimeProperty = MakeProfileCurve(*this, "Animation:Growth:Lifetime %", c_nPresetConstant, nullptr);

    CreateTransformProperties(true, true, true);

    m_cGeneratorSet.SetModel(pModel);
    m_cIconBounds = EyeBounds();
    SetBoundingBox(EyeBounds());
    // The construction values are the defaults: nothing counts as edited yet.
    Update();
    // Set last on purpose. While it is false, SetName does not report changed forces to the model,
    // and Compute skips its general step that marks the force dirty, so the first Update does not
    // count as an edit.
    m_bConstructed = true;
}

CForceObject::~CForceObject()
{
    ReleaseDrawing();
    ReleaseScenes();
}

EyeGuid CForceObject::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0xe9, 0xdd, 0x9c, 0x2d, 0xe3, 0x30, 0xe6, 0x4a,
                                               0x8c, 0xfd, 0x02, 0x15, 0xd5, 0xf4, 0x17, 0xca};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CForceObject::GetClassName() const
{
    return "Force";
}

// Naming and selection ------------------------------------------------------------------------------

bool CForceObject::SetName(const std::string& strName)
{
    // Unique among the model's forces (force lists and rule scripts name forces).
    const std::string strUnique =
        m_pTreeModel != nullptr ? m_pTreeModel->MakeUniqueObjectName(strName, this) : strName;
    EyeDisplayObject::SetName(strUnique);
    // The unique name can differ from the one asked for, and the model is told after it is in
    // place. During construction the model is not notified.
    if (m_bConstructed && m_pTreeModel != nullptr)
        m_pTreeModel->MarkForcesChanged();
    return true;
}

// Selecting first switches the application from edit mode 2 to mode 0, and after the selection it
// makes a hidden force visible. Deselecting changes neither the mode nor the visibility.
void CForceObject::SetSelected(bool bSelected)
{
    if (bSelected && g_pSysApp != nullptr && g_pSysApp->GetEditMode() == 2)
        g_pSysApp->SetEditMode(0);
    EyeDisplayObject::SetSelected(bSelected);
    if (bSelected)
        SetHidden(false);
}

// Persistent record ---------------------------------------------------------------------------------

void CForceObject::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    // Tells Load that the behaviour rows carry their own actions and ids. A record without this
    // flag reads as false and sends the next Compute through the conversion of the legacy actions.
    pXml->WriteBool("fmv2", true);
    m_cGeneratorSet.Save(pXml);
}

// Restores the format flag and the generator set; the rest is left to the next Compute through
// flags. With a null pXml the set ends up empty and the record counts as one of the earlier
// format.
void CForceObject::Load(EyeMasterXMLInterface* pXml)
{
    m_nDisplayLodCount = 1;
    m_bBehaviorsV2 = pXml != nullptr && pXml->ReadBool("fmv2", false);
    m_bLegacyConverted = false;
    // A copy, taken before Clear empties the set, because the comparison below needs the
    // membership as it was before the undo or redo.
    const std::set<EyeGuid> setBefore = m_cGeneratorSet.m_setGuids;
    m_cGeneratorSet.Clear();
    if (pXml != nullptr)
        m_cGeneratorSet.Load(pXml);
    // An undo or redo that changes the set reshapes the surface the way the membership edit did (a
    // model being read computes everything anyway).
    if (m_bConstructed && IsRestoringUndo() && m_cGeneratorSet.m_setGuids != setBefore)
        OnGeneratorSetChanged();
    // Set whether or not the generator set changed, since the restored properties may name another
    // mesh, source or material.
    m_bReloadModels = true;
    m_bRebuildDisplayMesh = true;
    // The record's type is the force's own: the compute that follows the read keeps the stored name.
    m_bKeepStoredName = true;
}

// Compute -------------------------------------------------------------------------------------------

void CForceObject::Compute()
{
    // The flag set by Load is used up here, so it covers exactly one compute. In that pass a
    // modified type does not rename the force and the behaviour names are not made unique; the
    // next edit by the user does both again.
    const bool bReading = ReadingObjects() || m_bKeepStoredName;
    m_bKeepStoredName = false;

    // 1. A record of the earlier format seeds the first behaviour row from its legacy actions, once.
    if (!m_bBehaviorsV2 && !m_bLegacyConverted && m_pActionsProperty != nullptr)
    {
        // Set before the rows are touched, so that a compute started by the row edits would not
        // begin the conversion again. Load resets it for the next record.
        m_bLegacyConverted = true;
        const size_t nRows = m_pActionsProperty->GetRowCount();
        // The property bar may show the rows' cells: it lets go of them first.
        if (nRows > 0 && g_sNodeServices.m_pfnReleaseShownProperties != nullptr)
            g_sNodeServices.m_pfnReleaseShownProperties(this, false);
        // Removes from the last row down, so the numbers of the rows still to go stay valid. With
        // 3 rows r is 2, 1, 0; the test compares before it decrements, so the unsigned counter
        // does not enter the body below zero.
        for (size_t r = nRows; r-- > 0;)
            m_pActionsProperty->RemoveRow(static_cast<int>(r));
        // As many fresh rows as the record had; the first takes the legacy actions.
        for (size_t r = 0; r < nRows; ++r)
            m_pActionsProperty->AddRow();
        if (nRows > 0)
        {
            if (EyeProperty* pForce = m_pActionsProperty->GetChild(0, c_nColumnForce))
                pForce->SetInt(m_pLegacyForceActionProperty->GetInt());
            if (EyeProperty* pCollide = m_pActionsProperty->GetChild(0, c_nColumnCollide))
                pCollide->SetInt(m_pLegacyCollideActionProperty->GetInt());
        }
        // Fresh rows hold the id -1 and must be numbered before use. Two rows become id 0
        // "Behavior 1" and id 1 "Behavior 2".
        AssignBehaviorIds();
        m_bBehaviorsV2 = true;
    }

    // 2. The transform.
    const bool bTransformDirty = IsMatrixDirty();
    // The matrix flag is read before this call, because the base compute may bring the matrix up
    // to date and so clear the flag.
    EyeDisplayObject::Compute();
    // m_eType is still the type of the previous compute here. That is enough: a type changed in
    // this pass marks the geometry dirty in its own branch below.
    if (bTransformDirty && m_eType == eForceGeometry)
        m_bGeometryDirty = true;

    // 3.
    const bool bInclude = m_pIncludeInModelProperty->GetBool();
    // Including the mesh in the model swaps which setting can be edited: the material opens up and
    // the occluder switch is locked. Without inclusion it is the other way round.
    m_pAmbientOccluderProperty->SetEditable(!bInclude);
    m_pMaterialProperty->SetEditable(bInclude);

    // Done on its own because the general marking near the end is skipped when an appearance
    // property changed in the same pass.
    if (m_pTreeModel != nullptr && Modified(m_pAlignStrengthProperty))
        m_pTreeModel->AddDirtyObject(this);

    // Feeds just one decision, whether the property bar is rebuilt at the end. It does not itself
    // mark geometry or the model dirty.
    bool bShapeChange = false;
    // Set when colour, material, inclusion, indicator scale or occluder changed. It turns off the
    // general marking of this force as dirty further down, so work that must happen regardless
    // needs its own call.
    bool bAppearanceChange = false;
    if (Modified(m_pTypeProperty))
    {
        m_eType = m_pTypeProperty->GetInt();
        // A type picked by the user renames the force after it: choosing Magnet asks for the name
        // "Magnet", which SetName makes unique. While a record is read the stored name wins.
        if (!bReading && m_eType >= 0 && m_eType < eForceTypeCount)
            SetName(GetForceTypeName(m_eType));
        m_bReloadModels = true;
        m_bGeometryDirty = true;
        m_bIndicatorDirty = true;
        // Which properties are visible depends on the type, so the bar must be built anew and not
        // just refreshed.
        RequestPropertyBar(true);
        // Scenes built for the old type must not outlive it. m_bGeometryDirty, set above, asks for
        // new ones.
        ReleaseScenes();
    }
    if (Modified(m_pAttenuationTypeProperty) || Modified(m_pAlignTypeProperty))
    {
        m_bIndicatorDirty = true;
        bShapeChange = true;
    }
    if (Modified(m_pSourceProperty))
    {
        // Copied for every type, so that a force later switched to Geometry already has the right
        // source. The flags below are needed just for a Geometry force, and the type branch ran
        // first, so m_eType is current here.
        m_eSource = m_pSourceProperty->GetInt();
        if (m_eType == eForceGeometry)
        {
            m_bReloadModels = true;
            m_bIndicatorDirty = true;
            m_bGeometryDirty = true;
            m_bGeometrySourceChanged = true;
            bShapeChange = true;
        }
    }
    if (Modified(m_pMeshProperty) && m_eType == eForceGeometry)
    {
        m_bReloadModels = true;
        m_bIndicatorDirty = true;
        m_bGeometryDirty = true;
        m_bGeometrySourceChanged = true;
    }
    // Inclusion counts as appearance here and as a shape change in the next branch: the display
    // mesh is rebuilt and redrawn, and the property bar follows.
    if (Modified(m_pMeshColorProperty) || Modified(m_pMaterialProperty) ||
        Modified(m_pIncludeInModelProperty))
    {
        if (m_pTreeModel != nullptr)
            m_pTreeModel->ApplyHighlightPreference();
        bAppearanceChange = true;
        m_bRebuildDisplayMesh = true;
        RequestRedraw();
    }
    if (Modified(m_pIncludeInModelProperty))
    {
        // The model's render batches of included force meshes are rebuilt at its next draw.
        if (m_pTreeModel != nullptr)
            m_pTreeModel->m_bForceMeshesChanged = true;
        bShapeChange = true;
    }
    if (Modified(m_pColorProperty) || Modified(m_pIndicatorScaleProperty) ||
        Modified(m_pAmbientOccluderProperty))
        bAppearanceChange = true;

    if (Modified(m_pFalloffDistanceProperty) || Modified(m_pAttenuationDistanceProperty))
    {
        // The falloff band ends at the attenuation distance and begins the falloff distance before
        // it. The defaults 15 and 5 give a band from 10 to 15. A falloff of 20 would begin at -5
        // and is held at 0, so the start is not negative.
        m_fFalloffEnd = static_cast<float>(m_pAttenuationDistanceProperty->GetReal());
        m_fFalloffStart =
            std::max(0.0f, m_fFalloffEnd - static_cast<float>(m_pFalloffDistanceProperty->GetReal()));
        m_bIndicatorDirty = true;
    }
    if (Modified(m_pAlignFalloffDistanceProperty) || Modified(m_pAlignDistanceProperty))
    {
        // The same rule for alignment: the defaults 1.0 and 0.5 give a band from 0.5 to 1.0. Both
        // settings are read whichever of them changed, since the start depends on both.
        m_fAlignFalloffEnd = static_cast<float>(m_pAlignDistanceProperty->GetReal());
        m_fAlignFalloffStart = std::max(
            0.0f, m_fAlignFalloffEnd - static_cast<float>(m_pAlignFalloffDistanceProperty->GetReal()));
        m_bIndicatorDirty = true;
    }

    // Runs before the name check below, so that new rows already have their default names when the
    // names are compared.
    bool bAssigned = false;
    if (Modified(m_pActionsProperty))
        bAssigned = AssignBehaviorIds();

    // Names read from a record are left as stored. After an edit, each row whose name changed is
    // checked against the others, and the property is written again just when the result differs.
    if (!bReading && m_pActionsProperty != nullptr)
    {
        for (size_t r = 0; r < m_pActionsProperty->GetRowCount(); ++r)
        {
            EyeProperty* pName = m_pActionsProperty->GetChild(static_cast<int>(r), c_nColumnName);
            if (!Modified(pName))
                continue;
            const std::string strName = pName->GetString();
            const std::string strUnique = MakeUniqueBehaviorName(strName, static_cast<int32_t>(r));
            if (strUnique != strName)
            {
                pName->SetString(strUnique);
                RequestPropertyBar(false);
            }
        }
    }

    // Editability.
    const int32_t nAttenuation = m_pAttenuationTypeProperty->GetInt();
    const int32_t nAlign = m_pAlignTypeProperty->GetInt();
    // With None no distance applies and all are locked. Hard keeps the distance but has no falloff
    // band, so just the falloff field is locked.
    m_pFalloffDistanceProperty->SetEditable(nAttenuation != eAttenuationNone &&
                                            nAttenuation != eAttenuationHard);
    m_pAttenuationDistanceProperty->SetEditable(nAttenuation != eAttenuationNone);
    m_pIndicatorProperty->SetEditable(nAttenuation != eAttenuationNone);
    m_pAlignFalloffDistanceProperty->SetEditable(nAlign != eAttenuationNone && nAlign != eAttenuationHard);
    m_pAlignDistanceProperty->SetEditable(nAlign != eAttenuationNone);
    // The display colour can be edited as long as the material is "None" (0).
    m_pMeshColorProperty->SetEditable(m_pMaterialProperty->GetInt() == 0);

    // Reached by each compute after construction that changed no appearance property, a moved
    // force included. A pass that changed appearance relies on the separate calls above and below.
    if (m_bConstructed && !bAppearanceChange)
    {
        m_bRebuildDisplayMesh = true;
        if (m_pTreeModel != nullptr)
            m_pTreeModel->AddDirtyObject(this);
    }
    if (Modified(m_pStartFrameProperty) || Modified(m_pDurationProperty) || Modified(m_pProfileProperty) ||
        Modified(m_pLifetimeProperty))
    {
        m_uiAnimationStart = static_cast<uint32_t>(m_pStartFrameProperty->GetInt());
        m_uiAnimationDuration = static_cast<uint32_t>(m_pDurationProperty->GetInt());
        if (m_pTreeModel != nullptr)
            m_pTreeModel->AddDirtyObject(this);
    }
    // New ids mean new rows. Marked separately, so that they are not lost when the same pass also
    // changed an appearance property.
    if (bAssigned && m_pTreeModel != nullptr)
        m_pTreeModel->AddDirtyObject(this);
    if (bShapeChange || Modified(m_pMaterialProperty))
        RequestPropertyBar(true);
    // The unwrapped lightmap layout weighs this mesh by its scale.
    if (m_pTreeModel != nullptr && Modified(m_pLightmapScaleProperty))
        m_pTreeModel->m_bUnwrapStale = true;
}

// Handles the button property itself and hands all others to the base class. The click is not
// passed on, and it has an effect just for a Geometry force that takes its surface from
// generators.
void CForceObject::OnPropertyChanged(EyeProperty* pProperty)
{
    if (pProperty != m_pSelectGeneratorsProperty)
    {
        EyeDisplayObject::OnPropertyChanged(pProperty);
        return;
    }
    if (m_eType != eForceGeometry || m_eSource != eForceSourceGenerators)
        return;
    // Everything is deselected first, this force included, so that the generators of the set are
    // what is selected afterwards.
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    m_cGeneratorSet.SelectGenerators();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

// Claims the button property, whose click OnPropertyChanged handles, and leaves the answer for the
// others to the base class.
bool CForceObject::IsDrivingProperty(EyeProperty* pProperty)
{
    if (pProperty != nullptr && pProperty == m_pSelectGeneratorsProperty)
        return true;
    return EyeDisplayObject::IsDrivingProperty(pProperty);
}

// The first matching test decides, so the order counts. Tests on text use the property's name and
// not its label. A property that no test catches is visible, so a new one meant for some types
// alone needs an entry here.
bool CForceObject::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string strName = pProperty->GetName();
    const bool g = m_eType == eForceGeometry;
    const bool gm = g && m_eSource == eForceSourceMeshAsset;
    const bool gg = g && m_eSource == eForceSourceGenerators;
    // Must come before the "Behavior:Actions" test, which would otherwise show the id cells of a
    // Geometry force along with the rest of their rows.
    if (strName.find("Hidden ID") != std::string::npos)
        return false;
    if (pProperty == m_pDebugProperty)
        return true;
    if (pProperty == m_pSelectGeneratorsProperty)
        return gg;
    if (pProperty == m_pLegacyForceActionProperty || pProperty == m_pLegacyCollideActionProperty ||
        pProperty == m_pKeepActionProperty)
        return false;
    if (pProperty == m_pSourceProperty)
        return g;
    if (pProperty == m_pMeshProperty || pProperty == m_pMeshColorProperty ||
        pProperty == m_pMaterialProperty || pProperty == m_pIncludeInModelProperty ||
        pProperty == m_pAmbientOccluderProperty || pProperty == m_pLodProperty ||
        pProperty == m_pLightmapScaleProperty)
        return gm;
    // rfind with position 0 tests for a prefix. It covers the rows' cells as well as the
    // multi-property, since their names begin with the same text.
    if (strName.rfind("Behavior:Actions", 0) == 0)
        return g;
    if (pProperty == m_pMaxIterationsProperty || pProperty == m_pMaxAngleProperty ||
        pProperty == m_pGiveUpActionProperty || pProperty == m_pObstructionDistanceProperty)
        return false;
    // The properties that SetMeshChoices keeps through UpdateCollectionProperties carry this
    // prefix and stay out of the property bar.
    if (strName.rfind("Mesh:Collections:", 0) == 0)
        return false;
    return true;
}

void CForceObject::OnTransformChanged(bool bFromParent)
{
    const EyeVec3 vScale = GetScale();
    // An exact comparison: scales that differ by the smallest rounding step count as non-uniform.
    m_bUniformScale = vScale.x == vScale.y && vScale.y == vScale.z;
    m_bGeometryDirty = true;
    // The model's batches concern just a Geometry force that is included and currently shown, so
    // moving any other force does not have them rebuilt.
    if (m_pTreeModel != nullptr && GetForceType() == eForceGeometry && m_pIncludeInModelProperty != nullptr &&
        m_pIncludeInModelProperty->GetBool() && !IsHiddenOrIsolated())
        m_pTreeModel->m_bForceMeshesChanged = true;
    EyeDisplayObject::OnTransformChanged(bFromParent);
}

// A surface made from generators gets its place from them, so such a force has no transform of its
// own. All other forces have one.
bool CForceObject::HasTransform()
{
    return !(m_eType == eForceGeometry && m_eSource == eForceSourceGenerators);
}

bool CForceObject::ContributesToBounds()
{
    return GetForceType() == eForceGeometry;
}

// Resizes the force together with its model. With f = 2 the default attenuation of 15 and falloff
// of 5 become 30 and 10, so the band grows from 10..15 to 20..30. Strengths are left as they are.
// The cached band follows when Compute sees the changed distances.
void CForceObject::Scale(float f)
{
    for (EyeProperty* pProperty : {m_pFalloffDistanceProperty, m_pAttenuationDistanceProperty,
                                   m_pAlignFalloffDistanceProperty, m_pAlignDistanceProperty})
    {
        if (pProperty != nullptr)
            pProperty->SetReal(pProperty->GetReal() * f);
    }
    SetTranslation(GetTranslation() * f);
    if (GetForceType() == eForceGeometry)
    {
        // Just a Geometry force has a surface whose size must follow. The uniform scale is
        // multiplied, so the ratio between the axes is kept.
        if (EyeProperty* pUniform = GetTransformProperty(eScaleUniform))
            pUniform->SetReal(pUniform->GetReal() * f);
    }
}

// Behaviour rows ------------------------------------------------------------------------------------

bool CForceObject::AssignBehaviorIds()
{
    if (m_pActionsProperty == nullptr)
        return false;
    bool bAssigned = false;
    const size_t nRows = m_pActionsProperty->GetRowCount();
    for (size_t i = 0; i < nRows; ++i)
    {
        EyeProperty* pId = m_pActionsProperty->GetChild(static_cast<int>(i), c_nColumnId);
        // A row that already has an id keeps it, because FindBehaviorIndex looks behaviours up by
        // id and not by row.
        if (pId == nullptr || pId->GetInt() != -1)
            continue;
        // Starts at -1, so a single new row gets id 0. Otherwise the highest id among the other
        // rows counts: with 0, 3 and -1 the new row gets id 4 and the name "Behavior 5".
        int32_t m = -1;
        for (size_t j = 0; j < nRows; ++j)
        {
            EyeProperty* pOther = m_pActionsProperty->GetChild(static_cast<int>(j), c_nColumnId);
            if (j != i && pOther != nullptr)
                m = std::max(m, pOther->GetInt());
        }
        pId->SetInt(m + 1);
        if (EyeProperty* pName = m_pActionsProperty->GetChild(static_cast<int>(i), c_nColumnName))
        {
            char szName[32];
            // The name counts from 1 while the id counts from 0, hence m + 2 against m + 1. The
            // buffer holds the text with the longest possible number.
            std::snprintf(szName, sizeof(szName), "Behavior %d", m + 2);
            pName->SetString(szName);
        }
        bAssigned = true;
    }
    return bAssigned;
}

// Rebuilds the list from the rows as they stand now, so the index in the list equals the row
// number. For any other type the list comes back empty. A missing cell gives id -1, an empty name
// or the None action.
void CForceObject::CollectBehaviors(std::vector<SForceBehavior>& vBehaviors)
{
    vBehaviors.clear();
    if (GetForceType() != eForceGeometry || m_pActionsProperty == nullptr)
        return;
    for (size_t i = 0; i < m_pActionsProperty->GetRowCount(); ++i)
    {
        const int r = static_cast<int>(i);
        EyeProperty* pId = m_pActionsProperty->GetChild(r, c_nColumnId);
        EyeProperty* pName = m_pActionsProperty->GetChild(r, c_nColumnName);
        EyeProperty* pForce = m_pActionsProperty->GetChild(r, c_nColumnForce);
        EyeProperty* pCollide = m_pActionsProperty->GetChild(r, c_nColumnCollide);
        SForceBehavior sBehavior;
        sBehavior.m_nId = pId != nullptr ? pId->GetInt() : -1;
        sBehavior.m_strName = pName != nullptr ? pName->GetString() : std::string();
        sBehavior.m_nForceAction = pForce != nullptr ? pForce->GetInt() : eForceActionNone;
        sBehavior.m_nCollideAction = pCollide != nullptr ? pCollide->GetInt() : eCollideNone;
        vBehaviors.push_back(sBehavior);
    }
}

// Reads the current rows and appends id and name pairs; what vSets already holds is kept.
void CForceObject::GetBehaviorSets(std::vector<std::pair<int32_t, std::string>>& vSets)
{
    std::vector<SForceBehavior> vBehaviors;
    CollectBehaviors(vBehaviors);
    for (const SForceBehavior& rBehavior : vBehaviors)
        vSets.emplace_back(rBehavior.m_nId, rBehavior.m_strName);
}

// nSet is an index into m_vBehaviors, not an id; FindBehaviorIndex turns an id into one. The
// stored list is used here, not the live rows, and an index outside it gives 0.
int32_t CForceObject::GetBehaviorSetAction(int32_t nSet)
{
    if (nSet < 0 || static_cast<size_t>(nSet) >= m_vBehaviors.size())
        return 0;
    return m_vBehaviors[static_cast<size_t>(nSet)].m_nCollideAction;
}

// The id -1 stands for the first behaviour. An unknown id is reported and also falls back to 0, so
// callers get an index in each case; with an empty list GetBehaviorSetAction still answers 0 for
// it.
int32_t CForceObject::FindBehaviorIndex(int32_t nId) const
{
    if (nId == -1)
        return 0;
    for (size_t i = 0; i < m_vBehaviors.size(); ++i)
    {
        if (m_vBehaviors[i].m_nId == nId)
            return static_cast<int32_t>(i);
    }
    EyePrintf(g_pSysApp, "<error>[INTERNAL] behavior ID not found. Please save your work and exit.\n");
    return 0;
}

// Splits the name into words, which also reduces runs of white space to one space, then counts up
// until no row other than nRow has the same name. "Bark" becomes "Bark 2", then "Bark 3" if that
// is taken too; "Behavior 1" becomes "Behavior 2".
std::string CForceObject::MakeUniqueBehaviorName(const std::string& strName, int32_t nRow)
{
    std::vector<std::string> vWords;
    {
        std::istringstream stream(strName);
        std::string strWord;
        while (stream >> strWord)
            vWords.push_back(strWord);
    }
    auto Join = [&vWords]()
    {
        std::string s;
        for (size_t i = 0; i < vWords.size(); ++i)
            s += (i != 0 ? " " : "") + vWords[i];
        return s;
    };
    // A name of nothing but white space has no words and is kept as it is. If it clashes, the
    // number is its first word and the result is "2".
    std::string strText = vWords.empty() ? strName : Join();
    if (m_pActionsProperty == nullptr)
        return strText;
    const size_t nRows = m_pActionsProperty->GetRowCount();
    for (size_t r = 0; r < nRows; ++r)
    {
        if (static_cast<int32_t>(r) == nRow)
            continue;
        EyeProperty* pName = m_pActionsProperty->GetChild(static_cast<int>(r), c_nColumnName);
        if (pName == nullptr || pName->GetString() != strText)
            continue;
        // A clash: count the last word up (or append " 2") and scan again from the first row.
        const std::string& rLast = vWords.empty() ? std::string() : vWords.back();
        char* pEnd = nullptr;
        // The last word counts as a number just when strtol consumes all of it: "12" is counted
        // up, while "3b" stops at the b and gets a new word instead. rLast is a copy, so changing
        // vWords below does not disturb it.
        const long n = rLast.empty() ? 0 : std::strtol(rLast.c_str(), &pEnd, 10);
        if (!rLast.empty() && pEnd != nullptr && *pEnd == '\0')
            vWords.back() = std::to_string(n + 1);
        else
            vWords.push_back("2");
        strText = Join();
        // The largest unsigned value, which the loop's ++r wraps to 0. The scan must restart
        // because the new name may equal one in a row already passed. It ends because the number
        // grows and the rows are finite.
        r = static_cast<size_t>(-1);
    }
    return strText;
}

// Asset choices and small helpers -------------------------------------------------------------------

namespace
{
// Puts "None" with the value 0 ahead of the assets and keeps the current choice if its id is still
// listed. With ids 4 and 7 in the list, a stored 7 stays while a stored 5 falls back to 0.
void SetAssetChoices(EyeProperty* pProperty, const std::vector<std::pair<std::string, int32_t>>& vAssets)
{
    if (pProperty == nullptr)
        return;
    std::vector<std::string> vNames = {"None"};
    std::vector<int32_t> vValues = {0};
    bool bKnown = pProperty->GetInt() == 0;
    for (const auto& [strName, nId] : vAssets)
    {
        vNames.push_back(strName);
        vValues.push_back(nId);
        bKnown = bKnown || nId == pProperty->GetInt();
    }
    pProperty->SetChoices(vNames, vValues);
    if (!bKnown)
        pProperty->SetInt(0);
}
} // namespace

void CForceObject::SetMaterialChoices(const std::vector<std::pair<std::string, int32_t>>& vMaterials)
{
    SetAssetChoices(m_pMaterialProperty, vMaterials);
    // The scenes go with the material list; marking the geometry dirty has the next preparation
    // build them again, so that no Geometry force goes silent.
    ReleaseScenes();
    m_bGeometryDirty = true;
}

// Refreshes the mesh list and then the collection properties, which are built from the same names
// and ids. The reload flags are set even if the chosen id stayed the same, since the asset behind
// it may have changed.
void CForceObject::SetMeshChoices(const std::vector<std::pair<std::string, int32_t>>& vMeshes)
{
    SetAssetChoices(m_pMeshProperty, vMeshes);
    ReleaseScenes();
    if (GetForceType() == eForceGeometry)
    {
        m_bReloadModels = true;
        m_bRebuildDisplayMesh = true;
        m_bGeometryDirty = true;
        m_bGeometrySourceChanged = true;
    }
    std::vector<SCollectionRecord> vCollections;
    vCollections.reserve(vMeshes.size());
    for (const std::pair<std::string, int32_t>& mesh : vMeshes)
        vCollections.push_back(SCollectionRecord{mesh.first, mesh.second});
    UpdateCollectionProperties(this, m_vCollections, vCollections, "Mesh:Collections:");
    // During a load the change is computed at once. IsLoadingDocument is true in that pass, so
    // stored names are kept.
    if (IsLoadingDocument())
        Update();
}

// Switches on the property of the matching collection. An id that is not in the list changes
// nothing.
void CForceObject::EnableCollection(int32_t nCollectionId)
{
    for (SCollectionProperty& entry : m_vCollections)
    {
        if (entry.m_nCollectionId == nCollectionId && entry.m_pProperty != nullptr)
            entry.m_pProperty->SetBool(true);
    }
}

void CForceObject::DrawMeshNormals(int32_t) {}

void CForceObject::CollectOcclusionMeshes(std::vector<CGpuBatch*>&, std::vector<int32_t>&, std::vector<bool>&,
                                          std::vector<EyeMatrix4>&)
{
}

// With bNeedMaterial the mesh must also have a real material, since 0 is the "None" entry.
bool CForceObject::IsIncludedInModel(bool bNeedMaterial)
{
    if (GetForceType() != eForceGeometry || !m_pIncludeInModelProperty->GetBool())
        return false;
    return !bNeedMaterial || m_pMaterialProperty->GetInt() > 0;
}

// A new count reloads the models of a Geometry force; other types just store it. The redraw is
// requested even when the count stays the same.
void CForceObject::SetDisplayLodCount(int32_t nCount)
{
    if (nCount != m_nDisplayLodCount)
    {
        m_nDisplayLodCount = nCount;
        if (GetForceType() == eForceGeometry)
        {
            m_bReloadModels = true;
            m_bRebuildDisplayMesh = true;
        }
    }
    RequestRedraw();
}

void CForceObject::ResetLightmapScale()
{
    if (m_pLightmapScaleProperty != nullptr)
        m_pLightmapScaleProperty->SetReal(1.0);
}

// -1 means the force has no mesh setting in use, while 0 means a Geometry force with "None"
// chosen.
int32_t CForceObject::GetMeshAssetId()
{
    return GetForceType() == eForceGeometry && m_pMeshProperty != nullptr ? m_pMeshProperty->GetInt() : -1;
}

std::string CForceObject::GetForceKindName()
{
    return GetForceTypeName(GetForceType());
}

void CForceObject::ResolveGeneratorSet(std::vector<CGenerator*>& vGenerators)
{
    m_cGeneratorSet.ResolveList(vGenerators);
}

// Replaces the whole set, then runs the same follow-up as an undo that changed it. The follow-up
// runs once after all inserts and is not skipped when the new set equals the old one.
void CForceObject::SetGenerators(const std::vector<CGenerator*>& vGenerators)
{
    m_cGeneratorSet.Clear();
    for (CGenerator* pGenerator : vGenerators)
        m_cGeneratorSet.Insert(pGenerator);
    OnGeneratorSetChanged();
}

// Must follow each change of the set's membership. It marks the surface and the indicator as out
// of date and then the whole model, not just this force.
void CForceObject::OnGeneratorSetChanged()
{
    m_bGeometryDirty = true;
    m_bGeometrySourceChanged = true;
    m_bIndicatorDirty = true;
    // Every generator that grows against the surface grows again.
    if (m_pTreeModel != nullptr)
        m_pTreeModel->MarkAllDirty();
}

void CForceObject::BuildGeneratorScene(CGenerator*) {}

bool CForceObject::AffectsGenerator(const CGenerator*)
{
    return false;
}

bool CForceObject::GetExportMesh(int32_t, SForceExportMesh&)
{
    return false;
}

float CForceObject::GetDrawSize()
{
    return 1.0f;
}

// Property readers ----------------------------------------------------------------------------------

int32_t CForceObject::GetForceType()
{
    return m_pTypeProperty ? m_pTypeProperty->GetInt() : -1;
}

bool CForceObject::IsForceEnabled()
{
    return m_pEnabledProperty && m_pEnabledProperty->GetBool();
}

// Like the other readers here it goes through the pointer kept since construction, and a missing
// property gives a neutral value, here 0.
float CForceObject::GetAlignStrength()
{
    return m_pAlignStrengthProperty ? static_cast<float>(m_pAlignStrengthProperty->GetReal()) : 0.0f;
}

float CForceObject::GetStrength()
{
    return m_pStrengthProperty ? static_cast<float>(m_pStrengthProperty->GetReal()) : 0.0f;
}

// Reads the profile of "Animation:Growth:Lifetime %" at t. Without the property the result is 1
// for each t.
float CForceObject::EvaluateLifetimeCurve(float t)
{
    if (!m_pLifetimeProperty)
        return 1.0f;
    return EvaluateCurve(&m_pLifetimeProperty->GetProfileSpline(), t);
}
