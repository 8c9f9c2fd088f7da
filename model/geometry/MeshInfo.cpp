/*
 * Implements how mesh vertices are ordered and how mesh levels are copied, assigned and moved.
 * Each copy or move of a level sends the plain geometry through CopyGeometry, while the raw skin
 * pointer and the ray-cast scene follow separate rules: copy construction shares them, copy
 * assignment drops the target's own, and moves swap them. Because the destructor frees neither,
 * these rules decide how many levels refer to one skin. The assertions at the top pin the vertex
 * layout at compile time.
 */
#include "model/geometry/MeshInfo.h"

#include "model/geometry/Skin.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

static_assert(std::is_standard_layout_v<SMeshVertex>);
// The last members close the record exactly: the extra bytes run from 84 to 144, and the four-byte
// group ends at 148. Padding or a reordered member stops the build here.
static_assert(sizeof(SMeshVertex) == 148, "mesh vertices are stored verbatim as 148-byte records");
static_assert(offsetof(SMeshVertex, m_vNormal) == 12);
static_assert(offsetof(SMeshVertex, m_vBinormal) == 24);
static_assert(offsetof(SMeshVertex, m_vTangent) == 36);
static_assert(offsetof(SMeshVertex, m_vTexCoords) == 48);
static_assert(offsetof(SMeshVertex, m_vTexCoords2) == 56);
static_assert(offsetof(SMeshVertex, m_vColor) == 64);
static_assert(offsetof(SMeshVertex, m_vLightmapTexCoords) == 76);
static_assert(offsetof(SMeshVertex, m_aucExtra) == 84);
static_assert(offsetof(SMeshVertex, m_nGroup) == 144);

// The extra bytes are zeroed so that a new vertex written out verbatim holds defined values.
SMeshVertex::SMeshVertex() : m_vColor(1.0f, 1.0f, 1.0f), m_aucExtra{}, m_nGroup(0) {}

bool SMeshVertex::operator<(const SMeshVertex& sOther) const
{
    // Both arrays must list the same 13 components in the same order, since the loop compares them
    // by position.
    const float afMine[] = {m_vPosition.x, m_vPosition.y,  m_vPosition.z,  m_vNormal.x,     m_vNormal.y,
                            m_vNormal.z,   m_vTexCoords.x, m_vTexCoords.y, m_vTexCoords2.x, m_vTexCoords2.y,
                            m_vColor.x,    m_vColor.y,     m_vColor.z};
    const float afOther[] = {sOther.m_vPosition.x,   sOther.m_vPosition.y,  sOther.m_vPosition.z,
                             sOther.m_vNormal.x,     sOther.m_vNormal.y,    sOther.m_vNormal.z,
                             sOther.m_vTexCoords.x,  sOther.m_vTexCoords.y, sOther.m_vTexCoords2.x,
                             sOther.m_vTexCoords2.y, sOther.m_vColor.x,     sOther.m_vColor.y,
                             sOther.m_vColor.z};
    // The first differing component decides. With equal positions and normal x of 0 against 1,
    // this vertex sorts first. Vertices differing just in tangent reach the end, so neither is
    // less and welding treats them as equal.
    for (size_t i = 0; i < std::size(afMine); ++i)
    {
        if (afMine[i] != afOther[i])
            return afMine[i] < afOther[i];
    }
    return false;
}

SMeshData::SMeshData() = default;

SMeshData::SMeshData(const SMeshData& sOther)
{
    CopyGeometry(sOther);
    m_pSkin = sOther.m_pSkin;
    // The copy refers to the same scene; it never releases it itself.
    m_cRayCast.m_pScene = sOther.m_cRayCast.m_pScene;
    m_cRayCast.m_pGeometry = sOther.m_cRayCast.m_pGeometry;
    m_cRayCast.m_pSkin = sOther.m_cRayCast.m_pSkin;
    // Atomics cannot be copied, so each flag is loaded and stored on its own.
    m_cRayCast.m_bBuilt.store(sOther.m_cRayCast.m_bBuilt.load());
    m_cRayCast.m_bHasGeometry.store(sOther.m_cRayCast.m_bHasGeometry.load());
}

SMeshData& SMeshData::operator=(const SMeshData& sOther)
{
    // Without this check, self-assignment would release the scene and delete the skin it is meant
    // to keep.
    if (this == &sOther)
        return *this;
    CopyGeometry(sOther);
    // The scene reads the skin's arrays in place, so it goes before the skin is deleted.
    m_cRayCast.Release();
    m_cRayCast.m_pSkin = nullptr;
    delete m_pSkin;
    m_pSkin = nullptr;
    return *this;
}

// Levels move only when a list of levels grows; the geometry is copied and the skin and scene change
// hands.
SMeshData::SMeshData(SMeshData&& sOther) noexcept
{
    CopyGeometry(sOther);
    // The new level starts with a null skin and an unbuilt scene, so the swap leaves the source
    // with those.
    SwapRayCast(sOther);
}

SMeshData& SMeshData::operator=(SMeshData&& sOther) noexcept
{
    if (this == &sOther)
        return *this;
    CopyGeometry(sOther);
    SwapRayCast(sOther);
    return *this;
}

SMeshData::~SMeshData() = default;

void SMeshData::SwapRayCast(SMeshData& sOther)
{
    std::swap(m_pSkin, sOther.m_pSkin);
    std::swap(m_cRayCast.m_pScene, sOther.m_cRayCast.m_pScene);
    std::swap(m_cRayCast.m_pGeometry, sOther.m_cRayCast.m_pGeometry);
    std::swap(m_cRayCast.m_pSkin, sOther.m_cRayCast.m_pSkin);
    // The flags are exchanged through locals, not in one atomic step, so neither level may be
    // queried meanwhile.
    const bool bBuilt = m_cRayCast.m_bBuilt.load();
    const bool bHasGeometry = m_cRayCast.m_bHasGeometry.load();
    m_cRayCast.m_bBuilt.store(sOther.m_cRayCast.m_bBuilt.load());
    m_cRayCast.m_bHasGeometry.store(sOther.m_cRayCast.m_bHasGeometry.load());
    sOther.m_cRayCast.m_bBuilt.store(bBuilt);
    sOther.m_cRayCast.m_bHasGeometry.store(bHasGeometry);
}

// The list is written by hand: a field added to the level is lost on copies and moves until it is
// added here.
void SMeshData::CopyGeometry(const SMeshData& sOther)
{
    m_vVertices = sOther.m_vVertices;
    m_vIndices = sOther.m_vIndices;
    m_vVertexRadii = sOther.m_vVertexRadii;
    m_vQuadIndices = sOther.m_vQuadIndices;
    m_strFilename = sOther.m_strFilename;
    m_cExtents = sOther.m_cExtents;
    m_cOrigExtents = sOther.m_cOrigExtents;
    m_fOrigScale = sOther.m_fOrigScale;
    m_bLoaded = sOther.m_bLoaded;
    m_vAnchors = sOther.m_vAnchors;
    m_vLeafReferences = sOther.m_vLeafReferences;
    m_bIsCutout = sOther.m_bIsCutout;
    m_bTwoSided = sOther.m_bTwoSided;
    m_bImproveFolding = sOther.m_bImproveFolding;
    m_fTessellation = sOther.m_fTessellation;
    m_fAngle = sOther.m_fAngle;
    m_fPivotX = sOther.m_fPivotX;
    m_fPivotY = sOther.m_fPivotY;
    m_vPoints = sOther.m_vPoints;
    m_vSolidMask = sOther.m_vSolidMask;
    m_vCutoutAnchors = sOther.m_vCutoutAnchors;
    m_vAnchorIds = sOther.m_vAnchorIds;
    m_vAnchorSides = sOther.m_vAnchorSides;
    m_vColors = sOther.m_vColors;
    std::memcpy(m_afStraighten, sOther.m_afStraighten, sizeof(m_afStraighten));
    m_fAngle2 = sOther.m_fAngle2;
    m_fSnapTolerance = sOther.m_fSnapTolerance;
}

SMeshInfo::SMeshInfo() : m_vLods(3) {}
