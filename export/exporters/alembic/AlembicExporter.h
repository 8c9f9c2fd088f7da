#pragma once
// CTreeGeometryAlembicExporter: the object tree as an Alembic archive (Ogawa container) beside its
// material file, registered under "abc" in the mesh registry. One transform per exported object, a
// polygon mesh ("<object>_Shape") with normals, texture coordinates, the blend/occlusion and colour
// channels and one face set per material ("<material>SG", assigned to "/Materials/<material>"),
// optional branch spines as linear curves ("<object>_Spine"), optional leaf references as points or
// transforms over leaf-mesh prototypes under "LeafMeshes". Animated exports (growth or wind) write one
// sample per frame on a uniform time sampling; a wind animation repeats the topology and writes new
// positions per frame.

#include "export/TreeGeometryExporter.h"
#include "eye/EyeMath.h"
#include "platform/alembic/AlembicArchive.h"
#include "platform/alembic/AlembicSchemas.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct SExportHierarchy;
struct SExportBatch;
class CNode;

class CTreeGeometryAlembicExporter : public CTreeGeometryExporter
{
  public:
    CTreeGeometryAlembicExporter();
    virtual ~CTreeGeometryAlembicExporter();

    bool IsGame() override { return false; }
    std::string GetExtension() override { return "abc"; }
    std::string GetDescription() override { return "  Alembic IO"; }
    bool SetupGameDialog(CExportMeshDialogGame&) override { return true; }
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 4; }
    bool UsesEngineGrouping() override { return false; }
    bool WritesMaterialFile() override { return !IsGame(); }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // The per-source record of the extra attributes.
    struct SAlembicSource
    {
        int m_nIndex = -1;
        int m_nLevel = -1;
        std::string m_strPath;
        std::string m_strSpine;
        EyeMatrix4 m_mAnchor;
    };
    // The Alembic objects of one exported object.
    struct SAlembicObjects
    {
        abc::CXform m_oXform;
        abc::CPolyMesh m_oMesh;
        abc::CGeomParam m_oBlendAo;
        abc::CGeomParam m_oColor;
        abc::CGeomParam m_oGeomType;
        abc::CGeomParam m_oHierarchy;
        abc::CGeomParam m_oHierarchyLevel;
        abc::CGeomParam m_oAnchor;
        abc::CGeomParam m_oSpine;
        abc::CCurves m_oSpineCurves;
    };
    using TLeafMeshKey = std::tuple<int32_t, int32_t, int32_t>;

    // The seven geometry-type names, indexed by geometry type.
    static const std::vector<std::string>& GeometryTypeNames();
    // The prototype name: material + "_" + mesh name (white-space runs as one "_") + "_lod" + LOD.
    static std::string LeafMeshName(const std::string& strMaterial, const std::string& strMesh, int nLod);
    // A source name made unique over the export: blanks become "_", a later use of a name gets "_2",
    // "_3" ..., skipping any name already given out.
    static std::string UniqueSourceName(const std::string& strName, std::map<std::string, int>& rCounts);
    // The text form of spine points: "{x, y, z}" with %g numbers, separated by ", ".
    static std::string SpineText(const std::vector<EyeVec3>& vPoints);
    // The face-index order of a polygon's corners: reversed, last corner first (3 or 4 corners).
    static std::vector<uint32_t> ReversedCorners(const uint32_t* pCorners, int nCorners);
    // The 3x3 transform of a leaf reference (rows for row vectors): the rotation by the angle (degrees)
    // about the axis as given, times the axis transform, times the scale.
    static EyeMatrix3 LeafReferenceTransform(const EyeVec3& vAxis, float fAngle, const float afTransform[9],
                                             float fScale);

  private:
    bool RunExport();
    void BuildSourceRecords();
    SAlembicSource& RegisterSource(uintptr_t uiKey, const std::string& strName, CNode* pParent,
                                   std::map<std::string, int>& rCounts);
    SAlembicSource& RegisterNode(CNode* pNode, std::map<std::string, int>& rCounts);
    void WriteObject(SExportHierarchy& rObject, abc::SAbcObject* pParent, uint32_t uiTs, bool bPositionsOnly,
                     int nFrame);
    void WriteMesh(SExportHierarchy& rObject, SAlembicObjects& rE, uint32_t uiTs, bool bPositionsOnly,
                   int nFrame);
    void WriteSpine(SExportHierarchy& rObject, SAlembicObjects& rE, uint32_t uiTs, int nFrame);
    void WriteLeafMeshes();
    void WriteLeafReferences(SExportHierarchy& rObject, abc::CXform& rXform, uint32_t uiTs);
    // The source record of a key (a new record, index -1, when it was never registered).
    SAlembicSource& SourceOf(uintptr_t uiKey);
    // Row vector times the context's axis transform.
    EyeVec3 Axis(const EyeVec3& v) const;
    void Reset();

    bool m_bRegistered = false;
    std::string m_strPath;
    std::unique_ptr<abc::CAlembicArchive> m_pArchive;
    abc::SAbcObject* m_pTop = nullptr;
    std::vector<float> m_vPoints;
    std::vector<float> m_vPreviousPoints;
    std::vector<float> m_vVelocities;
    std::vector<float> m_vSpinePositions;
    std::map<std::string, std::unique_ptr<SAlembicObjects>> m_mapObjects;
    std::map<uintptr_t, SAlembicSource> m_mapSources;
    // The keys of m_mapSources in the order their records were made.
    std::vector<uintptr_t> m_vSourceOrder;
    std::vector<std::string> m_vSourcePaths;
    std::vector<std::string> m_vGeometryTypeNames;
    std::vector<EyeMatrix4> m_vAnchors;
    std::vector<std::string> m_vSpines;
    std::map<TLeafMeshKey, std::unique_ptr<abc::CPolyMesh>> m_mapLeafMeshes;
    std::vector<std::string> m_vLeafMeshNames;
    std::map<TLeafMeshKey, int> m_mapLeafMeshIndex;
    // Every name given to a source record, so that counted names skip real ones.
    std::map<std::string, int> m_mapSourceNames;
    abc::CXform m_oLeafMeshes;
};
