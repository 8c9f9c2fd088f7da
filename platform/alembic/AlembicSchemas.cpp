/*
 * Builds transforms, polygon meshes, face sets, curves and points on top of CAlembicArchive,
 * turning plain arrays into the named properties and metadata of the AbcGeom schemas. Create must
 * come first: it makes the object and its schema compound, and later calls add samples, with
 * optional properties made when data for them first arrives. The archive owns the object and
 * property nodes and these classes hold plain pointers to them, so they can be used only while the
 * archive lives. Samples are matched by index, so meshes and curves keep their properties at equal
 * sample counts by backfilling, repeating or refusing late data.
 */
#include "platform/alembic/AlembicSchemas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace abc
{
namespace
{
TMetaData ScopeMeta(EGeometryScope eScope)
{
    return TMetaData{{"geoScope", ScopeName(eScope)}};
}

// Takes the map by value, so the caller's map stays unchanged. An empty interpretation adds no key
// at all.
TMetaData WithInterpretation(TMetaData mapMeta, const std::string& strInterpretation)
{
    if (!strInterpretation.empty())
        mapMeta["interpretation"] = strInterpretation;
    return mapMeta;
}
} // namespace

const char* ScopeName(EGeometryScope eScope)
{
    switch (eScope)
    {
    case eScopeConstant:
        return "con";
    case eScopeUniform:
        return "uni";
    case eScopeVarying:
        return "var";
    case eScopeVertex:
        return "vtx";
    // Any value other than the four above, not just one enumerator, ends up as "fvr".
    default:
        return "fvr";
    }
}

// Geometry parameters ------------------------------------------------------------------------------

void CGeomParam::Create(CAlembicArchive& rArchive, SAbcProperty* pParent, const std::string& strName, bool bIndexed,
                        EPod ePod, uint32_t uiExtent, const std::string& strInterpretation, EGeometryScope eScope,
                        uint32_t uiTimeSampling)
{
    m_pArchive = &rArchive;
    TMetaData mapMeta = ScopeMeta(eScope);
    mapMeta["isGeomParam"] = "true";
    mapMeta["podName"] = PodName(ePod);
    mapMeta["podExtent"] = std::to_string(uiExtent);
    mapMeta["arrayExtent"] = "1";
    mapMeta["interpretation"] = strInterpretation;
    // An indexed parameter is a compound holding ".vals" and ".indices"; a plain one is a single
    // array under the parameter's own name. The choice is fixed here, and the setters tell the two
    // layouts apart by whether m_pIndices is set.
    if (bIndexed)
    {
        SAbcProperty* pCompound = rArchive.CreateCompound(pParent, strName, mapMeta);
        m_pVals = rArchive.CreateArray(pCompound, ".vals", mapMeta, ePod, uiExtent, uiTimeSampling);
        m_pIndices = rArchive.CreateArray(pCompound, ".indices", TMetaData(), ePodUint32, 1, uiTimeSampling);
    }
    else
        m_pVals = rArchive.CreateArray(pParent, strName, mapMeta, ePod, uiExtent, uiTimeSampling);
}

// For a parameter created without indices, pIndices and uiIndices are ignored. For an indexed one
// both arrays get a sample in the same call, so a value sample and its indices share one sample
// index.
void CGeomParam::Set(const void* pValues, size_t uiCount, const uint32_t* pIndices, size_t uiIndices)
{
    m_pArchive->SetArray(m_pVals, pValues, uiCount);
    if (m_pIndices != nullptr)
        m_pArchive->SetArray(m_pIndices, pIndices, uiIndices);
}

void CGeomParam::SetStrings(const std::vector<std::string>& vValues, const uint32_t* pIndices, size_t uiIndices)
{
    m_pArchive->SetArrayStrings(m_pVals, vValues);
    if (m_pIndices != nullptr)
        m_pArchive->SetArray(m_pIndices, pIndices, uiIndices);
}

// Repeats values and indices together; repeating only one would leave the two arrays with
// different sample counts.
void CGeomParam::SetFromPrevious()
{
    m_pArchive->SetFromPrevious(m_pVals);
    if (m_pIndices != nullptr)
        m_pArchive->SetFromPrevious(m_pIndices);
}

// Schema objects -----------------------------------------------------------------------------------

void CSchemaObject::CreateSchema(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName,
                                 const std::string& strTitle, const std::string& strBaseType,
                                 const std::string& strSchemaName, uint32_t uiTimeSampling)
{
    m_pArchive = &rArchive;
    m_uiTimeSampling = uiTimeSampling;
    // The title joins schema and compound name, for example "AbcGeom_Xform_v3:.xform". The object
    // and its schema compound both carry the schema name and, when there is one, the base type.
    TMetaData mapObject{{"schema", strTitle}, {"schemaObjTitle", strTitle + ":" + strSchemaName}};
    TMetaData mapSchema{{"schema", strTitle}};
    if (!strBaseType.empty())
    {
        mapObject["schemaBaseType"] = strBaseType;
        mapSchema["schemaBaseType"] = strBaseType;
    }
    m_pObject = rArchive.CreateObject(pParent, strName, mapObject);
    m_pSchema = rArchive.CreateCompound(&m_pObject->m_sProperties, strSchemaName, mapSchema);
    // Only schemas with a base type get bounds. Transforms pass an empty one, so m_pSelfBounds is
    // not created for them and SetBounds must not be called on them.
    if (!strBaseType.empty())
        m_pSelfBounds = rArchive.CreateScalar(m_pSchema, ".selfBnds", {{"interpretation", "box"}}, ePodFloat64, 6,
                                              uiTimeSampling);
}

// Made on the first request and then reused, so an object without extra parameters gets no empty
// compound, and repeated calls do not try to create the same name twice.
SAbcProperty* CSchemaObject::ArbGeomParams()
{
    if (m_pArbGeomParams == nullptr)
        m_pArbGeomParams = m_pArchive->CreateCompound(m_pSchema, ".arbGeomParams", TMetaData());
    return m_pArbGeomParams;
}

void CSchemaObject::SetBounds(const float* pPositions, size_t uiPoints)
{
    // Order is min x, y, z, then max x, y, z. Starting from the opposite extremes lets the first
    // point replace both ends: points (1,2,3) and (-1,5,0) give {-1,2,0,1,5,3}. With no points the
    // loop never reads pPositions, and the box is stored inverted, each minimum above its maximum.
    double ad[6] = {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (size_t i = 0; i < uiPoints; ++i)
        for (int k = 0; k < 3; ++k)
        {
            const double v = pPositions[3 * i + k];
            ad[k] = std::min(ad[k], v);
            ad[3 + k] = std::max(ad[3 + k], v);
        }
    m_pArchive->SetScalar(m_pSelfBounds, ad);
}

// Transforms ---------------------------------------------------------------------------------------

void CXform::Create(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName,
                    uint32_t uiTimeSampling)
{
    CreateSchema(rArchive, pParent, strName, "AbcGeom_Xform_v3", "", ".xform", uiTimeSampling);
}

// Adds one transform sample. The first call creates the properties and fixes the operation and
// channel count; a later call with another encoding or count throws before anything is stored, so
// the sample counts stay equal. A transform therefore takes either translations or matrices, not a
// mix.
void CXform::SetOperation(uint8_t uiEncoding, const double* pValues, uint32_t uiChannels, bool bIdentity)
{
    if (m_pOps == nullptr)
    {
        m_pInherits = m_pArchive->CreateScalar(m_pSchema, ".inherits", TMetaData(), ePodBool, 1, m_uiTimeSampling);
        // Uses the default sampling, index 0, since the operation cannot change between samples.
        m_pOps = m_pArchive->CreateScalar(m_pSchema, ".ops", TMetaData(), ePodUint8, 1, 0);
        m_pVals = m_pArchive->CreateScalar(m_pSchema, ".vals", TMetaData(), ePodFloat64, uiChannels, m_uiTimeSampling);
        m_uiEncoding = uiEncoding;
    }
    else if (uiEncoding != m_uiEncoding || uiChannels != m_pVals->m_uiExtent)
        throw std::runtime_error("A transform's samples must keep their operations.");
    const uint8_t bInherits = 1;
    m_pArchive->SetScalar(m_pInherits, &bInherits);
    m_pArchive->SetScalar(m_pVals, pValues);
    m_pArchive->SetScalar(m_pOps, &m_uiEncoding);
    // Written once, at the first sample that is not the identity, and kept even if later samples
    // return to it. A transform that is the identity in all its samples never gets this property.
    if (!bIdentity && m_pNotIdentity == nullptr)
    {
        m_pNotIdentity = m_pArchive->CreateScalar(m_pSchema, "isNotConstantIdentity", TMetaData(), ePodBool, 1, 0);
        const uint8_t bTrue = 1;
        m_pArchive->SetScalar(m_pNotIdentity, &bTrue);
    }
}

void CXform::SetTranslation(double x, double y, double z)
{
    const double ad[3] = {x, y, z};
    constexpr double c_dTolerance = 1e-12;
    // The tolerance is inclusive and applies to each axis separately, so an offset of 1e-13 counts
    // as identity; its exact value is still stored.
    const bool bIdentity = std::abs(x) <= c_dTolerance && std::abs(y) <= c_dTolerance && std::abs(z) <= c_dTolerance;
    // Translation operation (type 1), no hint.
    SetOperation(0x10, ad, 3, bIdentity);
}

void CXform::SetMatrix(const double adMatrix[16])
{
    bool bIdentity = true;
    // In a flat 4x4 matrix every fifth element (0, 5, 10, 15) is on the diagonal and is compared
    // with 1, the others with 0. This holds for row and column order alike; the values are passed
    // on in the order given.
    for (int i = 0; i < 16; ++i)
        bIdentity = bIdentity && std::abs(adMatrix[i] - (i % 5 == 0 ? 1.0 : 0.0)) <= 1e-12;
    // Matrix operation (type 3), no hint.
    SetOperation(0x30, adMatrix, 16, bIdentity);
}

// Face sets ----------------------------------------------------------------------------------------

void CFaceSet::Create(CAlembicArchive& rArchive, SAbcObject* pMeshObject, const std::string& strName,
                      uint32_t uiTimeSampling)
{
    CreateSchema(rArchive, pMeshObject, strName, "AbcGeom_FaceSet_v1", "AbcGeom_GeomBase_v1", ".faceset",
                 uiTimeSampling);
    m_pFaces = rArchive.CreateArray(m_pSchema, ".faces", TMetaData(), ePodInt32, 1, uiTimeSampling);
}

// Faces and bounds receive their samples together in SetFaces, so both must move to the new
// sampling.
void CFaceSet::SetTimeSampling(uint32_t uiTimeSampling)
{
    m_uiTimeSampling = uiTimeSampling;
    m_pArchive->SetTimeSampling(m_pFaces, uiTimeSampling);
    m_pArchive->SetTimeSampling(m_pSelfBounds, uiTimeSampling);
}

void CFaceSet::SetFaces(const std::vector<int32_t>& vFaces)
{
    m_pArchive->SetArray(m_pFaces, vFaces.data(), vFaces.size());
    // No positions are at hand here, so the empty, inverted box is stored to keep the bounds at as
    // many samples as the faces.
    SetBounds(nullptr, 0);
}

// Call this at most once per face set: the property name is fixed, and the archive refuses a name
// already taken. It is placed on the object itself, beside the schema compound rather than inside
// it.
void CFaceSet::AddMaterialAssignment(const std::string& strMaterialPath)
{
    SAbcProperty* p =
        m_pArchive->CreateScalar(&m_pObject->m_sProperties, ".material.assign", TMetaData(), ePodString, 1, 0);
    m_pArchive->SetScalarString(p, strMaterialPath);
}

// Polygon meshes -----------------------------------------------------------------------------------

void CPolyMesh::Create(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName,
                       uint32_t uiTimeSampling)
{
    CreateSchema(rArchive, pParent, strName, "AbcGeom_PolyMesh_v1", "AbcGeom_GeomBase_v1", ".geom", uiTimeSampling);
    m_pPositions = rArchive.CreateArray(m_pSchema, "P", WithInterpretation(ScopeMeta(eScopeVertex), "point"),
                                        ePodFloat32, 3, uiTimeSampling);
    m_pFaceIndices = rArchive.CreateArray(m_pSchema, ".faceIndices", TMetaData(), ePodInt32, 1, uiTimeSampling);
    m_pFaceCounts = rArchive.CreateArray(m_pSchema, ".faceCounts", TMetaData(), ePodInt32, 1, uiTimeSampling);
}

// Null values mean "repeat the last sample", and any indices passed with them are then ignored.
void CPolyMesh::SetValues(CGeomParam& rParam, const SGeomValues& rValues)
{
    if (rValues.m_pValues != nullptr)
        rParam.Set(rValues.m_pValues, rValues.m_uiCount, rValues.m_pIndices, rValues.m_uiIndices);
    else
        rParam.SetFromPrevious();
}

// Adds one mesh sample. A null array repeats that property's previous sample, so an animated mesh
// with fixed topology need pass its face arrays only once. Optional data are set up first and the
// stores follow, so a refusal for late texture coordinates or normals comes before any of this
// sample's own data are stored.
void CPolyMesh::Set(const SPolyMeshSample& s)
{
    CAlembicArchive& a = *m_pArchive;
    // The first sample has nothing before it to repeat, so these three arrays are required.
    if (m_uiSamples == 0 && (s.m_pPositions == nullptr || s.m_pFaceIndices == nullptr || s.m_pFaceCounts == nullptr))
        throw std::runtime_error("The first mesh sample needs positions, face indices and face counts.");
    // Velocities may start late: each earlier mesh sample gets an empty array. With 3 samples
    // already stored, 3 empty ones are added and this call's velocities land at index 3, the same
    // as its positions.
    if (s.m_pVelocities != nullptr && m_pVelocities == nullptr)
    {
        m_pVelocities = a.CreateArray(m_pSchema, ".velocities", {{"interpretation", "vector"}}, ePodFloat32, 3,
                                      m_uiTimeSampling);
        // A late first velocity sample repeats as zero vectors for the samples before it.
        for (size_t i = 0; i < m_uiSamples; ++i)
            a.SetArray(m_pVelocities, nullptr, 0);
    }
    if (s.m_sUVs.m_pValues != nullptr && !m_cUVs.IsCreated())
    {
        // Unlike velocities, these are not backfilled, so a late start would shift their sample
        // indices against the positions.
        if (m_uiSamples > 0)
            throw std::runtime_error("Texture coordinates must start with the first mesh sample.");
        // Whether the first sample brings indices decides the layout for good, so later samples
        // must make the same choice. The scope is also taken from this sample only.
        m_cUVs.Create(a, m_pSchema, "uv", s.m_sUVs.m_pIndices != nullptr, ePodFloat32, 2, "vector", s.m_sUVs.m_eScope,
                      m_uiTimeSampling);
    }
    if (s.m_sNormals.m_pValues != nullptr && !m_cNormals.IsCreated())
    {
        if (m_uiSamples > 0)
            throw std::runtime_error("Normals must start with the first mesh sample.");
        m_cNormals.Create(a, m_pSchema, "N", s.m_sNormals.m_pIndices != nullptr, ePodFloat32, 3, "normal",
                          s.m_sNormals.m_eScope, m_uiTimeSampling);
    }
    auto SetOrRepeat = [&a](SAbcProperty* p, const void* pData, size_t uiCount)
    {
        if (pData != nullptr)
            a.SetArray(p, pData, uiCount);
        else
            a.SetFromPrevious(p);
    };
    SetOrRepeat(m_pPositions, s.m_pPositions, s.m_uiPoints);
    SetOrRepeat(m_pFaceIndices, s.m_pFaceIndices, s.m_uiFaceIndices);
    SetOrRepeat(m_pFaceCounts, s.m_pFaceCounts, s.m_uiFaces);
    // The velocity count is m_uiPoints, so it must be filled in even when the positions are null
    // and repeated.
    if (m_pVelocities != nullptr)
        SetOrRepeat(m_pVelocities, s.m_pVelocities, s.m_uiPoints);
    // Bounds follow the positions: recomputed when new ones come, repeated otherwise.
    if (s.m_pPositions != nullptr)
        SetBounds(s.m_pPositions, s.m_uiPoints);
    else
        a.SetFromPrevious(m_pSelfBounds);
    if (m_cUVs.IsCreated())
        SetValues(m_cUVs, s.m_sUVs);
    if (m_cNormals.IsCreated())
        SetValues(m_cNormals, s.m_sNormals);
    ++m_uiSamples;
}

// The face set becomes a child object of the mesh, on the default time sampling; use its
// SetTimeSampling for another.
CFaceSet& CPolyMesh::CreateFaceSet(const std::string& strName)
{
    // Checked first because the subscript below would silently return an existing entry instead of
    // reporting it.
    if (HasFaceSet(strName))
        throw std::runtime_error("The face set [" + strName + "] exists already.");
    CFaceSet& r = m_mapFaceSets[strName];
    r.Create(*m_pArchive, m_pObject, strName, 0);
    return r;
}

// Curves -------------------------------------------------------------------------------------------

void CCurves::Create(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName,
                     uint32_t uiTimeSampling)
{
    CreateSchema(rArchive, pParent, strName, "AbcGeom_Curve_v2", "AbcGeom_GeomBase_v1", ".geom", uiTimeSampling);
    m_pPositions = rArchive.CreateArray(m_pSchema, "P", WithInterpretation(ScopeMeta(eScopeVertex), "point"),
                                        ePodFloat32, 3, uiTimeSampling);
    m_pVertexCounts = rArchive.CreateArray(m_pSchema, "nVertices", TMetaData(), ePodInt32, 1, uiTimeSampling);
    m_pBasisAndType = rArchive.CreateScalar(m_pSchema, "curveBasisAndType", TMetaData(), ePodUint8, 4, uiTimeSampling);
}

void CCurves::Set(const float* pPositions, size_t uiPoints, const std::vector<int32_t>& vVertexCounts,
                  ECurveType eType, const float* pWidths)
{
    CAlembicArchive& a = *m_pArchive;
    // Widths may start late: one empty array is stored for each earlier sample, so the first real
    // widths line up with their positions.
    if (pWidths != nullptr && !m_cWidths.IsCreated())
    {
        m_cWidths.Create(a, m_pSchema, "width", false, ePodFloat32, 1, "", eScopeVertex, m_uiTimeSampling);
        for (size_t i = 0; i < m_uiSamples; ++i)
            m_cWidths.Set(nullptr, 0);
    }
    // Positions and vertex counts are stored as given on every call; null does not mean repeat
    // here as it does for meshes. With a non-zero uiPoints, pPositions must be valid because
    // SetBounds reads it.
    a.SetArray(m_pPositions, pPositions, uiPoints);
    a.SetArray(m_pVertexCounts, vVertexCounts.data(), vVertexCounts.size());
    // Type, wrap (non-periodic), basis (none) and the basis repeated.
    const uint8_t auiBasisAndType[4] = {static_cast<uint8_t>(eType), 0, 0, 0};
    a.SetScalar(m_pBasisAndType, auiBasisAndType);
    SetBounds(pPositions, uiPoints);
    // Once widths exist, a call without them stores an empty array rather than repeating the last
    // widths, which still keeps the counts equal.
    if (m_cWidths.IsCreated())
        m_cWidths.Set(pWidths, pWidths != nullptr ? uiPoints : 0);
    ++m_uiSamples;
}

// Points -------------------------------------------------------------------------------------------

void CPoints::Create(CAlembicArchive& rArchive, SAbcObject* pParent, const std::string& strName,
                     uint32_t uiTimeSampling)
{
    CreateSchema(rArchive, pParent, strName, "AbcGeom_Points_v1", "AbcGeom_GeomBase_v1", ".geom", uiTimeSampling);
    m_pPositions = rArchive.CreateArray(m_pSchema, "P", WithInterpretation(ScopeMeta(eScopeVarying), "point"),
                                        ePodFloat32, 3, uiTimeSampling);
    m_pIds = rArchive.CreateArray(m_pSchema, ".pointIds", ScopeMeta(eScopeVarying), ePodUint64, 1, uiTimeSampling);
}

// Both arrays must hold uiPoints entries, three floats per position and one id per point, in the
// same order, as id i belongs to position i. The number of points may differ from sample to
// sample.
void CPoints::Set(const uint64_t* pIds, const float* pPositions, size_t uiPoints)
{
    m_pArchive->SetArray(m_pPositions, pPositions, uiPoints);
    m_pArchive->SetArray(m_pIds, pIds, uiPoints);
    SetBounds(pPositions, uiPoints);
    ++m_uiSamples;
}

} // namespace abc
