// The "Mesh" elements of the asset section: a mesh asset's settings, the file of each level, the
// embedded geometry of each level and the cut-out data.

#include "assets/AssetXmlSupport.h"
#include "assets/Assets.h"

#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace AssetXml;

namespace
{
// Moves a mesh asset between an SMesh and its XML element, in both directions. WriteMeshXml puts
// the settings first, then level 0's geometry directly in the element, then a child for each of
// levels 1 and 2, then the cut-out. ReadMeshXml takes the settings in, fills each level from
// embedded data when the mesh is embedded, and hands it to LoadMeshFile, which checks that data or
// reads the level's file instead. The cut-out comes last, on top of the defaults InitCutouts sets.
// The helpers share one XML cursor, so a child that is opened or entered must be left with Parent
// before the next step.
constexpr size_t c_nVertexBytes = sizeof(SMeshVertex);
constexpr size_t c_nAnchorBytes = sizeof(TMeshAnchorRecord);
// Vertices and anchors are stored as raw memory images, so their size is part of the file format.
// A new or resized member stops the build here instead of shifting every record in files already
// written.
static_assert(c_nVertexBytes == 148 && c_nAnchorBytes == 40);

// Writes one level's geometry when it has vertices and at least one triangle or quad index.
void WriteEmbeddedData(EyeMasterXMLInterface& xml, const SMeshData& sLevel)
{
    // A level that fails this test gets no element at all. ReadEmbeddedData then finds no form for
    // it and leaves the level as its caller emptied it.
    if (sLevel.m_vVertices.empty() || (sLevel.m_vIndices.empty() && sLevel.m_vQuadIndices.empty()))
        return;
    xml.AppendChild("EmbeddedData_v7");
    xml.WriteIntAttribute("NumVertices", static_cast<int>(sLevel.m_vVertices.size()));
    xml.WriteIntAttribute("NumIndices", static_cast<int>(sLevel.m_vIndices.size()));
    xml.WriteIntAttribute("NumQuadIndices", static_cast<int>(sLevel.m_vQuadIndices.size()));
    xml.WriteIntAttribute("NumAnchors", static_cast<int>(sLevel.m_vAnchors.size()));
    xml.WriteBinary("Vertices", sLevel.m_vVertices.data(), static_cast<int>(sLevel.m_vVertices.size() * c_nVertexBytes));
    xml.WriteBinary("Indices", sLevel.m_vIndices.data(), static_cast<int>(sLevel.m_vIndices.size() * 4));
    xml.WriteBinary("QuadIndices", sLevel.m_vQuadIndices.data(), static_cast<int>(sLevel.m_vQuadIndices.size() * 4));
    // The order is min x, y, z and then max x, y, z; ValidBox and the reader index the six floats
    // by it.
    const float afExtents[6] = {sLevel.m_cExtents.vMin.x, sLevel.m_cExtents.vMin.y, sLevel.m_cExtents.vMin.z,
                                sLevel.m_cExtents.vMax.x, sLevel.m_cExtents.vMax.y, sLevel.m_cExtents.vMax.z};
    xml.WriteBinary("Extents", afExtents, sizeof(afExtents));
    const float afOrig[6] = {sLevel.m_cOrigExtents.vMin.x, sLevel.m_cOrigExtents.vMin.y, sLevel.m_cOrigExtents.vMin.z,
                             sLevel.m_cOrigExtents.vMax.x, sLevel.m_cOrigExtents.vMax.y, sLevel.m_cOrigExtents.vMax.z};
    xml.WriteBinary("OrigExtents", afOrig, sizeof(afOrig));
    xml.WriteFloat("OrigScale", sLevel.m_fOrigScale);
    // NumAnchors is written even when it is 0, so the reader knows from the count that there is no
    // blob to look for.
    if (!sLevel.m_vAnchors.empty())
        xml.WriteBinary("Anchors", sLevel.m_vAnchors.data(), static_cast<int>(sLevel.m_vAnchors.size() * c_nAnchorBytes));
    xml.Parent();
}

// A stored box replaces the level's when no value is the empty box's and min <= max on each axis.
bool ValidBox(const float afBox[6])
{
    // Indices 0 to 2 are the minimum and 3 to 5 the maximum, hence the two sentinels. A flat box
    // passes: 0, 0, 0 to 1, 0, 1 is valid because equal bounds are allowed. One NaN refuses the
    // whole box.
    for (int i = 0; i < 6; ++i)
    {
        if (afBox[i] == (i < 3 ? FLT_MAX : -FLT_MAX) || std::isnan(afBox[i]))
            return false;
    }
    return afBox[0] <= afBox[3] && afBox[1] <= afBox[4] && afBox[2] <= afBox[5];
}

// Reads one level's geometry from the first embedded form present at the cursor; false when the level
// is to end empty (levels 1 and 2 without triangles or with undecodable data).
bool ReadEmbeddedData(EyeMasterXMLInterface& xml, SMeshData& rLevel)
{
    // The current form is tried first and only the first one found is read. The number is the
    // stored size of a vertex; it must not exceed sizeof(SMeshVertex), because that many bytes are
    // copied over each vertex.
    static const std::pair<const char*, size_t> c_aForms[] = {
        {"EmbeddedData_v7", c_nVertexBytes}, {"EmbeddedData_v6", 76}, {"EmbeddedData", 56}};
    for (const auto& [szForm, nVertexBytes] : c_aForms)
    {
        if (!xml.EnterChild(szForm))
            continue;
        // Quads and anchors are looked for in the current form only; for the two smaller forms
        // their counts are 0 and the blocks below are skipped.
        const bool bCurrent = nVertexBytes == c_nVertexBytes;
        const int nVertices = ReadCount(xml, "NumVertices", nVertexBytes);
        const int nIndices = ReadCount(xml, "NumIndices", 4);
        const int nQuads = bCurrent ? ReadCount(xml, "NumQuadIndices", 4) : 0;
        const int nAnchors = bCurrent ? ReadCount(xml, "NumAnchors", c_nAnchorBytes) : 0;
        bool bDecoded = true;
        if (nVertices > 0 && nIndices > 0)
        {
            // The report does not stop the read. Ten indices would be three triangles and one
            // index left over; LoadMeshFile later refuses such a level, because it demands a
            // multiple of three.
            if (nIndices % 3 != 0)
                ReportReadDamage("NumIndices", std::to_string(nIndices));
            std::vector<uint8_t> vBytes;
            std::vector<uint32_t> vIndices;
            // Both blobs go into local vectors first, so a failure of either leaves the level
            // without vertices and triangles rather than with one and not the other. The vertex
            // blob is counted in bytes: 3 vertices of 76 bytes ask for 228.
            bDecoded =
                ReadBlobRecords(xml, "Vertices", static_cast<size_t>(nVertices) * nVertexBytes, vBytes) &&
                ReadBlobRecords(xml, "Indices", static_cast<size_t>(nIndices), vIndices);
            if (bDecoded)
            {
                // Vertices are default-constructed before the copy because a smaller form covers
                // only the leading bytes of SMeshVertex; the members behind them keep their
                // defaults.
                rLevel.m_vVertices.assign(static_cast<size_t>(nVertices), SMeshVertex());
                // The source advances by the stored size and the target by whole vertices. In the
                // 76-byte form vertex 2 starts at byte 152 of the blob.
                for (int i = 0; i < nVertices; ++i)
                    std::memcpy(&rLevel.m_vVertices[i], vBytes.data() + i * nVertexBytes, nVertexBytes);
                rLevel.m_vIndices = std::move(vIndices);
                // One report is enough for a damaged blob, so the loop ends at the first bad
                // index. The indices stay in place here; LoadMeshFile runs its own check and
                // clears the level.
                for (uint32_t uiIndex : rLevel.m_vIndices)
                {
                    if (uiIndex >= static_cast<uint32_t>(nVertices))
                    {
                        ReportReadDamage("Indices", std::to_string(uiIndex));
                        break;
                    }
                }
                // The result is ignored on purpose of the flow below: unreadable anchors do not
                // count as undecoded geometry, and the level is kept.
                if (nAnchors > 0)
                    ReadBlobRecords(xml, "Anchors", static_cast<size_t>(nAnchors), rLevel.m_vAnchors);
            }
        }
        if (nQuads % 4 != 0)
            ReportReadDamage("NumQuadIndices", std::to_string(nQuads));
        if (nQuads > 0 &&
            ReadBlobRecords(xml, "QuadIndices", static_cast<size_t>(nQuads), rLevel.m_vQuadIndices))
        {
            // Quads name the vertices read with them; one past them is damage, as for triangles.
            for (uint32_t uiIndex : rLevel.m_vQuadIndices)
            {
                if (uiIndex >= rLevel.m_vVertices.size())
                {
                    ReportReadDamage("QuadIndices", std::to_string(uiIndex));
                    break;
                }
            }
        }
        const bool bKeep = bDecoded && nVertices > 0 && nIndices > 0;
        // The box around the positions just read is the fallback for both extents; a stored box
        // replaces it only after passing ValidBox.
        EyeBounds cBox;
        for (const SMeshVertex& sVertex : rLevel.m_vVertices)
            cBox.Include(sVertex.m_vPosition);
        rLevel.m_cExtents = cBox;
        rLevel.m_cOrigExtents = cBox;
        // These are the empty box's values, which ValidBox refuses, so a buffer that no read has
        // filled is never taken for a box.
        float afBox[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
        if (ReadBlob(xml, "Extents", afBox, sizeof(afBox)) && ValidBox(afBox))
            rLevel.m_cExtents = EyeBounds(EyeVec3(afBox[0], afBox[1], afBox[2]), EyeVec3(afBox[3], afBox[4], afBox[5]));
        // The buffer is not reset after Extents. ValidBox therefore judges whatever it holds now,
        // whether or not this read succeeded.
        ReadBlob(xml, "OrigExtents", afBox, sizeof(afBox));
        if (ValidBox(afBox))
            rLevel.m_cOrigExtents = EyeBounds(EyeVec3(afBox[0], afBox[1], afBox[2]), EyeVec3(afBox[3], afBox[4], afBox[5]));
        rLevel.m_fOrigScale = ReadCheckedFloat(xml, "OrigScale", 1.0f);
        xml.Parent();
        // Only levels 1 and 2 act on this result; ReadMeshXml ignores it for level 0.
        return bKeep || nQuads > 0;
    }
    return true;
}

// Clears the arrays that describe the surface and leaves the file name, the boxes and the cut-out
// data alone. ReadMeshXml runs it before each level's read, since embedded data only overwrites
// what it contains.
void EmptyGeometry(SMeshData& rLevel)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_vVertexRadii.clear();
    rLevel.m_vQuadIndices.clear();
}

// Each list is stored under one key twice: as an attribute with the count and as a blob with the
// records. ReadCountedBlob depends on this pairing and on the byte sizes here matching the element
// types it reads into.
void WriteCutoutLevel(EyeMasterXMLInterface& xml, const SMeshData& sLevel)
{
    xml.WriteBoolAttribute("TwoSided", sLevel.m_bTwoSided);
    xml.WriteBoolAttribute("ImproveFolding", sLevel.m_bImproveFolding);
    xml.WriteFloatAttribute("Tessellation", sLevel.m_fTessellation);
    xml.WriteFloatAttribute("SnapTolerance", sLevel.m_fSnapTolerance);
    xml.WriteFloatAttribute("PivotX", sLevel.m_fPivotX);
    xml.WriteFloatAttribute("PivotY", sLevel.m_fPivotY);
    xml.WriteIntAttribute("Points", static_cast<int>(sLevel.m_vPoints.size()));
    xml.WriteBinary("Points", sLevel.m_vPoints.data(), static_cast<int>(sLevel.m_vPoints.size() * 8));
    xml.WriteFloatAttribute("Angle", sLevel.m_fAngle);
    xml.WriteIntAttribute("Anchors", static_cast<int>(sLevel.m_vCutoutAnchors.size()));
    if (!sLevel.m_vCutoutAnchors.empty())
        xml.WriteBinary("Anchors", sLevel.m_vCutoutAnchors.data(), static_cast<int>(sLevel.m_vCutoutAnchors.size() * 8));
    xml.WriteIntAttribute("AnchorIds", static_cast<int>(sLevel.m_vAnchorIds.size()));
    if (!sLevel.m_vAnchorIds.empty())
        xml.WriteBinary("AnchorIds", sLevel.m_vAnchorIds.data(), static_cast<int>(sLevel.m_vAnchorIds.size() * 4));
    xml.WriteIntAttribute("AnchorSides", static_cast<int>(sLevel.m_vAnchorSides.size()));
    if (!sLevel.m_vAnchorSides.empty())
        xml.WriteBinary("AnchorSides", sLevel.m_vAnchorSides.data(), static_cast<int>(sLevel.m_vAnchorSides.size() * 4));
    xml.WriteBinary("Straighten", sLevel.m_afStraighten, sizeof(sLevel.m_afStraighten));

    const SMeshBitSet& sMask = sLevel.m_vSolidMask;
    // Bit i sits in word i / 32 at position i % 32, lowest first: bit 40 is bit 8 of word 1.
    auto Bit = [&](uint32_t i) { return (sMask.m_vWords[i / 32] >> (i % 32)) & 1u; };
    // The scan stops at the first clear bit. A mask of no bits counts as solid, and unused bits of
    // the last word are not looked at.
    bool bSolid = true;
    for (uint32_t i = 0; i < sMask.m_uiBitCount && bSolid; ++i)
        bSolid = Bit(i) != 0;
    xml.WriteBoolAttribute("SolidMask", bSolid);
    if (!bSolid)
    {
        std::string strLetters;
        strLetters.reserve(sMask.m_uiBitCount / 4 + 1);
        // Each letter from A to P holds four bits, lowest first. Bits 1, 0, 1, 1 give 1 + 4 + 8 =
        // 13, the letter N. A short last group is filled up with zeros, so 6 bits take two letters
        // and read back as 8.
        for (uint32_t i = 0; i < sMask.m_uiBitCount; i += 4)
        {
            uint32_t uiValue = 0;
            for (uint32_t b = 0; b < 4 && i + b < sMask.m_uiBitCount; ++b)
                uiValue |= Bit(i + b) << b;
            strLetters += static_cast<char>('A' + uiValue);
        }
        xml.WriteString("Mask", strLetters);
    }
    // A level without colours is written as solid white, so no empty blob is needed. Otherwise all
    // 32 bits of each colour must equal the first for the short form.
    const uint32_t uiFirst = sLevel.m_vColors.empty() ? 0xFFFFFFFFu : sLevel.m_vColors.front();
    bool bSolidColor = true;
    for (uint32_t uiColor : sLevel.m_vColors)
        bSolidColor = bSolidColor && uiColor == uiFirst;
    xml.WriteBoolAttribute("SolidColor", bSolidColor);
    if (bSolidColor)
    {
        const EyeVec3 vColor = UnpackColorRGB(uiFirst);
        xml.WriteFloatAttribute("SolidColorR", vColor.x);
        xml.WriteFloatAttribute("SolidColorG", vColor.y);
        xml.WriteFloatAttribute("SolidColorB", vColor.z);
    }
    else
        xml.WriteBinary("Color", sLevel.m_vColors.data(), static_cast<int>(sLevel.m_vColors.size() * 4));
}

// A count of 0 leaves the vector as it is. For the points this means that the four corners set by
// InitCutouts remain.
template <class T> void ReadCountedBlob(EyeMasterXMLInterface& xml, const char* szKey, std::vector<T>& rvValues)
{
    const int nCount = ReadCount(xml, szKey, sizeof(T));
    if (nCount > 0)
        ReadBlobRecords(xml, szKey, static_cast<size_t>(nCount), rvValues);
}

// Most fallbacks are the level's current values, and the mask and colour grid take their size from
// the level, so InitCutouts must have run before.
void ReadCutoutLevel(EyeMasterXMLInterface& xml, SMeshData& rLevel)
{
    rLevel.m_bTwoSided = xml.ReadBoolAttribute("TwoSided", rLevel.m_bTwoSided);
    rLevel.m_fTessellation = ReadCheckedFloatAttribute(xml, "Tessellation", rLevel.m_fTessellation);
    rLevel.m_fPivotX = ReadCheckedFloatAttribute(xml, "PivotX", rLevel.m_fPivotX);
    rLevel.m_fPivotY = ReadCheckedFloatAttribute(xml, "PivotY", rLevel.m_fPivotY);
    rLevel.m_fAngle = ReadCheckedFloatAttribute(xml, "Angle", rLevel.m_fAngle);
    rLevel.m_bImproveFolding = xml.ReadBoolAttribute("ImproveFolding", rLevel.m_bImproveFolding);
    rLevel.m_fSnapTolerance = ReadCheckedFloatAttribute(xml, "SnapTolerance", rLevel.m_fSnapTolerance);
    if (std::isnan(rLevel.m_fAngle))
        rLevel.m_fAngle = 0.0f;
    ReadCountedBlob(xml, "Points", rLevel.m_vPoints);
    ReadCountedBlob(xml, "Anchors", rLevel.m_vCutoutAnchors);
    ReadCountedBlob(xml, "AnchorIds", rLevel.m_vAnchorIds);
    ReadCountedBlob(xml, "AnchorSides", rLevel.m_vAnchorSides);
    ReadBlob(xml, "Straighten", rLevel.m_afStraighten, sizeof(rLevel.m_afStraighten));
    // The same attribute feeds both angles, but with different fallbacks: without it m_fAngle
    // keeps its value while m_fAngle2 becomes 0.
    rLevel.m_fAngle2 = ReadCheckedFloatAttribute(xml, "Angle", 0.0f);
    if (std::isnan(rLevel.m_fAngle2))
        rLevel.m_fAngle2 = 0.0f;

    SMeshBitSet& rMask = rLevel.m_vSolidMask;
    // The size has to be saved before the reset, because a solid mask stores no size of its own
    // and is rebuilt with this one.
    const uint32_t uiBits = rMask.m_uiBitCount;
    rMask = SMeshBitSet();
    // The word count is rounded up: 40 bits take two words, the second being 0xFF. Bits past the
    // count stay clear.
    auto SetAll = [&](uint32_t uiCount)
    {
        rMask.m_uiBitCount = uiCount;
        rMask.m_vWords.assign((uiCount + 31) / 32, 0u);
        for (uint32_t i = 0; i < uiCount; ++i)
            rMask.m_vWords[i / 32] |= 1u << (i % 32);
    };
    const std::string strLetters = xml.ReadBoolAttribute("SolidMask", true) ? std::string() : xml.ReadString("Mask", std::string());
    if (strLetters.empty())
        SetAll(uiBits);
    else
    {
        // The text decides the size, four bits to a letter: 16384 letters make a mask of 65536
        // bits.
        rMask.m_uiBitCount = static_cast<uint32_t>(strLetters.size() * 4);
        rMask.m_vWords.assign((rMask.m_uiBitCount + 31) / 32, 0u);
        for (size_t k = 0; k < strLetters.size(); ++k)
        {
            // The masking keeps the value within 0 to 15 for any character. N gives 13 and sets
            // bits 0, 2 and 3 of its group.
            const uint32_t uiValue = static_cast<uint32_t>(static_cast<unsigned char>(strLetters[k]) - 'A') & 0xFu;
            for (uint32_t b = 0; b < 4; ++b)
            {
                const uint32_t uiBit = static_cast<uint32_t>(4 * k) + b;
                if ((uiValue >> b) & 1u)
                    rMask.m_vWords[uiBit / 32] |= 1u << (uiBit % 32);
            }
        }
    }
    if (xml.ReadBoolAttribute("SolidColor", true))
    {
        const float fRed = ReadCheckedFloatAttribute(xml, "SolidColorR", 1.0f);
        const float fGreen = ReadCheckedFloatAttribute(xml, "SolidColorG", 1.0f);
        const float fBlue = ReadCheckedFloatAttribute(xml, "SolidColorB", 1.0f);
        const uint32_t uiColor = PackColorRGBA(fRed, fGreen, fBlue, 1.0f);
        // Only the values change; the grid keeps its number of entries. Alpha is 1 because the
        // element stores just three channels.
        for (uint32_t& ruiColor : rLevel.m_vColors)
            ruiColor = uiColor;
    }
    else if (xml.GetBinaryLength("Color") == static_cast<int>(rLevel.m_vColors.size() * 4) && !rLevel.m_vColors.empty())
    {
        // The grid keeps its size; a blob of another size leaves it as it was.
        xml.ReadBinary("Color", rLevel.m_vColors.data(), static_cast<int>(rLevel.m_vColors.size() * 4));
    }
}
} // namespace

// Needs three levels in m_vLods, as it indexes 0 to 2 without a check. The cursor ends where it
// started, ready for the next asset.
void CAssets::WriteMeshXml(EyeMasterXMLInterface& xml, SMesh& rMesh, bool bCollectFiles, bool bEmbedAllMeshes,
                           std::map<std::string, std::string>& mapCollected)
{
    const bool bEmbed = rMesh.m_bEmbedded || bEmbedAllMeshes;
    // Embedding wins over collecting: once the geometry is in the document, its source files are
    // not collected.
    const bool bCollect = bCollectFiles && !bEmbed;
    xml.AppendChild("Mesh");
    xml.WriteIntAttribute("ID", rMesh.m_nID);
    xml.WriteStringAttribute("Name", rMesh.m_strName);
    xml.WriteString("Filename", MakeStoredFilename(rMesh.m_vLods[0].m_strFilename, bCollect, mapCollected));
    xml.WriteBool("FixWinding", rMesh.m_bFixWinding);
    xml.WriteBool("FlipNormals", rMesh.m_bFlipNormals);
    // The flag in effect is written, not the mesh's own. A mesh embedded only through
    // bEmbedAllMeshes is thus read back as embedded, while rMesh itself stays unchanged.
    xml.WriteBool("Embedded", bEmbed);
    xml.WriteFloat("CollisionScale", rMesh.m_fCollisionScale);
    xml.WriteFloat("Weight", rMesh.m_fWeight);
    xml.WriteFloat("WindX", rMesh.m_vWind.x);
    xml.WriteFloat("WindY", rMesh.m_vWind.y);
    xml.WriteFloat("WindZ", rMesh.m_vWind.z);
    xml.WriteInt("Flip", rMesh.m_nFlip);
    xml.WriteInt("Orient", rMesh.m_nOrient);
    xml.WriteInt("SpineStyle", rMesh.m_nSpineStyle);
    xml.WriteInt("PivotStyle", rMesh.m_nPivotStyle);
    xml.WriteBool("RippleDirectionIsNormal", rMesh.m_bRippleDirectionIsNormal);
    xml.WriteFloat("RippleDirX", rMesh.m_vRippleDir.x);
    xml.WriteFloat("RippleDirY", rMesh.m_vRippleDir.y);
    xml.WriteFloat("RippleDirZ", rMesh.m_vRippleDir.z);
    xml.WriteBool("Unitized", rMesh.m_bUnitized);
    xml.WriteBool("Collection", rMesh.m_bCollection);
    xml.WriteInt("MoreLodsMeshID", rMesh.m_nMoreLodsMeshID);
    xml.WriteFloat("Scale", rMesh.m_fScale);
    if (bEmbed)
        WriteEmbeddedData(xml, rMesh.m_vLods[0]);
    for (int nLevel = 1; nLevel < 3; ++nLevel)
    {
        xml.AppendChild("Lod_" + std::to_string(nLevel));
        xml.WriteString("Filename", MakeStoredFilename(rMesh.m_vLods[nLevel].m_strFilename, bCollect, mapCollected));
        if (bEmbed)
            WriteEmbeddedData(xml, rMesh.m_vLods[nLevel]);
        xml.Parent();
    }
    // Level 0 speaks for all three levels, which fits InitCutouts marking every level together.
    if (rMesh.m_vLods[0].m_bIsCutout)
    {
        xml.AppendChild("Cutout");
        xml.WriteIntAttribute("MaterialID", rMesh.m_nCutoutMaterialID);
        for (int nLevel = 0; nLevel < 3; ++nLevel)
        {
            xml.AppendChild("LOD" + std::to_string(nLevel));
            WriteCutoutLevel(xml, rMesh.m_vLods[nLevel]);
            xml.Parent();
        }
        xml.Parent();
    }
    xml.Parent();
}

// Expects the cursor on the mesh's element. All settings are read before the first LoadMeshFile,
// which uses the orientation, flip, winding, unitized and embedded values. ID and Name are not
// read here.
void CAssets::ReadMeshXml(EyeMasterXMLInterface& xml, SMesh& rMesh)
{
    rMesh.m_vLods.resize(3);
    rMesh.m_vLods[0].m_strFilename = ReadFilename(xml, "Filename", std::string());
    rMesh.m_bFixWinding = xml.ReadBool("FixWinding", true);
    rMesh.m_bFlipNormals = xml.ReadBool("FlipNormals", false);
    rMesh.m_bEmbedded = xml.ReadBool("Embedded", false);
    rMesh.m_fCollisionScale = ReadCheckedFloat(xml, "CollisionScale", 1.0f);
    rMesh.m_fWeight = ReadCheckedFloat(xml, "Weight", 1.0f);
    rMesh.m_vWind = EyeVec3(ReadCheckedFloat(xml, "WindX", 0.0f), ReadCheckedFloat(xml, "WindY", 1.0f),
                            ReadCheckedFloat(xml, "WindZ", 0.0f));
    rMesh.m_nFlip = ReadCheckedInt(xml, "Flip", 0);
    rMesh.m_nOrient = ReadCheckedInt(xml, "Orient", 6);
    rMesh.m_nSpineStyle = ReadCheckedInt(xml, "SpineStyle", 0);
    rMesh.m_nPivotStyle = ReadCheckedInt(xml, "PivotStyle", 0);
    rMesh.m_bRippleDirectionIsNormal = xml.ReadBool("RippleDirectionIsNormal", true);
    rMesh.m_vRippleDir = EyeVec3(ReadCheckedFloat(xml, "RippleDirX", 0.0f), ReadCheckedFloat(xml, "RippleDirY", 0.0f),
                                 ReadCheckedFloat(xml, "RippleDirZ", 1.0f));
    rMesh.m_bUnitized = xml.ReadBool("Unitized", false);
    rMesh.m_bCollection = xml.ReadBool("Collection", false);
    rMesh.m_nMoreLodsMeshID = ReadCheckedInt(xml, "MoreLodsMeshID", -1);
    rMesh.m_fScale = ReadCheckedFloat(xml, "Scale", 1.0f);
    EmptyGeometry(rMesh.m_vLods[0]);
    if (rMesh.m_bEmbedded)
        ReadEmbeddedData(xml, rMesh.m_vLods[0]);
    // Runs for embedded meshes too, where it checks the indices, computes the vertex radii and
    // matches triangles with quads instead of opening a file. Level 0 goes first because
    // file-loaded levels 1 and 2 include its original box in theirs.
    LoadMeshFile(rMesh, 0);
    for (int nLevel = 1; nLevel < 3; ++nLevel)
    {
        // Without its element a level is skipped entirely: it is neither emptied nor loaded.
        if (!xml.EnterChild("Lod_" + std::to_string(nLevel)))
            continue;
        SMeshData& rLevel = rMesh.m_vLods[nLevel];
        rLevel.m_strFilename = ReadFilename(xml, "Filename", std::string());
        EmptyGeometry(rLevel);
        if (rMesh.m_bEmbedded && !ReadEmbeddedData(xml, rLevel))
            EmptyGeometry(rLevel);
        xml.Parent();
        LoadMeshFile(rMesh, nLevel);
    }
    if (xml.EnterChild("Cutout"))
    {
        // Gives each level that is not yet a cut-out 65536 mask bits and as many colours.
        // ReadCutoutLevel relies on those sizes: a colour blob is accepted only at 65536 * 4 =
        // 262144 bytes.
        rMesh.InitCutouts();
        rMesh.m_nCutoutMaterialID = ReadCheckedIntAttribute(xml, "MaterialID", rMesh.m_nCutoutMaterialID);
        for (int nLevel = 0; nLevel < 3; ++nLevel)
        {
            if (xml.EnterChild("LOD" + std::to_string(nLevel)))
            {
                ReadCutoutLevel(xml, rMesh.m_vLods[nLevel]);
                xml.Parent();
            }
            else
            {
                // A missing level reads as an empty element: solid mask, white colours, no second angle.
                SMeshData& rLevel = rMesh.m_vLods[nLevel];
                const uint32_t uiBits = rLevel.m_vSolidMask.m_uiBitCount;
                // Whole words are filled, so 65536 bits become 2048 words; the bit count itself is
                // left unchanged.
                rLevel.m_vSolidMask.m_vWords.assign((uiBits + 31) / 32, 0xFFFFFFFFu);
                for (uint32_t& ruiColor : rLevel.m_vColors)
                    ruiColor = PackColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
                rLevel.m_fAngle2 = 0.0f;
            }
        }
        xml.Parent();
    }
}
