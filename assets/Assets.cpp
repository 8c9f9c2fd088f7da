// The asset library: ids, unique names, the id maps, removal with its reference clean-up and the
// lookups by id.

#include "assets/Assets.h"
#include "assets/AssetAddRemoveDialog.h"
#include "assets/TextureFiltering.h"
#include "assets/TextureStreamer.h"

#include "eye/EyeImage.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

// Keeps four vectors of records (materials, meshes, displacements, masks) and, beside them, four
// maps from id to vector position. Additions go through AddRecord and removals through the Remove
// methods, and both end in RebuildIndexMaps, since the lookups trust the maps. Records refer to
// one another by id, so positions may shift while ids stay valid. Images, skins and GL textures
// are raw resources that have to be released before their record is erased. The static id counters
// below are shared by the libraries of the process and start at 1.
int32_t CAssets::s_nNextMaterialID = 1;
int32_t CAssets::s_nNextDisplacementID = 1;
int32_t CAssets::s_nNextMeshID = 1;
int32_t CAssets::s_nNextMaskID = 1;

namespace
{
// Splits at single blanks, keeping empty parts.
std::vector<std::string> SplitAtBlanks(const std::string& strText)
{
    // The result holds at least one part, even for an empty text, so MakeUniqueName may call
    // back() on it. Empty parts keep double blanks intact: "a  b" gives "a", "" and "b", which
    // joined with single blanks is the same text again.
    std::vector<std::string> vParts;
    size_t nStart = 0;
    while (true)
    {
        const size_t nBlank = strText.find(' ', nStart);
        if (nBlank == std::string::npos)
        {
            vParts.push_back(strText.substr(nStart));
            return vParts;
        }
        vParts.push_back(strText.substr(nStart, nBlank - nStart));
        nStart = nBlank + 1;
    }
}

// Frees what a material owns: its combined textures (none exist before a GL context built them)
// and its height image.
void ReleaseMaterial(CAssets::SMaterial& rMaterial)
{
    // The height image goes first because the early return below leaves when no texture was built,
    // and such a material can still own an image.
    delete[] rMaterial.m_cHeightDisplacement.m_pfImage;
    rMaterial.m_cHeightDisplacement.m_pfImage = nullptr;
    bool bAny = false;
    for (uint32_t uiTexture : rMaterial.m_auiTextures)
        bAny = bAny || uiTexture != 0;
    if (!bAny)
        return;
    // Texture names belong to a GL context, so the context has to be current before
    // glDeleteTextures is called. The walk over the names above avoids switching contexts for a
    // material that has none.
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    for (uint32_t& ruiTexture : rMaterial.m_auiTextures)
    {
        if (ruiTexture != 0)
        {
            const GLuint uiName = ruiTexture;
            glDeleteTextures(1, &uiName);
            glFinish();
        }
        // A zeroed name makes a second release of the same material find nothing to delete.
        ruiTexture = 0;
    }
}

// A smooth tileable noise tile of 64 x 64 values in [-0.5, 0.5]: a sum of periodic waves.
const float* NoiseTile()
{
    static float s_afTile[64 * 64];
    // The initialiser of a function-level static runs once, with other threads waiting for it, so
    // the tile is complete before a caller gets the pointer.
    static const bool s_bBuilt = []()
    {
        constexpr float c_fTwoPi = 6.2831853f;
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                // The wave numbers are whole (1, 2, 3, 5), so column 64 would equal column 0 and
                // the tile joins without a seam. The weights 0.5, 0.3 and 0.2 add up to 1, and the
                // factor 0.5 at the end brings the values into the stated range. A fractional wave
                // number would break the tiling.
                const float fU = x / 64.0f * c_fTwoPi;
                const float fV = y / 64.0f * c_fTwoPi;
                const float fValue = 0.5f * std::sin(fU + 0.7f) * std::cos(2.0f * fV) +
                                     0.3f * std::sin(3.0f * fU + 2.0f * fV + 1.3f) +
                                     0.2f * std::cos(5.0f * fU - 3.0f * fV + 0.4f);
                s_afTile[y * 64 + x] = 0.5f * fValue;
            }
        }
        return true;
    }();
    (void)s_bBuilt;
    return s_afTile;
}

// Overwrites the list, unlike the getters that append. Entries stand in the order of the records,
// so an entry's position is also the record's index until the library changes.
template <class TRecord>
void FillNames(const std::vector<TRecord>& vRecords, std::vector<std::pair<std::string, int32_t>>& vList)
{
    vList.resize(vRecords.size());
    for (size_t i = 0; i < vRecords.size(); ++i)
        vList[i] = {vRecords[i].m_strName, vRecords[i].m_nID};
}

// Shared by the four Get...Index methods; -1 stands for an unknown id. The range check catches a
// position past the end of the vector, but not one that now belongs to a neighbouring record,
// which is why each change of a vector has to be followed by RebuildIndexMaps.
template <class TRecord>
int FindIndex(const std::map<int32_t, int>& mapIndices, const std::vector<TRecord>& vRecords, int32_t nID)
{
    const auto it = mapIndices.find(nID);
    if (it == mapIndices.end() || it->second < 0 || it->second >= static_cast<int>(vRecords.size()))
        return -1;
    return it->second;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CAssets::CAssets(CTreeModel* pModel)
    : m_pModel(pModel), m_pTextureStreamer(std::make_unique<CTextureStreamer>())
{
    SetName("Assets");
    // With -1 the id comes from the shared counter, so code can't assume a fixed id for this mask:
    // a library built later in the same process gets a higher one.
    AddMask("Terrain", -1);

    // The error and default materials are members outside m_vMaterials. No id lookup, name list or
    // removal reaches them, and the destructor has to release them separately.
    m_sErrorMaterial.m_bTwoSided = true;
    m_sErrorMaterial.m_aMaps[eMapColor].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
    m_sErrorMaterial.m_aMaps[eMapColor].m_strTexFilename =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string()) +
        "/../app_data/MaterialError.png";
    m_sErrorMaterial.m_aMaps[eMapGloss].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
    m_sErrorMaterial.m_aMaps[eMapSpecular].m_vColor = EyeVec3(1.0f, 1.0f, 0.0f);

    m_sDefaultMaterial.m_strName = "Default";
    m_sDefaultMaterial.m_bTwoSided = true;
    m_sDefaultMaterial.m_aMaps[eMapColor].m_vColor = EyeVec3(0.8f, 0.8f, 0.8f);
    m_sDefaultMaterial.m_aMaps[eMapGloss].m_vColor.x = 0.25f;
}

CAssets::~CAssets()
{
    // The loader thread ends before the textures and the context they belong to go away.
    m_pTextureStreamer->Stop();
    ClearAll();
    // ClearAll covers the materials in the vector, not these two.
    ReleaseMaterial(m_sErrorMaterial);
    ReleaseMaterial(m_sDefaultMaterial);
}

bool CAssets::GetStreamingProgress(float* pfProgress) const
{
    return m_pTextureStreamer != nullptr && m_pTextureStreamer->GetProgress(pfProgress);
}

// Writes both halves with their lowest byte first by shifting, so the bytes come out the same
// whatever the byte order of the machine. The constants identify the class and have to stay as
// they are.
EyeGuid CAssets::GetClassGuid() const
{
    EyeGuid guid;
    const uint64_t uiLow = 0x4939a54f34cc16bdull;
    const uint64_t uiHigh = 0xf18fe50d5726f5a3ull;
    unsigned char* pBytes = guid.Bytes();
    for (int i = 0; i < 8; ++i)
    {
        pBytes[i] = static_cast<unsigned char>(uiLow >> (8 * i));
        pBytes[8 + i] = static_cast<unsigned char>(uiHigh >> (8 * i));
    }
    return guid;
}

std::string CAssets::GetClassName() const
{
    return "Assets";
}

void CAssets::Compute()
{
    EyeDisplayObject::Compute();
}

// ---------------------------------------------------------------------------------------------
// Adding

template <class TRecord>
std::string CAssets::MakeUniqueName(std::string strName, const std::vector<TRecord>& vRecords)
{
    // Counts up until no record carries the name. With "Leaf" and "Leaf 2" taken, "Leaf" becomes
    // "Leaf 2" and then "Leaf 3". The template needs nothing but an m_strName in the record type.
    size_t i = 0;
    while (i < vRecords.size())
    {
        if (vRecords[i].m_strName != strName)
        {
            ++i;
            continue;
        }
        std::vector<std::string> vParts = SplitAtBlanks(strName);
        std::string& rLast = vParts.back();
        long long nValue = 0;
        const char* pEnd = rLast.data() + rLast.size();
        // The last part counts as a number only if from_chars consumed it completely. "Bark 07"
        // becomes "Bark 8", while "Bark 2b" becomes "Bark 2b 2" and "Oak2" becomes "Oak2 2". An
        // empty name has one empty part and turns into " 2".
        const auto result = std::from_chars(rLast.data(), pEnd, nValue);
        if (!rLast.empty() && result.ec == std::errc() && result.ptr == pEnd)
            rLast = std::to_string(nValue + 1);
        else
            vParts.push_back("2");
        strName.clear();
        for (size_t j = 0; j < vParts.size(); ++j)
            strName += (j == 0 ? "" : " ") + vParts[j];
        // The new name may equal a record that was already passed, so the search starts over from
        // the first one.
        i = 0;
    }
    return strName;
}

// The template's body stands in this source file, so each record type used with it elsewhere needs
// an explicit instantiation here, the entries of the add/remove dialog included.
template std::string CAssets::MakeUniqueName(std::string, const std::vector<SMaterial>&);
template std::string CAssets::MakeUniqueName(std::string, const std::vector<SMesh>&);
template std::string CAssets::MakeUniqueName(std::string, const std::vector<SRoughness>&);
template std::string CAssets::MakeUniqueName(std::string, const std::vector<SMask>&);
template std::string CAssets::MakeUniqueName(std::string, const std::vector<CAssetAddRemoveDialog::SEntry>&);

// Common path of the four Add methods. It returns the index of the record, not its id, and hands
// back the existing record when the id is already taken. A push_back may move the vector's
// storage, so pointers and references to records taken before the call must be fetched again.
template <class TRecord>
unsigned CAssets::AddRecord(std::vector<TRecord>& vRecords, int32_t& rnCounter, std::string strName,
                            int32_t nID)
{
    if (nID == -1)
    {
        // An id given explicitly does not advance the counter, so the counter may point at a used
        // one. With the counter at 3 and ids 3 and 4 present, the new record gets 5 and the
        // counter moves to 6.
        nID = rnCounter;
        while (
            std::any_of(vRecords.begin(), vRecords.end(), [nID](const TRecord& r) { return r.m_nID == nID; }))
            ++nID;
        rnCounter = nID + 1;
    }
    // The record with the id answers, wherever it stands: an earlier record of the same name must not
    // make a second record of that id (an undo restore reads every record back by its id).
    for (size_t i = 0; i < vRecords.size(); ++i)
    {
        if (vRecords[i].m_nID == nID)
        {
            // An unchanged name must skip MakeUniqueName: the record itself is in the vector, so
            // its own name would count as taken and "Leaf" would turn into "Leaf 2".
            if (vRecords[i].m_strName != strName)
                vRecords[i].m_strName = MakeUniqueName(strName, vRecords);
            return static_cast<unsigned>(i);
        }
    }
    // Reached only for a new id, so a name in use here belongs to another record and the newcomer
    // is the one renamed.
    if (std::any_of(vRecords.begin(), vRecords.end(),
                    [&](const TRecord& r) { return r.m_strName == strName; }))
        strName = MakeUniqueName(strName, vRecords);
    TRecord sRecord;
    sRecord.m_strName = strName;
    sRecord.m_nID = nID;
    vRecords.push_back(sRecord);
    // Done before returning so that the new id can be looked up at once. It walks the four vectors
    // on each addition.
    RebuildIndexMaps();
    return static_cast<unsigned>(vRecords.size() - 1);
}

unsigned CAssets::AddMask(std::string strName, int32_t nID)
{
    return AddRecord(m_vMasks, s_nNextMaskID, std::move(strName), nID);
}

unsigned CAssets::AddMaterial(std::string strName, int32_t nID)
{
    return AddRecord(m_vMaterials, s_nNextMaterialID, std::move(strName), nID);
}

// Comparing the size before and after tells a new record from an existing one that AddRecord found
// by its id. Defaults go to the new one alone, so an existing record keeps its channel and
// normalising setting.
unsigned CAssets::AddDisplacement(std::string strName, int32_t nID)
{
    const size_t nBefore = m_vDisplacements.size();
    const unsigned nIndex = AddRecord(m_vDisplacements, s_nNextDisplacementID, std::move(strName), nID);
    if (m_vDisplacements.size() != nBefore)
    {
        m_vDisplacements[nIndex].m_nChannel = 0;
        m_vDisplacements[nIndex].m_bNormalize = true;
    }
    return nIndex;
}

// Uses the same size comparison as AddDisplacement: a mesh found by its id keeps its settings, a
// new one gets the defaults below. The -1 ids mean that no cut-out material and no mesh with more
// levels is set.
unsigned CAssets::AddMesh(std::string strName, int32_t nID)
{
    const size_t nBefore = m_vMeshes.size();
    const unsigned nIndex = AddRecord(m_vMeshes, s_nNextMeshID, std::move(strName), nID);
    SMesh& rMesh = m_vMeshes[nIndex];
    if (m_vMeshes.size() != nBefore)
    {
        rMesh.m_vWind = EyeVec3(0.0f, 1.0f, 0.0f);
        rMesh.m_bRippleDirectionIsNormal = true;
        rMesh.m_vRippleDir = EyeVec3(0.0f, 0.0f, 1.0f);
        rMesh.m_nOrient = 6;
        rMesh.m_fWeight = 1.0f;
        rMesh.m_fCollisionScale = 1.0f;
        rMesh.m_fScale = 1.0f;
        rMesh.m_nCutoutMaterialID = -1;
        rMesh.m_nMoreLodsMeshID = -1;
        for (SMeshData& rLevel : rMesh.m_vLods)
        {
            rLevel.m_cExtents = EyeBounds(EyeVec3(), EyeVec3());
            rLevel.m_cOrigExtents = EyeBounds(EyeVec3(), EyeVec3());
        }
    }
    return nIndex;
}

// ---------------------------------------------------------------------------------------------
// Removing

void CAssets::RemoveMaterial(unsigned nIndex)
{
    if (nIndex >= m_vMaterials.size())
        return;
    // The id is copied out first, because the record it stands in is erased further down while the
    // loop compares the other materials with it.
    const int32_t nID = m_vMaterials[nIndex].m_nID;
    bool bBackChanged = false;
    for (SMaterial& rMaterial : m_vMaterials)
    {
        if (rMaterial.m_nBackMaterialID == nID)
        {
            rMaterial.m_nBackMaterialID = -1;
            bBackChanged = true;
        }
    }
    // Must come before the erase: afterwards nothing holds the texture names and the image pointer
    // any more.
    ReleaseMaterial(m_vMaterials[nIndex]);
    m_vMaterials.erase(m_vMaterials.begin() + nIndex);
    RebuildIndexMaps();
    // The choice lists are refreshed only when another material lost its back material. In other
    // cases the caller has to do it, as RemoveUnusedAssets does once after its whole batch.
    if (bBackChanged)
        RefreshModelChoices();
}

// Leaves the mesh record in place with its pointers set to null, so a repeated call deletes
// nothing twice. RemoveMesh and ClearAll call it before they drop the record.
void CAssets::ReleaseMeshLevels(SMesh& sMesh)
{
    delete sMesh.m_pMoreLodsInfo;
    sMesh.m_pMoreLodsInfo = nullptr;
    for (SMeshData& rLevel : sMesh.m_vLods)
    {
        // The ray-cast data holds a pointer to the skin, so it is released and its pointer cleared
        // before the skin itself is deleted.
        rLevel.m_cRayCast.Release();
        rLevel.m_cRayCast.m_pSkin = nullptr;
        delete rLevel.m_pSkin;
        rLevel.m_pSkin = nullptr;
    }
}

// Resets references to meshes that no longer exist. It asks GetMeshIndex, so the index maps must
// already be rebuilt when it runs; with the old maps a removed mesh could still be found. Material
// sets are skipped.
void CAssets::ClearStaleCutoutReferences()
{
    for (SMaterial& rMaterial : m_vMaterials)
    {
        if (rMaterial.m_bIsGroup)
            continue;
        if (rMaterial.m_nCutoutMeshID >= 0 && GetMeshIndex(rMaterial.m_nCutoutMeshID) < 0)
            rMaterial.m_nCutoutMeshID = -1;
        for (int32_t& rnMesh : rMaterial.m_vSupplementalCutoutMeshIDs)
        {
            // The entry is set to -1 instead of being erased, so the others keep their positions
            // and ResolveCutoutMesh still picks the same mesh for the same running index. Readers
            // of the list have to expect -1.
            if (rnMesh >= 0 && GetMeshIndex(rnMesh) < 0)
                rnMesh = -1;
        }
    }
}

// The order counts: free the levels, erase the record, rebuild the maps, then look for stale
// references with the new maps. The model's choice lists are left to the caller.
void CAssets::RemoveMesh(unsigned nIndex)
{
    if (nIndex >= m_vMeshes.size())
        return;
    ReleaseMeshLevels(m_vMeshes[nIndex]);
    m_vMeshes.erase(m_vMeshes.begin() + nIndex);
    RebuildIndexMaps();
    ClearStaleCutoutReferences();
}

// The image is freed by hand because erasing the record does not do it. Materials are not searched
// for references to the id; SampleDisplacement answers 0.5 for an id that is gone.
void CAssets::RemoveDisplacement(unsigned nIndex)
{
    if (nIndex >= m_vDisplacements.size())
        return;
    delete[] m_vDisplacements[nIndex].m_pfImage;
    m_vDisplacements.erase(m_vDisplacements.begin() + nIndex);
    RebuildIndexMaps();
}

void CAssets::RemoveMask(unsigned nIndex)
{
    if (nIndex >= m_vMasks.size())
        return;
    delete[] m_vMasks[nIndex].m_pfImage;
    m_vMasks.erase(m_vMasks.begin() + nIndex);
    RebuildIndexMaps();
}

bool CAssets::RemoveCollectionMeshes()
{
    // Every open and import asks; a library without collection meshes is left alone instead of having
    // every choice list rebuilt for nothing.
    bool bRemoved = false;
    while (true)
    {
        // RemoveMesh erases from the vector and so invalidates the iterator; the search therefore
        // begins anew after each removal.
        const auto it =
            std::find_if(m_vMeshes.begin(), m_vMeshes.end(), [](const SMesh& s) { return s.m_bCollection; });
        if (it == m_vMeshes.end())
            break;
        RemoveMesh(static_cast<unsigned>(it - m_vMeshes.begin()));
        bRemoved = true;
    }
    if (!bRemoved)
        return false;
    // Only the mesh lists changed: the mesh choices of generators, forces and nodes follow them.
    if (m_pModel != nullptr)
        m_pModel->RefreshMeshChoices(true, true);
    return true;
}

// Each loop runs from the back, because an erase shifts the records behind it and a forward loop
// would skip the next one. With i-- > 0 the unsigned index stops cleanly at zero, also for an
// empty vector. The mask made by the constructor goes too unless its id is in the set.
void CAssets::RemoveAssetsOutside(const SUsedAssets& sKeep)
{
    for (size_t i = m_vMaterials.size(); i-- > 0;)
    {
        if (sKeep.m_setMaterials.count(m_vMaterials[i].m_nID) == 0)
            RemoveMaterial(static_cast<unsigned>(i));
    }
    for (size_t i = m_vMeshes.size(); i-- > 0;)
    {
        if (sKeep.m_setMeshes.count(m_vMeshes[i].m_nID) == 0)
            RemoveMesh(static_cast<unsigned>(i));
    }
    for (size_t i = m_vDisplacements.size(); i-- > 0;)
    {
        if (sKeep.m_setDisplacements.count(m_vDisplacements[i].m_nID) == 0)
            RemoveDisplacement(static_cast<unsigned>(i));
    }
    for (size_t i = m_vMasks.size(); i-- > 0;)
    {
        if (sKeep.m_setMasks.count(m_vMasks[i].m_nID) == 0)
            RemoveMask(static_cast<unsigned>(i));
    }
}

// Extends the set by what its materials refer to: set members first, then back materials, then
// cut-out meshes. The order matters, since a member's back material and that one's meshes are
// found only if the member is already in the set.
void CAssets::AddAssetsOfUsedMaterials(SUsedAssets& rUsed) const
{
    // The members of a used material set are used; they bring no members of their own.
    for (const int32_t nId : std::set<int32_t>(rUsed.m_setMaterials))
    {
        const int nIndex = GetMaterialIndex(nId);
        if (nIndex < 0 || !m_vMaterials[size_t(nIndex)].m_bIsGroup)
            continue;
        for (const SMaterialMember& rMember : m_vMaterials[size_t(nIndex)].m_vMembers)
            rUsed.m_setMaterials.insert(rMember.m_nID);
    }
    // Their back materials, then the cut-out meshes of all of them.
    for (const int32_t nId : std::set<int32_t>(rUsed.m_setMaterials))
    {
        const int nIndex = GetMaterialIndex(nId);
        if (nIndex >= 0 && m_vMaterials[size_t(nIndex)].m_nBackMaterialID > 0)
            rUsed.m_setMaterials.insert(m_vMaterials[size_t(nIndex)].m_nBackMaterialID);
    }
    // This loop can walk the live set, because it inserts into the mesh set only.
    for (const int32_t nId : rUsed.m_setMaterials)
    {
        const int nIndex = GetMaterialIndex(nId);
        if (nIndex < 0)
            continue;
        const SMaterial& rMaterial = m_vMaterials[size_t(nIndex)];
        if (rMaterial.m_nCutoutMeshID > 0)
            rUsed.m_setMeshes.insert(rMaterial.m_nCutoutMeshID);
        for (const int32_t nMesh : rMaterial.m_vSupplementalCutoutMeshIDs)
            if (nMesh > 0)
                rUsed.m_setMeshes.insert(nMesh);
    }
}

// Does not extend the set itself: whatever is reachable only through a used material must already
// be in it, see AddAssetsOfUsedMaterials. The choice lists are refreshed once at the end, when the
// library has its final content.
void CAssets::RemoveUnusedAssets(const SUsedAssets& sUsed)
{
    RemoveAssetsOutside(sUsed);
    RebuildIndexMaps();
    if (m_pModel != nullptr)
        m_pModel->SetNeedsCompute();
    RefreshModelChoices();
}

// Frees the owned resources first and empties the vectors afterwards. The id counters keep their
// values, so records added later don't start again at 1. The model is not told, and the
// constructor's mask is not put back.
void CAssets::ClearAll()
{
    for (SRoughness& rDisplacement : m_vDisplacements)
    {
        delete[] rDisplacement.m_pfImage;
        rDisplacement.m_pfImage = nullptr;
    }
    for (SMask& rMask : m_vMasks)
    {
        delete[] rMask.m_pfImage;
        rMask.m_pfImage = nullptr;
    }
    for (SMesh& rMesh : m_vMeshes)
        ReleaseMeshLevels(rMesh);
    for (SMaterial& rMaterial : m_vMaterials)
        ReleaseMaterial(rMaterial);
    m_vMaterials.clear();
    m_vMeshes.clear();
    m_vDisplacements.clear();
    m_vMasks.clear();
    m_mapMaterialIndices.clear();
    m_mapMeshIndices.clear();
    m_mapDisplacementIndices.clear();
    m_mapMaskIndices.clear();
}

// Rebuilds the four maps from scratch, as an erase moves the position of each record behind it.
// Should two records share an id, the later one wins.
void CAssets::RebuildIndexMaps()
{
    m_mapMaterialIndices.clear();
    m_mapMeshIndices.clear();
    m_mapDisplacementIndices.clear();
    m_mapMaskIndices.clear();
    for (size_t i = 0; i < m_vMaterials.size(); ++i)
        m_mapMaterialIndices[m_vMaterials[i].m_nID] = static_cast<int>(i);
    for (size_t i = 0; i < m_vMeshes.size(); ++i)
        m_mapMeshIndices[m_vMeshes[i].m_nID] = static_cast<int>(i);
    for (size_t i = 0; i < m_vDisplacements.size(); ++i)
        m_mapDisplacementIndices[m_vDisplacements[i].m_nID] = static_cast<int>(i);
    for (size_t i = 0; i < m_vMasks.size(); ++i)
        m_mapMaskIndices[m_vMasks[i].m_nID] = static_cast<int>(i);
}

// ---------------------------------------------------------------------------------------------
// Lookups

int CAssets::GetMaterialIndex(int32_t nID) const
{
    return FindIndex(m_mapMaterialIndices, m_vMaterials, nID);
}

int CAssets::GetMeshIndex(int32_t nID) const
{
    return FindIndex(m_mapMeshIndices, m_vMeshes, nID);
}

int CAssets::GetDisplacementIndex(int32_t nID) const
{
    return FindIndex(m_mapDisplacementIndices, m_vDisplacements, nID);
}

int CAssets::GetMaskIndex(int32_t nID) const
{
    return FindIndex(m_mapMaskIndices, m_vMasks, nID);
}

// The pointer leads into the vector and holds until the next material is added or removed; keep
// the id, not the pointer. The same goes for the three getters that follow.
CAssets::SMaterial* CAssets::GetMaterial(int32_t nID)
{
    const int nIndex = GetMaterialIndex(nID);
    return nIndex < 0 ? nullptr : &m_vMaterials[nIndex];
}

CAssets::SMesh* CAssets::GetMesh(int32_t nID)
{
    const int nIndex = GetMeshIndex(nID);
    return nIndex < 0 ? nullptr : &m_vMeshes[nIndex];
}

CAssets::SRoughness* CAssets::GetDisplacement(int32_t nID)
{
    const int nIndex = GetDisplacementIndex(nID);
    return nIndex < 0 ? nullptr : &m_vDisplacements[nIndex];
}

CAssets::SMask* CAssets::GetMask(int32_t nID)
{
    const int nIndex = GetMaskIndex(nID);
    return nIndex < 0 ? nullptr : &m_vMasks[nIndex];
}

std::string CAssets::GetMaterialName(int32_t nID) const
{
    const int nIndex = GetMaterialIndex(nID);
    return nIndex < 0 ? std::string() : m_vMaterials[nIndex].m_strName;
}

SMeshInfo* CAssets::GetMeshInfo(int32_t nID)
{
    SMesh* pMesh = GetMesh(nID);
    if (pMesh == nullptr)
        return nullptr;
    // A mesh with separate level data answers with that, otherwise the mesh itself serves as the
    // info. The library or the mesh owns the result, so callers must not delete it.
    SMeshInfo* pInfo =
        pMesh->m_pMoreLodsInfo != nullptr ? pMesh->m_pMoreLodsInfo : static_cast<SMeshInfo*>(pMesh);
    // Nodes of one generator ask from several threads at once: the radii are filled in by one of
    // them while the others wait, and are never read half written.
    static std::mutex s_mutexRadii;
    const std::lock_guard<std::mutex> cLock(s_mutexRadii);
    for (SMeshData& rLevel : pInfo->m_vLods)
    {
        // Only the counts are compared. Code that replaces vertices by the same number of others
        // has to empty the radii as well, or the old ones stay in use. The test stands inside the
        // lock, so a waiting thread sees the finished radii and does not compute them again.
        if (rLevel.m_vVertexRadii.size() != rLevel.m_vVertices.size())
            ComputeVertexRadii(rLevel);
    }
    return pInfo;
}

bool CAssets::IsMeshCollection(int32_t nID) const
{
    const int nIndex = GetMeshIndex(nID);
    return nIndex >= 0 && m_vMeshes[nIndex].m_bCollection;
}

// For an unknown id rfSpacing stays as the caller set it, so it needs a value beforehand.
int32_t CAssets::GetBackMaterial(int32_t nID, float& rfSpacing) const
{
    const int nIndex = GetMaterialIndex(nID);
    if (nIndex < 0)
        return -1;
    rfSpacing = m_vMaterials[nIndex].m_fBackSpacing;
    return m_vMaterials[nIndex].m_nBackMaterialID;
}

// Width divided by height of the first usable map, colour before opacity, scaled by the shape of
// the UV area when nUvArea names one. A 1024 x 512 map gives 2; an area 0.5 wide and 1 high makes
// that 2 * 0.5 = 1. Any other area index, such as -1, leaves the map's ratio as it is.
float CAssets::GetMaterialAspect(int32_t nID, int nUvArea) const
{
    const int nIndex = GetMaterialIndex(nID);
    if (nIndex < 0)
        return 1.0f;
    const SMaterial& sMaterial = m_vMaterials[nIndex];
    auto Usable = [](const SMaterialMap& sMap)
    { return (sMap.m_uiFlags & c_uiTexEnabled) != 0 && (sMap.m_uiFlags & c_uiLoadFailed) == 0; };
    float fAspect = 1.0f;
    for (int nMap : {eMapColor, eMapOpacity})
    {
        const SMaterialMap& sMap = sMaterial.m_aMaps[nMap];
        if (Usable(sMap))
        {
            fAspect = sMap.m_fTexSizeY != 0.0f ? sMap.m_fTexSizeX / sMap.m_fTexSizeY : 1.0f;
            break;
        }
    }
    if (nUvArea >= 0 && nUvArea < static_cast<int>(sMaterial.m_vUVAreas.size()))
    {
        const float* pfCorners = sMaterial.m_vUVAreas[nUvArea].m_afCorners;
        // The first two corners span the width, the second and third the height. The lengths are
        // measured along the edges, so a rotated area gives the right ratio too.
        const float fWidth = std::hypot(pfCorners[0] - pfCorners[2], pfCorners[1] - pfCorners[3]);
        const float fHeight = std::hypot(pfCorners[2] - pfCorners[4], pfCorners[3] - pfCorners[5]);
        if (fHeight != 0.0f)
            fAspect *= fWidth / fHeight;
    }
    return fAspect;
}

// Picks the widest map and returns its width together with its own height, not the largest of
// both. Of 1024 x 256 and 512 x 4096 the result is 1024 x 256; on equal widths the earlier map
// stays.
EyeVec2 CAssets::GetMaterialMaxMapSize(int32_t nID) const
{
    const int nIndex = GetMaterialIndex(nID);
    EyeVec2 vSize;
    if (nIndex < 0)
        return vSize;
    for (const SMaterialMap& sMap : m_vMaterials[nIndex].m_aMaps)
    {
        if (sMap.m_fTexSizeX > 0.0f && sMap.m_fTexSizeX > vSize.x)
            vSize = EyeVec2(sMap.m_fTexSizeX, sMap.m_fTexSizeY);
    }
    return vSize;
}

void CAssets::GetMaterialUvAreas(int32_t nID, std::vector<SUVArea>& vAreas) const
{
    const int nIndex = GetMaterialIndex(nID);
    if (nIndex >= 0)
        vAreas.insert(vAreas.end(), m_vMaterials[nIndex].m_vUVAreas.begin(),
                      m_vMaterials[nIndex].m_vUVAreas.end());
}

// Appends to the list. A plain material counts as a set with itself as sole member, and an unknown
// id yields one entry with id 0 and no curve. The curve pointers lead into m_vMaterials and become
// invalid when materials are added or removed.
void CAssets::GetMaterialSetMembers(
    int32_t nID, std::vector<std::pair<SMaterialMember, const EyeBezierSpline*>>& vMembers) const
{
    const int nIndex = GetMaterialIndex(nID);
    if (nIndex < 0)
    {
        vMembers.push_back({SMaterialMember{0, 1.0f}, nullptr});
        return;
    }
    const SMaterial& sMaterial = m_vMaterials[nIndex];
    if (!sMaterial.m_bIsGroup)
    {
        vMembers.push_back({SMaterialMember{sMaterial.m_nID, 1.0f}, &sMaterial.m_cSeasonCurve});
        return;
    }
    for (const SMaterialMember& sMember : sMaterial.m_vMembers)
    {
        const EyeBezierSpline* pCurve = nullptr;
        // The set's own season curve replaces those of its members when it overrides them. A
        // member that is no longer in the library stays in the list with a null curve, so callers
        // must check it.
        if (sMaterial.m_bOverrideSeason)
            pCurve = &sMaterial.m_cSeasonCurve;
        else if (const int nMember = GetMaterialIndex(sMember.m_nID); nMember >= 0)
            pCurve = &m_vMaterials[nMember].m_cSeasonCurve;
        vMembers.push_back({sMember, pCurve});
    }
}

// Translates a choice code into mesh ids: -10 is the main cut-out plus the supplemental ones, -9
// the main one, -8 the supplemental ones, and other values are a mesh id that counts only if it is
// among the supplemental ones.
void CAssets::GetCutoutMeshIds(int32_t nID, int32_t nCode, std::vector<int32_t>& vIds) const
{
    const int nIndex = GetMaterialIndex(nID);
    if (nIndex >= 0)
    {
        const SMaterial& sMaterial = m_vMaterials[nIndex];
        switch (nCode)
        {
        case -10:
            if (sMaterial.m_nCutoutMeshID != -1)
                vIds.push_back(sMaterial.m_nCutoutMeshID);
            vIds.insert(vIds.end(), sMaterial.m_vSupplementalCutoutMeshIDs.begin(),
                        sMaterial.m_vSupplementalCutoutMeshIDs.end());
            break;
        case -9:
            vIds.push_back(sMaterial.m_nCutoutMeshID);
            break;
        case -8:
            vIds.insert(vIds.end(), sMaterial.m_vSupplementalCutoutMeshIDs.begin(),
                        sMaterial.m_vSupplementalCutoutMeshIDs.end());
            break;
        default:
            for (int32_t nMesh : sMaterial.m_vSupplementalCutoutMeshIDs)
            {
                if (nMesh == nCode)
                    vIds.push_back(nCode);
            }
            break;
        }
    }
    // Tests the caller's list as a whole: -3 marks that nothing was found, but it is left out if
    // the list already had entries before the call.
    if (vIds.empty())
        vIds.push_back(-3);
}

// Picks a single mesh for the codes listed by GetCutoutMeshIds, cycling with the running index.
// With two supplemental meshes, -10 has three choices: index 4 gives 4 % 3 = 1, the first
// supplemental mesh, and index 3 gives the main one. Unknown materials and other codes return
// nCode unchanged.
int32_t CAssets::ResolveCutoutMesh(int32_t nID, int32_t nCode, int32_t nRunningIndex) const
{
    const int nIndex = GetMaterialIndex(nID);
    if (nIndex < 0)
        return nCode;
    const SMaterial& sMaterial = m_vMaterials[nIndex];
    const std::vector<int32_t>& vSupplemental = sMaterial.m_vSupplementalCutoutMeshIDs;
    // The remainder of a negative number is negative in C++ and would index before the vector, so
    // the sign is dropped first.
    const int32_t nRunning = nRunningIndex < 0 ? -nRunningIndex : nRunningIndex;
    switch (nCode)
    {
    case -10:
    {
        const int32_t nCount = static_cast<int32_t>(vSupplemental.size()) + 1;
        const int32_t nChoice = nRunning % nCount;
        return nChoice == 0 ? sMaterial.m_nCutoutMeshID : vSupplemental[nChoice - 1];
    }
    case -9:
        return sMaterial.m_nCutoutMeshID;
    case -8:
        return vSupplemental.empty() ? 0
                                     : vSupplemental[nRunning % static_cast<int32_t>(vSupplemental.size())];
    default:
        return nCode;
    }
}

// Ids without a mesh in the library, -1 among them, are left out of both lists, so names and ids
// stay in step.
void CAssets::GetCutoutMeshNames(int32_t nID, std::vector<std::string>& vNames,
                                 std::vector<int32_t>& vIds) const
{
    const int nIndex = GetMaterialIndex(nID);
    if (nIndex < 0)
        return;
    const SMaterial& sMaterial = m_vMaterials[nIndex];
    auto Add = [&](int32_t nMesh)
    {
        const int nMeshIndex = GetMeshIndex(nMesh);
        if (nMeshIndex < 0)
            return;
        vNames.push_back(m_vMeshes[nMeshIndex].m_strName);
        vIds.push_back(nMesh);
    };
    Add(sMaterial.m_nCutoutMeshID);
    for (int32_t nMesh : sMaterial.m_vSupplementalCutoutMeshIDs)
        Add(nMesh);
}

// Joins the original extents of the first level of each cut-out mesh. Missing meshes and invalid
// extents are passed over, and if nothing remains the bounds come back as constructed.
EyeBounds CAssets::GetMaterialCutoutBounds(int32_t nID) const
{
    EyeBounds cBounds;
    const int nIndex = GetMaterialIndex(nID);
    if (nIndex < 0)
        return cBounds;
    const SMaterial& sMaterial = m_vMaterials[nIndex];
    auto Add = [&](int32_t nMesh)
    {
        const int nMeshIndex = GetMeshIndex(nMesh);
        if (nMeshIndex >= 0 && m_vMeshes[nMeshIndex].m_vLods[0].m_cOrigExtents.IsValid())
            cBounds.Include(m_vMeshes[nMeshIndex].m_vLods[0].m_cOrigExtents);
    };
    Add(sMaterial.m_nCutoutMeshID);
    for (int32_t nMesh : sMaterial.m_vSupplementalCutoutMeshIDs)
        Add(nMesh);
    return cBounds;
}

// The code -2 selects the built-in noise and -3 the height image of the material nMaterial; other
// values are displacement ids, for which nMaterial is ignored. Without an image the answer is the
// middle value 0.5.
float CAssets::SampleDisplacement(int32_t nDisplacement, int32_t nMaterial, float fU, float fV) const
{
    // The tile's values from -0.5 to 0.5 end up between 0.25 and 0.75, centred on the same 0.5
    // that a missing image gives.
    if (nDisplacement == -2)
        return SampleImageBilinear(NoiseTile(), 64, 64, fU, 4.0f * fV) * 0.5f + 0.5f;
    const SRoughness* pRecord = nullptr;
    if (nDisplacement == -3)
    {
        const int nIndex = GetMaterialIndex(nMaterial);
        pRecord = nIndex < 0 ? nullptr : &m_vMaterials[nIndex].m_cHeightDisplacement;
    }
    else
    {
        const int nIndex = GetDisplacementIndex(nDisplacement);
        pRecord = nIndex < 0 ? nullptr : &m_vDisplacements[nIndex];
    }
    if (pRecord == nullptr || pRecord->m_pfImage == nullptr)
        return 0.5f;
    return SampleImageBilinear(pRecord->m_pfImage, pRecord->m_nImageWidth, pRecord->m_nImageHeight, fU, fV);
}

// A mask without an image reads 0, unlike a displacement, which reads 0.5.
float CAssets::SampleMask(const SMask& sMask, float fU, float fV)
{
    if (sMask.m_pfImage == nullptr)
        return 0.0f;
    return SampleImageBilinear(sMask.m_pfImage, sMask.m_nImageWidth, sMask.m_nImageHeight, fU, fV);
}

void CAssets::GetMaskNames(std::vector<std::pair<std::string, int32_t>>& vList) const
{
    FillNames(m_vMasks, vList);
}

void CAssets::GetMaterialNames(std::vector<std::pair<std::string, int32_t>>& vList) const
{
    FillNames(m_vMaterials, vList);
}

void CAssets::GetMeshNames(std::vector<std::pair<std::string, int32_t>>& vList) const
{
    FillNames(m_vMeshes, vList);
}

void CAssets::GetDisplacementNames(std::vector<std::pair<std::string, int32_t>>& vList) const
{
    FillNames(m_vDisplacements, vList);
}

// ---------------------------------------------------------------------------------------------
// Other operations

void CAssets::FindMissingMeshFiles(std::vector<std::string>& vMissing) const
{
    for (const SMesh& sMesh : m_vMeshes)
    {
        if (sMesh.m_bEmbedded)
            continue;
        for (const SMeshData& sLevel : sMesh.m_vLods)
        {
            if (!sLevel.m_bLoaded && !sLevel.m_strFilename.empty() &&
                !QFileInfo::exists(QString::fromStdString(sLevel.m_strFilename)))
                vMissing.push_back(sMesh.m_strName + ": " + sLevel.m_strFilename);
        }
    }
}

// Looks for a sibling file with the same extension: "bark.png" and "_NRM" give "bark_NRM.png". The
// return value tells whether the file exists; with bAssign false, or a map index out of range, the
// material is left unchanged.
bool CAssets::FindCompanionMap(const std::string& strImagePath, const std::string& strSuffix,
                               SMaterial& rMaterial, int nMap, bool bAssign)
{
    const std::string strCandidate =
        GetPrefixBeforeLast(strImagePath, '.') + strSuffix + "." + GetSuffixAfterLast(strImagePath, '.');
    if (!QFileInfo::exists(QString::fromStdString(strCandidate)))
        return false;
    if (bAssign && nMap >= 0 && nMap < eMapCount)
    {
        rMaterial.m_aMaps[nMap].m_strTexFilename = strCandidate;
        rMaterial.m_aMaps[nMap].m_uiFlags |= c_uiRebuild;
    }
    return true;
}

int32_t CAssets::AddMaterialFromTexture(const std::string& strImagePath, bool bVertexDisplacement)
{
    std::string strBase = strImagePath;
    // Both separators are searched, so paths in either style lose their folder part. The rest
    // without its extension becomes the material's name, made unique by AddMaterial.
    const size_t nSlash = strBase.find_last_of("/\\");
    if (nSlash != std::string::npos)
        strBase = strBase.substr(nSlash + 1);
    strBase = GetPrefixBeforeLast(strBase, '.');
    const unsigned nIndex = AddMaterial(strBase, -1);
    // Taken after AddMaterial, which may have moved the vector. No material is added below, so the
    // reference holds to the end of the method.
    SMaterial& rMaterial = m_vMaterials[nIndex];
    if (QFileInfo::exists(QString::fromStdString(strImagePath)))
    {
        rMaterial.m_aMaps[eMapColor].m_strTexFilename = strImagePath;
        rMaterial.m_aMaps[eMapColor].m_uiFlags |= c_uiRebuild;
    }
    // Tried in this order; a later file of the same map replaces an earlier one.
    FindCompanionMap(strImagePath, "_Opacity", rMaterial, eMapOpacity, true);
    FindCompanionMap(strImagePath, "_NRM", rMaterial, eMapNormal, true);
    FindCompanionMap(strImagePath, "_Normal", rMaterial, eMapNormal, true);
    FindCompanionMap(strImagePath, "_AO", rMaterial, eMapAO, true);
    FindCompanionMap(strImagePath, "_AmbientOcclusion", rMaterial, eMapAO, true);
    FindCompanionMap(strImagePath, "_Subsurface", rMaterial, eMapSubsurfaceColor, true);
    FindCompanionMap(strImagePath, "_SubsurfaceColor", rMaterial, eMapSubsurfaceColor, true);
    FindCompanionMap(strImagePath, "_SubsurfaceAmount", rMaterial, eMapSubsurfaceAmount, true);
    if (FindCompanionMap(strImagePath, bVertexDisplacement ? "_VertexDisplacement" : "_Height", rMaterial,
                         eMapHeight, true))
        rMaterial.m_aMaps[eMapHeight].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
    // Both suffixes fill the gloss map. A roughness image is the opposite of gloss and needs the
    // invert flag; a gloss file found afterwards replaces it, so the flag has to be cleared again.
    if (FindCompanionMap(strImagePath, "_Roughness", rMaterial, eMapGloss, true))
        rMaterial.m_aMaps[eMapGloss].m_uiFlags |= c_uiTexInvert;
    if (FindCompanionMap(strImagePath, "_Gloss", rMaterial, eMapGloss, true))
        rMaterial.m_aMaps[eMapGloss].m_uiFlags &= ~c_uiTexInvert;
    if (!rMaterial.m_aMaps[eMapGloss].m_strTexFilename.empty())
        rMaterial.m_aMaps[eMapGloss].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
    if (!rMaterial.m_aMaps[eMapSubsurfaceAmount].m_strTexFilename.empty())
        rMaterial.m_aMaps[eMapSubsurfaceAmount].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
    const int32_t nID = rMaterial.m_nID;
    if (nID != -1)
    {
        m_bModified = true;
        RebuildIndexMaps();
        RefreshModelChoices();
    }
    return nID;
}

std::string CAssets::GetImageFileFilter()
{
    return EyeImage::GetFileFilter();
}

// The id is stored without checking that the mesh exists. With bReorient, a mesh that does exist
// also gets a new flip and its wind direction reset, and is loaded again.
void CAssets::SetMaterialCutoutMesh(int32_t nMaterial, int32_t nMesh, bool bReorient)
{
    SMaterial* pMaterial = GetMaterial(nMaterial);
    if (pMaterial == nullptr)
        return;
    pMaterial->m_nCutoutMeshID = nMesh;
    SMesh* pMesh = bReorient ? GetMesh(nMesh) : nullptr;
    if (pMesh == nullptr)
        return;
    // The table pairs the flips: 0 with 2, 1 with 4, 3 with 6 and 5 with 7. Applying it twice
    // therefore restores the old flip. The range check keeps other values from indexing outside
    // it.
    static const int32_t c_anFlips[8] = {2, 4, 0, 6, 1, 7, 3, 5};
    if (pMesh->m_nFlip >= 0 && pMesh->m_nFlip < 8)
        pMesh->m_nFlip = c_anFlips[pMesh->m_nFlip];
    pMesh->m_vWind = EyeVec3(0.0f, 1.0f, 0.0f);
    // The new flip applies to the geometry only once the levels are read again.
    LoadMeshFile(*pMesh, -1);
}

// Only sets flags, so the rebuild itself happens later. The redraw is requested even when the id
// is unknown.
void CAssets::MarkMaterialTexturesDirty(int32_t nMaterial)
{
    if (SMaterial* pMaterial = GetMaterial(nMaterial))
    {
        for (SMaterialMap& rMap : pMaterial->m_aMaps)
            rMap.m_uiFlags |= c_uiRebuild;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Call this after the index maps are rebuilt, so that the lists and the lookups agree. A library
// without a model has no lists to refresh.
void CAssets::RefreshModelChoices()
{
    if (m_pModel == nullptr)
        return;
    // The nodes too: a selected node's own asset choices list what the library holds now.
    m_pModel->RefreshMaterialChoices(true, true);
    m_pModel->RefreshDisplacementChoices(true, true);
    m_pModel->RefreshMeshChoices(true, true);
    m_pModel->RefreshMaskChoices();
}
