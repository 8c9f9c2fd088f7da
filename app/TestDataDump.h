#pragma once
// What a test-data dump computes without OpenGL: the framing of the four views from the model's
// bounding box, the render modes with their image names, the view quadrants and the statistics text.

#include "eye/EyeMath.h"

#include <string>
#include <vector>

class CTreeModel;

// The framing of the four side views: the centre, the orthographic half size E and the camera
// distance scale R (the camera stands 2R from the centre, near R, far 3R).
struct STestDumpFraming
{
    EyeVec3 m_vCenter{0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    float m_fExtent = 0.0f;
};

// R is half the box's horizontal diagonal, E the larger of R and half its height. A box with nothing
// in it, or one so flat that R or E would be 0 (near equal to far, an empty projection), is framed as
// a box of half size 1 around its centre (the origin for an empty box); a thin box keeps its height.
STestDumpFraming TestDumpFraming(const EyeBounds& cBox);

// The render modes of the images, in order (relative to the render-mode folder), and the image name of
// each: the file's base name with every "_" removed (Opacity, Color, Normal, AO).
const std::vector<std::string>& TestDumpRenderModes();
std::string TestDumpImageName(const std::string& strRenderMode);

// Viewport origin (x, y) of view j in the 1024 x 1024 image: 0 and 2 on the left, 2 and 3 on top.
void TestDumpQuadrant(int j, int& rnX, int& rnY);

// The draw-flag words of the two image sets.
constexpr unsigned c_uiTestDumpFullFlags = 543;
constexpr unsigned c_uiTestDumpBranchFlags = 532;
