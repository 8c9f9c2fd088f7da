#pragma once
// The binary table container of the program's compact data files (the shader cache, the runtime
// files of the game export). A file is a header string and one root table; a table is a field count,
// one offset per field (bytes from the count word) and the field data, each field padded to four
// bytes. Fields are 32-bit values, bytes, fixed-size values, strings, blobs, arrays or nested tables.
// All numbers are little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace GrovixDataBuffer
{

// Base of every writer: the offset list and data buffer of one table under construction. A record
// writer derives from it and appends its fields in WriteTable.
class CTableWriter
{
  public:
    CTableWriter();
    virtual ~CTableWriter();
    // Appends this table's fields in their fixed order; the base has none.
    virtual void WriteTable();

    // One fixed-size value, padded to a multiple of four bytes.
    void AppendValue(const void* pBytes, unsigned uiSize);
    void AppendUInt(uint32_t uiValue);
    void AppendInt(int32_t nValue);
    void AppendFloat(float fValue);
    // A byte or bool takes four bytes: the value and three zeros.
    void AppendByte(uint8_t uValue);
    void AppendBool(bool bValue);
    // Length including the terminating zero, then the characters and the zero.
    void AppendString(const std::string& strValue);
    // Byte count, then the bytes.
    void AppendBlob(const void* pBytes, unsigned uiCount);
    // Element count, element size, then the elements (the index and vertex blocks of the game files).
    void AppendArray(const void* pElements, unsigned uiCount, unsigned uiElementSize);
    // Record count, then the records back to back (no size word).
    void AppendCounted(const void* pRecords, unsigned uiCount, unsigned uiRecordSize);
    // Builds the child completely and appends it as one field; the child's buffers are cleared after.
    void AppendTable(CTableWriter& rChild);
    // One nested table whose fields are the element tables in order; no elements give the word 0.
    void AppendTableArray(CTableWriter* const* ppElements, size_t uiCount);
    template <class T> void AppendTableArray(std::vector<T>& rvElements)
    {
        std::vector<CTableWriter*> vPointers;
        vPointers.reserve(rvElements.size());
        for (T& rElement : rvElements)
            vPointers.push_back(&rElement);
        AppendTableArray(vPointers.data(), vPointers.size());
    }

    // Builds this table: offset list (count first) and data. The result is in GetTableBytes.
    void BuildTable();
    // Turns the collected fields into a table: entry 0 becomes the count, the offsets move past the
    // offset list. BuildTable ends with it; a writer filled by hand calls it directly.
    void FinishTable();
    // The built table's bytes: the n + 1 offset words followed by the data.
    std::vector<uint8_t> GetTableBytes() const;
    // Data empty, offset list back to the single placeholder.
    void ClearBuffers();

  protected:
    // Appends raw bytes to the data buffer (growing it by doubling).
    void AppendBytes(const void* pBytes, unsigned uiCount);
    void PadData();

    std::vector<uint32_t> m_vOffsets;
    std::vector<uint8_t> m_vData;
};

// The writer of a root table: the file kind supplies its header and its fields.
class CWriter : public CTableWriter
{
  public:
    // The header string of the file kind.
    virtual std::string GetHeader() = 0;
    // Builds the root table and writes header and table to the file (path as UTF-8) through a
    // temporary file in the target's folder that replaces the target only when every byte was
    // written; false when the file cannot be created or a write fails, the old file then unchanged.
    bool SaveFile(const std::string& strPath);
    // The header followed by the built root table, as SaveFile writes it.
    std::vector<uint8_t> BuildFileBytes();
};

// A read-side view of one table inside attached data. Every access is bounds-checked against the
// attached range: a field that would reach outside answers as empty (0, null, "").
class CTable
{
  public:
    CTable() = default;
    CTable(const uint8_t* pTable, const uint8_t* pBegin, const uint8_t* pEnd);

    bool IsValid() const { return m_pTable != nullptr; }
    // Number of fields; 0 for an invalid view.
    uint32_t GetFieldCount() const;
    // Address of field i, or null when the offset table or the offset leaves the data.
    const uint8_t* GetField(uint32_t uiField) const;
    // The nested table at field i (an invalid view when it does not fit).
    CTable GetTable(uint32_t uiField) const;
    // The characters after the length word; empty when the string does not fit or is not terminated.
    std::string GetString(uint32_t uiField) const;
    // Count and address of a blob's bytes; false (count 0, null) when it does not fit.
    bool GetBlob(uint32_t uiField, uint32_t& ruiCount, const uint8_t*& rpBytes) const;
    // A fixed-size value copied out; false (nothing copied) when it does not fit.
    bool GetValue(uint32_t uiField, void* pOut, unsigned uiSize) const;
    uint32_t GetUInt(uint32_t uiField) const;
    float GetFloat(uint32_t uiField) const;

  protected:
    // True when [p, p + uiSize) lies inside the attached data.
    bool Fits(const uint8_t* p, uint64_t uiSize) const;

    const uint8_t* m_pTable = nullptr;
    const uint8_t* m_pBegin = nullptr;
    const uint8_t* m_pEnd = nullptr;
};

// The reader of a whole container held in memory; the base view is the root table.
class CReader : public CTable
{
  public:
    CReader() = default;
    virtual ~CReader();
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;
    // The expected header string.
    virtual std::string GetHeader() = 0;
    // Frees previously owned data, attaches the new data and checks the header; false (and the reader
    // empty, owned data freed) on a mismatch or data no longer than the header. Owned data must come
    // from new uint8_t[].
    bool Attach(const void* pData, unsigned uiSize, bool bTakeOwnership);
    const CTable& GetRoot() const { return *this; }

  private:
    void Release();

    const uint8_t* m_pData = nullptr;
    bool m_bOwnsData = false;
};

} // namespace GrovixDataBuffer
