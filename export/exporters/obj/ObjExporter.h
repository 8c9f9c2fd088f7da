#pragma once
// CTreeGeometryOBJExporter: Wavefront OBJ text of the whole object tree with its MTL material
// library and the material file, registered under "obj" in the mesh registry.
// CTreeGeometryOBJGameExporter: one OBJ file per level of detail with one MTL library and the game
// material file, registered under "obj" in the game registry.

#include "export/TreeGeometryExporter.h"

#include <cstdio>
#include <string>

struct SExportHierarchy;

class CTreeGeometryOBJExporter : public CTreeGeometryExporter
{
  public:
    CTreeGeometryOBJExporter();
    virtual ~CTreeGeometryOBJExporter();

    bool IsGame() override { return false; }
    std::string GetExtension() override { return "obj"; }
    std::string GetDescription() override { return "   Wavefront OBJ"; }
    bool SetupGameDialog(CExportMeshDialogGame&) override { return true; }
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 4; }
    // Wavefront positions are three numbers: the files carry no vertex colours, so no occlusion.
    bool WritesVertexOcclusion() override { return false; }
    bool UsesEngineGrouping() override { return false; }
    bool WritesMaterialFile() override { return !IsGame(); }
    // The material file and its textures, the MTL library and, for games, the packed textures (named by
    // the base) and the game material file.
    std::vector<std::string> CompanionFiles(CExportContext& rContext, const std::string& strPath) override
    {
        std::vector<std::string> vFiles = CTreeGeometryExporter::CompanionFiles(rContext, strPath);
        vFiles.push_back(BesideTarget(strPath, ".mtl"));
        if (IsGame())
            vFiles.push_back(BesideTarget(strPath, ".gxgmat"));
        return vFiles;
    }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // The MTL library (after the material file): false when either file cannot be written.
    bool WriteMtlFile();
    // The positions, normals, texture coordinates, group and faces of the object, then its children.
    void WriteObjObject(SExportHierarchy& rObject);
    // The whole export: material files, then the OBJ file.
    bool WriteObjFile();

  protected:
    // For the game variant, which registers itself.
    explicit CTreeGeometryOBJExporter(bool bRegister);
    // Opens a temporary file for the target and writes the header and the library line.
    bool BeginObjFile(const std::string& strTarget, std::string& rstrTemporary);
    // Closes it and moves it onto the target when everything was written.
    bool EndObjFile(const std::string& strTemporary, const std::string& strTarget);

    bool m_bRegistered = false;
    FILE* m_pFile = nullptr;
    int m_nPositionBase = 1;
    int m_nVertexBase = 1;
    unsigned m_nObjectsDone = 0;
};

class CTreeGeometryOBJGameExporter : public CTreeGeometryOBJExporter
{
  public:
    CTreeGeometryOBJGameExporter();
    ~CTreeGeometryOBJGameExporter() override;

    bool IsGame() override { return true; }
    std::string GetDescription() override { return "  Wavefront OBJ"; }
    // Textures up to 2048 pixels; no leaf references, bones, vertex packing or vertex colour rows.
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // The levels of detail the options ask for, one OBJ file each, with the MTL and game material file.
    bool WriteObjGameFiles();
};
