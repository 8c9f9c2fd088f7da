#pragma once
// COgawaWriter: the Ogawa container, write side. A file is a 16-byte header ("Ogawa", the frozen
// byte, the 16-bit format version 0 1 and the 64-bit offset of the root group), then data blocks
// (a 64-bit size and the bytes) and groups (a 64-bit child count and one 64-bit reference per
// child). A reference with the top bit set names a data block, else a group; the empty data block is
// the top bit alone and the empty group 0. All numbers are little-endian. Data blocks are written as
// they are added; a group is written once all its children are known (Close writes the root last and
// sets the frozen byte to 0xff, the mark of a finished file).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace abc
{

class COgawaWriter
{
  public:
    static constexpr uint64_t c_uiDataBit = 0x8000000000000000ull;
    static constexpr uint64_t c_uiEmptyData = c_uiDataBit;
    static constexpr uint64_t c_uiEmptyGroup = 0;

    COgawaWriter() = default;
    ~COgawaWriter();
    COgawaWriter(const COgawaWriter&) = delete;
    COgawaWriter& operator=(const COgawaWriter&) = delete;

    // Creates the file and writes the unfinished header; false when it cannot be created.
    bool Open(const std::string& strPath);
    bool IsOpen() const { return m_pFile != nullptr; }
    // One data block made of the parts in order; answers its reference (the empty data reference when
    // all parts are empty, nothing written then). Throws std::runtime_error when the write fails.
    uint64_t AddData(const void* pData, uint64_t uiSize);
    uint64_t AddData(const std::vector<const void*>& vParts, const std::vector<uint64_t>& vSizes);
    // A group of the given child references; answers its reference (0, nothing written, for none).
    uint64_t AddGroup(const std::vector<uint64_t>& vChildren);
    // Points the header at the root group, marks the file frozen and closes it; false on a write error.
    bool Close(uint64_t uiRootGroup);
    // Closes without finishing (the file stays unfrozen, which readers refuse).
    void Abandon();

  private:
    void Write(const void* pData, uint64_t uiSize);

    FILE* m_pFile = nullptr;
    uint64_t m_uiEnd = 0;
};

} // namespace abc
