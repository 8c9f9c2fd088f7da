// The asset section of model files and undo snapshots ("Assets"): materials ("Material_v8", legacy
// "Material" and "ColorSet"), displacement assets ("Roughness") and masks ("Mask"). Mesh assets are in
// MeshAssetXml.cpp.

#include "assets/AssetXmlSupport.h"
#include "assets/Assets.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFile.h"
#include "model/file/ModelFileValues.h"
#include "model/file/ObjectReader.h"
#include "model/file/TreeDocument.h"
#include "model/graph/SplineProperty.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Writes materials, meshes, displacements and masks as sibling XML elements and reads them back,
// leaving the mesh elements to WriteMeshXml and ReadMeshXml. Both directions walk one XML cursor,
// so a step down into a child is paired with Parent(). ReadAssetsXml serves three uses: a plain
// load empties the library first, an undo restore updates, prunes and reorders what is there, and
// an import adds records under new ids. References between records are translated and the index
// maps rebuilt after the whole section is read. File names go out through MakeStoredFilename and
// come in through ReadFilename.
const char* const c_szUnknownName = "&&Unknown&&";

// A legacy colour set, kept while its section is read.
struct SLegacyColorSet
{
    // These defaults are the same values that the ColorSet branch of ReadAssetsXml falls back on
    // when a key is absent, so the two places have to change together.
    int m_nID = 0;
    uint32_t m_uiDiffuse = 0xFFFFFFFFu;
    uint32_t m_uiSpecular = 0xFF191919u;
    float m_fShininess = 13.7f;
    // 0 makes a material that uses this set two-sided; another value makes it one-sided.
    int m_nCulling = 0;
    bool m_bUseSpecular = true;
    bool m_bUseTransmission = true;
    uint32_t m_uiTransmission = 0xFF545454u;
};

// Packed colours are written as signed decimal integers.
void WritePackedColor(EyeXMLInterface& xml, const char* szKey, uint32_t uiColor, bool bAttribute)
{
    // The bit pattern is kept and only the sign reading changes: 0xFFFFFFFF is written as -1 and
    // 0xFF191919 as -15132391. ReadPackedColorAttribute casts back the same way.
    const int nValue = static_cast<int>(uiColor);
    if (bAttribute)
        xml.WriteIntAttribute(szKey, nValue);
    else
        xml.WriteInt(szKey, nValue);
}

// Undoes WritePackedColor for attributes. The default passes through the signed type as well, so
// an absent attribute gives back exactly the bits of uiDefault.
uint32_t ReadPackedColorAttribute(const EyeXMLInterface& xml, const char* szKey, uint32_t uiDefault)
{
    return static_cast<uint32_t>(ReadCheckedIntAttribute(xml, szKey, static_cast<int32_t>(uiDefault)));
}

// Whether two files hold the same bytes.
bool SameFileContent(const QString& strFirst, const QString& strSecond)
{
    QFile cFirst(strFirst);
    QFile cSecond(strSecond);
    // The sizes are compared first, so files of different length are told apart without reading
    // them. A file that cannot be opened counts as different, which also covers two missing files
    // whose sizes are both 0.
    if (cFirst.size() != cSecond.size() || !cFirst.open(QIODevice::ReadOnly) || !cSecond.open(QIODevice::ReadOnly))
        return false;
    // Hashing from the device reads the files piece by piece, so large textures need not be held
    // in memory whole. A failed read makes addData return false and the files count as different.
    QCryptographicHash cFirstHash(QCryptographicHash::Sha256);
    QCryptographicHash cSecondHash(QCryptographicHash::Sha256);
    return cFirstHash.addData(&cFirst) && cSecondHash.addData(&cSecond) && cFirstHash.result() == cSecondHash.result();
}

// Both separators are accepted whatever the platform, so "a/b\c.png" gives "c.png". A path that
// ends in a separator gives an empty name, which MakeStoredFilename refuses to copy.
std::string FileNameOf(const std::string& strPath)
{
    const size_t nSeparator = strPath.find_last_of("/\\");
    return nSeparator == std::string::npos ? strPath : strPath.substr(nSeparator + 1);
}

// Puts the records into the order of the ids (records moved, so that each keeps what it owns); records
// whose ids the order does not name follow in their present order.
template <class TRecord> void RestoreOrder(std::vector<TRecord>& vRecords, const std::vector<int32_t>& vOrder)
{
    // With records 5, 2, 9 and the order 9, 5 the result is 9, 5, 2. An id in the order that no
    // record has is passed over. Positions change here, so indices taken earlier no longer fit;
    // ReadAssetsXml calls RebuildIndexMaps afterwards.
    std::vector<TRecord> vOrdered;
    vOrdered.reserve(vRecords.size());
    std::vector<bool> vTaken(vRecords.size(), false);
    for (int32_t nID : vOrder)
    {
        for (size_t i = 0; i < vRecords.size(); ++i)
        {
            // vTaken is tested before the id because a taken record has been moved from. It also
            // lets an id named twice take a record once and no more.
            if (!vTaken[i] && vRecords[i].m_nID == nID)
            {
                vOrdered.push_back(std::move(vRecords[i]));
                vTaken[i] = true;
                break;
            }
        }
    }
    for (size_t i = 0; i < vRecords.size(); ++i)
    {
        if (!vTaken[i])
            vOrdered.push_back(std::move(vRecords[i]));
    }
    vRecords = std::move(vOrdered);
}

bool ChildNameIs(const EyeXMLInterface& xml, const char* szName)
{
    return xml.GetName() == szName;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Shared checked readers

namespace AssetXml
{
// Fetches what identifies a record and tells whether it can be used; callers skip the element when
// this returns false. A missing Name shows as the marker text and is refused, while an empty Name
// passes. A missing ID becomes -1, below both minimums in use here: 0 for materials, meshes and
// displacements, 1 for masks and colour sets. Both outputs are overwritten even on failure.
bool ReadRecordKey(const EyeXMLInterface& xml, std::string& rstrName, int& rnID, int nMinimumId)
{
    rstrName = xml.ReadStringAttribute("Name", c_szUnknownName);
    rnID = ReadCheckedIntAttribute(xml, "ID", -1);
    return rstrName != c_szUnknownName && rnID >= nMinimumId;
}

// Tells whether the stored data has exactly the length the caller's buffer was made for. A
// negative length returns false without a report, whereas a wrong length, such as 10 bytes where
// 12 belong, is reported as damage.
bool BlobHasLength(const EyeXMLInterface& xml, const char* szKey, size_t nBytes)
{
    const int nLength = xml.GetBinaryLength(szKey);
    if (nLength < 0)
        return false;
    if (static_cast<size_t>(nLength) != nBytes || nBytes > static_cast<size_t>(INT_MAX))
    {
        ReportReadDamage(szKey, std::to_string(nLength) + " bytes where " + std::to_string(nBytes) + " belong");
        return false;
    }
    return true;
}

// The length test comes first and stops the decoding when it fails, so the buffer is left
// untouched by data of another size.
bool ReadBlob(const EyeXMLInterface& xml, const char* szKey, void* pBuffer, size_t nBytes)
{
    return BlobHasLength(xml, szKey, nBytes) && DecodeBlob(xml, szKey, pBuffer, nBytes);
}

// Decodes without comparing lengths, so the caller must have passed BlobHasLength with the same
// nBytes before. That test also keeps nBytes within INT_MAX, which the cast to int below relies
// on.
bool DecodeBlob(const EyeXMLInterface& xml, const char* szKey, void* pBuffer, size_t nBytes)
{
    // Nothing is to be decoded, so the buffer pointer is not used and may be that of an empty
    // vector.
    if (nBytes == 0)
        return true;
    if (!xml.ReadBinary(szKey, pBuffer, static_cast<int>(nBytes)))
    {
        ReportReadDamage(szKey, "undecodable data");
        return false;
    }
    return true;
}

// Reads a record count whose total byte size still fits an int. For records of 16 bytes the
// largest accepted count is 2147483647 / 16 = 134217727. A negative or larger count is reported
// and becomes 0, so the caller goes on as if the list were empty. A record size of 0 turns the
// upper limit off and avoids the division by zero.
int ReadCount(const EyeXMLInterface& xml, const char* szKey, size_t nRecordSize)
{
    const int nCount = ReadCheckedIntAttribute(xml, szKey, 0);
    if (nCount < 0 || (nRecordSize > 0 && static_cast<size_t>(nCount) > static_cast<size_t>(INT_MAX) / nRecordSize))
    {
        ReportReadDamage(szKey, std::to_string(nCount));
        return 0;
    }
    return nCount;
}
} // namespace AssetXml

using namespace AssetXml;

// ---------------------------------------------------------------------------------------------
// File names

std::string CAssets::StoredRelativePath(const std::string& strPath) const
{
    // m_pDocument is used without a test here; MakeStoredFilename returns earlier when there is no
    // document. A path that comes back from MakeRelativePath unchanged, such as one with a drive
    // letter, is stored as it is, since its ':' already makes the reader take it as absolute.
    const std::string strRelative = m_pDocument->MakeRelativePath(strPath);
    // A relative name that the reader would take as absolute (a ':') or verbatim (a leading '*') is
    // stored as the absolute path marked verbatim instead.
    if (!strRelative.empty() && (strRelative[0] == '*' || strRelative.find(':') != std::string::npos) &&
        strRelative != strPath)
        return "*" + strPath;
    return strRelative;
}

// Gives the text to store for a file name and, when collecting, copies the file beside the model.
// strPath is both input and output: after a successful collection it names the copy, so the record
// in memory follows the stored model. If the copy fails or no name is free, strPath stays as it
// was. mapCollected links original paths to stored names and must be the same map throughout one
// save.
std::string CAssets::MakeStoredFilename(std::string& strPath, bool bCollect,
                                        std::map<std::string, std::string>& mapCollected)
{
    if (strPath.empty())
        return std::string();
    if (m_pDocument == nullptr)
        return strPath;
    // Without collecting, strPath is not changed and no file is touched.
    if (!bCollect)
        return StoredRelativePath(strPath);
    // Several maps often share one texture. The first use copies it, and later uses with the same
    // path take the same stored name and are pointed at the same copy.
    const auto itKnown = mapCollected.find(strPath);
    if (itKnown != mapCollected.end())
    {
        const std::string strStored = itKnown->second;
        strPath = m_pDocument->MakeAbsolutePath(strStored);
        return strStored;
    }
    // The copy's name is read back as a name beside the model: one that would read as absolute
    // (a ':' anywhere) or verbatim (a leading '*') is never stored; those characters become '_'.
    std::string strFileName = FileNameOf(strPath);
    std::replace(strFileName.begin(), strFileName.end(), ':', '_');
    if (!strFileName.empty() && strFileName[0] == '*')
        strFileName[0] = '_';
    // Looks through the stored names, not the paths that are the map's keys: two different
    // originals, "a/wood.png" and "b/wood.png", must not end up under one name.
    auto Taken = [&](const std::string& strName)
    {
        return std::any_of(mapCollected.begin(), mapCollected.end(),
                           [&](const auto& rEntry) { return rEntry.second == strName; });
    };
    const QString strSource = QString::fromStdString(strPath);
    const QFileInfo cSource(strSource);
    // Reached for a missing source and for a path without a file name. Nothing enters
    // mapCollected, so another record with this path comes here again and warns again.
    if (!cSource.exists() || strFileName.empty())
    {
        EyePrintf(g_pSysApp, "<warning>The file [%s] could not be copied beside the model; the model keeps its path.\n",
                  strPath.c_str());
        return m_pDocument->StoredPathOfUncopiedAsset(strPath);
    }
    // The first free name: not stored for another file by this save, and beside the model either
    // absent (the file is copied there) or holding this very file. A different file of that name is
    // never overwritten nor taken for this one: the next number is tried.
    std::string strStored = strFileName;
    std::string strTargetPath;
    bool bUsable = false;
    // The bare name is tried first, and a rejected name is replaced at the end of the pass:
    // wood.png, then wood_2.png, then wood_3.png. The loop is bounded, so a folder full of such
    // names ends in the uncopied path instead of an endless search.
    for (int nNumber = 2; nNumber < 100000 && !bUsable; ++nNumber)
    {
        if (!Taken(strStored))
        {
            strTargetPath = m_pDocument->MakeAbsolutePath(strStored);
            const QString strTarget = QString::fromStdString(strTargetPath);
            const QFileInfo cTarget(strTarget);
            // Equal canonical paths mean that the source already is the file beside the model, so
            // there is nothing to copy. That cheap test goes first; the contents of both files are
            // read only when the paths differ.
            if (cTarget.exists())
                bUsable = cSource.canonicalFilePath() == cTarget.canonicalFilePath() ||
                          SameFileContent(strSource, strTarget);
            else
            {
                // The copy's own result decides: a failed copy leaves the record on its original.
                if (!QFile::copy(strSource, strTarget))
                {
                    EyePrintf(
                        g_pSysApp,
                        "<warning>The file [%s] could not be copied to [%s]; the model keeps its path.\n",
                        strPath.c_str(), strTargetPath.c_str());
                    return m_pDocument->StoredPathOfUncopiedAsset(strPath);
                }
                bUsable = true;
            }
        }
        if (!bUsable)
        {
            // The number goes before the extension and is added to the original file name, not to
            // the last attempt, so the suffixes do not pile up as wood_2_3.png. The dot is added
            // back only when there was an extension.
            const std::string strExtension = GetSuffixAfterLast(strFileName, '.');
            strStored = GetPrefixBeforeLast(strFileName, '.') + "_" + std::to_string(nNumber) +
                        (strExtension.empty() ? std::string() : "." + strExtension);
        }
    }
    if (!bUsable)
        return m_pDocument->StoredPathOfUncopiedAsset(strPath);
    // The map entry must be made before strPath is overwritten, because its key is the original
    // path by which later records look the file up.
    mapCollected[strPath] = strStored;
    strPath = strTargetPath;
    return strStored;
}

// Turns a stored name into the path used in memory. An empty name means no file and stays empty,
// as resolving it against the model would make a path out of nothing.
std::string CAssets::AbsolutePath(const std::string& strStored) const
{
    if (strStored.empty() || m_pDocument == nullptr)
        return strStored;
    return m_pDocument->MakeAbsolutePath(strStored);
}

// The marker default tells an absent key from an empty one. An absent key returns strDefault as it
// is, without resolving it; a key that is present but empty returns an empty name and so clears
// the file.
std::string CAssets::ReadFilename(EyeMasterXMLInterface& xml, const char* szKey, const std::string& strDefault) const
{
    const std::string strMissing = "&$MISSING&$";
    const std::string strText = xml.ReadString(szKey, strMissing);
    if (strText == strMissing)
        return strDefault;
    return AbsolutePath(strText);
}

// ---------------------------------------------------------------------------------------------
// Writing

void CAssets::WriteAssetsXml(EyeMasterXMLInterface& xml, bool bCollectFiles, bool bEmbedAllMeshes)
{
    // True for a save to a file but not while an undo snapshot is being restored. WriteMaterialXml
    // uses it to leave the preview and placeholder images out of what is not a file.
    const bool bSavingToFile = m_pDocument != nullptr && m_pDocument->m_bSerializing && !m_pDocument->m_bRestoringUndo;
    // One map for the whole call, so a file used by a material, a mesh and a mask alike is copied
    // once. Materials come first and so get first claim on the plain file names.
    std::map<std::string, std::string> mapCollected;
    // The records are taken by non-const reference because collecting files rewrites their file
    // names.
    for (SMaterial& rMaterial : m_vMaterials)
        WriteMaterialXml(xml, rMaterial, bCollectFiles, bSavingToFile, mapCollected);
    for (SMesh& rMesh : m_vMeshes)
        WriteMeshXml(xml, rMesh, bCollectFiles, bEmbedAllMeshes, mapCollected);
    // AppendChild moves the cursor into the new element and Parent() moves it back. If one were
    // dropped, the assets that follow would nest inside this one and the reader, which walks
    // siblings, would miss them.
    for (SRoughness& rDisplacement : m_vDisplacements)
    {
        xml.AppendChild("Roughness");
        xml.WriteIntAttribute("ID", rDisplacement.m_nID);
        xml.WriteStringAttribute("Name", rDisplacement.m_strName);
        // Embedding the meshes is enough to collect displacement and mask files too, whereas
        // material textures are collected only when bCollectFiles is set.
        xml.WriteString("Filename",
                        MakeStoredFilename(rDisplacement.m_strFilename, bCollectFiles || bEmbedAllMeshes, mapCollected));
        xml.WriteInt("Channel", rDisplacement.m_nChannel);
        xml.WriteFloat("Smooth", rDisplacement.m_fSmooth);
        xml.WriteFloat("Brightness", rDisplacement.m_fBrightness);
        xml.WriteFloat("Contrast", rDisplacement.m_fContrast);
        xml.WriteBool("Normalize", rDisplacement.m_bNormalize);
        xml.Parent();
    }
    for (SMask& rMask : m_vMasks)
    {
        xml.AppendChild("Mask");
        xml.WriteIntAttribute("ID", rMask.m_nID);
        xml.WriteStringAttribute("Name", rMask.m_strName);
        xml.WriteBool("Exclusive", rMask.m_bExclusive);
        xml.WriteFloat("Fuzziness", rMask.m_fFuzziness);
        xml.WriteInt("Type", rMask.m_eType);
        xml.WriteFloat("MinElevation", rMask.m_fMinElevation);
        xml.WriteFloat("MaxElevation", rMask.m_fMaxElevation);
        xml.WriteFloat("MinSlope", rMask.m_fMinSlope);
        xml.WriteFloat("MaxSlope", rMask.m_fMaxSlope);
        xml.WriteFloat("MinU", rMask.m_fMinU);
        xml.WriteFloat("MaxU", rMask.m_fMaxU);
        xml.WriteFloat("MinV", rMask.m_fMinV);
        xml.WriteFloat("MaxV", rMask.m_fMaxV);
        xml.WriteString("Filename", MakeStoredFilename(rMask.m_strFilename, bCollectFiles || bEmbedAllMeshes, mapCollected));
        xml.WriteInt("Channel", rMask.m_nChannel);
        xml.WriteFloat("AbsMinElevation", rMask.m_fAbsMinElevation);
        xml.WriteFloat("AbsMaxElevation", rMask.m_fAbsMaxElevation);
        xml.WriteBool("UseRelative", rMask.m_bUseRelative);
        xml.WriteInt("Layer", rMask.m_nLayer);
        xml.Parent();
    }
}

// Writes one Material_v8 element and leaves the cursor where it was. A key written here needs the
// same name in ReadMaterialXml, which keeps a default for a key it does not find, so a mismatch
// would lose the value without an error.
void CAssets::WriteMaterialXml(EyeMasterXMLInterface& xml, SMaterial& rMaterial, bool bCollectFiles, bool bSavingToFile,
                               std::map<std::string, std::string>& mapCollected)
{
    xml.AppendChild("Material_v8");
    xml.WriteIntAttribute("ID", rMaterial.m_nID);
    xml.WriteStringAttribute("Name", rMaterial.m_strName);
    // Written before the group test because groups and plain materials both have a season curve.
    if (xml.AppendChild("SeasonCurve"))
    {
        WriteCurveXml(&xml, rMaterial.m_cSeasonCurve);
        xml.Parent();
    }
    // A group stores its members and no surface data. IsGroup is not written for plain materials;
    // the reader takes its absence as false.
    if (rMaterial.m_bIsGroup)
    {
        xml.WriteBool("IsGroup", true);
        xml.WriteBool("OverrideSeason", rMaterial.m_bOverrideSeason);
        xml.AppendChild("Members");
        for (const SMaterialMember& sMember : rMaterial.m_vMembers)
        {
            xml.AppendChild("Member");
            xml.WriteInt("ID", sMember.m_nID);
            xml.WriteFloat("Weight", sMember.m_fWeight);
            xml.Parent();
        }
        // Two steps up: the first leaves Members, the second leaves Material_v8. The early return
        // skips the Parent() at the end of the method.
        xml.Parent();
        xml.Parent();
        return;
    }
    xml.WriteBool("TwoSided", rMaterial.m_bTwoSided);
    xml.WriteFloat("VariationAmount", rMaterial.m_fVariationAmount);
    xml.AppendChild("Variations");
    // Row i holds the keys of colour i, numbered from 1, so colour 0 goes to R1, G1 and B1.
    // ReadMaterialXml has its own copy of this table, and the two must stay alike.
    static const char* const c_aszVariationKeys[3][3] = {{"R1", "G1", "B1"}, {"R2", "G2", "B2"}, {"R3", "G3", "B3"}};
    for (int i = 0; i < 3; ++i)
    {
        xml.WriteFloatAttribute(c_aszVariationKeys[i][0], rMaterial.m_avVariationColors[i].x);
        xml.WriteFloatAttribute(c_aszVariationKeys[i][1], rMaterial.m_avVariationColors[i].y);
        xml.WriteFloatAttribute(c_aszVariationKeys[i][2], rMaterial.m_avVariationColors[i].z);
    }
    xml.Parent();
    xml.WriteFloat("UnwrapScale", rMaterial.m_fUnwrapScale);
    xml.WriteString("UserData", rMaterial.m_strUserData);
    xml.WriteInt("Resolution", rMaterial.m_eResolution);
    xml.WriteInt("CutoutMeshID", rMaterial.m_nCutoutMeshID);
    // Of the texture sizes, just the first entry is stored; ReadMaterialXml fills the same entry.
    xml.WriteFloat("Width", rMaterial.m_avTextureSizes[0].x);
    xml.WriteFloat("Height", rMaterial.m_avTextureSizes[0].y);
    xml.WriteInt("UnwrapAction", rMaterial.m_nUnwrapAction);
    xml.WriteInt("Atlas", rMaterial.m_nAtlas);
    xml.WriteString("AtlasName", rMaterial.m_strAtlasName);
    xml.WriteInt("BackMaterialID", rMaterial.m_nBackMaterialID);
    xml.WriteFloat("BackSpacing", rMaterial.m_fBackSpacing);
    xml.AppendChild("SupplementalCutoutMeshIDs");
    xml.WriteIntAttribute("Count", static_cast<int>(rMaterial.m_vSupplementalCutoutMeshIDs.size()));
    for (int32_t nMesh : rMaterial.m_vSupplementalCutoutMeshIDs)
    {
        xml.AppendChild("CutoutMesh");
        xml.WriteIntAttribute("ID", nMesh);
        xml.Parent();
    }
    xml.Parent();
    xml.AppendChild("UVAreas");
    xml.WriteIntAttribute("Count", static_cast<int>(rMaterial.m_vUVAreas.size()));
    // Corner k has its X at index 2k and its Y at 2k + 1, so index 5 is Corner2Y. The table in
    // ReadMaterialXml has to keep the same order, or the coordinates would change places on
    // reading.
    static const char* const c_aszCornerKeys[8] = {"Corner0X", "Corner0Y", "Corner1X", "Corner1Y",
                                                    "Corner2X", "Corner2Y", "Corner3X", "Corner3Y"};
    for (const SUVArea& sArea : rMaterial.m_vUVAreas)
    {
        xml.AppendChild("UVArea");
        xml.WriteStringAttribute("Name", sArea.m_strName);
        for (int i = 0; i < 8; ++i)
            xml.WriteFloatAttribute(c_aszCornerKeys[i], sArea.m_afCorners[i]);
        xml.Parent();
    }
    xml.Parent();
    // Size is stored beside the data because ReadMaterialXml takes from it how much to read.
    if (bSavingToFile && !rMaterial.m_vPreview.empty())
    {
        xml.AppendChild("Preview");
        xml.WriteIntAttribute("Size", static_cast<int>(rMaterial.m_vPreview.size()));
        xml.WriteBinary("Data", rMaterial.m_vPreview.data(), static_cast<int>(rMaterial.m_vPreview.size()));
        xml.Parent();
    }
    // The reader expects SizeX * SizeY * 4 bytes of data, so the sizes and the buffer must agree:
    // 16 x 8 needs 512 bytes.
    if (bSavingToFile && !rMaterial.m_vPlaceholder.empty())
    {
        xml.AppendChild("StreamPlaceholder");
        xml.WriteIntAttribute("SizeX", rMaterial.m_nPlaceholderSizeX);
        xml.WriteIntAttribute("SizeY", rMaterial.m_nPlaceholderSizeY);
        WritePackedColor(xml, "NormalGloss", rMaterial.m_uiPlaceholderNormalGloss, true);
        WritePackedColor(xml, "SpecularMetal", rMaterial.m_uiPlaceholderSpecularMetal, true);
        WritePackedColor(xml, "Subsurface", rMaterial.m_uiPlaceholderSubsurface, true);
        xml.WriteBinary("Data", rMaterial.m_vPlaceholder.data(), static_cast<int>(rMaterial.m_vPlaceholder.size()));
        xml.Parent();
    }
    // Maps are stored by name and not by number, so reading does not depend on their order in the
    // file or in the enumeration. Renaming a map, however, would cut it off from files already
    // written.
    for (int nMap = 0; nMap < eMapCount; ++nMap)
    {
        SMaterialMap& rMap = rMaterial.m_aMaps[nMap];
        xml.AppendChild("Map");
        xml.WriteStringAttribute("Name", GetMaterialMapName(nMap));
        xml.WriteFloat("ColorX", rMap.m_vColor.x);
        xml.WriteFloat("ColorY", rMap.m_vColor.y);
        xml.WriteFloat("ColorZ", rMap.m_vColor.z);
        xml.WriteString("TexFilename", MakeStoredFilename(rMap.m_strTexFilename, bCollectFiles, mapCollected));
        xml.WriteInt("TexSource", rMap.m_nTexSource);
        xml.WriteFloat("TexBrightness", rMap.m_fTexBrightness);
        xml.WriteFloat("TexContrast", rMap.m_fTexContrast);
        xml.WriteFloat("TexSaturation", rMap.m_fTexSaturation);
        xml.WriteFloat("TexRed", rMap.m_vTexTint.x);
        xml.WriteFloat("TexGreen", rMap.m_vTexTint.y);
        xml.WriteFloat("TexBlue", rMap.m_vTexTint.z);
        xml.WriteFloat("TexMin", rMap.m_fTexMin);
        xml.WriteFloat("TexMax", rMap.m_fTexMax);
        // The flags are written one by one, so the bit positions can change without affecting
        // files. The bits c_uiLoadNow and c_uiRebuild are left out: they describe pending work in
        // memory, not the material.
        xml.WriteBool("TexEnabled", (rMap.m_uiFlags & c_uiTexEnabled) != 0);
        xml.WriteBool("TexToLinear", (rMap.m_uiFlags & c_uiTexToLinear) != 0);
        xml.WriteBool("TexInvert", (rMap.m_uiFlags & c_uiTexInvert) != 0);
        xml.WriteBool("TexInvertRed", (rMap.m_uiFlags & c_uiTexInvertRed) != 0);
        xml.WriteBool("TexInvertGreen", (rMap.m_uiFlags & c_uiTexInvertGreen) != 0);
        xml.WriteBool("TexInvertBlue", (rMap.m_uiFlags & c_uiTexInvertBlue) != 0);
        xml.WriteBool("Normalize", (rMap.m_uiFlags & c_uiNormalize) != 0);
        xml.WriteFloat("TexSizeX", rMap.m_fTexSizeX);
        xml.WriteFloat("TexSizeY", rMap.m_fTexSizeY);
        xml.Parent();
    }
    xml.Parent();
}

// ---------------------------------------------------------------------------------------------
// Reading

void CAssets::ReadMaterialXml(EyeMasterXMLInterface& xml, SMaterial& rMaterial)
{
    // The record's present values serve as the defaults for nearly all keys below, so an absent
    // key leaves its value alone. The member, cutout mesh and UV area lists are the exception:
    // they are cleared first, since reading appends to them. The cursor stands on the material's
    // element and is back there at the end.
    if (xml.EnterChild("SeasonCurve"))
    {
        // A curve that fails the check leaves the present one in place. Parent() still has to run,
        // as the cursor is already inside the child.
        if (CheckCurveRecord(xml))
            ReadCurveXml(&xml, rMaterial.m_cSeasonCurve);
        xml.Parent();
    }
    if (xml.ReadBool("IsGroup", false))
    {
        rMaterial.m_bIsGroup = true;
        rMaterial.m_bOverrideSeason = xml.ReadBool("OverrideSeason", rMaterial.m_bOverrideSeason);
        rMaterial.m_vMembers.clear();
        xml.ReadListItems("Members", "Member",
                          [&]()
                          {
                              SMaterialMember sMember;
                              sMember.m_nID = ReadCheckedInt(xml, "ID", -1);
                              sMember.m_fWeight = ReadCheckedFloat(xml, "Weight", 1.0f);
                              rMaterial.m_vMembers.push_back(sMember);
                          });
        // A group has no surface data or maps to read, matching the early return in
        // WriteMaterialXml.
        return;
    }
    rMaterial.m_bTwoSided = xml.ReadBool("TwoSided", rMaterial.m_bTwoSided);
    rMaterial.m_fVariationAmount = ReadCheckedFloat(xml, "VariationAmount", rMaterial.m_fVariationAmount);
    if (xml.EnterChild("Variations"))
    {
        static const char* const c_aszKeys[3][3] = {{"R1", "G1", "B1"}, {"R2", "G2", "B2"}, {"R3", "G3", "B3"}};
        for (int i = 0; i < 3; ++i)
        {
            EyeVec3& rColor = rMaterial.m_avVariationColors[i];
            rColor.x = ReadCheckedFloatAttribute(xml, c_aszKeys[i][0], rColor.x);
            rColor.y = ReadCheckedFloatAttribute(xml, c_aszKeys[i][1], rColor.y);
            rColor.z = ReadCheckedFloatAttribute(xml, c_aszKeys[i][2], rColor.z);
        }
        xml.Parent();
    }
    rMaterial.m_fUnwrapScale = ReadCheckedFloat(xml, "UnwrapScale", rMaterial.m_fUnwrapScale);
    rMaterial.m_strUserData = xml.ReadString("UserData", rMaterial.m_strUserData);
    rMaterial.m_eResolution = ReadCheckedInt(xml, "Resolution", rMaterial.m_eResolution);
    rMaterial.m_nCutoutMeshID = ReadCheckedInt(xml, "CutoutMeshID", rMaterial.m_nCutoutMeshID);
    rMaterial.m_avTextureSizes[0].x = ReadCheckedFloat(xml, "Width", rMaterial.m_avTextureSizes[0].x);
    rMaterial.m_avTextureSizes[0].y = ReadCheckedFloat(xml, "Height", rMaterial.m_avTextureSizes[0].y);
    rMaterial.m_nUnwrapAction = ReadCheckedInt(xml, "UnwrapAction", rMaterial.m_nUnwrapAction);
    rMaterial.m_nAtlas = ReadCheckedInt(xml, "Atlas", rMaterial.m_nAtlas);
    // Unlike its neighbours, an absent atlas name becomes empty instead of keeping the present
    // one.
    rMaterial.m_strAtlasName = xml.ReadString("AtlasName", std::string());
    rMaterial.m_nBackMaterialID = ReadCheckedInt(xml, "BackMaterialID", rMaterial.m_nBackMaterialID);
    rMaterial.m_fBackSpacing = ReadCheckedFloat(xml, "BackSpacing", rMaterial.m_fBackSpacing);
    rMaterial.m_bHeightImageDirty = true;

    // Cleared before reading, or an undo restore into an existing record would append the list to
    // itself.
    rMaterial.m_vSupplementalCutoutMeshIDs.clear();
    xml.ReadListItems(
        "SupplementalCutoutMeshIDs", "CutoutMesh",
        [&]() { rMaterial.m_vSupplementalCutoutMeshIDs.push_back(ReadCheckedIntAttribute(xml, "ID", -1)); });
    rMaterial.m_vUVAreas.clear();
    xml.ReadListItems("UVAreas", "UVArea",
                      [&]()
                      {
                          static const char* const c_aszCornerKeys[8] = {"Corner0X", "Corner0Y", "Corner1X",
                                                                         "Corner1Y", "Corner2X", "Corner2Y",
                                                                         "Corner3X", "Corner3Y"};
                          SUVArea sArea;
                          sArea.m_strName = xml.ReadStringAttribute("Name", std::string());
                          for (int i = 0; i < 8; ++i)
                              sArea.m_afCorners[i] = ReadCheckedFloatAttribute(xml, c_aszCornerKeys[i], 0.0f);
                          rMaterial.m_vUVAreas.push_back(sArea);
                      });
    // Loading at once is not a stored property, so the bit is dropped from the maps here.
    // ReadAssetsXml sets it again for the Height map after the whole section is read.
    for (SMaterialMap& rMap : rMaterial.m_aMaps)
        rMap.m_uiFlags &= ~c_uiLoadNow;
    if (xml.EnterChild("Preview"))
    {
        // ReadCount gives 0 for a missing or damaged size, and the preview then stays as it was.
        const int nSize = ReadCount(xml, "Size", 1);
        if (nSize > 0)
            ReadBlobRecords(xml, "Data", static_cast<size_t>(nSize), rMaterial.m_vPreview);
        xml.Parent();
    }
    if (xml.EnterChild("StreamPlaceholder"))
    {
        const int nSizeX = ReadCheckedIntAttribute(xml, "SizeX", rMaterial.m_nPlaceholderSizeX);
        const int nSizeY = ReadCheckedIntAttribute(xml, "SizeY", rMaterial.m_nPlaceholderSizeY);
        const long long nBytes = static_cast<long long>(nSizeX) * nSizeY * 4;
        // The product is formed in long long: 40000 x 40000 x 4 is 6,400,000,000, far over
        // INT_MAX, and would not fit an int. Refused sizes are reported and leave the present
        // sizes and data untouched.
        if (nSizeX < 0 || nSizeY < 0 || nBytes > INT_MAX)
            ReportReadDamage("StreamPlaceholder", std::to_string(nSizeX) + " x " + std::to_string(nSizeY));
        else
        {
            // The sizes are taken over only after the range test. The three packed colours below
            // are read whether it passed or not, as they do not depend on the image.
            rMaterial.m_nPlaceholderSizeX = nSizeX;
            rMaterial.m_nPlaceholderSizeY = nSizeY;
            if (nBytes > 0)
                ReadBlobRecords(xml, "Data", static_cast<size_t>(nBytes), rMaterial.m_vPlaceholder);
        }
        rMaterial.m_uiPlaceholderNormalGloss =
            ReadPackedColorAttribute(xml, "NormalGloss", rMaterial.m_uiPlaceholderNormalGloss);
        rMaterial.m_uiPlaceholderSpecularMetal =
            ReadPackedColorAttribute(xml, "SpecularMetal", rMaterial.m_uiPlaceholderSpecularMetal);
        rMaterial.m_uiPlaceholderSubsurface =
            ReadPackedColorAttribute(xml, "Subsurface", rMaterial.m_uiPlaceholderSubsurface);
        xml.Parent();
    }
    // Without children the cursor has not moved down, so there is no step to undo with Parent().
    if (!xml.FirstChild())
        return;
    do
    {
        // In a do-while loop, continue jumps to the condition, so NextSibling() still runs and the
        // walk goes on. The other children, such as Variations or Preview, were read above by
        // name.
        if (!ChildNameIs(xml, "Map"))
            continue;
        const std::string strMapName = xml.ReadStringAttribute("Name", std::string());
        int nMap = 0;
        // Searches for the map with the stored name. When none matches, nMap ends at eMapCount,
        // one past the last valid index, and the element is skipped before the array is accessed.
        while (nMap < eMapCount && GetMaterialMapName(nMap) != strMapName)
            ++nMap;
        if (nMap == eMapCount)
            continue;
        SMaterialMap& rMap = rMaterial.m_aMaps[nMap];
        const std::string strFile = ReadFilename(xml, "TexFilename", rMap.m_strTexFilename);
        const int32_t nSource = ReadCheckedInt(xml, "TexSource", rMap.m_nTexSource);
        // This compares old and new values, so it has to come before the assignments below. A
        // changed file or source asks for a rebuild; a restore that changes only a brightness,
        // say, does not set the bit.
        if (strFile != rMap.m_strTexFilename || nSource != rMap.m_nTexSource)
            rMap.m_uiFlags |= c_uiRebuild;
        rMap.m_strTexFilename = strFile;
        rMap.m_nTexSource = nSource;
        rMap.m_vColor.x = ReadCheckedFloat(xml, "ColorX", rMap.m_vColor.x);
        rMap.m_vColor.y = ReadCheckedFloat(xml, "ColorY", rMap.m_vColor.y);
        rMap.m_vColor.z = ReadCheckedFloat(xml, "ColorZ", rMap.m_vColor.z);
        rMap.m_fTexBrightness = ReadCheckedFloat(xml, "TexBrightness", rMap.m_fTexBrightness);
        rMap.m_fTexContrast = ReadCheckedFloat(xml, "TexContrast", rMap.m_fTexContrast);
        rMap.m_fTexSaturation = ReadCheckedFloat(xml, "TexSaturation", rMap.m_fTexSaturation);
        rMap.m_vTexTint.x = ReadCheckedFloat(xml, "TexRed", rMap.m_vTexTint.x);
        rMap.m_vTexTint.y = ReadCheckedFloat(xml, "TexGreen", rMap.m_vTexTint.y);
        rMap.m_vTexTint.z = ReadCheckedFloat(xml, "TexBlue", rMap.m_vTexTint.z);
        rMap.m_fTexMin = ReadCheckedFloat(xml, "TexMin", rMap.m_fTexMin);
        rMap.m_fTexMax = ReadCheckedFloat(xml, "TexMax", rMap.m_fTexMax);
        const std::pair<const char*, uint32_t> c_aBits[] = {
            {"TexEnabled", c_uiTexEnabled},       {"TexToLinear", c_uiTexToLinear},
            {"TexInvert", c_uiTexInvert},         {"TexInvertRed", c_uiTexInvertRed},
            {"TexInvertGreen", c_uiTexInvertGreen}, {"TexInvertBlue", c_uiTexInvertBlue},
            {"Normalize", c_uiNormalize}};
        // An absent key gives back the bit's present state. Bits outside the table, such as the
        // rebuild request set just above, are not disturbed.
        for (const auto& [szKey, uiBit] : c_aBits)
        {
            if (xml.ReadBool(szKey, (rMap.m_uiFlags & uiBit) != 0))
                rMap.m_uiFlags |= uiBit;
            else
                rMap.m_uiFlags &= ~uiBit;
        }
        rMap.m_fTexSizeX = ReadCheckedFloat(xml, "TexSizeX", rMap.m_fTexSizeX);
        rMap.m_fTexSizeY = ReadCheckedFloat(xml, "TexSizeY", rMap.m_fTexSizeY);
    } while (xml.NextSibling());
    xml.Parent();
}

// Reads the section under the cursor. With pImport, records are added to the library and the maps
// in pImport are filled with stored id to given id. Without it, the section replaces the library:
// a plain load clears first, while an undo restore reads over the present records and afterwards
// drops those it did not read.
void CAssets::ReadAssetsXml(EyeMasterXMLInterface& xml, STreeImportContext* pImport, const STreeImportOptions* pOptions)
{
    const bool bRestoringUndo = m_pDocument != nullptr && m_pDocument->m_bRestoringUndo;
    // An undo restore must not clear: the comparisons further down need the old records to tell
    // which images are still good.
    if (!bRestoringUndo && pImport == nullptr)
        ClearAll();
    // Without options, all four kinds are read. An element of a kind that is turned off matches no
    // branch below and is passed over.
    const bool bMaterials = pOptions == nullptr || pOptions->m_bMaterials;
    const bool bMeshes = pOptions == nullptr || pOptions->m_bMeshes;
    const bool bDisplacements = pOptions == nullptr || pOptions->m_bDisplacements;
    const bool bMasks = pOptions == nullptr || pOptions->m_bMasks;

    // Holds the ids of the records this call has read. It limits the translation of references
    // after an import and otherwise tells RemoveAssetsOutside what to keep.
    SUsedAssets sRead;
    std::vector<SLegacyColorSet> vColorSets;
    bool bLegacy = false;
    // An undo restore gives the records back their stored names exactly and their stored order.
    std::vector<int32_t> avOrder[4];
    // Notes a record under its final id. pMap does two jobs: it picks the kind's slot in avOrder
    // (0 materials, 1 meshes, 2 displacements, 3 masks) and, on import, names the map to fill. If
    // stored mesh 3 became 8, the mesh map then holds 3 -> 8.
    auto Remember = [&](std::set<int32_t>& rSet, std::map<uint32_t, uint32_t> STreeImportContext::*pMap,
                        int nStoredID, int32_t nID)
    {
        rSet.insert(nID);
        const int nKind = pMap == &STreeImportContext::m_mapMaterialIds       ? 0
                          : pMap == &STreeImportContext::m_mapMeshIds         ? 1
                          : pMap == &STreeImportContext::m_mapDisplacementIds ? 2
                                                                              : 3;
        avOrder[nKind].push_back(nID);
        if (pImport != nullptr)
            (pImport->*pMap)[static_cast<uint32_t>(nStoredID)] = static_cast<uint32_t>(nID);
    };

    if (xml.FirstChild())
    {
        do
        {
            const std::string strElement = xml.GetName();
            std::string strName;
            int nStoredID = -1;
            if (strElement == "Material_v8" && bMaterials)
            {
                if (!ReadRecordKey(xml, strName, nStoredID, 0))
                    continue;
                // On import, -1 is passed in place of the stored id, which may already belong to
                // another asset of this library. The id is therefore read back from the record
                // below and not assumed to be nStoredID.
                const unsigned nIndex = AddMaterial(strName, pImport != nullptr ? -1 : nStoredID);
                Remember(sRead.m_setMaterials, &STreeImportContext::m_mapMaterialIds, nStoredID,
                         m_vMaterials[nIndex].m_nID);
                if (bRestoringUndo)
                    m_vMaterials[nIndex].m_strName = strName;
                ReadMaterialXml(xml, m_vMaterials[nIndex]);
            }
            else if (strElement == "Mesh" && bMeshes)
            {
                if (!ReadRecordKey(xml, strName, nStoredID, 0))
                    continue;
                const unsigned nIndex = AddMesh(strName, pImport != nullptr ? -1 : nStoredID);
                Remember(sRead.m_setMeshes, &STreeImportContext::m_mapMeshIds, nStoredID, m_vMeshes[nIndex].m_nID);
                if (bRestoringUndo)
                    m_vMeshes[nIndex].m_strName = strName;
                ReadMeshXml(xml, m_vMeshes[nIndex]);
            }
            else if (strElement == "Roughness" && bDisplacements)
            {
                if (!ReadRecordKey(xml, strName, nStoredID, 0))
                    continue;
                const unsigned nIndex = AddDisplacement(strName, pImport != nullptr ? -1 : nStoredID);
                SRoughness& rDisplacement = m_vDisplacements[nIndex];
                Remember(sRead.m_setDisplacements, &STreeImportContext::m_mapDisplacementIds, nStoredID,
                         rDisplacement.m_nID);
                if (bRestoringUndo)
                    rDisplacement.m_strName = strName;
                // The image depends on all six values: it is made again only when one of them changed,
                // so that an undo restore does not reload every displacement file.
                const std::string strFilename = ReadFilename(xml, "Filename", std::string());
                const int32_t nChannel = ReadCheckedInt(xml, "Channel", 0);
                const float fSmooth = ReadCheckedFloat(xml, "Smooth", 0.0f);
                const float fBrightness = ReadCheckedFloat(xml, "Brightness", 0.0f);
                const float fContrast = ReadCheckedFloat(xml, "Contrast", 0.0f);
                // Once a legacy Material element has come earlier in the section, a missing
                // Normalize means false; otherwise it means true. The position of the elements
                // therefore matters.
                const bool bNormalize = xml.ReadBool("Normalize", !bLegacy);
                if (strFilename != rDisplacement.m_strFilename || nChannel != rDisplacement.m_nChannel ||
                    fSmooth != rDisplacement.m_fSmooth || fBrightness != rDisplacement.m_fBrightness ||
                    fContrast != rDisplacement.m_fContrast || bNormalize != rDisplacement.m_bNormalize)
                {
                    rDisplacement.m_strFilename = strFilename;
                    rDisplacement.m_nChannel = nChannel;
                    rDisplacement.m_fSmooth = fSmooth;
                    rDisplacement.m_fBrightness = fBrightness;
                    rDisplacement.m_fContrast = fContrast;
                    rDisplacement.m_bNormalize = bNormalize;
                    ProcessDisplacementImage(rDisplacement);
                }
            }
            else if (strElement == "Mask" && bMasks)
            {
                // Masks start at id 1, so a stored mask with id 0 is skipped, while the other
                // asset kinds accept 0.
                if (!ReadRecordKey(xml, strName, nStoredID, 1))
                    continue;
                const unsigned nIndex = AddMask(strName, pImport != nullptr ? -1 : nStoredID);
                SMask& rMask = m_vMasks[nIndex];
                Remember(sRead.m_setMasks, &STreeImportContext::m_mapMaskIds, nStoredID, rMask.m_nID);
                if (bRestoringUndo)
                    rMask.m_strName = strName;
                // Absent keys get fixed defaults here, not the record's present values, so a
                // reused record does not keep an old setting. Missing limits give the full range
                // from 0 to 1.
                rMask.m_bExclusive = xml.ReadBool("Exclusive", false);
                rMask.m_fFuzziness = ReadCheckedFloat(xml, "Fuzziness", 0.0f);
                rMask.m_eType = ReadCheckedInt(xml, "Type", 0);
                rMask.m_fMinElevation = ReadCheckedFloat(xml, "MinElevation", 0.0f);
                rMask.m_fMaxElevation = ReadCheckedFloat(xml, "MaxElevation", 1.0f);
                rMask.m_fMinSlope = ReadCheckedFloat(xml, "MinSlope", 0.0f);
                rMask.m_fMaxSlope = ReadCheckedFloat(xml, "MaxSlope", 1.0f);
                rMask.m_fMinU = ReadCheckedFloat(xml, "MinU", 0.0f);
                rMask.m_fMaxU = ReadCheckedFloat(xml, "MaxU", 1.0f);
                rMask.m_fMinV = ReadCheckedFloat(xml, "MinV", 0.0f);
                rMask.m_fMaxV = ReadCheckedFloat(xml, "MaxV", 1.0f);
                rMask.m_fAbsMinElevation = ReadCheckedFloat(xml, "AbsMinElevation", 0.0f);
                rMask.m_fAbsMaxElevation = ReadCheckedFloat(xml, "AbsMaxElevation", 1.0f);
                rMask.m_bUseRelative = xml.ReadBool("UseRelative", true);
                rMask.m_nLayer = ReadCheckedInt(xml, "Layer", 0);
                // Only the file and its channel make the image.
                const int32_t nChannel = ReadCheckedInt(xml, "Channel", 0);
                const std::string strFilename = ReadFilename(xml, "Filename", std::string());
                // Compared before assigning, so that an undo restore that moves only a slope limit
                // does not load the image again.
                if (nChannel != rMask.m_nChannel || strFilename != rMask.m_strFilename)
                {
                    rMask.m_nChannel = nChannel;
                    rMask.m_strFilename = strFilename;
                    LoadMaskImage(rMask);
                }
            }
            else if (strElement == "ColorSet" && bMaterials)
            {
                if (!ReadRecordKey(xml, strName, nStoredID, 1))
                    continue;
                SLegacyColorSet sSet;
                sSet.m_nID = nStoredID;
                sSet.m_uiDiffuse = static_cast<uint32_t>(ReadCheckedInt(xml, "Diffuse", -1));
                sSet.m_uiSpecular = static_cast<uint32_t>(ReadCheckedInt(xml, "Specular", static_cast<int32_t>(0xff191919u)));
                sSet.m_fShininess = ReadCheckedFloat(xml, "Shininess", 13.7f);
                sSet.m_nCulling = ReadCheckedInt(xml, "Culling", 0);
                sSet.m_bUseSpecular = xml.ReadBool("UseSpecular", true);
                sSet.m_bUseTransmission = xml.ReadBool("UseTransmission", true);
                sSet.m_uiTransmission =
                    static_cast<uint32_t>(ReadCheckedInt(xml, "Transmission", static_cast<int32_t>(0xff545454u)));
                // Without the marker, the three colour bytes are scaled by 10/7 with a cap of 255,
                // then pulled a third of the way to their average. Bytes 70, 140 and 210 become
                // 100, 200 and 255 (300 capped); their average is 185, and the results are (185 +
                // 200) / 3 = 128, (185 + 400) / 3 = 195 and (185 + 510) / 3 = 231.
                if (!xml.ReadBool("Transmission_v6.0", false))
                {
                    uint32_t auiBytes[3];
                    uint32_t uiSum = 0;
                    for (int i = 0; i < 3; ++i)
                    {
                        const uint32_t uiByte = (sSet.m_uiTransmission >> (8 * i)) & 0xFFu;
                        auiBytes[i] = std::min<uint32_t>(255u, (10u * uiByte) / 7u);
                        uiSum += auiBytes[i];
                    }
                    const uint32_t uiAverage = uiSum / 3u;
                    // The top byte is carried over unchanged; scaling and averaging cover the
                    // lower three bytes.
                    uint32_t uiColor = sSet.m_uiTransmission & 0xFF000000u;
                    for (int i = 0; i < 3; ++i)
                        uiColor |= (((uiAverage + 2u * auiBytes[i]) / 3u) & 0xFFu) << (8 * i);
                    sSet.m_uiTransmission = uiColor;
                }
                vColorSets.push_back(sSet);
            }
            else if (strElement == "Material" && bMaterials)
            {
                // Set before the key is checked, so even a legacy material that is then skipped
                // changes the default of Normalize for later displacements.
                bLegacy = true;
                if (!ReadRecordKey(xml, strName, nStoredID, 0))
                    continue;
                const unsigned nIndex = AddMaterial(strName, pImport != nullptr ? -1 : nStoredID);
                SMaterial& rMaterial = m_vMaterials[nIndex];
                Remember(sRead.m_setMaterials, &STreeImportContext::m_mapMaterialIds, nStoredID, rMaterial.m_nID);
                if (bRestoringUndo)
                    rMaterial.m_strName = strName;
                rMaterial.m_strUserData = xml.ReadString("UserData", std::string());
                rMaterial.m_fUnwrapScale = ReadCheckedFloat(xml, "UnwrapScale", 1.0f);
                const int nColorSet = ReadCheckedInt(xml, "ColorID", 0);
                std::string strDiffuse;
                std::string strNormal;
                if (xml.EnterChild("Textures"))
                {
                    strDiffuse = ReadFilename(xml, "Diffuse", std::string());
                    strNormal = ReadFilename(xml, "Normal", std::string());
                    xml.Parent();
                }
                // The legacy format has one diffuse file, which feeds both the colour and the
                // opacity map.
                rMaterial.m_aMaps[eMapColor].m_strTexFilename = strDiffuse;
                rMaterial.m_aMaps[eMapOpacity].m_strTexFilename = strDiffuse;
                rMaterial.m_aMaps[eMapOpacity].m_nTexSource = 4;
                rMaterial.m_aMaps[eMapNormal].m_strTexFilename = strNormal;
                // Just the sets read so far are searched, so a ColorSet must stand before the
                // materials that use it. A missing ColorID becomes 0, which matches nothing
                // because sets are accepted from id 1.
                const auto itSet = std::find_if(vColorSets.begin(), vColorSets.end(),
                                                [&](const SLegacyColorSet& s) { return s.m_nID == nColorSet; });
                // Without a set the material is two-sided and its map colours stay as they are.
                if (itSet == vColorSets.end())
                    rMaterial.m_bTwoSided = true;
                else
                {
                    rMaterial.m_bTwoSided = itSet->m_nCulling == 0;
                    rMaterial.m_aMaps[eMapColor].m_vColor = UnpackColorRGB(itSet->m_uiDiffuse);
                    if (itSet->m_bUseSpecular)
                    {
                        // Gloss rises by 0.1 each time the shininess doubles: 64 gives (6 - 2) *
                        // 0.1 = 0.4, and the default 13.7 about 0.18. Positive values below 8
                        // would fall under 0.1 and are raised to it.
                        const float fGloss = (std::log(itSet->m_fShininess) / std::log(2.0f) - 2.0f) * 0.1f;
                        rMaterial.m_aMaps[eMapGloss].m_vColor.x = std::max(fGloss, 0.1f);
                        const EyeVec3 vSpecular = UnpackColorRGB(itSet->m_uiSpecular);
                        // Squeezes the specular colour into a narrow band: a component of 0 gives
                        // 0.7, 0.5 gives 0.75 and 1 gives 0.8.
                        rMaterial.m_aMaps[eMapSpecular].m_vColor =
                            EyeVec3(0.75f + 0.1f * (vSpecular.x - 0.5f), 0.75f + 0.1f * (vSpecular.y - 0.5f),
                                    0.75f + 0.1f * (vSpecular.z - 0.5f));
                    }
                    if (itSet->m_bUseTransmission)
                    {
                        const EyeVec3 vTransmission = UnpackColorRGB(itSet->m_uiTransmission);
                        const float fLargest = std::max({vTransmission.x, vTransmission.y, vTransmission.z});
                        // Keeps the divisions below away from zero. A practically black
                        // transmission leaves both subsurface maps as they are.
                        if (fLargest > 0.001f)
                        {
                            // Strength and hue are separated: the largest component sets the
                            // amount, and the colour is divided by it before being mixed half and
                            // half with a fixed tint. For (0.2, 0.4, 0.1) the amount is 0.2 and
                            // the colour (0.625, 1.0, 0.25).
                            rMaterial.m_aMaps[eMapSubsurfaceAmount].m_vColor.x = fLargest * 0.5f;
                            rMaterial.m_aMaps[eMapSubsurfaceColor].m_vColor =
                                EyeVec3((vTransmission.x / fLargest + 0.75f) * 0.5f,
                                        (vTransmission.y / fLargest + 1.0f) * 0.5f,
                                        (vTransmission.z / fLargest + 0.25f) * 0.5f);
                        }
                    }
                }
            }
        } while (xml.NextSibling());
        xml.Parent();
    }

    if (pImport != nullptr)
    {
        // Asset ids the imported records hold follow the ids given on import. An id the file's
        // imported records do not hold names nothing that came along: it becomes none, never the id 0,
        // which may well name an asset of this library.
        auto Translate = [](int32_t& rnID, const std::map<uint32_t, uint32_t>& mapIds)
        {
            // A negative id already means none and is left alone.
            if (rnID < 0)
                return;
            const auto it = mapIds.find(static_cast<uint32_t>(rnID));
            rnID = it != mapIds.end() ? static_cast<int32_t>(it->second) : -1;
        };
        // Runs after the whole section because a material may refer to a mesh or material that
        // stands later in it. With the mesh map holding 3 -> 8, a cutout mesh id of 3 becomes 8.
        for (SMaterial& rMaterial : m_vMaterials)
        {
            // Records that were in the library before hold library ids already; translating them
            // with the file's ids would point them at the wrong assets.
            if (sRead.m_setMaterials.count(rMaterial.m_nID) == 0)
                continue;
            Translate(rMaterial.m_nCutoutMeshID, pImport->m_mapMeshIds);
            for (int32_t& rnMesh : rMaterial.m_vSupplementalCutoutMeshIDs)
                Translate(rnMesh, pImport->m_mapMeshIds);
            Translate(rMaterial.m_nBackMaterialID, pImport->m_mapMaterialIds);
            for (SMaterialMember& rMember : rMaterial.m_vMembers)
                Translate(rMember.m_nID, pImport->m_mapMaterialIds);
        }
        for (SMesh& rMesh : m_vMeshes)
        {
            if (sRead.m_setMeshes.count(rMesh.m_nID) == 0)
                continue;
            Translate(rMesh.m_nMoreLodsMeshID, pImport->m_mapMeshIds);
            Translate(rMesh.m_nCutoutMaterialID, pImport->m_mapMaterialIds);
        }
    }
    else
    {
        // After an undo restore this drops the assets the snapshot does not hold.
        RemoveAssetsOutside(sRead);
        if (bRestoringUndo)
        {
            // The slot numbers are those given out by Remember. Removal comes first, so the
            // vectors hold just the records that are to be ordered.
            RestoreOrder(m_vMaterials, avOrder[0]);
            RestoreOrder(m_vMeshes, avOrder[1]);
            RestoreOrder(m_vDisplacements, avOrder[2]);
            RestoreOrder(m_vMasks, avOrder[3]);
        }
    }
    // Removing and reordering shift the records' positions, so the index maps are built after both
    // steps.
    RebuildIndexMaps();
    ClearStaleCutoutReferences();
    // Goes over the whole library, so after an import the materials that were there before are
    // marked as well. Groups are left out, since no maps are read for them.
    for (SMaterial& rMaterial : m_vMaterials)
    {
        if (rMaterial.m_bIsGroup)
            continue;
        // The Height image never waits for the streamer; the other textures follow their rebuild bits.
        rMaterial.m_aMaps[eMapHeight].m_uiFlags |= c_uiLoadNow;
        rMaterial.m_bHeightImageDirty = true;
    }
    m_bModified = true;
    RefreshModelChoices();
}
