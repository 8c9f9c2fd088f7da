#pragma once
// CAlembicArchive: an Alembic archive over the Ogawa container, write side. It keeps the object and
// property tree in memory while the sample data go straight to the file, and writes the tree (object
// and property headers, groups, time samplings) when it is closed.
//
// Layout written (the one the reference readers expect): the root group holds the archive version
// (int32 0), the library version (int32), the top object's group, the archive metadata text, the time
// samplings and the indexed metadata (empty: metadata is always written inline). An object group holds
// its property compound's group, one group per child object and a data block with the children's
// headers followed by 32 hash bytes. A compound group holds one group per property and a data block
// with the property headers. A scalar property's group holds one data block per stored sample (a
// 16-byte key, then the values); an array property's group holds a data block and a dimensions block
// per stored sample. A sample equal to the one before is not stored again: the header's first and
// last changed indices tell readers which stored sample each index uses.
//
// Errors (a taken or invalid name, a failed write) are thrown as std::runtime_error.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/alembic/OgawaWriter.h"

namespace abc
{

// Plain data types, numbered as in the file.
enum EPod : uint8_t
{
    ePodBool = 0,
    ePodUint8 = 1,
    ePodInt8 = 2,
    ePodUint16 = 3,
    ePodInt16 = 4,
    ePodUint32 = 5,
    ePodInt32 = 6,
    ePodUint64 = 7,
    ePodInt64 = 8,
    ePodFloat16 = 9,
    ePodFloat32 = 10,
    ePodFloat64 = 11,
    ePodString = 12
};
// Bytes of one value ("string" counts as 0: its values have their own length).
size_t PodSize(EPod ePod);
// "float32_t", "string" ...
const char* PodName(EPod ePod);

using TMetaData = std::map<std::string, std::string>;
// "key=value;key=value" in key order.
std::string SerializeMetaData(const TMetaData& mapMeta);

enum EPropertyKind : uint8_t
{
    eCompoundProperty = 0,
    eScalarProperty = 1,
    eArrayProperty = 2
};

struct SAbcProperty
{
    std::string m_strName;
    TMetaData m_mapMeta;
    EPropertyKind m_eKind = eCompoundProperty;
    EPod m_ePod = ePodUint8;
    uint32_t m_uiExtent = 1;
    uint32_t m_uiTimeSampling = 0;
    // Stored samples: data references (arrays: data and dimensions references in turn).
    std::vector<uint64_t> m_vStored;
    uint32_t m_uiNumSamples = 0;
    uint32_t m_uiFirstChanged = 0;
    uint32_t m_uiLastChanged = 0;
    bool m_bScalarLike = true;
    bool m_bHomogenous = true;
    // The last stored sample: its key (hash and size) and references.
    uint64_t m_auiKey[2] = {0, 0};
    uint64_t m_uiKeyBytes = 0;
    uint64_t m_uiPreviousData = 0;
    uint64_t m_uiPreviousDims = 0;
    uint64_t m_uiPreviousPoints = 0;
    std::vector<std::unique_ptr<SAbcProperty>> m_vChildren;

    SAbcProperty* Find(const std::string& strName) const;
};

struct SAbcObject
{
    std::string m_strName;
    std::string m_strFullName;
    TMetaData m_mapMeta;
    SAbcProperty m_sProperties;
    std::vector<std::unique_ptr<SAbcObject>> m_vChildren;

    SAbcObject* Find(const std::string& strName) const;
};

class CAlembicArchive
{
  public:
    CAlembicArchive();
    ~CAlembicArchive();
    CAlembicArchive(const CAlembicArchive&) = delete;
    CAlembicArchive& operator=(const CAlembicArchive&) = delete;

    // Creates the file; false when it cannot be created. The metadata is the archive's own
    // ("_ai_AlembicVersion" is added).
    bool Open(const std::string& strPath, const TMetaData& mapMeta = TMetaData());
    bool IsValid() const { return m_cFile.IsOpen(); }
    SAbcObject* Top() { return m_pTop.get(); }

    // A uniform time sampling (time per cycle, start time); an equal one already added is reused.
    // Index 0 is the default sampling (1 per second from 0).
    uint32_t AddTimeSampling(double dTimePerCycle, double dStart);

    SAbcObject* CreateObject(SAbcObject* pParent, const std::string& strName, const TMetaData& mapMeta);
    SAbcProperty* CreateCompound(SAbcProperty* pParent, const std::string& strName, const TMetaData& mapMeta);
    SAbcProperty* CreateScalar(SAbcProperty* pParent, const std::string& strName, const TMetaData& mapMeta,
                               EPod ePod, uint32_t uiExtent, uint32_t uiTimeSampling);
    SAbcProperty* CreateArray(SAbcProperty* pParent, const std::string& strName, const TMetaData& mapMeta,
                              EPod ePod, uint32_t uiExtent, uint32_t uiTimeSampling);
    void SetTimeSampling(SAbcProperty* pProperty, uint32_t uiTimeSampling);

    // One sample: a scalar's extent values, an array's points (each of extent values).
    void SetScalar(SAbcProperty* pProperty, const void* pValues);
    void SetScalarString(SAbcProperty* pProperty, const std::string& strValue);
    void SetArray(SAbcProperty* pProperty, const void* pValues, uint64_t uiPoints);
    void SetArrayStrings(SAbcProperty* pProperty, const std::vector<std::string>& vValues);
    // The next sample repeats the last one.
    void SetFromPrevious(SAbcProperty* pProperty);

    // Writes the headers and groups and finishes the file; false when a write failed. Called by the
    // destructor when still open.
    bool Close();

    // The key hash of a sample's bytes (two 64-bit words).
    static void HashBytes(const void* pData, size_t uiSize, uint64_t auiOut[2]);

  private:
    void CheckName(const std::string& strName, bool bTaken) const;
    SAbcProperty* AddProperty(SAbcProperty* pParent, const std::string& strName, const TMetaData& mapMeta,
                              EPropertyKind eKind, EPod ePod, uint32_t uiExtent, uint32_t uiTimeSampling);
    // Stores one sample of serialized bytes and its point count (string arrays also store their
    // dimensions); a sample equal to the last one stored only counts.
    void StoreSample(SAbcProperty* pProperty, const void* pBytes, uint64_t uiBytes, uint64_t uiPoints);
    uint64_t WriteObject(const SAbcObject& rObject);
    uint64_t WriteCompound(const SAbcProperty& rCompound);
    void CollectMaxSamples(const SAbcProperty& rProperty);
    void CollectMaxSamples(const SAbcObject& rObject);

    COgawaWriter m_cFile;
    TMetaData m_mapMeta;
    std::unique_ptr<SAbcObject> m_pTop;
    std::vector<std::pair<double, double>> m_vTimeSamplings;
    std::vector<uint32_t> m_vMaxSamples;
    std::vector<uint64_t> m_vRootChildren;
};

} // namespace abc
