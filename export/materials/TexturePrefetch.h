#pragma once
// The map textures of a mesh export, begun before its tree computes. They depend only on the materials,
// their image files and the options, so they can be written while the tree computes and its mesh is
// collected; they stay under temporary names until the export's material file takes them over.

#include "export/context/ExportOptions.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CAssets;
class CExportContext;
class CTreeModel;
struct STexturePlan;

class CTexturePrefetch
{
  public:
    // Begins, on a thread of its own, the textures a mesh export of the model to strMeshPath writes for
    // the library materials its generators and nodes choose, on copies of them made here (the thread
    // reads nothing the compute writes). Null when the export's textures depend on more than the
    // materials, their files and the options (unwrapped or atlas textures, game and animated exports,
    // the engine file), when nothing would be written (skipped writing, no textured map) or for DDS and
    // console targets.
    static std::unique_ptr<CTexturePrefetch> Start(CTreeModel* pModel, const SExportOptions& sOptions,
                                                   const std::string& strMeshPath);
    // The same for the library materials of the given ids (ids the library does not hold are left out).
    static std::unique_ptr<CTexturePrefetch> StartForMaterials(CAssets& rAssets,
                                                               const std::set<int32_t>& setIds,
                                                               const SExportOptions& sOptions,
                                                               const std::string& strMeshPath);
    // Waits for the thread and removes every texture it wrote that was not taken over.
    ~CTexturePrefetch();
    CTexturePrefetch(const CTexturePrefetch&) = delete;
    CTexturePrefetch& operator=(const CTexturePrefetch&) = delete;

    // Waits for the thread. When its writing steps are those of the plan (equal materials and maps, the
    // same folder, texture options of the context equal to those it wrote with) and none of them threw,
    // gives every step of the plan its result (written files under their own names, record, messages)
    // and its map the name the step gave it, and answers true. Otherwise removes what
    // it wrote and answers false, leaving the plan as it was. Answers false after a first call.
    bool TakeOver(STexturePlan& rPlan, const CExportContext& rContext, const std::string& strFolder);
    // Whether a material file took the textures over.
    bool IsTakenOver() const { return m_bTakenOver; }
    // Waits for the writing thread to end.
    void Join();

  private:
    CTexturePrefetch();
    // Removes the temporary files of every step not taken over.
    void Discard();

    std::unique_ptr<CExportContext> m_pContext;
    std::unique_ptr<STexturePlan> m_pPlan;
    // What each writing step of the plan is made from, taken before it began.
    std::vector<std::string> m_vKeys;
    std::string m_strFolder;
    std::string m_strOptionsKey;
    std::thread m_cThread;
    bool m_bSpent = false;
    bool m_bTakenOver = false;
};
