#pragma once
// Shared by the readers and writers of the asset section: checked values and blobs. A value whose text
// is no number, or a blob whose length does not match the count stored beside it, is reported to the
// damage record of the running read, so that a damaged model file is refused as a whole.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class EyeXMLInterface;

namespace AssetXml
{
// The record's element name as an attribute: "Name" and "ID" with the skip rules applied. False when
// the record is to be skipped (no usable name or id); nMinimumId is 0 for most kinds, 1 for masks and
// colour sets.
bool ReadRecordKey(const EyeXMLInterface& xml, std::string& rstrName, int& rnID, int nMinimumId);
// Whether the blob holds exactly nBytes bytes. False when the element is missing; a blob of another
// length is damage (reported).
bool BlobHasLength(const EyeXMLInterface& xml, const char* szKey, size_t nBytes);
// Decodes exactly nBytes bytes of the blob into pBuffer. False when the element is missing; a blob of
// another length is damage (reported) and leaves the buffer untouched.
bool ReadBlob(const EyeXMLInterface& xml, const char* szKey, void* pBuffer, size_t nBytes);
// Decodes nBytes bytes of a blob that BlobHasLength found to hold exactly that many into pBuffer; false,
// reported as damage, when its text does not decode.
bool DecodeBlob(const EyeXMLInterface& xml, const char* szKey, void* pBuffer, size_t nBytes);
// Decodes the blob into nCount records of rvValues. The vector is sized only once the blob was found to
// hold exactly those bytes, so that a count its data does not back never allocates; false, with the
// vector untouched, when the blob is missing, of another length (damage) or undecodable.
template <class T>
bool ReadBlobRecords(const EyeXMLInterface& xml, const char* szKey, size_t nCount, std::vector<T>& rvValues)
{
    if (nCount > static_cast<size_t>(-1) / sizeof(T) || !BlobHasLength(xml, szKey, nCount * sizeof(T)))
        return false;
    std::vector<T> vValues(nCount);
    if (!DecodeBlob(xml, szKey, vValues.data(), nCount * sizeof(T)))
        return false;
    rvValues = std::move(vValues);
    return true;
}
// A count read from an attribute: negative or too large for the blob it announces is damage (reported)
// and reads 0.
int ReadCount(const EyeXMLInterface& xml, const char* szKey, size_t nRecordSize);
} // namespace AssetXml
