#pragma once
// A node's debug overlay: coloured line segments and labelled points a node collects while it computes
// and draws with its geometry, in immediate-mode OpenGL.

#include "eye/EyeMath.h"

#include <string>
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

    struct SDebugPoint
    {
        EyeVec3 m_vPosition;
        float m_fSize;
        float m_afColor[4];
        std::string m_strText;
    };

    // Appends a point of fSize pixels in the RGBA colour, labelled with strText (empty: no label).
    void AddPoint(const EyeVec3& vPosition, float fSize, const float afColor[4], const std::string& strText);
    void ClearPoints() { m_vPoints.clear(); }
    // Draws every point in list order as a GL point of its size and colour, then the labels at text
    // size fTextSize; the depth test is off when asked and on otherwise. The enable, point and
    // current-colour state are as before afterwards; an empty list touches nothing.
    void DrawPoints(bool bNoDepthTest, float fTextSize) const;

    std::vector<SDebugPoint> m_vPoints;
};

// The process-wide debug line set: lines any part of the program may add (GUI thread only). Every view
// of a display system draws them after its scene, 2 pixels wide and over the geometry; they stay until
// ClearLines.
extern SDebugGeometry g_sDebugGeometry;
