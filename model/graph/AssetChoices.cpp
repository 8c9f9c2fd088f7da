// The asset library's queries with their defaults, a node's material from a material list, and the
// choice refreshes of single asset properties.
#include "model/graph/AssetChoices.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

// Puts a table of function pointers between the model and its asset library, picks one material
// for a node by season and weight, and rewrites the choice lists of asset properties. The query
// wrappers give a default when no function is registered, and the rest of the code reaches the
// library through them. A pick finds the list, expands each row into its material's members, sums
// their seasonal weights and makes one random draw. The generator's ChosenMaterialRowSlot is
// shared by a node's lists, so the first list has to be asked before the later ones. The refreshes
// note stored values before they install new choices, because new choices can bend a value.
SAssetServices g_sAssetServices;

namespace
{
// Generation messages raised here.
constexpr int32_t c_nMessageNoSeasonMaterial = 68;
constexpr int32_t c_nMessageBlownAway = 96;

// Walks from generator to tree model to library and gives null as soon as one of them is missing,
// so callers pass a null library on to the query wrappers rather than stopping.
CAssets* AssetsOf(const CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->GetTreeModel() != nullptr
               ? pGenerator->GetTreeModel()->GetAssets()
               : nullptr;
}

// Compares ids only. Names play no part, so two assets with the same name stay distinct.
bool HasId(const TAssetNameList& vList, int32_t nId)
{
    return std::any_of(vList.begin(), vList.end(),
                       [nId](const std::pair<std::string, int32_t>& entry) { return entry.second == nId; });
}

// The fixed choices followed by every asset of the list.
void BuildChoices(const TAssetNameList& vFixed, const TAssetNameList& vAssets,
                  std::vector<std::string>& vNames, std::vector<int32_t>& vValues)
{
    // Both vectors are emptied first, which lets a caller reuse the same pair for row after row,
    // as UpdateManyMeshAssetProperty does.
    vNames.clear();
    vValues.clear();
    // The order of this list is the order of the choices. With a fixed ("None", 0) and an asset
    // ("Oak", 3) the result is the names None, Oak and the values 0, 3. Entry i of one vector
    // belongs to entry i of the other, so both must grow together.
    for (const TAssetNameList* pList : {&vFixed, &vAssets})
    {
        for (const std::pair<std::string, int32_t>& entry : *pList)
        {
            vNames.push_back(entry.first);
            vValues.push_back(entry.second);
        }
    }
}

// The stored integer of a cell, read without letting its choices bend it.
int32_t RawInt(const EyeProperty* pProperty)
{
    // A missing cell reads as 0, the same number the material refresh accepts as its fixed first
    // choice.
    return pProperty != nullptr ? pProperty->GetValue().GetInt() : 0;
}

// The row's weight for the node: a curve cell evaluated by the generator, else the plain value.
float RowWeight(const CGenerator* pGenerator, CNode* pNode, EyeProperty* pWeight)
{
    // A row without a weight cell gets weight 0 and so adds nothing to the sum of the draw.
    if (pWeight == nullptr)
        return 0.0f;
    // The static_cast relies on this test. A curve cell has to go through the generator because
    // its weight depends on the node, while a plain cell gives the same weight for each node.
    if (pWeight->IsSplineProperty())
        return pGenerator->EvaluatePropertyForParent(pNode, static_cast<CSplineProperty*>(pWeight), nullptr,
                                                     0.0f);
    return pWeight->GetValue().GetFloat();
}

const CUvPatchProperty* PatchOf(EyeProperty* pCell)
{
    // Gives null both for a null cell and for a cell of another type, so the caller needs just one
    // test before it reads the area.
    return dynamic_cast<const CUvPatchProperty*>(pCell);
}

// Column positions of a material list.
struct SListColumns
{
    // Works out the positions from the record's flags. A geometry list has its material in column
    // 1, weight in 2 and patch in 3; a mesh list has them in 0, 2 and 3; a plain list in 0, 1 and
    // 2. The expected cell count is the weight position plus one, plus one more with a patch
    // column: 4 for a mesh list with patches, 2 for a plain list without.
    explicit SListColumns(const SPropertyRecord& rRecord)
        : m_nMaterial(rRecord.m_bGeometryColumn ? 1 : 0),
          m_nWeight((rRecord.m_bGeometryColumn || rRecord.m_bMeshColumn) ? 2 : 1), m_nUvPatch(m_nWeight + 1),
          m_nExpected(m_nWeight + 1 + (rRecord.m_bUvPatchColumn ? 1 : 0))
    {
    }
    size_t m_nMaterial;
    // Must stay declared before m_nUvPatch. Members are initialised in declaration order, and the
    // patch position is computed from this one.
    size_t m_nWeight;
    // Holds a position even when the record has no patch column, so check the record's flag or the
    // row's size before using it as an index.
    size_t m_nUvPatch;
    size_t m_nExpected;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The library's queries

void GetMaterialSetMembers(CAssets* pAssets, int32_t nMaterial, std::vector<SMaterialSetMember>& vMembers)
{
    // Cleared ahead of both paths, so a vector reused from the previous row never carries old
    // members into the next one.
    vMembers.clear();
    if (g_sAssetServices.m_pfnGetMaterialSetMembers != nullptr)
    {
        g_sAssetServices.m_pfnGetMaterialSetMembers(pAssets, nMaterial, vMembers);
        return;
    }
    // Without a registered query the id stands for itself: material 7 becomes one member 7 with
    // weight 1 and no season curve, so the season leaves its weight alone.
    vMembers.push_back(SMaterialSetMember{nMaterial, 1.0f, nullptr});
}

int32_t ResolveCutoutMesh(CAssets* pAssets, int32_t nMaterial, int32_t nChoice, int32_t& rnRunningIndex)
{
    if (g_sAssetServices.m_pfnResolveCutoutMesh != nullptr)
        return g_sAssetServices.m_pfnResolveCutoutMesh(pAssets, nMaterial, nChoice, rnRunningIndex);
    // -1 means that no cutout mesh was found. GetSeasonMaterialForNode tests for exactly this
    // number and puts its own geometry default in its place.
    return -1;
}

void GetMaterialUvAreas(CAssets* pAssets, int32_t nMaterial, std::vector<std::string>& vNames)
{
    // Without a registered query the vector is left as it came in, not emptied. A caller that
    // reuses one has to clear it first, as GetSeasonMaterialListForNode does. The other list
    // queries below behave the same way.
    if (g_sAssetServices.m_pfnGetMaterialUvAreas != nullptr)
        g_sAssetServices.m_pfnGetMaterialUvAreas(pAssets, nMaterial, vNames);
}

void GetCutoutMeshes(CAssets* pAssets, int32_t nMaterial, TAssetNameList& vMeshes)
{
    // Leaves the list untouched when nothing is registered, so the refreshes hand in a fresh list
    // for each row.
    if (g_sAssetServices.m_pfnGetCutoutMeshes != nullptr)
        g_sAssetServices.m_pfnGetCutoutMeshes(pAssets, nMaterial, vMeshes);
}

void GetMaterialNames(CAssets* pAssets, TAssetNameList& vList)
{
    if (g_sAssetServices.m_pfnGetMaterialNames != nullptr)
        g_sAssetServices.m_pfnGetMaterialNames(pAssets, vList);
}

void GetMeshNames(CAssets* pAssets, TAssetNameList& vList)
{
    if (g_sAssetServices.m_pfnGetMeshNames != nullptr)
        g_sAssetServices.m_pfnGetMeshNames(pAssets, vList);
}

void BuildMoreLodsMeshes(CAssets* pAssets)
{
    if (g_sAssetServices.m_pfnBuildMoreLodsMeshes != nullptr)
        g_sAssetServices.m_pfnBuildMoreLodsMeshes(pAssets);
}

void GetDisplacementNames(CAssets* pAssets, TAssetNameList& vList)
{
    if (g_sAssetServices.m_pfnGetDisplacementNames != nullptr)
        g_sAssetServices.m_pfnGetDisplacementNames(pAssets, vList);
}

void GetMaskNames(CAssets* pAssets, TAssetNameList& vList)
{
    if (g_sAssetServices.m_pfnGetMaskNames != nullptr)
        g_sAssetServices.m_pfnGetMaskNames(pAssets, vList);
}

void SetMaterialCutoutMesh(CAssets* pAssets, int32_t nMaterial, int32_t nMesh, bool bReorient)
{
    // This wrapper changes the library instead of reading it, and it alone also tests the library
    // pointer before the call.
    if (pAssets != nullptr && g_sAssetServices.m_pfnSetMaterialCutoutMesh != nullptr)
        g_sAssetServices.m_pfnSetMaterialCutoutMesh(pAssets, nMaterial, nMesh, bReorient);
}

// ---------------------------------------------------------------------------------------------
// A node's material from a material list

EyeMultiProperty* GetMaterialListProperty(CGenerator* pGenerator, int32_t nRecord)
{
    const std::vector<EyeProperty*>& vDerived = pGenerator->GetDerivedProperties();
    // The index is checked against the derived properties and against the records. A caller that
    // gets a non-null list may therefore index GetPropertyRecords() with nRecord without a test of
    // its own.
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vDerived.size() ||
        static_cast<size_t>(nRecord) >= pGenerator->GetPropertyRecords().size() ||
        vDerived[static_cast<size_t>(nRecord)] == nullptr)
        return nullptr;
    EyeProperty* P = vDerived[static_cast<size_t>(nRecord)];
    // The static_cast below depends on this test. A property of another kind is reported and
    // answered with null, so callers handle it just like a missing one.
    if (!P->IsMultiProperty())
    {
        EyePrintf(g_pSysApp,
                  "<error>[INTERNAL ERROR - '%s'] property index %d should be a multiproperty but isn't.\n",
                  pGenerator->GetName().c_str(), static_cast<int>(nRecord));
        return nullptr;
    }
    return static_cast<EyeMultiProperty*>(P);
}

void GetSeasonMaterialForNode(CGenerator* pGenerator, CNode* pNode, int32_t nRecord, int32_t& rnMaterial,
                              int32_t& rnGeometry, bool bQuiet, int32_t* pnUvArea)
{
    // The results get their defaults before the first exit. Each early return below that sets
    // nothing else therefore answers material 0, geometry 0 and area -10, never what the caller's
    // variables held before.
    rnMaterial = 0;
    rnGeometry = 0;
    if (pnUvArea != nullptr)
        *pnUvArea = -10;
    if (pGenerator == nullptr || pNode == nullptr)
        return;
    // A null list covers a bad index, an empty slot and a property that is not a list. Past this
    // point nRecord is a valid index into the records.
    EyeMultiProperty* pList = GetMaterialListProperty(pGenerator, nRecord);
    if (pList == nullptr)
        return;
    const SPropertyRecord& rRecord = pGenerator->GetPropertyRecords()[static_cast<size_t>(nRecord)];
    const SListColumns columns(rRecord);
    const size_t nRows = pList->GetRowCount();
    // The first list's choice stands for this node alone: until it has chosen, no row is remembered,
    // so a node whose first list chooses nothing leaves the later lists their own choices.
    int32_t& rnRemembered = pGenerator->ChosenMaterialRowSlot();
    // The reset to -1 has to come before the shortcuts: a first list that returns early would
    // otherwise leave the row remembered for the node handled before this one.
    const bool bFirstList = nRecord == pGenerator->m_nFirstMaterialListIndex;
    if (bFirstList)
        rnRemembered = -1;

    // Shortcuts without a draw from the random table.
    if (nRows == 0 && pNode->MaterialOptional())
        return;
    // A single row with material 0 answers 0 whatever its weight is. Without this exit a weight of
    // 0 would lead to the -9 result and a message further down. Geometry lists are left out and go
    // on to the draw.
    if (nRows == 1 && !rRecord.m_bGeometryColumn &&
        RawInt(pList->GetChild(0, static_cast<int>(columns.m_nMaterial))) == 0)
        return;

    // Read after the shortcuts, so a node whose list is empty and optional, or holds just material
    // 0, returns 0 and raises no message even when it is blown away.
    const SNodeSeasonState sSeason = pNode->GetSeasonState();
    if (sSeason.m_bBlownAway)
    {
        // -9 in both results marks a node that gets no material, as opposed to 0. The node's
        // random stream has not been touched at this point.
        rnMaterial = -9;
        rnGeometry = -9;
        if (!bQuiet)
            pNode->AddMessage(c_nMessageBlownAway);
        return;
    }

    // One entry per member of every row's material, with its cumulative weight.
    struct SEntry
    {
        int32_t m_nMaterial;
        int32_t m_nUvArea;
        int32_t m_nCutout;
        int32_t m_nMesh;
        // Sum of the weights up to and including this entry. It never falls from one entry to the
        // next, and the search below depends on that.
        float m_fCumulative;
    };
    std::vector<SEntry> vEntries;
    CAssets* pAssets = AssetsOf(pGenerator);
    std::vector<SMaterialSetMember> vMembers;
    float g = 0.0f;
    for (size_t i = 0; i < nRows; ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        // Only the cells up to the weight are required here. A row that merely lacks its patch
        // cell still takes part and keeps area -10.
        if (vRow.size() <= columns.m_nWeight)
        {
            EyePrintf(
                g_pSysApp,
                "<error>[INTERNAL ERROR - '%s']GetSeasonMaterialForNode( ) : Multi-material property group "
                "has incorrect property count (%d)\n",
                pGenerator->GetName().c_str(), static_cast<int>(vRow.size()));
            continue;
        }
        const float w = RowWeight(pGenerator, pNode, vRow[columns.m_nWeight]);
        // -10 is the whole texture. It stays when the record has no patch column, the caller asked
        // for no area, or the cell is not a patch; otherwise the stored index is passed on without
        // a check against the material's areas.
        int32_t nUvArea = -10;
        if (rRecord.m_bUvPatchColumn && pnUvArea != nullptr && vRow.size() > columns.m_nUvPatch)
        {
            if (const CUvPatchProperty* pPatch = PatchOf(vRow[columns.m_nUvPatch]))
                nUvArea = pPatch->m_nAreaIndex;
        }
        // Column 1 holds a mesh in a mesh list but the material in a geometry list, hence the test
        // of the flag before it is read.
        const int32_t nMesh = rRecord.m_bMeshColumn ? RawInt(vRow[1]) : 0;
        // A set gives several members, and each becomes an entry of its own with the row's weight,
        // area and mesh. A set of three members in a row of weight 2 therefore brings three
        // entries that start from weight 2.
        GetMaterialSetMembers(pAssets, RawInt(vRow[columns.m_nMaterial]), vMembers);
        for (const SMaterialSetMember& member : vMembers)
        {
            // Starts again at 0 for each member, so the count that ResolveCutoutMesh may advance
            // does not run on from one member to the next.
            int32_t nRunning = 0;
            int32_t nCutout = ResolveCutoutMesh(pAssets, member.m_nId, -10, nRunning);
            // rnGeometry still holds its default 0 here, so a material without a cutout mesh ends
            // up with geometry 0.
            if (nCutout == -1)
                nCutout = rnGeometry;
            // The curve scales the row's weight at the node's season position: a curve value of
            // 0.25 and a weight of 2 give 0.5. Without a curve the row's weight counts in full all
            // year.
            const float e = member.m_pSeasonCurve != nullptr
                                ? EvaluateCurve(member.m_pSeasonCurve, sSeason.m_fSeasonPosition) * w
                                : w;
            // Negative weights count as 0, or the running sum could drop and spoil the search.
            // Weights 2, -1 and 3 give the sums 2, 2 and 5; the second entry cannot be reached,
            // since the search stops at the first one with the same sum.
            g += std::max(e, 0.0f);
            vEntries.push_back(SEntry{member.m_nId, nUvArea, nCutout, nMesh, g});
        }
    }

    if (g <= 0.0f)
    {
        if (pNode->MaterialOptional() && nRows == 0)
            return;
        // Reached when no entry has a positive weight in this season. The results equal those of a
        // blown-away node; just the message number tells the two apart.
        rnMaterial = -9;
        rnGeometry = -9;
        if (!bQuiet)
            pNode->AddMessage(c_nMessageNoSeasonMaterial);
        return;
    }

    // The weighted pick starts where the assignment of the list to the node starts, so that it names the
    // row the node's value shows (always for a list without a seed; for a list with one when the list is
    // its seed's first draw); the node's stream for the record's seed slot is left after the draw.
    SRandomStream uiIndex = pGenerator->MaterialListStream(pNode, rRecord);
    // Exactly one number is drawn per call that gets this far, however many rows there are. A
    // second draw would shift the numbers that later users of the stored stream receive.
    const float t = NextRandom(uiIndex);
    if (rRecord.m_nSeedIndex >= 0 &&
        static_cast<size_t>(rRecord.m_nSeedIndex) < pGenerator->GetSeedProperties().size())
        if (uint32_t* pStream = pNode->GetSeedSlot(rRecord.m_nSeedIndex))
            *pStream = uiIndex;
    // Stays -1 until the search finds an entry.
    int32_t nChosen = -1;
    for (size_t i = 0; i < vEntries.size(); ++i)
    {
        // Takes the first entry whose running sum reaches the drawn share of the total. With
        // weights 1 and 3 the sums are 1 and 4: a draw of 0.2 looks for 0.8 and takes the first, a
        // draw of 0.5 looks for 2 and takes the second.
        if (vEntries[i].m_fCumulative >= g * t)
        {
            nChosen = static_cast<int32_t>(i);
            break;
        }
    }

    // The last running sum equals g, so with finite weights a draw between 0 and 1 finds an entry.
    // This branch catches the rest, such as a weight that is not a number, and stores 0 in the
    // node as well as leaving the results at their defaults.
    if (nChosen < 0)
    {
        pNode->SetDerivedInt(nRecord, 0);
        if (rRecord.m_bGeometryColumn)
            pNode->SetSecondValueByRow(rRecord.m_nSecondValueRecord, 0);
        return;
    }

    // Lists after the first follow the first list's choice for kinds that share it.
    if (bFirstList)
    {
        rnRemembered = nChosen;
    }
    else if (pGenerator->GetTemplateNode() != nullptr &&
             pGenerator->GetTemplateNode()->SharesMaterialChoice(pGenerator->GetDerivedProperties()) &&
             rnRemembered >= 0 && static_cast<size_t>(rnRemembered) < nRows &&
             static_cast<size_t>(rnRemembered) < vEntries.size())
    {
        nChosen = rnRemembered;
    }

    const SEntry& rEntry = vEntries[static_cast<size_t>(nChosen)];
    rnMaterial = rEntry.m_nMaterial;
    // A mesh list reports the mesh cell as stored, which can be one of the negative codes such as
    // -10 and is not resolved here. The other lists report the cutout mesh resolved for the
    // member.
    rnGeometry = rRecord.m_bMeshColumn ? rEntry.m_nMesh : rEntry.m_nCutout;
    if (pnUvArea != nullptr)
        *pnUvArea = rEntry.m_nUvArea;
}

// ---------------------------------------------------------------------------------------------
// Choice refreshes of single properties

void UpdateMaterialAssetProperty(CGenerator* pGenerator, EyeProperty* pProperty,
                                 const SPropertyRecord& rRecord, const TAssetNameList& vMaterials)
{
    // A missing generator or property makes the refresh do nothing; the functions below begin the
    // same way.
    if (pGenerator == nullptr || pProperty == nullptr)
        return;
    // Only the label of choice 0 depends on this. The stored number is 0 under both names, so a
    // value needs no conversion.
    const bool bOptional =
        pGenerator->GetTemplateNode() != nullptr && pGenerator->GetTemplateNode()->MaterialOptional();
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    BuildChoices({{bOptional ? "Inherited" : "None", 0}}, vMaterials, vNames, vValues);
    // 0 is the fixed first choice and counts as known even with an empty asset list.
    auto IsKnown = [&vMaterials](int32_t nId) { return nId == 0 || HasId(vMaterials, nId); };

    if (!pProperty->IsMultiProperty())
    {
        // Has to be read before SetChoices, and is then judged against the asset list instead of
        // whatever the cell holds afterwards.
        const int32_t nValue = RawInt(pProperty);
        pProperty->SetChoices(vNames, vValues);
        if (!IsKnown(nValue))
            pProperty->SetInt(0);
        return;
    }

    EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(pProperty);
    const SListColumns columns(rRecord);
    // Filled from the old cells before the column gets its new choices, then used after it to
    // reset cells. Merging the two loops would judge values that the new choices may already have
    // changed.
    std::vector<bool> vValid(pList->GetRowCount(), false);
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        if (vRow.size() != columns.m_nExpected)
        {
            EyePrintf(
                g_pSysApp,
                "<error>[INTERNAL ERROR - '%s']Multi-material property group has incorrect property count "
                "(%d instead of %d)\n",
                pGenerator->GetName().c_str(), static_cast<int>(vRow.size()),
                static_cast<int>(columns.m_nExpected));
            // The row stays marked as not valid, but the second loop tests the size again and
            // leaves it alone.
            continue;
        }
        vValid[i] = IsKnown(RawInt(vRow[columns.m_nMaterial]));
    }

    std::vector<bool> vKeep;
    if (rRecord.m_bMeshColumn)
        vKeep = {false, true, false};
    pList->SetColumnChoices(static_cast<int>(columns.m_nMaterial), vNames, vValues, vKeep);

    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        if (vRow.size() != columns.m_nExpected)
            continue;
        if (rRecord.m_bUvPatchColumn)
        {
            // The patch is told its row's material because its areas belong to that material. A
            // cell of another type gives null and is passed over.
            if (CUvPatchProperty* pPatch = dynamic_cast<CUvPatchProperty*>(vRow[columns.m_nUvPatch]))
                pPatch->SetMaterialId(RawInt(vRow[columns.m_nMaterial]));
        }
        // Material 9 that is no longer in the list becomes 0 here, while the other cells of the
        // row, such as the weight, keep their values.
        if (!vValid[i])
            vRow[columns.m_nMaterial]->SetInt(0);
    }
}

void UpdateMeshAssetProperty(CGenerator* pGenerator, EyeProperty* pProperty, const SPropertyRecord& rRecord,
                             const TAssetNameList& vMeshes)
{
    if (pGenerator == nullptr || pProperty == nullptr)
        return;
    // Holds the choices that name no asset. Their values are 0 and below, which keeps them apart
    // from the positive ids that the checks below look up.
    TAssetNameList vFixed;
    // The first choice: cards, spikes (the record's flag at position 27) or nothing.
    if (rRecord.m_bCardsChoice)
        vFixed.emplace_back("Cards", 0);
    else if (rRecord.m_bUnused27)
        vFixed.emplace_back("Spikes", 0);
    else
        vFixed.emplace_back("None", 0);
    if (rRecord.m_bInheritChoice)
        vFixed.emplace_back("Inherited", -2);
    if (rRecord.m_bSimpleLeafChoice)
        vFixed.emplace_back("Simple leaf", -3);
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    BuildChoices(vFixed, vMeshes, vNames, vValues);

    if (!pProperty->IsMultiProperty())
    {
        const int32_t nValue = RawInt(pProperty);
        pProperty->SetChoices(vNames, vValues);
        // Only positive values are looked up. A stored 7 that is missing from the meshes becomes
        // 0, while 0, -2 and -3 are codes and stay.
        if (nValue > 0 && !HasId(vMeshes, nValue))
            pProperty->SetInt(0);
        return;
    }

    EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(pProperty);
    const SListColumns columns(rRecord);
    std::vector<bool> vValid(pList->GetRowCount(), false);
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        if (vRow.size() != columns.m_nExpected)
        {
            EyePrintf(g_pSysApp,
                      "<error>[INTERNAL ERROR - '%s']UpdateMeshAssetProperty( ) : Multi-material property "
                      "group has "
                      "incorrect property count (%d instead of %d)\n",
                      pGenerator->GetName().c_str(), static_cast<int>(vRow.size()),
                      static_cast<int>(columns.m_nExpected));
            continue;
        }
        // False also for 0 and the negative codes, as these are not in the mesh list. The reset
        // below therefore needs its extra test for a positive value.
        vValid[i] = HasId(vMeshes, RawInt(vRow[0]));
    }
    pList->SetColumnChoices(0, vNames, vValues, {});
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        if (vRow.size() == columns.m_nExpected && !vValid[i] && RawInt(vRow[0]) > 0)
            vRow[0]->SetInt(0);
    }
}

void UpdateManyMeshAssetProperty(CGenerator* pGenerator, EyeProperty* pProperty,
                                 const SPropertyRecord& rRecord, bool bKeepMaterial)
{
    if (pGenerator == nullptr || pProperty == nullptr)
        return;
    if (!pProperty->IsMultiProperty())
    {
        EyePrintf(g_pSysApp, "<error> INTERNAL ERROR: multi mesh associated with standard property\n");
        return;
    }
    EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(pProperty);
    // These three codes are offered in each row whatever its material is, and the check further
    // down accepts them without asking the library.
    const TAssetNameList vBase = {{"Any", -10}, {"Primary", -9}, {"Not the primary", -8}};
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    CAssets* pAssets = AssetsOf(pGenerator);
    // The rows a model file's read adds take the column's choices before their materials are known: the
    // read offers every mesh of the library there, so that a row's mesh stays until the rows' own choices
    // (their materials' cut-outs) are set once the read is done.
    TAssetNameList vReadMeshes;
    if (IsLoadingDocument())
        GetMeshNames(pAssets, vReadMeshes);
    BuildChoices(vBase, vReadMeshes, vNames, vValues);
    // The whole column gets the general choices first, and the loop below then replaces them row
    // by row with those of the row's own material. The reverse order would wipe out the row lists.
    pList->SetColumnChoices(1, vNames, vValues, {false, true, false});

    const SListColumns columns(rRecord);
    std::vector<bool> vValid(pList->GetRowCount(), false);
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        if (vRow.size() < 3)
        {
            EyePrintf(g_pSysApp,
                      "<error>[INTERNAL ERROR - '%s']UpdateManyMeshAssetProperty( ) : Multi-material "
                      "property group "
                      "has incorrect property count (%d)\n",
                      pGenerator->GetName().c_str(), static_cast<int>(vRow.size()));
            continue;
        }
        TAssetNameList vCutouts;
        // vCutouts is new for each row, so a query that adds nothing leaves it empty and just the
        // three codes remain on offer.
        GetCutoutMeshes(pAssets, RawInt(vRow[0]), vCutouts);
        // Read before the cell gets its new choices, so that the check below sees the mesh that
        // was really stored.
        const int32_t nMesh = RawInt(vRow[1]);
        BuildChoices(vBase, vCutouts, vNames, vValues);
        vRow[1]->SetChoices(vNames, vValues);
        vValid[i] = nMesh == -10 || nMesh == -9 || nMesh == -8 || HasId(vCutouts, nMesh);
    }
    // During a document load the row choices are set but no value is reset, since a mesh may look
    // unknown just because its material has not been read yet.
    if (IsLoadingDocument())
        return;
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        if (vRow.size() != columns.m_nExpected || vValid[i])
            continue;
        // For a row with material 5 and mesh 12, where 12 is no cut-out of 5, the mesh goes to -10
        // and the material to 0. With bKeepMaterial set the material stays 5, which a drop onto
        // the row needs.
        if (!bKeepMaterial)
            vRow[0]->SetInt(0);
        vRow[1]->SetInt(-10);
    }
}

void UpdateDisplacementAssetProperty(EyeProperty* pProperty, const TAssetNameList& vDisplacements)
{
    if (pProperty == nullptr)
        return;
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    // The fixed codes are negative, so 0 remains free as an asset id. This differs from the
    // material and mesh lists, where 0 is a fixed choice.
    BuildChoices({{"Noise", -2}, {"Material", -3}}, vDisplacements, vNames, vValues);
    // Read before SetChoices for the same reason as in the other refreshes.
    const int32_t nValue = RawInt(pProperty);
    // Before its first choices a value of 0 or more is its record's plain default, which names no
    // asset: it starts as noise, even when an asset happens to have that number as its id.
    const bool bFirstChoices = !pProperty->HasChoices();
    pProperty->SetChoices(vNames, vValues);
    // A stored 4 stays when an asset 4 exists and falls back to -2 when it does not; -2 and -3 are
    // never touched. bFirstChoices has to be taken before SetChoices, since the property has
    // choices from then on.
    if (nValue >= 0 && (bFirstChoices || !HasId(vDisplacements, nValue)))
        pProperty->SetInt(-2);
}
