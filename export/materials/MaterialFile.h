#pragma once
// The material file (".gxmat") that lists every exported material with its twelve texture maps;
// written beside mesh exports and embedded into the raw XML document.

#include <string>
#include <vector>

class CExportContext;
class EyeXMLStreamWriter;

// Writes the "Materials" element: into pWriter's document at its current position when given
// (without "Mesh"), else into its own file strPath. With bAllLibraryMaterials the context's materials
// are first replaced by the whole asset library. Rewrites the map files of the export copies (textured
// maps: the file name with the export texture extension; others: no file). False only when its own
// file cannot be opened or written. With a writer given, pNewTextures (when given) receives the texture
// files this call made that the folder did not hold before, for the caller to remove when its document
// fails (see RemoveTextureFiles).
bool WriteMaterialFile(CExportContext& rContext, const std::string& strPath, const std::string& strMeshPath,
                       bool bWrite, EyeXMLStreamWriter* pWriter, bool bAllLibraryMaterials,
                       std::vector<std::string>* pNewTextures = nullptr);

// Removes the given texture files (those a failed document's embedded material list made).
void RemoveTextureFiles(const std::vector<std::string>& vFiles);

// The texture files WriteMaterialFile will write beside strMeshPath for the context's materials as they
// stand (one per exported map). Empty when nothing is written (skipped writing) and for unwrapped
// textures, whose names the layout gives only while the export runs.
std::vector<std::string> PlannedTextureFiles(CExportContext& rContext, const std::string& strMeshPath);

// The source file of a map as a material file names it: the library file, or nothing for an image the
// export made itself in a temporary folder of its own (unwrapped pages, billboard pictures), whose
// path means nothing once the export is over.
std::string StoredMapSource(const CExportContext& rContext, const std::string& strSource);
