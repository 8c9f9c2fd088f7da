#pragma once
// Our FBX scene layer: a manager that owns every object it makes, a scene of nodes with meshes,
// NURBS curves and skeletons, Phong materials with file textures, skins with clusters, bind poses,
// document information and global settings, and an exporter that writes the scene as binary FBX.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FbxManager;
class FbxNode;
class FbxScene;
class FbxFileTexture;
struct FbxRecord;

// Column-vector 4 x 4 matrix (m[row][column]); translation in column 3.
struct FbxMatrix
{
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    FbxMatrix operator*(const FbxMatrix& o) const;
    // The inverse of an affine matrix (last row 0, 0, 0, 1); the identity for a singular one.
    FbxMatrix AffineInverse() const;
    // The sixteen values as the file stores them (column after column).
    std::vector<double> FileOrder() const;
    // Translation, rotation (Euler X, Y, Z in degrees, applied X first) and scaling.
    static FbxMatrix FromTRS(const double t[3], const double r[3], const double s[3]);
    // The Euler angles (degrees, X first) of the rotation part; the columns are normalised first.
    void ToEuler(double r[3]) const;
};

class FbxObject
{
  public:
    virtual ~FbxObject() = default;
    int64_t m_nId = 0;
    std::string m_strName;
};

class FbxNodeAttribute : public FbxObject
{
  public:
    enum EType
    {
        eMesh,
        eNurbsCurve,
        eSkeleton
    };
    virtual EType GetAttributeType() const = 0;
};

// Axis system as the file's global settings state it: axis index (0 X, 1 Y, 2 Z) and sign of up,
// front and coordinate (right) axes.
struct FbxAxisSystem
{
    int m_nUpAxis = 2, m_nUpSign = 1;
    int m_nFrontAxis = 1, m_nFrontSign = -1;
    int m_nCoordAxis = 0, m_nCoordSign = 1;

    enum EUp
    {
        eYUp = 1,
        eZUp = 2
    };
    // Front: the axis after up in parity order (odd: Z for Y up, Y for Z up; even: X), with its sign.
    FbxAxisSystem() = default;
    FbxAxisSystem(EUp eUp, bool bFrontOdd, int nFrontSign, bool bRightHanded);
    static FbxAxisSystem Max();
    // Converts the scene: its root's children turn from the scene's system into this one (the
    // rotation between the two; a change of handedness is declared only), and the scene takes it.
    void ConvertScene(FbxScene* pScene) const;
};

struct FbxGlobalSettings
{
    FbxAxisSystem m_sAxis;
    // Centimetres per unit.
    double m_dUnitCm = 1.0;
    // File time modes: 6 is 30 frames per second, 14 a custom rate.
    int m_nTimeMode = 6;
    double m_dCustomFrameRate = 30.0;
    // The end of the scene's timeline in file time units (46186158000 a second); one second unless set.
    static constexpr int64_t c_nTicksPerSecond = 46186158000LL;
    int64_t m_nTimeSpanStop = c_nTicksPerSecond;
    // The up axis before the last conversion.
    int m_nOriginalUpAxis = 2;
    int m_nOriginalUpSign = 1;
};

class FbxDocumentInfo : public FbxObject
{
  public:
    // "Original|ApplicationName" and the like.
    std::map<std::string, std::string> m_mapOriginal;
    std::string m_strKeywords;
    std::string m_strComment;
};

class FbxSurfacePhong : public FbxObject
{
  public:
    bool m_bDiffuseSet = false;
    double m_adDiffuse[3] = {0.8, 0.8, 0.8};
    // Property name -> the textures connected to it, in order.
    std::map<std::string, std::vector<FbxFileTexture*>> m_mapTextures;
    // Connects a texture to the property of that name ("DiffuseColor", "TransparentColor", "NormalMap").
    void ConnectTexture(const std::string& strProperty, FbxFileTexture* pTexture);
};

class FbxFileTexture : public FbxObject
{
  public:
    int m_nTextureTypeUse = 0;
    int m_nMappingType = 0; // UV
    bool m_bUseMaterial = true;
    bool m_bUVSwap = false;
    bool m_bPremultiplyAlpha = false;
    int m_nBlendMode = 4; // over
    std::string m_strFileName;
    std::string m_strRelativeFileName;
    std::string m_strUVSet = "default";
};

// One layer element: its name, mapping (2 by polygon vertex, 3 by polygon), reference (2 index to
// direct), direct values (m_nComponents per entry) and index array.
struct FbxLayerElement
{
    enum EKind
    {
        eMaterial,
        eNormal,
        eUV,
        eVertexColor
    };
    EKind m_eKind = eMaterial;
    std::string m_strName;
    int m_nMapping = 2;
    int m_nReference = 2;
    int m_nComponents = 0;
    std::vector<double> m_vDirect;
    std::vector<int32_t> m_vIndex;
};

struct FbxLayer
{
    FbxLayerElement* m_pMaterials = nullptr;
    FbxLayerElement* m_pNormals = nullptr;
    FbxLayerElement* m_pVertexColors = nullptr;
    FbxLayerElement* m_pDiffuseUV = nullptr;
};

class FbxGeometryBase : public FbxNodeAttribute
{
  public:
    // Deformers (skins) of this geometry.
    std::vector<FbxObject*> m_vDeformers;
};

class FbxMesh : public FbxGeometryBase
{
  public:
    EType GetAttributeType() const override { return eMesh; }
    void InitControlPoints(size_t uiCount) { m_vControlPoints.assign(uiCount, {0, 0, 0, 1}); }
    // The layer of that index, made (with those before it) when missing.
    FbxLayer* GetLayer(int nIndex);
    FbxLayerElement* CreateElement(FbxLayerElement::EKind eKind, const std::string& strName);
    // A polygon: its material index (stored in layer 0's material element when mapped by polygon),
    // corners (control point and, with index >= 0, the layer-0 UV index), end.
    void BeginPolygon(int nMaterial, int nTexture, int nGroup, bool bLegacy);
    void AddPolygon(int nControlPoint, int nUVIndex);
    void EndPolygon();
    void AddDeformer(FbxObject* pDeformer) { m_vDeformers.push_back(pDeformer); }

    std::vector<std::array<double, 4>> m_vControlPoints;
    std::vector<int32_t> m_vPolygonVertices;
    std::vector<int32_t> m_vPolygonStarts;
    // A deque: making a layer leaves the pointers to the others valid.
    std::deque<FbxLayer> m_vLayers;
    std::vector<std::unique_ptr<FbxLayerElement>> m_vElements;
};

class FbxNurbsCurve : public FbxGeometryBase
{
  public:
    EType GetAttributeType() const override { return eNurbsCurve; }
    int m_nOrder = 4;
    int m_nDimension = 3;
    std::vector<std::array<double, 4>> m_vControlPoints;
    std::vector<double> m_vKnots;
};

class FbxSkeleton : public FbxNodeAttribute
{
  public:
    EType GetAttributeType() const override { return eSkeleton; }
    // 0 root, 2 limb node.
    int m_nSkeletonType = 2;
    double m_dSize = 100.0;
};

class FbxCluster : public FbxObject
{
  public:
    FbxNode* m_pLink = nullptr;
    int m_nLinkMode = 0; // normalise
    std::vector<int32_t> m_vIndices;
    std::vector<double> m_vWeights;
    // The mesh's and the link's global transforms at binding; the file stores the first in the
    // link's space.
    FbxMatrix m_sTransform;
    FbxMatrix m_sTransformLink;
    void AddControlPointIndex(int nIndex, double dWeight);
};

class FbxSkin : public FbxObject
{
  public:
    std::vector<FbxCluster*> m_vClusters;
    void AddCluster(FbxCluster* pCluster) { m_vClusters.push_back(pCluster); }
};

// A vertex cache: its files (relative and absolute name) and format (1 PC2, 2 Maya). PC2 files are
// written by their users; Maya caches are written here: an XML description beside one data file
// (or one per frame), "mcc" (32-bit IFF chunks, ".mc") or "mcx" (64-bit chunks, ".mcx").
class FbxCache : public FbxObject
{
  public:
    ~FbxCache() override;
    std::string m_strRelativeFile;
    std::string m_strAbsoluteFile;
    int m_nFormat = 2;
    // Maya caches: opens the description and data for writing; false when they cannot be written.
    bool OpenFileForWrite(bool bFilePerFrame, double dFramesPerSecond, const std::string& strChannel,
                          bool bMcx);
    int GetChannelIndex(const std::string& strChannel) const { return strChannel == m_strChannel ? 0 : -1; }
    // One frame of float vectors (count points). The first frame's time in seconds starts the cache;
    // every later frame is one frame of the cache's rate after the one before, whatever time is passed.
    bool Write(int nChannel, double dSeconds, const float* pPoints, size_t uiCount);
    // Finishes the data and the description; false when anything failed to be written.
    bool CloseFile();

  private:
    bool WriteBlocks(FILE* pFile, const std::string& strBlocks);
    std::string m_strChannel;
    bool m_bOpen = false;
    bool m_bFilePerFrame = false;
    bool m_bMcx = false;
    bool m_bFailed = false;
    double m_dFramesPerSecond = 30.0;
    // Whole ticks a frame (the rate the description states) and the first frame's time in ticks.
    int32_t m_nTicksPerFrame = 200;
    int32_t m_nStartTicks = 0;
    int m_nFrames = 0;
    // One file: where the header's end time is stored, and the time of the last frame written.
    long m_nEndTimeOffset = 0;
    int32_t m_nLastTicks = 0;
    FILE* m_pData = nullptr;
};

class FbxVertexCacheDeformer : public FbxObject
{
  public:
    FbxCache* m_pCache = nullptr;
    std::string m_strChannelName;
    int m_nChannelType = 0; // positions
    bool m_bActive = true;
};

// Bind pose: nodes with their global matrices.
class FbxPose : public FbxObject
{
  public:
    std::vector<std::pair<FbxNode*, FbxMatrix>> m_vNodes;
};

class FbxNode : public FbxObject
{
  public:
    void AddChild(FbxNode* pChild);
    void SetNodeAttribute(FbxNodeAttribute* pAttribute) { m_pAttribute = pAttribute; }
    FbxNodeAttribute* GetNodeAttribute() const { return m_pAttribute; }
    // Adds the material (once) and answers its index on the node; -1 for null.
    int AddMaterial(FbxSurfacePhong* pMaterial);
    // Parent transforms times T R S at rest.
    FbxMatrix EvaluateGlobalTransform() const;
    FbxMatrix LocalTransform() const;

    double m_adTranslation[3] = {0, 0, 0};
    double m_adRotation[3] = {0, 0, 0};
    double m_adScaling[3] = {1, 1, 1};
    int m_nShadingMode = 0;
    FbxNode* m_pParent = nullptr;
    std::vector<FbxNode*> m_vChildren;
    std::vector<FbxSurfacePhong*> m_vMaterials;
    FbxNodeAttribute* m_pAttribute = nullptr;
};

class FbxScene : public FbxObject
{
  public:
    explicit FbxScene(FbxManager* pManager);
    FbxNode* GetRootNode() { return m_pRoot; }
    FbxGlobalSettings& GetGlobalSettings() { return m_sSettings; }
    void SetSceneInfo(FbxDocumentInfo* pInfo) { m_pInfo = pInfo; }
    FbxDocumentInfo* GetSceneInfo() const { return m_pInfo; }
    FbxManager* GetManager() const { return m_pManager; }
    // The scene as the records of a binary file of that version.
    std::vector<FbxRecord> BuildRecords(uint32_t uiVersion) const;

    FbxManager* m_pManager;
    FbxNode* m_pRoot;
    FbxGlobalSettings m_sSettings;
    FbxDocumentInfo* m_pInfo = nullptr;
    std::vector<FbxPose*> m_vPoses;
};

// Owns every object it creates; destroying it frees them all.
class FbxManager
{
  public:
    static FbxManager* Create() { return new FbxManager(); }
    void Destroy() { delete this; }
    template <typename T> T* Make(const std::string& strName)
    {
        auto p = std::make_unique<T>();
        p->m_nId = ++m_nLastId + 1000000;
        p->m_strName = strName;
        T* pRaw = p.get();
        m_vObjects.push_back(std::move(p));
        return pRaw;
    }
    FbxScene* CreateScene(const std::string& strName);
    // A bind pose for the scene: every cluster link of every skinned mesh and the mesh nodes, with
    // their global transforms; made once, when missing.
    void CreateMissingBindPoses(FbxScene* pScene);
    const std::vector<std::unique_ptr<FbxObject>>& Objects() const { return m_vObjects; }

  private:
    FbxManager() = default;
    std::vector<std::unique_ptr<FbxObject>> m_vObjects;
    int64_t m_nLastId = 0;
};

class FbxExporter
{
  public:
    // The file version text "FBX201300" (7300), "FBX201400" (7400); others keep the default 7400.
    void SetFileExportVersion(const std::string& strVersion);
    // True when the path can be written (a temporary file beside it is made and removed again).
    bool Initialize(const std::string& strPath);
    // Encodes the scene into a temporary file beside the target and moves it onto the target; the
    // target is untouched when anything fails.
    bool Export(const FbxScene* pScene);
    const std::string& GetLastError() const { return m_strError; }

  private:
    std::string m_strPath;
    uint32_t m_uiVersion = 7400;
    std::string m_strError;
};
