// Writes the target node's two marker meshes into the application's data folder, so that they can be
// made again from the built-in shapes at any time:
//   grovix_make_markers <app_data folder>

#include "generators/spine/TargetNode.h"
#include "model/geometry/MeshInfo.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_markers <app_data folder>\n");
        return 2;
    }
    const std::string strFolder = argv[1];
    int nFailures = 0;
    for (const bool bLaser : {true, false})
    {
        SMeshData sMesh;
        CTargetNode::BuildMarkerShape(bLaser, sMesh);
        const std::string strFile = strFolder + (bLaser ? "/laser.obj" : "/closest.obj");
        if (CTargetNode::WriteMarkerFile(strFile, sMesh))
            std::printf("%s\n", strFile.c_str());
        else
        {
            std::fprintf(stderr, "cannot write %s\n", strFile.c_str());
            ++nFailures;
        }
    }
    return nFailures == 0 ? 0 : 1;
}
