#pragma once
// Small meshes and helpers shared by the skin tests.

#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace SkinTest
{
inline std::uint32_t FloatBits(float f)
{
    std::uint32_t ui;
    std::memcpy(&ui, &f, sizeof(ui));
    return ui;
}

// Stands in for the application while it lives, answering a chosen wind mode; the application
// object registered before is restored afterwards. Messages printed meanwhile are dropped.
class CScopedWindMode : public EyeSysApp
{
  public:
    explicit CScopedWindMode(int nWindMode) : EyeSysApp(Detach(this)), m_nWindMode(nWindMode) {}
    ~CScopedWindMode() override { g_pSysApp = s_pPrevious; }

    EyeGuid CreateGuid() override { return EyeGuid(); }
    int GetWindMode() override { return m_nWindMode; }

  private:
    static EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        s_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }

    static inline EyeSysApp* s_pPrevious = nullptr;
    int m_nWindMode;
};

inline SSkinVertex MakeVertex(float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    SSkinVertex sVertex;
    sVertex.m_vPosition = EyeVec3(x, y, z);
    sVertex.m_vTexCoords = EyeVec2(u, v);
    return sVertex;
}

// Fills a skin with the vertices (side records reset) and triangle indices given.
inline void FillSkin(CSkin& cSkin, const std::vector<SSkinVertex>& aVertices,
                     const std::vector<std::uint32_t>& aIndices)
{
    cSkin.Reset();
    cSkin.AppendVertices(aVertices, aIndices);
}

// Unit square in the xy plane facing +z, two triangles (0, 1, 2) and (0, 2, 3), texture coordinates
// equal to x and y.
inline void MakeUnitSquare(CSkin& cSkin)
{
    FillSkin(cSkin,
             {MakeVertex(0, 0, 0, 0, 0), MakeVertex(1, 0, 0, 1, 0), MakeVertex(1, 1, 0, 1, 1),
              MakeVertex(0, 1, 0, 0, 1)},
             {0, 1, 2, 0, 2, 3});
}

inline std::vector<std::uint32_t> TriangleIndices(const CSkin& cSkin)
{
    return std::vector<std::uint32_t>(cSkin.m_pIndices, cSkin.m_pIndices + cSkin.m_uiNumIndices);
}

inline std::vector<std::uint32_t> QuadIndices(const CSkin& cSkin)
{
    return std::vector<std::uint32_t>(cSkin.m_pQuadIndices, cSkin.m_pQuadIndices + cSkin.m_uiNumQuadIndices);
}

// Twice the signed area of the triangle's projection on the xy plane: positive when its corners
// run counter-clockwise seen from +z.
inline float WindingZ(const CSkin& cSkin, std::uint32_t uiFirst)
{
    const EyeVec3& a = cSkin.m_pVertices[cSkin.m_pIndices[uiFirst]].m_vPosition;
    const EyeVec3& b = cSkin.m_pVertices[cSkin.m_pIndices[uiFirst + 1]].m_vPosition;
    const EyeVec3& c = cSkin.m_pVertices[cSkin.m_pIndices[uiFirst + 2]].m_vPosition;
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}
} // namespace SkinTest
