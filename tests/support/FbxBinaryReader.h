#pragma once
// A small reader of binary FBX files for the tests: the record tree with every value decoded
// (arrays inflated), independent of the writer's encoding code.

#include "platform/fbx/FbxRecord.h"

#include <string>
#include <vector>

struct SFbxFile
{
    uint32_t m_uiVersion = 0;
    std::vector<FbxRecord> m_vRecords;
    bool m_bFooter = false;
};

// False (with the reason) when the bytes are not a well-formed binary FBX file.
bool ReadFbxBytes(const std::string& strBytes, SFbxFile& rFile, std::string& rstrError);
bool ReadFbxFile(const std::string& strPath, SFbxFile& rFile, std::string& rstrError);

// The first record of that name under the records (a path "Objects/Model" walks down); null when none.
const FbxRecord* FindFbxRecord(const std::vector<FbxRecord>& vRecords, const std::string& strPath);
// Every direct child record of that name.
std::vector<const FbxRecord*> FbxChildren(const FbxRecord& rRecord, const std::string& strName);
// The P record of a Properties70 list named strName; null when none.
const FbxRecord* FindFbxProperty(const FbxRecord& rOwner, const std::string& strName);
