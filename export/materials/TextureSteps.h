#pragma once
// The texture steps of a material file: which map of which export copy writes a texture, and running
// them. The material file runs its own steps, or takes over those an export started early on its own
// copies of the materials (TexturePrefetch.h) when they are the same steps.

#include "export/context/ExportContext.h"

#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct SMapStep
{
    int m_nMap = 0;
    bool m_bTextured = false;
    bool m_bExport = false;
    bool m_bExported = true;
    // Whether the step was begun (steps after one that threw are not).
    bool m_bBegun = false;
    // The file stem the step writes when it is not the map's own (an unwrapped texture whose library
    // file's name an earlier one of another folder has: "Bark_2").
    std::string m_strStem;
    SExportTextureMap m_sRecord;
    // Every texture file the step wrote (an unwrapped map with tiles writes one per tile).
    std::vector<std::string> m_vWritten;
    std::vector<std::string> m_vMessages;
    std::exception_ptr m_pFailure;
};

struct SMaterialSteps
{
    SExportMaterial* m_pMaterial = nullptr;
    bool m_bAtlas = false;
    std::vector<SMapStep> m_vMaps;
};

// Every map's step in file order (materials by export name, maps by index), and the steps that write.
// The exports point into m_vMaterials: a plan is neither copied nor moved once made.
struct STexturePlan
{
    STexturePlan() = default;
    STexturePlan(const STexturePlan&) = delete;
    STexturePlan& operator=(const STexturePlan&) = delete;

    std::vector<SMaterialSteps> m_vMaterials;
    std::vector<std::pair<SMaterialSteps*, SMapStep*>> m_vExports;
    // False when two steps write one file: they then run one after the other.
    bool m_bDistinctFiles = true;
    // Unwrapped textures: the file stem of every library file the plan writes, unique in the folder.
    std::map<std::string, std::string> m_mapUnwrapStems;
};

// Chooses the steps of the context's materials (m_mapMaterialsByName) under its options.
void PlanTextureSteps(CExportContext& rContext, STexturePlan& rPlan);
// Whether the steps of the plan may run side by side (more than one, distinct files, and a texture
// format written without the console converter, which is a program started through Qt).
bool TextureStepsRunSideBySide(const CExportContext& rContext, const STexturePlan& rPlan);
// Runs every writing step of the plan into strFolder (ending in a separator, or empty); each step keeps
// its messages, its written files and what it threw. Steps after one that threw are not begun.
void RunTextureSteps(CExportContext& rContext, STexturePlan& rPlan, const std::string& strFolder);
// Everything a writing step's texture is made from: two steps of equal keys, under contexts of equal
// option keys, write equal files. The option key leaves out whether textures are kept temporary.
std::string TextureStepKey(const SExportMaterial& rMaterial, int nMap);
std::string TextureOptionsKey(const CExportContext& rContext);
