/*
 * Defines the in-memory form of three runtime file formats, each with a root writer that owns its
 * nested tables by value. An exporter fills the public members of a root, and the root's
 * WriteTable then walks them. Two kinds of type meet here: table writers, whose fields are
 * appended one by one, and plain structs, which are copied to the file byte for byte. Members of a
 * table writer may be reordered freely, but the member order of a plain struct is the file layout.
 * The engine formats reuse the runtime-SDK tables where the layouts agree.
 */
#pragma once
// The tables of the game runtime files, all in the binary table container: the runtime-SDK file
// (GrovixSDK), the game-engine files of generation 8 (GameEngine8) and 9 (GameEngine9). Each writer is
// a value holder: the exporter fills its members, WriteTable appends them as fields in a fixed order.

#include "eye/TableContainer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GrovixDataBuffer
{

// One draw call of a level: material index, batch type (runtime SDK) or geometry type (generation 8),
// first index and index count.
struct SDrawCall
{
    uint32_t m_uiMaterial = 0;
    uint32_t m_uiBatchType = 0;
    // First index and count are in indices, not bytes: 6 and 3 cover indices 6 to 8 at either
    // index width.
    uint32_t m_uiFirstIndex = 0;
    uint32_t m_uiIndexCount = 0;
};
// The records are written with sizeof as element size, so a new member or compiler padding would
// change the file. The assertion catches a changed size, but not two swapped members of equal
// size.
static_assert(sizeof(SDrawCall) == 16);

namespace GrovixSDK
{

// Two ids, two points, radius and mass, ten 4-byte values without padding. The engine formats use
// the shorter SEngineBoneRecord, so the two bone lists can't be exchanged.
struct SBoneRecord
{
    uint32_t m_uiId = 0;
    uint32_t m_uiParentId = 0;
    float m_afStart[3] = {};
    float m_afEnd[3] = {};
    float m_fRadius = 0.0f;
    float m_fMass = 0.0f;
};
static_assert(sizeof(SBoneRecord) == 40);

class CTreeInfoItemWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::string m_strKey;
    std::string m_strValue;
};

class CTreeInfoWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    // Held as 32 bits because WriteTable appends it as an integer and not as a byte.
    uint32_t m_bSwapYZ = 0;
    float m_fUnitScale = 1.0f;
    std::vector<CTreeInfoItemWriter> m_vItems;
};

class CMaterialMapWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    uint8_t m_bUsed = 0;
    std::string m_strTexture;
    float m_vColor[4] = {};
};

class CMaterialWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::string m_strName;
    uint8_t m_bBillboard = 0;
    std::vector<CMaterialMapWriter> m_vMaps;
};

class CCollisionObjectWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    float m_vCenter1[3] = {};
    float m_vCenter2[3] = {};
    float m_fRadius = 0.0f;
    std::string m_strUserData;
};

class CBillboardInfoWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    uint8_t m_bPresent = 0;
    uint8_t m_bHorizontal = 0;
    uint32_t m_uiNumBillboards = 0;
};

class CVertexStreamInfoWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::string m_strName;
    uint32_t m_uiStride = 0;
    // Must equal the whole vertices in the stream's data block: 320 bytes at stride 32 need a 10
    // here. Nothing in the writers compares the two.
    uint32_t m_uiNumVertices = 0;
};

// Describes a level without its bytes, which go into a CLodDataWriter. Streams appear in both, so
// they should be added to both in the same order.
class CLodInfoWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::vector<CVertexStreamInfoWriter> m_vStreams;
    std::vector<SDrawCall> m_vDrawCalls;
};

class CVertexStreamDataWriter : public CTableWriter
{
  public:
    // The vertex block: byte length / stride whole vertices (none for stride 0).
    void WriteTable() override;
    std::string m_strName;
    std::vector<uint8_t> m_vVertices;
    // Not a field of its own; it sets the element size of the vertex block and must be in place
    // before writing, since 0 drops the vertices.
    uint32_t m_uiStride = 0;
};

class CLodDataWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::vector<CVertexStreamDataWriter> m_vStreams;
    std::vector<uint8_t> m_vIndices;
    // Bytes per index. The default 0 gives an empty index block even when m_vIndices has bytes, so
    // it has to be set together with them.
    uint32_t m_uiIndexWidth = 0;
};

class CVertexAttributeWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    // Component type index as ComponentType returns it; the default 0 is "byte".
    uint32_t m_uiType = 0;
    uint32_t m_uiCount = 1;
    uint8_t m_bNormalize = 0;
    uint32_t m_uiStream = 0;
    std::string m_strStream;
    std::string m_strDescription;
};

// Wind ----------------------------------------------------------------------------------------------

// A wind curve: 20 samples.
using CWindCurve = std::vector<float>;

// Also the base of the generation 9 common table, which lets FillWindConfig fill either one
// through a reference to this type.
class CWindConfigCommonWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    float m_fStrengthResponseTime = 0.0f;
    float m_fDirectionResponseTime = 0.0f;
    float m_fGustFrequency = 0.0f;
    float m_fGustStrengthMin = 0.0f;
    float m_fGustStrengthMax = 0.0f;
    float m_fGustDurationMin = 0.0f;
    float m_fGustDurationMax = 0.0f;
    float m_fGustRiseScalar = 0.0f;
    float m_fGustFallScalar = 0.0f;
};

class CWindConfigSDKWriter : public CTableWriter
{
  public:
    // One layout serves the shared motion and both branch levels. The curves may have any length
    // in memory, because writing brings each to 20 samples.
    class CBranchWriter : public CTableWriter
    {
      public:
        void WriteTable() override;
        CWindCurve m_afBend;
        CWindCurve m_afOscillation;
        CWindCurve m_afSpeed;
        CWindCurve m_afTurbulence;
        CWindCurve m_afFlexibility;
        float m_fIndependence = 0.0f;
    };
    class CRippleWriter : public CTableWriter
    {
      public:
        void WriteTable() override;
        CWindCurve m_afPlanar;
        CWindCurve m_afDirectional;
        CWindCurve m_afSpeed;
        CWindCurve m_afFlexibility;
        // FillWindConfig divides this by the export scale for the runtime-SDK file and copies it
        // unchanged for generation 9.
        float m_fShimmer = 0.0f;
        float m_fIndependence = 0.0f;
    };
    // The values shared by both forms of the wind table: everything but the common table.
    struct SMotion
    {
        CBranchWriter m_cShared;
        CBranchWriter m_cBranch1;
        CBranchWriter m_cBranch2;
        CRippleWriter m_cRipple;
        float m_fSharedStartHeight = 0.0f;
        float m_fBranch1StretchLimit = 0.0f;
        float m_fBranch2StretchLimit = 0.0f;
        // The flags are independent of the tables above: clearing one does not empty or omit its
        // motion.
        uint8_t m_bDoShared = 0;
        uint8_t m_bDoBranch1 = 0;
        uint8_t m_bDoBranch2 = 0;
        uint8_t m_bDoRipple = 0;
        uint8_t m_bDoShimmer = 0;
        // Appends the 20 fields with the given common table as field 0.
        void Write(CTableWriter& rTable, CTableWriter& rCommon);
    };

    void WriteTable() override;
    // Kept outside SMotion so that generation 9 can pair the same motion values with its own,
    // longer common table.
    CWindConfigCommonWriter m_cCommon;
    SMotion m_sMotion;
};

// The root of the runtime-SDK file.
class CTreeWriter : public CWriter
{
  public:
    void WriteTable() override;
    std::string GetHeader() override { return "GrovixSDK_______"; }

    uint32_t m_uiVersionMajor = 8;
    uint32_t m_uiVersionMinor = 2;
    std::string m_strUserData;
    float m_afExtents[6] = {};
    CTreeInfoWriter m_cTreeInfo;
    uint32_t m_uiLightmapResolution = 0;
    std::vector<CMaterialWriter> m_vMaterials;
    CWindConfigSDKWriter m_cWind;
    std::vector<CCollisionObjectWriter> m_vCollisionObjects;
    std::vector<SBoneRecord> m_vBones;
    std::string m_strGeometryPackerName;
    std::string m_strGeometryPackerXml;
    std::vector<CVertexAttributeWriter> m_vGeometryAttributes;
    std::string m_strBillboardPackerName;
    std::string m_strBillboardPackerXml;
    std::vector<CVertexAttributeWriter> m_vBillboardAttributes;
    std::string m_strTexturePackerName;
    std::string m_strTexturePackerXml;
    CBillboardInfoWriter m_cBillboardInfo;
    // Entry i describes the bytes in entry i of m_vLodDatas, so the two lists have to grow
    // together, one entry each per level.
    std::vector<CLodInfoWriter> m_vLodInfos;
    std::vector<CLodDataWriter> m_vLodDatas;
};

} // namespace GrovixSDK

namespace GameEngine8
{
using GrovixSDK::CCollisionObjectWriter;
using GrovixSDK::CMaterialMapWriter;
using GrovixSDK::CTreeInfoItemWriter;
using GrovixSDK::CTreeInfoWriter;

// The runtime-SDK bone record without the mass, hence 36 bytes instead of 40.
struct SEngineBoneRecord
{
    uint32_t m_uiId = 0;
    uint32_t m_uiParentId = 0;
    float m_afStart[3] = {};
    float m_afEnd[3] = {};
    float m_fRadius = 0.0f;
};
static_assert(sizeof(SEngineBoneRecord) == 36);

// Written as raw memory, so member order is file order. The first 100 bytes match the generation 9
// vertex; from the wind values on, the two differ. The meaning of m_afWindNonBranch depends on the
// vertex's geometry type, as ConvertVertex8 shows.
struct SVertex
{
    float m_afAnchor[3] = {};
    float m_afOffset[3] = {};
    float m_afLodOffset[3] = {};
    float m_afNormal[3] = {};
    float m_afTangent[3] = {};
    float m_afBinormal[3] = {};
    float m_afTexCoord[2] = {};
    float m_afLightmapTexCoord[2] = {};
    float m_afColor[3] = {};
    float m_fWindBranchX = 0.0f;
    float m_fWindBranchY = 0.0f;
    float m_afWindNonBranch[3] = {};
    // ConvertVertex8 resets the record and never assigns this member, so it goes out as 0.
    float m_fZero = 0.0f;
    float m_fAmbientOcclusion = 0.0f;
    float m_fAlpha = 0.0f;
    uint32_t m_uiBoneId = 0;
    uint8_t m_bWindLeaf2 = 0;
    // Named padding with an initial value puts zeros in the file; padding left to the compiler
    // would have unspecified bytes.
    uint8_t m_auPad[3] = {};
};
static_assert(sizeof(SVertex) == 140);

// 320 floats of 4 bytes make 1280, and 28 one-byte option flags follow them.
constexpr unsigned c_uiLegacyWindBlockSize = 1308;

class CLodWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::vector<SVertex> m_vVertices;
    std::vector<uint32_t> m_vIndices;
    std::vector<SDrawCall> m_vDrawCalls;
};

class CMaterialWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::string m_strName;
    uint8_t m_bTwoSided = 0;
    uint8_t m_bBillboard = 0;
    std::vector<CMaterialMapWriter> m_vMaps;
};

class CTreeWriter : public CWriter
{
  public:
    CTreeWriter();
    void WriteTable() override;
    std::string GetHeader() override { return "Grovix______"; }

    uint32_t m_uiVersionMajor = 9;
    uint32_t m_uiVersionMinor = 3;
    uint8_t m_bHasBillboards = 0;
    std::vector<CLodWriter> m_vLods;
    std::vector<CCollisionObjectWriter> m_vCollisionObjects;
    std::vector<CMaterialWriter> m_vMaterials;
    uint32_t m_uiLightmapResolution = 0;
    // Meant to hold the result of BuildLegacyWindBlock. The constructor fills it with zeros, so a
    // tree whose wind is not set still writes a full block.
    std::vector<uint8_t> m_sLegacyWind;
    std::vector<SEngineBoneRecord> m_vBones;
    CTreeInfoWriter m_cTreeInfo;
};

} // namespace GameEngine8

namespace GameEngine9
{
using GameEngine8::SEngineBoneRecord;
using GrovixSDK::CBillboardInfoWriter;
using GrovixSDK::CCollisionObjectWriter;
using GrovixSDK::CMaterialMapWriter;
using GrovixSDK::CTreeInfoItemWriter;
using GrovixSDK::CTreeInfoWriter;

// Generation 9 draw call: the second word is the camera-facing flag as a byte and three zero bytes.
struct SDrawCall
{
    uint32_t m_uiMaterial = 0;
    // Flag and padding together take the place of the 32-bit batch type in the outer SDrawCall, so
    // the index values keep their offsets. Inside this namespace the plain name SDrawCall means
    // this struct.
    uint8_t m_bCameraFacing = 0;
    uint8_t m_auPad[3] = {};
    uint32_t m_uiFirstIndex = 0;
    uint32_t m_uiIndexCount = 0;
};
static_assert(sizeof(SDrawCall) == 16);

// Occlusion and alpha come directly after the colour here, at offsets 100 and 104, and the bone id
// is last at 140. In generation 8 they are at 124, 128 and 132, so code for one record must not
// assume the other's offsets.
struct SVertex
{
    float m_afAnchor[3] = {};
    float m_afOffset[3] = {};
    float m_afLodOffset[3] = {};
    float m_afNormal[3] = {};
    float m_afTangent[3] = {};
    float m_afBinormal[3] = {};
    float m_afTexCoord[2] = {};
    float m_afLightmapTexCoord[2] = {};
    float m_afColor[3] = {};
    float m_fAmbientOcclusion = 0.0f;
    float m_fAlpha = 0.0f;
    float m_fBranch1Position = 0.0f;
    float m_fBranch1Direction = 0.0f;
    float m_fBranch1Weight = 0.0f;
    float m_fBranch2Position = 0.0f;
    float m_fBranch2Direction = 0.0f;
    float m_fBranch2Weight = 0.0f;
    float m_fRipple = 0.0f;
    uint8_t m_bCameraFacing = 0;
    uint8_t m_auPad[3] = {};
    uint32_t m_uiBoneId = 0;
};
static_assert(sizeof(SVertex) == 144);

class CWindConfigCommonWriter : public GrovixSDK::CWindConfigCommonWriter
{
  public:
    void WriteTable() override;
    // FillWindConfig sees only the base type and can't set this, so it stays 0 unless the caller
    // assigns it.
    float m_fStrength = 0.0f;
};

// Not derived from the runtime-SDK wind table, because that one already holds a common table of
// the shorter type.
class CWindConfigSDKWriter : public CTableWriter
{
  public:
    using CBranchWriter = GrovixSDK::CWindConfigSDKWriter::CBranchWriter;
    using CRippleWriter = GrovixSDK::CWindConfigSDKWriter::CRippleWriter;
    void WriteTable() override;
    CWindConfigCommonWriter m_cCommon;
    GrovixSDK::CWindConfigSDKWriter::SMotion m_sMotion;
};

class CLodWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::vector<SVertex> m_vVertices;
    std::vector<uint32_t> m_vIndices;
    std::vector<SDrawCall> m_vDrawCalls;
};

class CMaterialWriter : public CTableWriter
{
  public:
    void WriteTable() override;
    std::string m_strName;
    uint8_t m_bTwoSided = 0;
    uint8_t m_bFlipNormalsOnBackside = 0;
    uint8_t m_bBillboard = 0;
    std::vector<CMaterialMapWriter> m_vMaps;
};

class CTreeWriter : public CWriter
{
  public:
    void WriteTable() override;
    std::string GetHeader() override { return "Grovix9_________"; }

    // The same numbers as in the generation 8 root, so the header text and not the version tells
    // the two formats apart.
    uint32_t m_uiVersionMajor = 9;
    uint32_t m_uiVersionMinor = 3;
    float m_afExtents[6] = {};
    CTreeInfoWriter m_cTreeInfo;
    std::vector<CLodWriter> m_vLods;
    CBillboardInfoWriter m_cBillboardInfo;
    std::vector<CCollisionObjectWriter> m_vCollisionObjects;
    std::vector<CMaterialWriter> m_vMaterials;
    uint32_t m_uiLightmapResolution = 0;
    // Only the name is stored; the runtime-SDK root also carries the packer's description text.
    std::string m_strTexturePackerName;
    CWindConfigSDKWriter m_cWind;
    std::vector<SEngineBoneRecord> m_vBones;
};

} // namespace GameEngine9

} // namespace GrovixDataBuffer
