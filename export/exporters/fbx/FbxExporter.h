#pragma once
// CTreeGeometryFBXExporter: the whole object tree as one binary FBX scene (meshes with normals,
// texture coordinates, colours and the blend/occlusion channel, Phong materials with file textures,
// leaf references as instanced triangles, branch spines as NURBS curves, an optional joint skeleton
// with skin weights) beside its material file; registered under "fbx" in the mesh registry.
// CTreeGeometryFBXGameExporter: the game variant, one level of detail per top node, registered
// under "fbx" in the game registry.

#include "export/TreeGeometryExporter.h"
#include "eye/EyeMath.h"
#include "platform/fbx/FbxScene.h"

#include <map>
#include <string>
#include <vector>

struct SExportBone;
struct SExportHierarchy;

class CTreeGeometryFBXExporter : public CTreeGeometryExporter
{
  public:
    CTreeGeometryFBXExporter();
    virtual ~CTreeGeometryFBXExporter();

    bool IsGame() override { return false; }
    std::string GetExtension() override { return "fbx"; }
    std::string GetDescription() override { return "    Autodesk FBX"; }
    bool SetupGameDialog(CExportMeshDialogGame&) override { return true; }
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 4; }
    bool UsesEngineGrouping() override { return false; }
    bool WritesMaterialFile() override { return !IsGame(); }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // Builds the scene and writes the file; true when it was written.
    bool ExportScene();
    // One object and its subtree; a null parent is the scene's root node.
    void ExportObject(const SExportHierarchy& rObject, FbxNode* pParent);
    // A Phong material (with its textures) per export material, and "Default" under -1.
    void ExportMaterials();
    // The game variant's materials: one Phong material per exported material and the game material
    // file (".gxgmat"); always true.
    bool ExportGameMaterials();
    // The joints of a bone and of its children; the parent arguments are null for a root bone.
    void ExportBone(SExportBone* pBone, SExportBone* pParent, FbxNode* pParentStart, FbxNode* pParentEnd);
    // Binds control point nControlPoint (at p) to the joints of its bone.
    void AddSkinWeight(const float p[3], int nBoneId, int nControlPoint,
                       std::map<FbxNode*, FbxCluster*>& rClusters);

    // The unit the scene declares (centimetres per unit) for a unit index (0 kilometre ... 6 inch,
    // any other feet).
    static double CentimetresPerUnit(int nUnit);
    // The comment of the scene information: the known tree-information keys in their order.
    static std::string TreeInfoComment(const std::map<std::string, std::string>& mapInfo);
    // The application version text ("9.3.0 ").
    static std::string ApplicationVersionText();
    // The knot vector of an open cubic curve of N control points: four zeros, 1 ... N - 4, four N - 3.
    static std::vector<double> SpineKnots(size_t uiPoints);

    // A name as one part of a path: separators and characters no file system takes become "_".
    static std::string SafePathPart(const std::string& strName);
    // The wind animation of the object as vertex caches (PC2 or Maya) beside the file, hung on its mesh
    // (when it has one) and spine curve (when it has one).
    void ExportWindCaches(const SExportHierarchy& rObject, FbxMesh* pMesh, FbxNurbsCurve* pSpine);

    // The 32-byte header of a Point Cache 2 file.
    struct SPointCache2Header
    {
        SPointCache2Header();
        char m_acSignature[12];
        int32_t m_nVersion = 1;
        int32_t m_nNumPoints = 0;
        float m_fStartFrame = 0.0f;
        float m_fSampleRate = 1.0f;
        int32_t m_nNumSamples = 0;
    };

    struct SBoneNodes
    {
        SExportBone* m_pBone = nullptr;
        FbxNode* m_pStartNode = nullptr;
        FbxNode* m_pEndNode = nullptr;
    };

  protected:
    explicit CTreeGeometryFBXExporter(bool bRegister);
    // The material for an id: the default material for an id without one.
    FbxSurfacePhong* MaterialFor(int nId);
    // A unique node name: the name itself the first time, then with "_2", "_3" ...
    std::string UniqueNodeName(const std::string& strName);
    // The scene's transform applied to a position (row vector times matrix).
    void Transform(const EyeVec3& v, double out[3]) const;
    FbxFileTexture* MakeTexture(const std::string& strName, const std::string& strFile);
    // Whether smooth weights are used (the game variant never smooths).
    virtual bool SmoothBones() const;
    void ResetExport();

    bool m_bRegistered = false;
    std::string m_strPath;
    FbxManager* m_pManager = nullptr;
    FbxScene* m_pScene = nullptr;
    std::map<int, FbxSurfacePhong*> m_mapFbxMaterials;
    bool m_bAnimated = false;
    uint32_t m_nProgressStep = 0;
    uint32_t m_nProgressTotal = 0;
    std::map<uint32_t, SBoneNodes> m_mapBoneNodes;
    FbxNode* m_pRootBoneNode = nullptr;
    std::map<std::string, int> m_mapNodeNames;
    // The most frames any wind cache of the export holds.
    int32_t m_nCacheFrames = 0;
    // The material file beside the scene (".gxmat"; the game variant writes its own).
    bool m_bWriteMaterialFile = true;
};

class CTreeGeometryFBXGameExporter : public CTreeGeometryFBXExporter
{
  public:
    CTreeGeometryFBXGameExporter();
    ~CTreeGeometryFBXGameExporter() override;

    bool IsGame() override { return true; }
    std::string GetDescription() override { return "  Autodesk FBX"; }
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    // The game material file and the packed textures.
    std::vector<std::string> CompanionFiles(CExportContext& rContext, const std::string& strPath) override;
    bool Export(CExportContext* pContext, const std::string& strPath) override;

  protected:
    bool SmoothBones() const override { return false; }
};
