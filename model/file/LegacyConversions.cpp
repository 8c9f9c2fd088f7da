// The property conversions of the legacy-generator upgrade: which legacy property becomes which
// current one, with which value changes on the way.

#include "model/file/LegacyUpgrade.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

// Carries the settings of old-style generators over to their replacements, property by property,
// looked up by name. GetLegacyKind tells which kind a template is; the spine, branch and leaf
// conversions then fill a replacement that already exists, while the cap and frond conversions
// create companion generators below the new branch. Companions, their links and the cutout meshes
// already given out are collected in the SLegacyUpgradeRun passed through the calls, so one run
// shares them. A name that finds no property makes its step do nothing, without a message. Undo
// records all go under the name defined here.
const char* const g_szUpgradeUndoName = "Upgrade generator";

// The kind is decided by an exact match of the template's class name; any other class, and a null
// template, gives eLegacyNone.
ELegacyKind GetLegacyKind(const CNode* pTemplate)
{
    if (pTemplate == nullptr)
        return eLegacyNone;
    // The cast is needed because GetClassName cannot be called through a const pointer.
    const std::string strKind = const_cast<CNode*>(pTemplate)->GetClassName();
    if (strKind == "Spine")
        return eLegacySpine;
    if (strKind == "SubDiv")
        return eLegacySubDiv;
    if (strKind == "Leaf")
        return eLegacyLeaf;
    return eLegacyNone;
}

namespace
{
// Accepts a null generator, which makes all the operations built on it harmless for a missing
// side.
EyeProperty* Find(CGenerator* pGenerator, const std::string& strName)
{
    return pGenerator != nullptr ? pGenerator->FindProperty(strName) : nullptr;
}

// Null both for a missing property and for one that is not a curve, so the cast is made only after
// the type test.
CSplineProperty* Curve(CGenerator* pGenerator, const std::string& strName)
{
    EyeProperty* pProperty = Find(pGenerator, strName);
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// The counterpart of Curve for tables: null when the name is missing or belongs to a property
// without rows.
EyeMultiProperty* Table(CGenerator* pGenerator, const std::string& strName)
{
    EyeProperty* pProperty = Find(pGenerator, strName);
    return pProperty != nullptr && pProperty->IsMultiProperty() ? static_cast<EyeMultiProperty*>(pProperty)
                                                                : nullptr;
}

// The number a property holds: a curve's Value, a plain property's value; fDefault when missing.
float NumberOf(CGenerator* pGenerator, const std::string& strName, float fDefault = 0.0f)
{
    EyeProperty* pProperty = Find(pGenerator, strName);
    if (pProperty == nullptr)
        return fDefault;
    if (pProperty->IsSplineProperty())
        return static_cast<CSplineProperty*>(pProperty)->m_fValue;
    if (pProperty->GetType() == EyeProperty::eReal)
        return static_cast<float>(pProperty->GetReal());
    if (pProperty->GetType() == EyeProperty::eBoolean)
        return pProperty->GetBool() ? 1.0f : 0.0f;
    return static_cast<float>(pProperty->GetInt());
}

// A choice or switch of old; nDefault when missing.
int ChoiceOf(CGenerator* pGenerator, const std::string& strName, int nDefault)
{
    EyeProperty* pProperty = Find(pGenerator, strName);
    if (pProperty == nullptr)
        return nDefault;
    if (pProperty->IsSplineProperty())
        return static_cast<int>(static_cast<CSplineProperty*>(pProperty)->m_fValue);
    if (pProperty->GetType() == EyeProperty::eBoolean)
        return pProperty->GetBool() ? 1 : 0;
    return pProperty->GetInt();
}

// A missing switch counts as off, because the default passed is 0.
bool IsOn(CGenerator* pGenerator, const std::string& strName)
{
    return ChoiceOf(pGenerator, strName, 0) != 0;
}

// One cell or property into another: curves in upgrade mode, other values by type and raw bits.
void CopyValue(EyeProperty* pFrom, EyeProperty* pTo)
{
    if (pFrom == nullptr || pTo == nullptr || pFrom == pTo)
        return;
    if (pFrom->IsSplineProperty() && pTo->IsSplineProperty())
    {
        static_cast<CSplineProperty*>(pTo)->Assign(*static_cast<CSplineProperty*>(pFrom));
        return;
    }
    if (pFrom->IsSplineProperty() || pTo->IsSplineProperty() || pFrom->IsMultiProperty() ||
        pTo->IsMultiProperty())
        return;
    const int32_t eFrom = pFrom->GetType(), eTo = pTo->GetType();
    if (eFrom != eTo)
    {
        // Only numbers change their type; a value of any other type cannot be read as this one.
        const bool bNumbers = (eFrom == EyeProperty::eInteger || eFrom == EyeProperty::eReal) &&
                              (eTo == EyeProperty::eInteger || eTo == EyeProperty::eReal);
        if (!bNumbers)
            return;
        // The target takes on the source's type first. SetValue hands over the raw value, which
        // would be misread if an integer target received the bits of a real.
        pTo->ChangeType(eFrom);
    }
    pFrom->Refresh();
    pTo->SetValue(pFrom->GetValue());
}

// The operations of the conversion tables. Each does nothing when a named property is missing.
void Copy(CGenerator* pOld, const char* szFrom, CGenerator* pNew, const char* szTo)
{
    CSplineProperty* pFrom = Curve(pOld, szFrom);
    CSplineProperty* pTo = Curve(pNew, szTo);
    if (pFrom != nullptr && pTo != nullptr)
        pTo->Assign(*pFrom);
}

// Transfers just the profile curve and leaves value and variance alone, so it can follow a Zero on
// the same target without undoing it.
void CopyProfile(CGenerator* pOld, const char* szFrom, CGenerator* pNew, const char* szTo)
{
    CSplineProperty* pFrom = Curve(pOld, szFrom);
    CSplineProperty* pTo = Curve(pNew, szTo);
    if (pFrom == nullptr || pTo == nullptr)
        return;
    // Either curve may still lack its profile object, so both are made to exist before the
    // pointers are followed. The contents are then assigned, not the pointer, and the two
    // generators share nothing.
    pFrom->EnsureProfileCurve();
    pTo->EnsureProfileCurve();
    *pTo->m_pProfileCurve = *pFrom->m_pProfileCurve;
}

void CopySwitch(CGenerator* pOld, const char* szFrom, CGenerator* pNew, const char* szTo)
{
    EyeProperty* pFrom = Find(pOld, szFrom);
    EyeProperty* pTo = Find(pNew, szTo);
    if (pFrom == nullptr || pTo == nullptr)
        return;
    pFrom->Refresh();
    pTo->SetBool(pFrom->GetBool());
}

void CopyNumber(CGenerator* pOld, const char* szFrom, CGenerator* pNew, const char* szTo)
{
    EyeProperty* pFrom = Find(pOld, szFrom);
    EyeProperty* pTo = Find(pNew, szTo);
    if (pFrom != nullptr && pTo != nullptr)
        pTo->SetInt(pFrom->GetInt());
}

// Value (and for Zero also Variance) of a curve; a plain number property takes the value instead.
void SetNumber(CGenerator* pGenerator, const char* szName, float fValue)
{
    EyeProperty* pProperty = Find(pGenerator, szName);
    if (pProperty == nullptr)
        return;
    if (pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else if (pProperty->GetType() == EyeProperty::eReal)
        pProperty->SetReal(fValue);
    else if (pProperty->GetType() == EyeProperty::eInteger)
        pProperty->SetInt(static_cast<int32_t>(fValue));
}

// A zeroed curve must lose its variance too, or random variation would still add to a part that is
// meant to contribute nothing.
void Zero(CGenerator* pGenerator, const char* szName)
{
    SetNumber(pGenerator, szName, 0.0f);
    if (CSplineProperty* pCurve = Curve(pGenerator, szName))
        pCurve->SetVariance(0.0f);
}

// Reads the current value and writes the product back, so it has to come after the Copy that fills
// the property. A missing property reads as 0 and is then not written.
void Times(CGenerator* pGenerator, const char* szName, float fFactor)
{
    SetNumber(pGenerator, szName, NumberOf(pGenerator, szName) * fFactor);
}

// Like Times, this builds on the value already there and must follow the Copy of the same
// property.
void Plus(CGenerator* pGenerator, const char* szName, float fAdd)
{
    SetNumber(pGenerator, szName, NumberOf(pGenerator, szName) + fAdd);
}

// Writes the choice's number as an integer, without checking that the property offers it.
void SetChoice(CGenerator* pGenerator, const char* szName, int nValue)
{
    if (EyeProperty* pProperty = Find(pGenerator, szName))
        pProperty->SetInt(nValue);
}

void ParentCurvesOn(CGenerator* pGenerator, const char* szName)
{
    if (CSplineProperty* pCurve = Curve(pGenerator, szName))
        pCurve->SetCurveOptions(true, false);
}

void RoundingOn(CGenerator* pGenerator, const char* szName)
{
    if (CSplineProperty* pCurve = Curve(pGenerator, szName))
        pCurve->SetHalfOffsetFlag(true);
}

// Without a running application nothing is recorded and the conversion goes on. bCreated tells
// objects made by the upgrade from existing ones that it changes.
void Record(EyeBase* pObject, bool bCreated)
{
    if (g_pSysApp != nullptr && pObject != nullptr)
        g_pSysApp->AddUndo(pObject, g_szUpgradeUndoName, bCreated);
}

// Spine length, the same for both spine kinds.
void ConvertLength(CGenerator* pOld, CGenerator* pNew)
{
    if (ChoiceOf(pOld, "Spine:Length style", 0) == 0)
    {
        Copy(pOld, "Spine:Length", pNew, "Spine:Length:Absolute");
        Zero(pNew, "Spine:Length:+ % of parent");
        CopyProfile(pOld, "Spine:Length", pNew, "Spine:Length:Absolute");
    }
    else
    {
        Copy(pOld, "Spine:Length %", pNew, "Spine:Length:+ % of parent");
        Zero(pNew, "Spine:Length:Absolute");
        CopyProfile(pOld, "Spine:Length %", pNew, "Spine:Length:Absolute");
    }
}

void ConvertForces(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew)
{
    // The new generator is matched to the model's forces before the strengths are copied onto it.
    pNew->SyncForces(rModel.m_vForces);
    pOld->CopyForceStrengths(pNew);
}

// Used by both branch conversions, whose old generators share these property names.
void ConvertDisplacementAndMaterials(CGenerator* pOld, CGenerator* pNew)
{
    CopyNumber(pOld, "Displacement:Branch:Source", pNew, "Displacement:Source");
    Copy(pOld, "Displacement:Branch:Amount", pNew, "Displacement:Amount");
    Copy(pOld, "Displacement:Branch:U tile", pNew, "Displacement:U scale");
    Copy(pOld, "Displacement:Branch:V tile", pNew, "Displacement:V scale");
    // The new amount is half the old one: 0.8 becomes 0.4. Being a Times, it must stay after the
    // Copy of the amount.
    Times(pNew, "Displacement:Amount", 0.5f);
    CopyMultiPropertyByName(pOld, "Materials:Branch", pNew, "Materials:Branch");
}

void ConvertTextureCoordinates(CGenerator* pOld, CGenerator* pNew)
{
    // The old style packs two choices into one number. 0 and 1 make U relative, 2 and 3 make it
    // absolute; 0 and 2 give V style 1, 1 and 3 give V style 0. Style 2, for example, ends with an
    // absolute, rounded U and V style 1. Any other number leaves both U amounts as they are.
    const int s = ChoiceOf(pOld, "Texture Coordinates:Base:Style", 0);
    if (s == 0 || s == 1)
    {
        Copy(pOld, "Texture Coordinates:Base:U tile", pNew, "UV Mapping:U:+ Relative");
        Zero(pNew, "UV Mapping:U:Absolute");
    }
    else if (s == 2 || s == 3)
    {
        Copy(pOld, "Texture Coordinates:Base:U tile", pNew, "UV Mapping:U:Absolute");
        RoundingOn(pNew, "UV Mapping:U:Absolute");
        Zero(pNew, "UV Mapping:U:+ Relative");
    }
    Copy(pOld, "Texture Coordinates:Base:Twist", pNew, "UV Mapping:U:Twist:Amount");
    CopySwitch(pOld, "Texture Coordinates:Base:Flip twist", pNew, "UV Mapping:U:Twist:Random flip");
    SetChoice(pNew, "UV Mapping:V:Style", (s == 0 || s == 2) ? 1 : 0);
    Copy(pOld, "Texture Coordinates:Base:V tile", pNew, "UV Mapping:V:Scale");
    Copy(pOld, "Texture Coordinates:Base:V offset", pNew, "UV Mapping:V:Offset");
}

// The old number of flares drives the noise scale, and the old length the radius. Four flares of
// length 0.5 give radius 5, noise scale 1.4 and pinch 0.9. With no flares the radius and noise
// scale are 0, whatever the old length says.
void ConvertFlares(CGenerator* pOld, CGenerator* pNew)
{
    const float n = NumberOf(pOld, "Branch:Flares:Number");
    SetNumber(pNew, "Displacement:Flares:Radius",
              n > 0.0f ? NumberOf(pOld, "Branch:Flares:Length") * 10.0f : 0.0f);
    SetNumber(pNew, "Displacement:Flares:Noise scale", n * 0.35f);
    SetNumber(pNew, "Displacement:Flares:Pinch", 0.9f);
}

// A companion of the new branch generator: made from the template, recorded as created, linked below
// the branch generator by a new link that joins the model's links after the conversion.
CGenerator* MakeCompanion(CTreeModel& rModel, CGenerator* pNewBranch, CNode* pTemplate,
                          SLegacyUpgradeRun& rRun)
{
    if (pTemplate == nullptr || pNewBranch == nullptr)
        return nullptr;
    CGenerator* pCompanion = rModel.CreateGenerator(pTemplate, false);
    if (pCompanion == nullptr)
        return nullptr;
    // It joins the generator list at the end of the run, after every replacement.
    std::vector<CGenerator*>& rList = rModel.m_vGenerators;
    // Taken out of the model's list here and kept in the run's list instead; the caller of the run
    // has to put it back, as nothing in this function does.
    rList.erase(std::remove(rList.begin(), rList.end(), pCompanion), rList.end());
    Record(pCompanion, true);
    pCompanion->SetLevel(pNewBranch->GetLevel());
    // The link is held by raw pointer and handed over through m_vNewLinks below, so whoever
    // finishes the run must add it to the model.
    CLink* pLink = new CLink(&rModel);
    Record(pLink, true);
    pLink->SetParent(pNewBranch);
    pLink->SetChild(pCompanion);
    // These two flags are set by hand, since the new link is not yet among the model's links.
    pNewBranch->m_bHasDescendants = true;
    pCompanion->m_bEverBeenLinked = true;
    rRun.m_vCompanionGenerators.push_back(pCompanion);
    rRun.m_vNewLinks.push_back(pLink);
    // Every companion, cap or frond, starts with this choice at 1.
    SetChoice(pCompanion, "Generation:Shared:Extend parent", 1);
    return pCompanion;
}

// A new row of a material table; a mesh column starts at "Any" (a mesh choice the row's material
// does not offer would clear the row at the next refresh of the mesh choices).
EyeProperty* AppendRow(EyeMultiProperty* pTable)
{
    // Returns the row's first cell, which in the material tables written here is the material, or
    // null when the table refuses another row. The new row is taken to be the last one.
    EyeProperty* pFirst = pTable->AddRow();
    if (pFirst == nullptr)
        return nullptr;
    for (EyeProperty* pCell : pTable->GetRow(static_cast<int>(pTable->GetRowCount()) - 1))
    {
        const std::string_view strName = pCell->GetStoredName();
        // The length test comes first because size minus 5 would wrap around for a shorter name.
        if (strName.size() >= 5 && strName.substr(strName.size() - 5) == ":Mesh")
            pCell->SetInt(-10);
    }
    return pFirst;
}

// Two values stand for no material in these tables, so tests have to go through here instead of
// comparing with 0 alone.
bool NoMaterial(int nMaterial)
{
    return nMaterial == 0 || nMaterial == -2;
}

// Looks through the children of each ancestor, that is the branch's siblings and the siblings of
// its ancestors, for the named table. The first row with a material wins, in the order the model
// lists ancestors and children; 0 means none was found.
int FindCompanionMaterial(CGenerator* pNewBranch, CTreeModel& rModel, const char* szTable)
{
    std::vector<CGenerator*> vAncestors;
    rModel.GetAncestors(pNewBranch, vAncestors);
    for (CGenerator* pAncestor : vAncestors)
    {
        std::vector<CGenerator*> vChildren;
        rModel.GetChildren(pAncestor, vChildren);
        for (CGenerator* pChild : vChildren)
        {
            EyeMultiProperty* pTable = Table(pChild, szTable);
            if (pTable == nullptr)
                continue;
            for (size_t i = 0; i < pTable->GetRowCount(); ++i)
            {
                EyeProperty* pMaterial = pTable->GetChild(static_cast<int>(i), 0);
                if (pMaterial != nullptr && !NoMaterial(pMaterial->GetInt()))
                    return pMaterial->GetInt();
            }
        }
    }
    return 0;
}

// Rows without a material take the one a neighbouring companion chose; a table without rows gets one
// only when a material is found.
void FillInMaterial(EyeMultiProperty* pTable, int (*pfnLookup)(CGenerator*, CTreeModel&),
                    CGenerator* pNewBranch, CTreeModel& rModel)
{
    if (pTable == nullptr)
        return;
    if (pTable->GetRowCount() == 0)
    {
        const int nMaterial = pfnLookup(pNewBranch, rModel);
        if (NoMaterial(nMaterial))
            return;
        if (EyeProperty* pFirst = AppendRow(pTable))
            pFirst->SetInt(nMaterial);
        return;
    }
    for (size_t i = 0; i < pTable->GetRowCount(); ++i)
    {
        EyeProperty* pMaterial = pTable->GetChild(static_cast<int>(i), 0);
        if (pMaterial == nullptr || !NoMaterial(pMaterial->GetInt()))
            continue;
        const int nMaterial = pfnLookup(pNewBranch, rModel);
        if (!NoMaterial(nMaterial))
            pMaterial->SetInt(nMaterial);
    }
}

// The weight cell of a material row: its curve column.
EyeProperty* WeightCell(EyeMultiProperty* pTable, int nRow)
{
    for (EyeProperty* pCell : pTable->GetRow(nRow))
        if (pCell != nullptr && pCell->IsSplineProperty())
            return pCell;
    return nullptr;
}

// Legacy rows (mesh, material, weight) into current rows (material, weight); the material carries the
// mesh as its cutout mesh. A material takes the mesh of the first row naming it in the whole run, and
// a mesh goes to one material only.
void ConvertRows(CTreeModel& rModel, EyeMultiProperty* pFrom, EyeMultiProperty* pTo, bool bLeafConversion,
                 SLegacyUpgradeRun& rRun)
{
    if (pFrom == nullptr || pTo == nullptr)
        return;
    // Rows a new generator starts with are removed from the end, so that only converted rows
    // remain.
    while (pTo->GetRowCount() > 0)
        pTo->RemoveRow(static_cast<int>(pTo->GetRowCount()) - 1);
    // The rows that stay: (row, material). The cutout meshes are given first, so that the new
    // generator's material choices list the materials that now carry one.
    std::vector<std::pair<int, int>> vKept;
    for (size_t i = 0; i < pFrom->GetRowCount(); ++i)
    {
        EyeProperty* pMesh = pFrom->GetChild(static_cast<int>(i), 0);
        EyeProperty* pMaterial = pFrom->GetChild(static_cast<int>(i), 1);
        if (pMesh == nullptr || pMaterial == nullptr)
            continue;
        const int nMesh = pMesh->GetInt();
        const int nMaterial = pMaterial->GetInt();
        // A row missing its mesh or its material is dropped altogether, not carried over half
        // filled.
        if (nMesh == 0 || nMaterial == 0)
            continue;
        vKept.emplace_back(static_cast<int>(i), nMaterial);
        // With rows (mesh 5, material 1), (mesh 5, material 2) and (mesh 6, material 1) all three
        // are kept, but only the first sets a cutout: mesh 5 is then taken for material 2, and
        // material 1 already has one. The sets live in the run, so rows of generators converted
        // earlier count as well.
        if (rRun.m_setCutoutMaterialIds.count(nMaterial) == 0 && rRun.m_setCutoutMeshIds.count(nMesh) == 0)
        {
            // The library changes too: the step restores it.
            if (!rRun.m_bAssetsRecorded)
            {
                // Recorded before the first change and once per run, so the step holds the library
                // as it was before any cutout was set.
                Record(GetAssetsObject(rModel), false);
                rRun.m_bAssetsRecorded = true;
            }
            SetMaterialCutoutMesh(rModel.GetAssets(), nMaterial, nMesh, bLeafConversion);
            rRun.m_setCutoutMaterialIds.insert(nMaterial);
            rRun.m_setCutoutMeshIds.insert(nMesh);
        }
    }
    // Skipped when no row is kept, as the choices cannot matter then.
    if (CGenerator* pOwner = dynamic_cast<CGenerator*>(pTo->GetContainer());
        pOwner != nullptr && !vKept.empty())
        rModel.RefreshMaterialChoices(std::vector<CGenerator*>{pOwner}, false);
    for (const auto& [nRow, nMaterial] : vKept)
    {
        EyeProperty* pFirst = AppendRow(pTo);
        if (pFirst == nullptr)
            continue;
        pFirst->SetInt(nMaterial);
        // The weight column: a kind whose rows also choose a mesh has it after the mesh column.
        CopyValue(WeightCell(pFrom, nRow), WeightCell(pTo, static_cast<int>(pTo->GetRowCount()) - 1));
    }
}
} // namespace

// Generation settings have the same names in old and new generators, so no table is needed. Any
// stored name containing the word is taken, wherever it stands; names unknown to the new generator
// come back null and are passed over.
void CopyGenerationProperties(CTreeModel&, CGenerator* pOld, CGenerator* pNew)
{
    if (pOld == nullptr || pNew == nullptr)
        return;
    std::vector<EyeProperty*> vProperties;
    pOld->GetProperties(vProperties, false);
    for (EyeProperty* pFrom : vProperties)
    {
        // Tables are skipped because CopyValue does not copy them.
        if (pFrom == nullptr || pFrom->IsMultiProperty())
            continue;
        const std::string strName(pFrom->GetStoredName());
        if (strName.find("Generation") == std::string::npos)
            continue;
        CopyValue(pFrom, pNew->FindProperty(strName));
    }
}

// Replaces all rows of the new table by the old ones. Cells are matched by position, not by name,
// so the leading columns of both tables must mean the same.
void CopyMultiPropertyByName(CGenerator* pOld, const std::string& strOldName, CGenerator* pNew,
                             const std::string& strNewName)
{
    EyeMultiProperty* pFrom = Table(pOld, strOldName);
    EyeMultiProperty* pTo = Table(pNew, strNewName);
    if (pFrom == nullptr || pTo == nullptr)
        return;
    while (pTo->GetRowCount() > 0)
        pTo->RemoveRow(static_cast<int>(pTo->GetRowCount()) - 1);
    for (size_t i = 0; i < pFrom->GetRowCount(); ++i)
    {
        if (pTo->AddRow() == nullptr)
            break;
        const std::vector<EyeProperty*> vFrom = pFrom->GetRow(static_cast<int>(i));
        const std::vector<EyeProperty*> vTo = pTo->GetRow(static_cast<int>(pTo->GetRowCount()) - 1);
        // Extra columns on either side are ignored; surplus cells of the new table keep their
        // defaults.
        for (size_t j = 0; j < std::min(vFrom.size(), vTo.size()); ++j)
            CopyValue(vFrom[j], vTo[j]);
    }
}

void ConvertLegacySpineProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew, bool bTrunk)
{
    ConvertLength(pOld, pNew);
    Copy(pOld, "Spine:Start angle", pNew, "Spine:Orientation:Start angle");
    // For a trunk the shift of 0.5 comes before the sign is dropped: -0.7 becomes -0.2 and then
    // 0.2. Swapping the two steps would give 1.2.
    if (bTrunk)
        Plus(pNew, "Spine:Orientation:Start angle", 0.5f);
    SetNumber(pNew, "Spine:Orientation:Start angle",
              std::fabs(NumberOf(pNew, "Spine:Orientation:Start angle")));
    Copy(pOld, "Spine:Alignment", pNew, "Spine:Orientation:Alignment");
    Copy(pOld, "Spine:Roll", pNew, "Spine:Orientation:Roll");
    Copy(pOld, "Spine:Break chance", pNew, "Spine:Break:Chance");
    Copy(pOld, "Spine:Break spot", pNew, "Spine:Break:Spot");
    if (IsOn(pOld, "Spine:Perturbance"))
    {
        Copy(pOld, "Spine:Disturbance", pNew, "Spine:Noise:Late:Amount");
        Copy(pOld, "Spine:Jink amount", pNew, "Spine:Noise:Early:Amount");
        // Frequency turns into a threshold by running the other way: 0.2 gives 0.8, so a higher
        // frequency means a lower threshold.
        SetNumber(pNew, "Spine:Noise:Early:Threshold", 1.0f - NumberOf(pOld, "Spine:Jink frequency"));
        Times(pNew, "Spine:Noise:Late:Amount", 1.5f);
    }
    else
    {
        // With the switch off, or missing, both noise amounts are cleared so that the new
        // generator's defaults add none. The threshold can stay, as it is not an amount.
        Zero(pNew, "Spine:Noise:Late:Amount");
        Zero(pNew, "Spine:Noise:Early:Amount");
    }
    ConvertForces(rModel, pOld, pNew);
}

void ConvertLegacyBranchProperties(CTreeModel&, CGenerator* pOld, CGenerator* pNew, bool bTrunk)
{
    // An old generator that drew no branch still needs the new one as parent of its companions, so
    // the choice is changed and the generator stays.
    if (!IsOn(pOld, "Geometry Types:Branch"))
        SetChoice(pNew, "Skin:Type", 3);
    // A trunk is treated as absolute whatever its style says.
    if (ChoiceOf(pOld, "Branch:Radius style", 0) == 0 || bTrunk)
    {
        Copy(pOld, "Branch:Radius", pNew, "Skin:Radius:Absolute");
        Zero(pNew, "Skin:Radius:+ % of parent");
    }
    else
    {
        Copy(pOld, "Branch:Radius", pNew, "Skin:Radius:+ % of parent");
        Zero(pNew, "Skin:Radius:Absolute");
        ParentCurvesOn(pNew, "Skin:Radius:+ % of parent");
    }
    // Runs for both styles and always lands on the absolute curve, even when its value has just
    // been zeroed.
    CopyProfile(pOld, "Branch:Radius", pNew, "Skin:Radius:Absolute");
    CopySwitch(pOld, "Branch:Clamp radius", pNew, "Skin:Radius:Clamp to parent");
    CopySwitch(pOld, "Branch:Welding:Enabled", pNew, "Skin:Welding:Enabled");
    Copy(pOld, "Branch:Light seam reduction", pNew, "Skin:Light seam reduction");
    Copy(pOld, "Branch:Roll", pNew, "Skin:Roll");
    ConvertDisplacementAndMaterials(pOld, pNew);
    ConvertTextureCoordinates(pOld, pNew);

    // A missing multiplier must default to 1; the usual default of 0 would wipe out every segment
    // count further down.
    const float m = NumberOf(pOld, "Segments:Multiplier", 1.0f);
    CopyNumber(pOld, "Segments:Accuracy", pNew, "Segments:Accuracy");
    // Again two choices in one number. 0 and 1 make the length relative, 2 and 3 absolute; 0 and 2
    // make the radial count relative, 1 and 3 absolute. The two chains of tests below each read
    // one half.
    const int t = ChoiceOf(pOld, "Segments:Style", 0);
    if (t == 0 || t == 1)
    {
        // The space before the plus sign is part of these names, unlike in the spine and radius
        // names.
        Copy(pOld, "Segments:Length", pNew, "Segments:Length: + Relative");
        Zero(pNew, "Segments:Length:Absolute");
        Times(pNew, "Segments:Length: + Relative", 0.04f);
    }
    else if (t == 2 || t == 3)
    {
        Copy(pOld, "Segments:Length", pNew, "Segments:Length:Absolute");
        RoundingOn(pNew, "Segments:Length:Absolute");
        Zero(pNew, "Segments:Length: + Relative");
    }
    CopyProfile(pOld, "Segments:Length", pNew, "Segments:Length:Absolute");
    Copy(pOld, "Segments:Optimization", pNew, "Segments:Length:Optimization");
    if (t == 0 || t == 2)
    {
        Copy(pOld, "Segments:Radial", pNew, "Segments:Radial: + Relative");
        Zero(pNew, "Segments:Radial:Absolute");
    }
    else if (t == 1 || t == 3)
    {
        Copy(pOld, "Segments:Radial", pNew, "Segments:Radial:Absolute");
        Zero(pNew, "Segments:Radial: + Relative");
    }
    // Applied to all four parts without asking which is in use, as the zeroed ones stay 0. It must
    // come after the copies and the 0.04 scaling: a relative length of 10 with multiplier 2 ends
    // as 10 * 0.04 * 2 = 0.8.
    for (const char* szName : {"Segments:Radial:Absolute", "Segments:Radial: + Relative",
                               "Segments:Length:Absolute", "Segments:Length: + Relative"})
        Times(pNew, szName, m);
    ParentCurvesOn(pNew, "Segments:Radial: + Relative");
    ParentCurvesOn(pNew, "Segments:Length: + Relative");
    ConvertFlares(pOld, pNew);
}

// Covers in one call what the other kind splits into a spine and a branch conversion. Several
// source names differ, and this kind has no segment multiplier.
void ConvertLegacySpineVariantProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew, bool bTrunk)
{
    ConvertLength(pOld, pNew);
    Copy(pOld, "Spine:Start angle", pNew, "Spine:Orientation:Start angle");
    // Here the sign is dropped before the trunk shift, the reverse of the other spine conversion:
    // -0.7 becomes 0.7 and then 1.2.
    SetNumber(pNew, "Spine:Orientation:Start angle",
              std::fabs(NumberOf(pNew, "Spine:Orientation:Start angle")));
    if (bTrunk)
        Plus(pNew, "Spine:Orientation:Start angle", 0.5f);
    Copy(pOld, "Spine:Roll", pNew, "Spine:Orientation:Roll");
    if (IsOn(pOld, "Spine:Perturbance:Enabled"))
    {
        Copy(pOld, "Spine:Perturbance:Disturbance", pNew, "Spine:Noise:Late:Amount");
        Copy(pOld, "Spine:Perturbance:Jink amount", pNew, "Spine:Noise:Early:Amount");
        SetNumber(pNew, "Spine:Noise:Early:Threshold",
                  1.0f - NumberOf(pOld, "Spine:Perturbance:Jink frequency"));
        // Scales the early noise to a tenth, whereas the other spine kind scales the late noise by
        // 1.5.
        Times(pNew, "Spine:Noise:Early:Amount", 0.1f);
    }
    else
    {
        Zero(pNew, "Spine:Noise:Late:Amount");
        Zero(pNew, "Spine:Noise:Early:Amount");
    }
    ConvertForces(rModel, pOld, pNew);
    SetChoice(pNew, "Skin:Type", 1);
    // The old generator keeps relative and absolute radius in separate curves, so the style
    // selects the source as well as the target. Being a trunk makes no difference here.
    if (ChoiceOf(pOld, "Branch:Radius style", 0) != 0)
    {
        Copy(pOld, "Branch:Relative radius", pNew, "Skin:Radius:+ % of parent");
        Zero(pNew, "Skin:Radius:Absolute");
        ParentCurvesOn(pNew, "Skin:Radius:+ % of parent");
        CopyProfile(pOld, "Branch:Relative radius", pNew, "Skin:Radius:Absolute");
    }
    else
    {
        Copy(pOld, "Branch:Absolute radius", pNew, "Skin:Radius:Absolute");
        Zero(pNew, "Skin:Radius:+ % of parent");
    }
    ConvertDisplacementAndMaterials(pOld, pNew);
    ConvertTextureCoordinates(pOld, pNew);
    CopyNumber(pOld, "Segments:Accuracy", pNew, "Segments:Accuracy");
    // Relative and absolute length also come from separate curves; only the relative one needs the
    // factor 0.04.
    if (ChoiceOf(pOld, "Segments:Length Style", 0) == 0)
    {
        Copy(pOld, "Segments:Relative length", pNew, "Segments:Length: + Relative");
        Zero(pNew, "Segments:Length:Absolute");
        Times(pNew, "Segments:Length: + Relative", 0.04f);
        CopyProfile(pOld, "Segments:Relative length", pNew, "Segments:Length:Absolute");
    }
    else
    {
        Copy(pOld, "Segments:Absolute length", pNew, "Segments:Length:Absolute");
        RoundingOn(pNew, "Segments:Length:Absolute");
        Zero(pNew, "Segments:Length: + Relative");
    }
    // The radial count has no style in this kind and is always absolute.
    Copy(pOld, "Segments:Radial", pNew, "Segments:Radial:Absolute");
    Zero(pNew, "Segments:Radial: + Relative");
    ParentCurvesOn(pNew, "Segments:Radial: + Relative");
    ParentCurvesOn(pNew, "Segments:Length: + Relative");
    ConvertFlares(pOld, pNew);
    Copy(pOld, "Branch:Intersection:Relax scale", pNew, "Skin:Subdivision:Relax scale");
    Zero(pNew, "Skin:Subdivision:Smooth");
    Copy(pOld, "Branch:Intersection:Upper spread", pNew, "Skin:Subdivision:Upper spread");
    Copy(pOld, "Branch:Intersection:Lower spread", pNew, "Skin:Subdivision:Lower spread");
    Times(pNew, "Skin:Subdivision:Relax scale", 0.5f);
    // The old spreads count from 1 and the new ones from 0, with nothing below 0 allowed: 1.5
    // becomes 0.5 and 0.8 becomes 0. This works on the copied value, so it must follow the Copy
    // above.
    SetNumber(pNew, "Skin:Subdivision:Upper spread",
              std::max(NumberOf(pNew, "Skin:Subdivision:Upper spread") - 1.0f, 0.0f));
    SetNumber(pNew, "Skin:Subdivision:Lower spread",
              std::max(NumberOf(pNew, "Skin:Subdivision:Lower spread") - 1.0f, 0.0f));
}

namespace
{
// One line of the cap table: the new property and where to find its value in each old kind.
// ConvertCap picks one of the two source columns.
struct SCapCopy
{
    const char* m_szTo;
    const char* m_szFromSpine;
    const char* m_szFromSubDiv;
};
// Curve copies of a cap companion from either legacy kind.
const SCapCopy c_asCapCopies[] = {
    {"Segments:Rings", "Segments:Cap", "Segments:Cap rings"},
    {"Cap:Angle", "Branch:Cap:Angle", "Texture Coordinates:Cap:Angle"},
    {"Cap:Scale", "Branch:Cap:Scale", "Texture Coordinates:Cap:Coverage"},
    {"Cap:Offset", "Branch:Cap:Offset", "Cap:Offset"},
    {"Cap:Slope", "Branch:Cap:Slope", "Cap:Slope"},
    {"Cap:Lip:Thickness", "Branch:Cap:Border", "Cap:Lip"},
    {"Displacement:Amount", "Displacement:Cap:Amount", "Displacement:Cap:Amount"},
    {"Displacement:U offset", "Displacement:Cap:U offset", "Displacement:Cap:U offset"},
    {"Displacement:V offset", "Displacement:Cap:V offset", "Displacement:Cap:V offset"},
    {"Displacement:UV tile", "Displacement:Cap:UV tile", "Displacement:Cap:UV tile"},
    {"Displacement:Angle", "Displacement:Cap:Angle", "Displacement:Cap:Angle"},
};

// Builds the companion first and fills it from the table; bSpine selects the source names. The old
// rows are copied before FillInMaterial, which then only has to supply the materials they lack.
CGenerator* ConvertCap(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNewBranch, CNode* pTemplate,
                       SLegacyUpgradeRun& rRun, bool bSpine)
{
    CGenerator* pCap = MakeCompanion(rModel, pNewBranch, pTemplate, rRun);
    if (pCap == nullptr)
        return nullptr;
    for (const SCapCopy& rCopy : c_asCapCopies)
    {
        // The displacement source is a plain number and cannot go through the curve copies, so it
        // is moved along when the loop reaches the amount. The comparison uses std::string because
        // comparing the pointers would not compare the text.
        if (rCopy.m_szTo == std::string("Displacement:Amount"))
            CopyNumber(pOld, "Displacement:Cap:Source", pCap, "Displacement:Source");
        Copy(pOld, bSpine ? rCopy.m_szFromSpine : rCopy.m_szFromSubDiv, pCap, rCopy.m_szTo);
    }
    CopyMultiPropertyByName(pOld, "Materials:Cap", pCap, "Cap:Material");
    FillInMaterial(Table(pCap, "Cap:Material"), ConvertLegacyCapMaterial, pNewBranch, rModel);
    return pCap;
}
} // namespace

CGenerator* ConvertLegacyCapProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNewBranch,
                                       CNode* pCapTemplate, SLegacyUpgradeRun& rRun)
{
    // No cap is made when the switch is off or missing, and the caller gets null.
    if (!IsOn(pOld, "Geometry Types:Cap"))
        return nullptr;
    return ConvertCap(rModel, pOld, pNewBranch, pCapTemplate, rRun, true);
}

CGenerator* ConvertLegacyCapRingProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNewBranch,
                                           CNode* pCapTemplate, SLegacyUpgradeRun& rRun)
{
    // This kind has no switch to ask, so a cap is made whenever there is a template and a branch
    // to hang it on.
    return ConvertCap(rModel, pOld, pNewBranch, pCapTemplate, rRun, false);
}

// Returns null without creating anything when the old generator had no frond or no template is
// given. Unlike caps, the frond's rows go through ConvertRows, as they name a mesh that has to
// move to the material.
CGenerator* ConvertLegacyFrondProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNewBranch,
                                         CNode* pFrondTemplate, SLegacyUpgradeRun& rRun)
{
    if (!IsOn(pOld, "Geometry Types:Frond"))
        return nullptr;
    CGenerator* pFrond = MakeCompanion(rModel, pNewBranch, pFrondTemplate, rRun);
    if (pFrond == nullptr)
        return nullptr;
    Copy(pOld, "Frond:Shape:Width", pFrond, "Shape:Scale:Width");
    Copy(pOld, "Frond:Shape:Height", pFrond, "Shape:Scale:Height");
    Copy(pOld, "Frond:Start", pFrond, "Shape:Boundary:Start");
    Copy(pOld, "Frond:End", pFrond, "Shape:Boundary:End");
    Copy(pOld, "Frond:Roll", pFrond, "Shape:Roll");
    // The new roll lies one below the old: 0.25 becomes -0.75.
    Plus(pFrond, "Shape:Roll", -1.0f);
    Copy(pOld, "Frond:Normals:Alignment", pFrond, "Lighting:Alignment");
    Copy(pOld, "Frond:Normals:Spread", pFrond, "Lighting:Spread");
    Copy(pOld, "Segments:Frond shape", pFrond, "Segments:Width:Absolute");
    SetNumber(pFrond, "Segments:Width: + Relative", 0.0f);
    ConvertRows(rModel, Table(pOld, "Materials:Frond"), Table(pFrond, "Material:Frond"), false, rRun);
    // Must follow ConvertRows, which clears the table; a frond left without rows can still get one
    // from a neighbour here.
    FillInMaterial(Table(pFrond, "Material:Frond"), ConvertLegacyFrondMaterial, pNewBranch, rModel);
    return pFrond;
}

// Fills the replacement itself and makes no companion. The rows are passed with the leaf flag set,
// and rows without a material are not filled in from neighbours.
void ConvertLegacyLeafProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew,
                                 SLegacyUpgradeRun& rRun)
{
    ConvertRows(rModel, Table(pOld, "Leaves:Type"), Table(pNew, "Leaves:Type"), true, rRun);
    Copy(pOld, "Leaves:Size", pNew, "Leaves:Size");
    CopySwitch(pOld, "Leaves:Flip", pNew, "Leaves:Flip");
    CopySwitch(pOld, "Leaves:Use actual size", pNew, "Leaves:Use actual size");
    // The weld switch moves from the placement group to the leaves group.
    CopySwitch(pOld, "Placement:Weld", pNew, "Leaves:Weld");
    Copy(pOld, "Meshes:Hang", pNew, "Local Orientation:Sky influence");
    Copy(pOld, "Meshes:Alignment", pNew, "Local Orientation:Align");
    Copy(pOld, "Meshes:Up rotation", pNew, "Final Adjustments:Up");
    Copy(pOld, "Meshes:Out rotation", pNew, "Final Adjustments:Out");
    Copy(pOld, "Meshes:Right rotation", pNew, "Final Adjustments:Right");
    Copy(pOld, "Lighting:Puffiness", pNew, "Lighting:Puffiness");
    Copy(pOld, "Lighting:Global smoothing", pNew, "Lighting:Parent Puffiness:Amount");
    SetChoice(pNew, "Lighting:Parent Puffiness:Anchor", 2);
}

// Has the signature FillInMaterial expects and binds the search to the cap table, so a cap never
// takes its material from a frond.
int ConvertLegacyCapMaterial(CGenerator* pNewBranch, CTreeModel& rModel)
{
    return FindCompanionMaterial(pNewBranch, rModel, "Cap:Material");
}

// The same for fronds, limited to their own table.
int ConvertLegacyFrondMaterial(CGenerator* pNewBranch, CTreeModel& rModel)
{
    return FindCompanionMaterial(pNewBranch, rModel, "Material:Frond");
}
