#pragma once
// An independent reader of Alembic archives in the Ogawa container, for the tests: it checks the
// header, walks groups and data blocks, decodes the object headers, property headers, time samplings
// and samples the way the published format lays them out, and answers what a test asks (objects by
// path, properties by path, sample counts, sample values). Any inconsistency (a reference outside the
// file, a truncated header, a wrong child kind) makes Load fail with a message.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace abctest
{

struct SNode
{
    bool m_bData = false;
    uint64_t m_uiPosition = 0;
    // Data: the bytes. Group: the children.
    std::vector<uint8_t> m_vBytes;
    std::vector<SNode> m_vChildren;
};

struct SProperty
{
    std::string m_strName;
    std::map<std::string, std::string> m_mapMeta;
    // 0 compound, 1 scalar, 2 array.
    int m_nKind = 0;
    int m_nPod = 0;
    int m_nExtent = 0;
    uint32_t m_uiTimeSampling = 0;
    uint32_t m_uiNumSamples = 0;
    uint32_t m_uiFirstChanged = 0;
    uint32_t m_uiLastChanged = 0;
    bool m_bHomogenous = false;
    bool m_bScalarLike = false;
    // Group of the property: samples (arrays: data and dimensions in turn) or sub-properties.
    const SNode* m_pGroup = nullptr;
    std::vector<SProperty> m_vChildren;

    const SProperty* Child(const std::string& strName) const;
    // Data blocks stored (distinct samples kept in the file).
    size_t StoredSamples() const;
    // The bytes of sample i (without the 16-byte key), following the changed-index rule.
    std::vector<uint8_t> SampleBytes(uint32_t i) const;
    std::vector<float> Floats(uint32_t i) const;
    std::vector<double> Doubles(uint32_t i) const;
    std::vector<int32_t> Ints(uint32_t i) const;
    std::vector<uint32_t> Uints(uint32_t i) const;
    std::vector<uint16_t> Uint16s(uint32_t i) const;
    std::vector<uint64_t> Uint64s(uint32_t i) const;
    std::vector<std::string> Strings(uint32_t i) const;
};

struct SObject
{
    std::string m_strName;
    std::string m_strFullName;
    std::map<std::string, std::string> m_mapMeta;
    SProperty m_sProperties;
    std::vector<SObject> m_vChildren;

    const SObject* Child(const std::string& strName) const;
    // A property by a path of names from the object's top compound (".geom/P").
    const SProperty* Property(const std::string& strPath) const;
    std::vector<std::string> ChildNames() const;
};

struct STimeSampling
{
    uint32_t m_uiMaxSamples = 0;
    double m_dTimePerCycle = 0.0;
    std::vector<double> m_vTimes;
};

class CArchiveReader
{
  public:
    // Reads the whole file; false with Error() when it is no finished, consistent archive.
    bool Load(const std::string& strPath);
    const std::string& Error() const { return m_strError; }
    const SObject& Top() const { return m_sTop; }
    // An object by its full path ("/tree/Branches").
    const SObject* Find(const std::string& strPath) const;
    const std::vector<STimeSampling>& TimeSamplings() const { return m_vTimeSamplings; }
    const std::map<std::string, std::string>& ArchiveMeta() const { return m_mapArchiveMeta; }
    int32_t ArchiveVersion() const { return m_nArchiveVersion; }
    int32_t LibraryVersion() const { return m_nLibraryVersion; }
    const SNode& Root() const { return m_sRoot; }

  private:
    bool ReadNode(uint64_t uiReference, SNode& rNode, int nDepth);
    bool ReadObject(const SNode& rGroup, SObject& rObject);
    bool ReadProperties(const SNode& rGroup, SProperty& rCompound);

    std::vector<uint8_t> m_vFile;
    std::string m_strError;
    SNode m_sRoot;
    SObject m_sTop;
    std::vector<STimeSampling> m_vTimeSamplings;
    std::map<std::string, std::string> m_mapArchiveMeta;
    int32_t m_nArchiveVersion = -1;
    int32_t m_nLibraryVersion = -1;
};

std::map<std::string, std::string> ParseMeta(const std::string& strText);

} // namespace abctest
