#pragma once
// The payload an asset pane puts on a drag ("GX_Material", "GX_Mesh", "GX_Roughness", "GX_Mask"): 12
// bytes, little-endian: the asset kind, the asset's row in the library's list of that kind and its id.

#include <cstddef>
#include <cstdint>

struct SAssetDrop
{
    enum EKind : int32_t
    {
        eMaterial = 1,
        eMesh = 2,
        eDisplacement = 3,
        eMask = 4
    };
    int32_t m_nKind = 0;
    int32_t m_nRow = -1;
    int32_t m_nId = -1;

    static constexpr size_t c_nSize = 12;
    // Reads a payload; false (the record untouched) unless it is exactly 12 bytes long.
    static bool Read(const char* pData, size_t nSize, SAssetDrop& rDrop);
    // The 12 bytes of the record.
    void Write(char (&aBytes)[c_nSize]) const;
};
