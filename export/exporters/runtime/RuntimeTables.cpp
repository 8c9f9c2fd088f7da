/*
 * Turns filled writer objects into file fields, one Append call after another, for the three
 * runtime formats. A root writer appends its own values and pulls in nested tables through
 * AppendTable and AppendTableArray. No Append call passes a name or an id, so a field is known
 * only by its position, and adding, dropping or moving a call shifts what follows it. Reserved
 * slots hold positions that carry no value. Draw calls, bones and engine vertices go out as raw
 * memory, with their sizeof as element size.
 */
#include "export/exporters/runtime/RuntimeTables.h"

#include <algorithm>

namespace GrovixDataBuffer
{

namespace
{
constexpr unsigned c_uiCurveSamples = 20;

// A wind curve always holds its 20 samples on disk: missing ones are 0, extra ones are dropped.
void AppendCurve(CTableWriter& rTable, const std::vector<float>& vCurve)
{
    // The zero-filled array supplies the missing samples, so a curve of 3 samples gives 3 values
    // and 17 zeros.
    float af[c_uiCurveSamples] = {};
    for (unsigned i = 0; i < c_uiCurveSamples && i < vCurve.size(); ++i)
        af[i] = vCurve[i];
    rTable.AppendCounted(af, c_uiCurveSamples, sizeof(float));
}

// Each slot counts as one field: three of them after field 1 put the next value at position 5.
void AppendReserved(CTableWriter& rTable, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        rTable.AppendUInt(0);
}

// A vertex or index block: whole elements only; a zero width gives the count 0 and no bytes.
void AppendBlock(CTableWriter& rTable, const std::vector<uint8_t>& vBytes, uint32_t uiWidth)
{
    // The division drops a partial last element: 10 bytes at width 4 give 2 elements, and 2 bytes
    // stay out. The width is tested first because a level without geometry has index width 0.
    const unsigned uiCount = uiWidth > 0 ? unsigned(vBytes.size() / uiWidth) : 0u;
    rTable.AppendArray(vBytes.data(), uiCount, uiWidth);
}
} // namespace

namespace GrovixSDK
{

void CTreeInfoItemWriter::WriteTable()
{
    AppendString(m_strKey);
    AppendString(m_strValue);
}

void CTreeInfoWriter::WriteTable()
{
    // Takes a whole integer field, unlike the byte flags of the other tables.
    AppendUInt(m_bSwapYZ);
    AppendFloat(m_fUnitScale);
    AppendReserved(*this, 3);
    AppendTableArray(m_vItems);
}

void CMaterialMapWriter::WriteTable()
{
    AppendByte(m_bUsed);
    AppendString(m_strTexture);
    AppendValue(m_vColor, sizeof(m_vColor));
}

void CMaterialWriter::WriteTable()
{
    AppendString(m_strName);
    AppendByte(m_bBillboard);
    AppendTableArray(m_vMaps);
}

void CCollisionObjectWriter::WriteTable()
{
    AppendValue(m_vCenter1, sizeof(m_vCenter1));
    AppendValue(m_vCenter2, sizeof(m_vCenter2));
    AppendFloat(m_fRadius);
    AppendString(m_strUserData);
}

void CBillboardInfoWriter::WriteTable()
{
    AppendByte(m_bPresent);
    AppendByte(m_bHorizontal);
    AppendUInt(m_uiNumBillboards);
}

void CVertexStreamInfoWriter::WriteTable()
{
    AppendString(m_strName);
    AppendUInt(m_uiStride);
    // Written as the exporter set it, while the matching data table derives its count from bytes
    // and stride; both must come from the same packed vertices.
    AppendUInt(m_uiNumVertices);
}

void CLodInfoWriter::WriteTable()
{
    AppendTableArray(m_vStreams);
    AppendCounted(m_vDrawCalls.data(), unsigned(m_vDrawCalls.size()), sizeof(SDrawCall));
}

void CVertexStreamDataWriter::WriteTable()
{
    AppendString(m_strName);
    AppendBlock(*this, m_vVertices, m_uiStride);
}

void CLodDataWriter::WriteTable()
{
    AppendTableArray(m_vStreams);
    AppendBlock(*this, m_vIndices, m_uiIndexWidth);
}

void CVertexAttributeWriter::WriteTable()
{
    AppendUInt(m_uiType);
    AppendUInt(m_uiCount);
    AppendByte(m_bNormalize);
    // The stream is stored by index and by name, so both have to be set from the same stream.
    AppendUInt(m_uiStream);
    AppendString(m_strStream);
    AppendString(m_strDescription);
}

void CWindConfigCommonWriter::WriteTable()
{
    AppendFloat(m_fStrengthResponseTime);
    AppendFloat(m_fDirectionResponseTime);
    // These fill positions 2 to 4. The gust values start at 5 and end at 11, and generation 9
    // continues from there.
    AppendReserved(*this, 3);
    AppendFloat(m_fGustFrequency);
    AppendFloat(m_fGustStrengthMin);
    AppendFloat(m_fGustStrengthMax);
    AppendFloat(m_fGustDurationMin);
    AppendFloat(m_fGustDurationMax);
    AppendFloat(m_fGustRiseScalar);
    AppendFloat(m_fGustFallScalar);
}

void CWindConfigSDKWriter::CBranchWriter::WriteTable()
{
    AppendCurve(*this, m_afBend);
    AppendCurve(*this, m_afOscillation);
    AppendCurve(*this, m_afSpeed);
    AppendCurve(*this, m_afTurbulence);
    AppendCurve(*this, m_afFlexibility);
    AppendFloat(m_fIndependence);
}

void CWindConfigSDKWriter::CRippleWriter::WriteTable()
{
    AppendCurve(*this, m_afPlanar);
    AppendCurve(*this, m_afDirectional);
    AppendCurve(*this, m_afSpeed);
    AppendCurve(*this, m_afFlexibility);
    AppendFloat(m_fShimmer);
    AppendFloat(m_fIndependence);
}

// Writes into the caller's table instead of one of its own, so two wind tables can share this
// layout and differ only in the common table. Positions are 0 for the common table, 1 to 4 for the
// motions, 10 to 12 for the height and stretch limits and 15 to 19 for the flags. A motion's table
// is written even when its flag is 0.
void CWindConfigSDKWriter::SMotion::Write(CTableWriter& rTable, CTableWriter& rCommon)
{
    rTable.AppendTable(rCommon);
    rTable.AppendTable(m_cShared);
    rTable.AppendTable(m_cBranch1);
    rTable.AppendTable(m_cBranch2);
    rTable.AppendTable(m_cRipple);
    AppendReserved(rTable, 5);
    rTable.AppendFloat(m_fSharedStartHeight);
    rTable.AppendFloat(m_fBranch1StretchLimit);
    rTable.AppendFloat(m_fBranch2StretchLimit);
    AppendReserved(rTable, 2);
    rTable.AppendByte(m_bDoShared);
    rTable.AppendByte(m_bDoBranch1);
    rTable.AppendByte(m_bDoBranch2);
    rTable.AppendByte(m_bDoRipple);
    rTable.AppendByte(m_bDoShimmer);
}

void CWindConfigSDKWriter::WriteTable()
{
    m_sMotion.Write(*this, m_cCommon);
}

// Gives 41 fields, positions 0 to 40. Useful marks when changing it: wind 10, collision objects
// 15, bones 16, geometry packer 20 to 22, billboard packer 23 to 25, texture packer 26 and 27,
// billboard information 30, level infos 31, level data 40.
void CTreeWriter::WriteTable()
{
    AppendUInt(m_uiVersionMajor);
    AppendUInt(m_uiVersionMinor);
    AppendString(m_strUserData);
    AppendValue(m_afExtents, sizeof(m_afExtents));
    AppendTable(m_cTreeInfo);
    AppendUInt(m_uiLightmapResolution);
    AppendTableArray(m_vMaterials);
    AppendReserved(*this, 3);
    AppendTable(m_cWind);
    AppendReserved(*this, 4);
    AppendTableArray(m_vCollisionObjects);
    AppendCounted(m_vBones.data(), unsigned(m_vBones.size()), sizeof(SBoneRecord));
    AppendReserved(*this, 3);
    AppendString(m_strGeometryPackerName);
    AppendString(m_strGeometryPackerXml);
    AppendTableArray(m_vGeometryAttributes);
    AppendString(m_strBillboardPackerName);
    AppendString(m_strBillboardPackerXml);
    AppendTableArray(m_vBillboardAttributes);
    AppendString(m_strTexturePackerName);
    AppendString(m_strTexturePackerXml);
    AppendReserved(*this, 2);
    AppendTable(m_cBillboardInfo);
    AppendTableArray(m_vLodInfos);
    AppendReserved(*this, 8);
    AppendTableArray(m_vLodDatas);
}

} // namespace GrovixSDK

namespace GameEngine8
{

void CLodWriter::WriteTable()
{
    AppendCounted(m_vVertices.data(), unsigned(m_vVertices.size()), sizeof(SVertex));
    // Indices take 32 bits here whatever the vertex count, so the level needs no index width of
    // its own.
    AppendCounted(m_vIndices.data(), unsigned(m_vIndices.size()), sizeof(uint32_t));
    AppendCounted(m_vDrawCalls.data(), unsigned(m_vDrawCalls.size()), sizeof(SDrawCall));
}

void CMaterialWriter::WriteTable()
{
    AppendString(m_strName);
    AppendByte(m_bTwoSided);
    AppendByte(m_bBillboard);
    AppendTableArray(m_vMaps);
}

CTreeWriter::CTreeWriter() : m_sLegacyWind(c_uiLegacyWindBlockSize, uint8_t(0)) {}

void CTreeWriter::WriteTable()
{
    AppendUInt(m_uiVersionMajor);
    AppendUInt(m_uiVersionMinor);
    AppendByte(m_bHasBillboards);
    AppendTableArray(m_vLods);
    AppendTableArray(m_vCollisionObjects);
    AppendTableArray(m_vMaterials);
    AppendUInt(m_uiLightmapResolution);
    // The block is always its full size, whatever the member holds.
    std::vector<uint8_t> vWind(c_uiLegacyWindBlockSize, uint8_t(0));
    // The smaller size bounds the copy: a member of 100 bytes is followed by 1208 zeros, and a
    // longer one is cut at 1308.
    std::copy_n(m_sLegacyWind.begin(), std::min<size_t>(m_sLegacyWind.size(), vWind.size()), vWind.begin());
    AppendValue(vWind.data(), c_uiLegacyWindBlockSize);
    AppendCounted(m_vBones.data(), unsigned(m_vBones.size()), sizeof(SEngineBoneRecord));
    AppendTable(m_cTreeInfo);
}

} // namespace GameEngine8

namespace GameEngine9
{

void CWindConfigCommonWriter::WriteTable()
{
    // The qualified call appends the 12 base fields first, which puts the strength at position 15.
    // Without the qualifier the function would call itself endlessly.
    GrovixSDK::CWindConfigCommonWriter::WriteTable();
    AppendReserved(*this, 3);
    AppendFloat(m_fStrength);
}

void CWindConfigSDKWriter::WriteTable()
{
    m_sMotion.Write(*this, m_cCommon);
}

void CLodWriter::WriteTable()
{
    AppendCounted(m_vVertices.data(), unsigned(m_vVertices.size()), sizeof(SVertex));
    AppendCounted(m_vIndices.data(), unsigned(m_vIndices.size()), sizeof(uint32_t));
    AppendCounted(m_vDrawCalls.data(), unsigned(m_vDrawCalls.size()), sizeof(SDrawCall));
}

void CMaterialWriter::WriteTable()
{
    AppendString(m_strName);
    AppendByte(m_bTwoSided);
    // Sits between two flags that generation 8 also has, so the billboard flag is field 3 here and
    // field 2 there.
    AppendByte(m_bFlipNormalsOnBackside);
    AppendByte(m_bBillboard);
    AppendTableArray(m_vMaps);
}

// Gives 21 fields, positions 0 to 20, with the levels at 5, the materials at 10, the wind at 15
// and the bones at 20. The tree information is field 3, whereas generation 8 writes it last.
void CTreeWriter::WriteTable()
{
    AppendUInt(m_uiVersionMajor);
    AppendUInt(m_uiVersionMinor);
    AppendValue(m_afExtents, sizeof(m_afExtents));
    AppendTable(m_cTreeInfo);
    AppendReserved(*this, 1);
    AppendTableArray(m_vLods);
    AppendTable(m_cBillboardInfo);
    AppendTableArray(m_vCollisionObjects);
    AppendReserved(*this, 2);
    AppendTableArray(m_vMaterials);
    AppendUInt(m_uiLightmapResolution);
    AppendString(m_strTexturePackerName);
    AppendReserved(*this, 2);
    AppendTable(m_cWind);
    AppendReserved(*this, 4);
    AppendCounted(m_vBones.data(), unsigned(m_vBones.size()), sizeof(SEngineBoneRecord));
}

} // namespace GameEngine9

} // namespace GrovixDataBuffer
