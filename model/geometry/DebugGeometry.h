#pragma once
// A node's debug overlay: coloured line segments a node collects while it computes and draws with its
// geometry, in immediate-mode OpenGL.

#include "eye/EyeMath.h"

#include <vector>

struct SDebugGeometry
{
    struct SLine
    {
        EyeVec3 m_vStart;
        EyeVec3 m_vEnd;
        float m_afColor[4];
    };

    // Appends a segment from vStart to vEnd in the RGBA colour.
    void AddLine(const EyeVec3& vStart, const EyeVec3& vEnd, const float afColor[4]);
    void ClearLines() { m_vLines.clear(); }
    // Draws every segment in list order at the line width, with the depth test off when asked and on
    // otherwise; the enable, line and current-colour state are as before afterwards. An empty list
    // touches nothing.
    void DrawLines(float fLineWidth, bool bNoDepthTest) const;

    std::vector<SLine> m_vLines;
};
