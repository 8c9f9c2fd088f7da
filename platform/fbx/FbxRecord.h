#pragma once
// The binary FBX container: a tree of named records, each with a list of typed values, and its
// encoding (file header, records with absolute end offsets, zlib-compressed arrays, footer).

#include <cstdint>
#include <string>
#include <vector>

// One typed value of a record. The type codes are the file's own: 'C' bool, 'Y' int16, 'I' int32,
// 'L' int64, 'F' float, 'D' double, 'S' string, 'R' raw bytes, and the arrays 'b' (bool), 'i', 'l',
// 'f', 'd'.
struct FbxValue
{
    char m_cType = 'I';
    int64_t m_nInteger = 0;
    double m_dReal = 0.0;
    std::string m_strBytes;
    std::vector<int32_t> m_vIntegers;
    std::vector<int64_t> m_vLongs;
    std::vector<float> m_vFloats;
    std::vector<double> m_vReals;

    static FbxValue Bool(bool b);
    static FbxValue Int(int32_t n);
    static FbxValue Long(int64_t n);
    static FbxValue Double(double d);
    static FbxValue String(const std::string& s);
    static FbxValue Raw(const std::string& s);
    static FbxValue IntArray(std::vector<int32_t> v);
    static FbxValue DoubleArray(std::vector<double> v);
};

struct FbxRecord
{
    FbxRecord() = default;
    explicit FbxRecord(std::string strName) : m_strName(std::move(strName)) {}

    // Appends a value and answers the record, so that values chain.
    FbxRecord& Add(FbxValue v);
    // Appends a child record and answers it.
    FbxRecord& Child(const std::string& strName);

    std::string m_strName;
    std::vector<FbxValue> m_vValues;
    std::vector<FbxRecord> m_vChildren;
};

// Arrays of at least this many bytes are stored zlib-compressed.
constexpr size_t c_uiFbxCompressFrom = 128;

// Appends the encoding of one record (values, children and, after children, the empty end record)
// to rstrOut, whose current size is the record's offset in the file. Versions below 7500 use 32-bit
// offsets and counts, later ones 64-bit. False when an offset does not fit.
bool EncodeFbxRecord(const FbxRecord& rRecord, uint32_t uiVersion, std::string& rstrOut);
// The whole file: header, the top-level records, the empty end record and the footer.
bool EncodeFbxFile(const std::vector<FbxRecord>& vTopLevel, uint32_t uiVersion, std::string& rstrOut);
// The object name of the file: name, the bytes 0 and 1, then the class ("Cube\0\1Model").
std::string FbxObjectName(const std::string& strName, const std::string& strClass);
