#pragma once
// The geometry schemas over CAlembicArchive: transforms, polygon meshes, face sets, curves, points
// and geometry parameters, with the metadata and property names the standard readers look for
// ("AbcGeom_Xform_v3" with ".xform", "AbcGeom_PolyMesh_v1" with ".geom", P, ".faceIndices",
// ".faceCounts", ".velocities", "uv", "N", ".selfBnds", ".arbGeomParams", geometry parameters as an
// array or as a compound of ".vals" and ".indices" ...). A default-constructed schema is "not created".

#include "platform/alembic/AlembicArchive.h"

#include <map>
#include <string>
#include <vector>

namespace abc
{

enum EGeometryScope
{
    eScopeConstant,
    eScopeUniform,
    eScopeVarying,
    eScopeVertex,
    eScopeFaceVarying
};
// "con", "uni", "var", "vtx", "fvr".
const char* ScopeName(EGeometryScope eScope);

// A geometry parameter: a plain array property, or (indexed) a compound with ".vals" and ".indices".
class CGeomParam
{
  public:
    bool IsCreated() const { return m_pVals != nullptr; }
    void Create(CAlembicArchive& rArchive, SAbcProperty* pParent, const std::string& strName, bool bIndexed,
                EPod ePod, uint32_t uiExtent, const std::string& strInterpretation, EGeometryScope eScope,
                uint32_t uiTimeSampling);
    // One sample: values (points of the parameter's extent) and, when indexed, the indices.
    void Set(const void* pValues, size_t uiCount, const uint32_t* pIndices = nullptr, size_t uiIndices = 0);
    void SetStrings(const std::vector<std::string>& vValues, const uint32_t* pIndices = nullptr,
                    size_t uiIndices = 0);
    void SetFromPrevious();
    SAbcProperty* Values() const { return m_pVals; }
    SAbcProperty* Indices() const { return m_pIndices; }

  private:
    CAlembicArchive* m_pArchive = nullptr;
    SAbcProperty* m_pVals = nullptr;
    SAbcProperty* m_pIndices = nullptr;
};

// An object with a schema compound (".xform", ".geom", ".faceset").
class CSchemaObject
{
  public:
    bool IsCreated() const { return m_pObject != nullptr; }
    SAbcObject* Object() const { return m_pObject; }
    // The ".arbGeomParams" compound, made on first use.
    SAbcProperty* ArbGeomParams();

  protected:
    void CreateSchema(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName,
                      const std::string& strTitle, const std::string& strBaseType, const std::string& strSchemaName,
                      uint32_t uiTimeSampling);
    // ".selfBnds" (box of doubles) of a geometry schema.
    void SetBounds(const float* pPositions, size_t uiPoints);

    CAlembicArchive* m_pArchive = nullptr;
    SAbcObject* m_pObject = nullptr;
    SAbcProperty* m_pSchema = nullptr;
    SAbcProperty* m_pArbGeomParams = nullptr;
    SAbcProperty* m_pSelfBounds = nullptr;
    uint32_t m_uiTimeSampling = 0;
};

class CXform : public CSchemaObject
{
  public:
    void Create(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName, uint32_t uiTimeSampling);
    // One sample made of a single translation operation.
    void SetTranslation(double x, double y, double z);
    // One sample made of a single matrix operation (16 values, row by row).
    void SetMatrix(const double adMatrix[16]);

  private:
    void SetOperation(uint8_t uiEncoding, const double* pValues, uint32_t uiChannels, bool bIdentity);

    SAbcProperty* m_pInherits = nullptr;
    SAbcProperty* m_pOps = nullptr;
    SAbcProperty* m_pVals = nullptr;
    SAbcProperty* m_pNotIdentity = nullptr;
    uint8_t m_uiEncoding = 0;
};

// Per-vertex or per-corner values of a mesh sample (V2f "uv" or N3f "N").
struct SGeomValues
{
    const float* m_pValues = nullptr;
    size_t m_uiCount = 0;
    const uint32_t* m_pIndices = nullptr;
    size_t m_uiIndices = 0;
    EGeometryScope m_eScope = eScopeFaceVarying;
};

struct SPolyMeshSample
{
    const float* m_pPositions = nullptr;
    size_t m_uiPoints = 0;
    const float* m_pVelocities = nullptr;
    const int32_t* m_pFaceIndices = nullptr;
    size_t m_uiFaceIndices = 0;
    const int32_t* m_pFaceCounts = nullptr;
    size_t m_uiFaces = 0;
    SGeomValues m_sUVs;
    SGeomValues m_sNormals;
};

class CFaceSet : public CSchemaObject
{
  public:
    void Create(CAlembicArchive& rArchive, SAbcObject* pMeshObject, const std::string& strName,
                uint32_t uiTimeSampling);
    void SetTimeSampling(uint32_t uiTimeSampling);
    void SetFaces(const std::vector<int32_t>& vFaces);
    // ".material.assign" on the object's own properties, naming the material's path.
    void AddMaterialAssignment(const std::string& strMaterialPath);

  private:
    SAbcProperty* m_pFaces = nullptr;
};

class CPolyMesh : public CSchemaObject
{
  public:
    void Create(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName, uint32_t uiTimeSampling);
    // The first sample needs positions, face indices and counts; later ones repeat what they leave out.
    void Set(const SPolyMeshSample& rSample);
    bool HasFaceSet(const std::string& strName) const { return m_mapFaceSets.count(strName) > 0; }
    CFaceSet& GetFaceSet(const std::string& strName) { return m_mapFaceSets.at(strName); }
    CFaceSet& CreateFaceSet(const std::string& strName);

  private:
    void SetValues(CGeomParam& rParam, const SGeomValues& rValues);

    SAbcProperty* m_pPositions = nullptr;
    SAbcProperty* m_pFaceIndices = nullptr;
    SAbcProperty* m_pFaceCounts = nullptr;
    SAbcProperty* m_pVelocities = nullptr;
    CGeomParam m_cUVs;
    CGeomParam m_cNormals;
    size_t m_uiSamples = 0;
    std::map<std::string, CFaceSet> m_mapFaceSets;
};

enum ECurveType : uint8_t
{
    eCurveCubic = 0,
    eCurveLinear = 1
};

class CCurves : public CSchemaObject
{
  public:
    void Create(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName, uint32_t uiTimeSampling);
    // Positions, one vertex count per curve, the type (non-periodic, no basis) and per-vertex widths
    // (none: null).
    void Set(const float* pPositions, size_t uiPoints, const std::vector<int32_t>& vVertexCounts, ECurveType eType,
             const float* pWidths);

  private:
    SAbcProperty* m_pPositions = nullptr;
    SAbcProperty* m_pVertexCounts = nullptr;
    SAbcProperty* m_pBasisAndType = nullptr;
    CGeomParam m_cWidths;
    size_t m_uiSamples = 0;
};

class CPoints : public CSchemaObject
{
  public:
    void Create(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName, uint32_t uiTimeSampling);
    void Set(const uint64_t* pIds, const float* pPositions, size_t uiPoints);

  private:
    SAbcProperty* m_pPositions = nullptr;
    SAbcProperty* m_pIds = nullptr;
    size_t m_uiSamples = 0;
};

} // namespace abc
