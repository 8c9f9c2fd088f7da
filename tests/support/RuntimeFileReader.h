#pragma once
// A strict reader of the game runtime files (table container): every table is checked as it is
// opened (field count, offsets on 4-byte boundaries, ascending, the first right after the offset list,
// all inside the table) and every typed field read checks that its bytes, padded to 4, fill the field
// exactly. Problems are collected as messages instead of stopping the walk.

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport
{

class CRuntimeTable
{
  public:
    CRuntimeTable() = default;
    // A table of uiSize bytes at pTable; problems go to pErrors under the name.
    CRuntimeTable(const uint8_t* pTable, size_t uiSize, std::vector<std::string>* pErrors,
                  std::string strName);

    bool IsValid() const { return m_pTable != nullptr; }
    uint32_t Count() const { return m_uiCount; }
    // Byte offset of field i from the table's first byte.
    uint32_t Offset(uint32_t i) const;
    // Bytes from field i to the next field (or the table's end).
    size_t FieldSize(uint32_t i) const;
    const uint8_t* Field(uint32_t i) const;

    uint32_t U32(uint32_t i) const;
    float F32(uint32_t i) const;
    uint8_t Byte(uint32_t i) const;
    std::string String(uint32_t i) const;
    // A fixed block of n floats.
    std::vector<float> Floats(uint32_t i, size_t n) const;
    CRuntimeTable Table(uint32_t i) const;
    // Counted array: the count, and the records' bytes (count x record size).
    uint32_t Counted(uint32_t i, uint32_t uiRecordSize, std::vector<uint8_t>* pRecords = nullptr) const;
    // Index or vertex block: count, width or stride, and the bytes.
    uint32_t Block(uint32_t i, uint32_t* pWidth, std::vector<uint8_t>* pBytes = nullptr) const;

    void Error(const std::string& strText) const;

  private:
    // Field i must be exactly uiBytes long once padded to 4.
    bool CheckSize(uint32_t i, size_t uiBytes, const char* szKind) const;

    const uint8_t* m_pTable = nullptr;
    size_t m_uiSize = 0;
    uint32_t m_uiCount = 0;
    std::vector<std::string>* m_pErrors = nullptr;
    std::string m_strName;
};

class CRuntimeFile
{
  public:
    // Reads the file; false (with a message) when it cannot be read or does not start with the header.
    bool Load(const std::string& strPath, const std::string& strHeader);
    bool LoadBytes(const std::vector<uint8_t>& vBytes, const std::string& strHeader);
    CRuntimeTable Root() const;

    std::vector<uint8_t> m_vBytes;
    size_t m_uiHeaderSize = 0;
    mutable std::vector<std::string> m_vErrors;
};

// Reads a little-endian word or float out of a byte array.
uint32_t ReadWord(const uint8_t* p);
float ReadFloatWord(const uint8_t* p);

} // namespace TestSupport
