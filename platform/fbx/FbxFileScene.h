#pragma once
// An FBX file read as its object graph: objects by id, their connections and properties, animation
// stacks with their curves, node transforms at a time, the deformed control points of a mesh (vertex
// cache, blend shapes, skins) and the lens values of cameras. It works in the file's own axes and
// units; callers turn the results into theirs.

#include "platform/fbx/FbxRecord.h"
#include "platform/fbx/FbxScene.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FbxCacheFrames;

struct FbxFileObject
{
    int64_t m_nId = 0;
    std::string m_strName;  // without the class part
    std::string m_strClass; // the record's name: Model, Geometry, Deformer, NodeAttribute ...
    std::string m_strType;  // its kind: Mesh, Skin, Cluster, Camera, Null ...
    const FbxRecord* m_pRecord = nullptr;
};

// A camera's own values, as its node attribute stores them at a time (angles in degrees, film in
// inches).
struct FbxFileCamera
{
    int m_nProjection = 0;   // 0 perspective, 1 orthographic
    int m_nApertureMode = 1; // 0 horizontal and vertical, 1 horizontal, 2 vertical, 3 focal length
    int m_nAspectMode = 0; // 0 window size, 1 fixed ratio, 2 fixed resolution, 3 fixed width, 4 fixed height
    int m_nGateFit = 0;    // 0 none, 1 vertical, 2 horizontal, 3 fill, 4 overscan, 5 stretch
    double m_dAspectWidth = 320.0, m_dAspectHeight = 200.0, m_dPixelRatio = 1.0;
    double m_dFilmWidth = 0.0, m_dFilmHeight = 0.0, m_dSqueeze = 1.0; // 0: no film stated
    double m_dFilmOffsetX = 0.0, m_dFilmOffsetY = 0.0;
    double m_dFieldOfView = 25.114999, m_dFieldOfViewX = 40.0, m_dFieldOfViewY = 40.0;
    double m_dFocalLength = 34.89327;
    double m_dNear = 10.0, m_dFar = 4000.0;
    double m_dRoll = 0.0;
    // The node the camera aims at (0 none).
    int64_t m_nTarget = 0;
};

class FbxFileScene
{
  public:
    static constexpr double c_dTicksPerSecond = 46186158000.0;

    // Reads the file's records; false, with the reason, when they cannot be read. pBytes: the file's
    // bytes when the caller has read them already (the path still names the folder of its caches).
    bool Read(const std::string& strPath, std::string& rstrError, const std::string* pBytes = nullptr);
    bool ReadBytes(const std::string& strBytes, std::string& rstrError);

    const FbxFileObject* Find(int64_t nId) const;
    // Objects connected to nId (its sources: children, attributes, deformers ...), in file order; with
    // a class, only those of it; with a property, only those connected to that property of nId.
    std::vector<const FbxFileObject*> Sources(int64_t nId, const char* szClass = nullptr,
                                              const char* szProperty = nullptr) const;
    // Objects nId is connected to as a whole (its destinations: parents, owners), in file order.
    std::vector<const FbxFileObject*> Destinations(int64_t nId, const char* szClass = nullptr) const;
    // Every object of a class, in file order.
    std::vector<const FbxFileObject*> ObjectsOf(const char* szClass) const;

    // The P record of a property; null when the object does not state it.
    static const FbxRecord* Property(const FbxFileObject& rObject, const std::string& strName);
    static double PropertyNumber(const FbxFileObject& rObject, const std::string& strName, double dDefault);
    static std::string PropertyText(const FbxFileObject& rObject, const std::string& strName);
    // A global setting (GlobalSettings) as a number.
    double GlobalNumber(const std::string& strName, double dDefault) const;
    // Frames a second of the file's time mode (30 when it states none that is known).
    double FramesPerSecond() const;

    // Animation stacks in file order; selecting one makes its first layer drive every curve. Mesh
    // reading uses the first stack, which is current after reading.
    int GetStackCount() const { return int(m_vStacks.size()); }
    std::string GetStackName(int nIndex) const;
    bool SelectStack(int nIndex);
    // The selected stack's span in seconds (LocalStart / LocalStop, else the global time span).
    void StackSpan(double& rdStart, double& rdStop) const;

    // A property's value at a time on the current layer: the component's curve when the layer has one
    // (bHasCurve), else the property's own value.
    double AnimatedNumber(const FbxFileObject& rObject, const std::string& strProperty, int nComponent,
                          double dSeconds, double dDefault, bool* pbHasCurve = nullptr) const;

    // A node's transform at a time on the current layer; bAnimated false: its stored values, whatever
    // curves drive them.
    FbxMatrix LocalTransform(const FbxFileObject& rModel, double dSeconds, bool bAnimated = true) const;
    FbxMatrix WorldTransform(const FbxFileObject& rModel, double dSeconds, bool bAnimated = true) const;
    FbxMatrix GeometricOffset(const FbxFileObject& rModel) const;

    // The mesh geometry of a model; null when it has none.
    const FbxFileObject* MeshOf(const FbxFileObject& rModel) const;
    // The mesh's control points as the file stores them.
    std::vector<std::array<double, 3>> ControlPoints(const FbxFileObject& rGeometry) const;
    // The control point of every polygon corner, in file order, grouped by the polygons' material in
    // the order the materials first appear (one group when the mesh states no materials).
    std::vector<std::vector<uint32_t>> CornersByMaterial(const FbxFileObject& rGeometry) const;
    // The control points of the model's mesh deformed at a time, in the mesh's own space: an active
    // vertex cache gives them whole; else blend shapes, then skins. False when nothing deforms them.
    // Problems found on the way (a cache that cannot be read, indices out of range, weights that
    // cannot be used) are added to rvProblems; what they touch is left undeformed, and a skin with
    // indices outside the mesh or weights that are not numbers leaves the whole mesh in its stored
    // shape (false).
    bool DeformControlPoints(const FbxFileObject& rModel, double dSeconds,
                             std::vector<std::array<double, 3>>& rvPoints,
                             std::vector<std::string>& rvProblems) const;

    // The span (seconds) that the active vertex caches of the file's meshes cover together; false when
    // no cache can be read.
    bool PointCacheSpan(double& rdStart, double& rdStop) const;

    // The camera values of a camera model at a time; false when the model has no camera attribute.
    bool CameraValues(const FbxFileObject& rModel, double dSeconds, FbxFileCamera& rCamera) const;

    // The folder of the file read, for relative cache names.
    const std::string& Folder() const { return m_strFolder; }

  private:
    struct SConnection
    {
        int64_t m_nChild = 0, m_nParent = 0;
        std::string m_strProperty;
    };
    const FbxFileObject* CurveNodeFor(int64_t nObject, const std::string& strProperty) const;
    double CurveValue(const FbxFileObject& rCurve, double dSeconds) const;
    // The frames of the geometry's first vertex cache when it is active and can be read; a cache that
    // cannot be used gives its reason. pstrPath receives the cache file's name.
    bool ReadVertexCache(const FbxFileObject& rGeometry, FbxCacheFrames& rFrames, std::string& rstrProblem,
                         std::string* pstrPath = nullptr) const;
    bool ApplyVertexCache(const FbxFileObject& rGeometry, double dSeconds,
                          std::vector<std::array<double, 3>>& rvPoints,
                          std::vector<std::string>& rvProblems) const;
    bool ApplyBlendShapes(const FbxFileObject& rGeometry, double dSeconds,
                          std::vector<std::array<double, 3>>& rvPoints,
                          std::vector<std::string>& rvProblems) const;
    // rbRefused: the skin names control points the mesh lacks or weights that are not numbers, and
    // nothing was deformed.
    bool ApplySkins(const FbxFileObject& rModel, const FbxFileObject& rGeometry, double dSeconds,
                    std::vector<std::array<double, 3>>& rvPoints, std::vector<std::string>& rvProblems,
                    bool& rbRefused) const;

    std::vector<FbxRecord> m_vRecords;
    std::vector<FbxFileObject> m_vObjects;
    std::map<int64_t, size_t> m_mapObjects;
    std::vector<SConnection> m_vConnections;
    std::multimap<int64_t, size_t> m_mapByParent, m_mapByChild;
    const FbxRecord* m_pGlobalSettings = nullptr;
    std::vector<const FbxFileObject*> m_vStacks;
    const FbxFileObject* m_pStack = nullptr;
    const FbxFileObject* m_pLayer = nullptr;
    std::string m_strFolder;
};

// Frames of a vertex cache file: point positions (x, y, z) per frame, at rising times.
struct FbxCacheFrames
{
    size_t m_uiPoints = 0;        // points per frame
    std::vector<double> m_vTimes; // seconds of each frame
    std::vector<std::vector<float>> m_vFrames;
    // The points at a time: the two frames around it blended, the first or last outside the span.
    std::vector<float> PointsAt(double dSeconds) const;
};

// A Point Cache 2 file, at the scene's frame rate; false with the reason when it cannot be read.
bool ReadPointCache2File(const std::string& strPath, double dFramesPerSecond, FbxCacheFrames& rFrames,
                         std::string& rstrError);
// A Maya cache by its XML description (one data file or one per frame, "mcc" or "mcx" layout), the
// channel of that name (the first when empty).
bool ReadMayaCacheFile(const std::string& strXmlPath, const std::string& strChannel, FbxCacheFrames& rFrames,
                       std::string& rstrError);
