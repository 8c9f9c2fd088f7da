#pragma once
// The stitch-styles sample opened and computed with its bake stitch (the one on the tube mesh) at hand,
// and the face counts the stitch tests compare: a skin's triangles that make faces in a file, and the faces
// an exported file holds when Assimp reads it back.

#include "generators/stitch/StitchNode.h"
#include "model/file/TreeDocument.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QString>

#include <gtest/gtest.h>

namespace StitchTest
{
// Opens the stitch-styles sample into rDocument and computes it; answers its bake stitch, none when the
// sample holds none.
inline CStitchNode* OpenStylesSampleBake(TestSupport::CSampleReadApp& rApp, CTreeDocument& rDocument)
{
    rApp.OpenAndComputeSample(rDocument, "StitchStyles.gxm");
    CStitchNode* pBake = nullptr;
    for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (auto* pStitch = dynamic_cast<CStitchNode*>(pNode);
                pStitch != nullptr && pStitch->GetStyle() == CStitchNode::eStyleBake)
                pBake = pStitch;
    return pBake;
}

// Triangles of the skin with three different corners: one with a repeated corner (a placeholder of the
// projection) is no face in a file.
inline size_t TrianglesWithThreeCorners(const CSkin& rSkin)
{
    size_t n = 0;
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
    {
        const uint32_t a = rSkin.m_pIndices[i], b = rSkin.m_pIndices[i + 1], c = rSkin.m_pIndices[i + 2];
        n += (a == b || b == c || a == c) ? 0 : 1;
    }
    return n;
}

// Faces of every mesh in the file, read back (triangulated) by Assimp; a file it cannot read fails the
// test and counts none.
inline size_t AssimpFaces(const QString& strFile)
{
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strFile.toStdString(), aiProcess_Triangulate);
    EXPECT_NE(pScene, nullptr) << strFile.toStdString() << ": " << cImporter.GetErrorString();
    size_t nFaces = 0;
    for (unsigned i = 0; pScene != nullptr && i < pScene->mNumMeshes; ++i)
        nFaces += pScene->mMeshes[i]->mNumFaces;
    return nFaces;
}
} // namespace StitchTest
