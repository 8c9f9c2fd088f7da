#pragma once
// What the object reader keeps while it imports another model file: the asset ids and force names the
// imported objects take in this document, and the force lists to rewrite once every force is in.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class EyeProperty;

struct STreeImportContext
{
    // Asset id in the file -> id of the same asset in the document (filled by the asset library).
    std::map<uint32_t, uint32_t> m_mapMaterialIds;
    std::map<uint32_t, uint32_t> m_mapMeshIds;
    std::map<uint32_t, uint32_t> m_mapDisplacementIds;
    std::map<uint32_t, uint32_t> m_mapMaskIds;
    // Force name in the file -> the name the imported force carries.
    std::map<std::string, std::string> m_mapForceNames;
    // "Forces:" + file name -> "Forces:" + document name.
    std::map<std::string, std::string> m_mapForcePropertyNames;
    // String properties that list forces, with the text read from the file.
    std::vector<std::pair<EyeProperty*, std::string>> m_vForceListValues;
};
