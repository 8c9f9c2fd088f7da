#pragma once
// What the game runtime writers compute per vertex and per wind block: row-vector transforms, the
// base-16 packing of unit directions, the quantised branch positions, the fixed vertex records of the
// game-engine files and the copies of the model's wind parameters into the file tables.

#include "export/exporters/runtime/RuntimeTables.h"
#include "eye/EyeMath.h"

#include <cstdint>
#include <vector>

struct SExportVertex;
struct SWindState;

namespace RuntimeVertex
{

// v · M for the row-major 3 x 3 matrix (no translation).
EyeVec3 TransformRow(const float afM[9], const EyeVec3& v);
// v divided by its length; a zero vector stays zero.
EyeVec3 NormalizeOrZero(const EyeVec3& v);
// The direction transformed by M, normalised, then packed: x in the integer part (0 to 16), y in the
// first hexadecimal fraction digit, z in the second.
float PackDirectionBase16(const float afM[9], const EyeVec3& vDirection);
// A direction packed in base 100 (x in the hundreds, y in the units, z in the hundredths), normalised.
EyeVec3 DecodeDirectionBase100(float fPacked);
// The grid cell of P · M in the transformed box (grid (6, 6, 7) · M scaled to a largest side of 7),
// as iy · Gx + ix + iz · Gx · Gy over 256. An axis on which the box has no extent (or an invalid box)
// puts the point in cell 0 of that axis.
float QuantisePosition(const float afM[9], const EyeBounds& rTransformedBox, const EyeVec3& vPoint);

// The generation-8 vertex record of an export vertex under the legacy wind layout.
void ConvertVertex8(const SExportVertex& v, const float afM[9], GrovixDataBuffer::GameEngine8::SVertex& r);
// The generation-9 vertex record under the runtime wind layout, positions quantised in the box.
void ConvertVertex9(const SExportVertex& v, const float afM[9], const EyeBounds& rTransformedBox,
                    GrovixDataBuffer::GameEngine9::SVertex& r);

// The 1308-byte legacy wind block of generation 8 from the wind state (lengths times fScale).
std::vector<uint8_t> BuildLegacyWindBlock(const SWindState& rState, const float afM[9], float fScale);
// The runtime wind tables from the wind state's runtime block. bGeneration9 selects the generation-9
// scaling (only bend, oscillation, planar and directional follow the scale) and fills its strength.
void FillWindConfig(const SWindState& rState, float fScale, bool bGeneration9,
                    GrovixDataBuffer::GrovixSDK::CWindConfigCommonWriter& rCommon,
                    GrovixDataBuffer::GrovixSDK::CWindConfigSDKWriter::SMotion& rMotion);

} // namespace RuntimeVertex
