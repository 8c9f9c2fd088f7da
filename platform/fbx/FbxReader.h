#pragma once
// Reading the FBX container: the record tree of a binary file (any 7.x version, zlib-compressed
// arrays) or of an FBX 7.x text file, into the same records the writer encodes. Text values come as
// 'L' (whole numbers), 'D' (other numbers) and 'S' (strings and bare words); text arrays as 'd'.

#include "platform/fbx/FbxRecord.h"

#include <string>
#include <vector>

// False, with the reason, when the bytes are neither a well-formed binary FBX file nor FBX text.
bool ReadFbxRecords(const std::string& strBytes, std::vector<FbxRecord>& rvTopLevel, std::string& rstrError);

// The record tree as far as it can be followed, for a first look at a file another reader reads in
// full: binary arrays are checked to lie inside their records but not unpacked (they come empty), and
// text is taken however its braces match (the records still open at the end count as closed). False,
// with the reason, only for binary records that cannot be followed.
bool ReadFbxRecordLayout(const std::string& strBytes, std::vector<FbxRecord>& rvTopLevel,
                         std::string& rstrError);

// A value as a number (integers, reals and bools); 0 for strings and arrays.
double FbxNumber(const FbxValue& rValue);
// An array value (or a single number) as doubles.
std::vector<double> FbxNumbers(const FbxValue& rValue);
// The first direct child record of that name; null when none.
const FbxRecord* FbxChild(const FbxRecord& rRecord, const std::string& strName);
