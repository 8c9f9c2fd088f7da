#pragma once
// Shared pieces of the model file (".gxm"), its templates (".gxt") and their readers: the program
// version the files carry, the version tests applied when a file is opened, the short number form of
// the tree-information block, the import choices and the node lookup that exists while a whole file is
// read.

#include "eye/EyeGuid.h"

#include <map>
#include <string>
#include <vector>

class EyeMasterXMLInterface;

class EyeDisplayObject;

// The program version written into every document ("9.3.0 ").
constexpr int c_nProgramVersionMajor = 9;
constexpr int c_nProgramVersionMinor = 3;
constexpr int c_nProgramVersionPatch = 0;
// The build label written into BuildInfo and Title.
extern const char* const c_szBuildLabel;
// The operating system named in the root element.
extern const char* const c_szOperatingSystem;

// "%d.%d.%d %s" of the program version with an empty suffix: "9.3.0 ".
std::string GetProgramVersionString();
// The build label + " Vurudiz " + the version text.
std::string GetProgramTitle();

// True when the text names a version newer than the program's own (components compared in turn as
// decimal numbers; a component that is no number counts as 0; missing components are not compared).
bool IsNewerVersion(const std::string& strVersion);
// True for the versions 8.0 and 8.1 ("8.1.5"), whose frond generators are upgraded on load.
bool IsVersionBefore82(const std::string& strVersion);
// A count in short form: "850", "1k", "12k", "1M", "2B", "-2k".
std::string FormatFileSize(int nCount);

// The choices of the tree import dialog: which parts of another model file an import adds.
struct STreeImportOptions
{
    bool m_bGenerators = true;
    bool m_bNodeEdits = true;
    bool m_bForces = true;
    bool m_bMaterials = true;
    bool m_bMeshes = true;
    bool m_bDisplacements = true;
    bool m_bMasks = true;
    bool m_bCollisionObjects = true;
    bool m_bCaptureCameras = true;
};

// Node lookup by GUID while a whole model file is opened or imported, or an undo step restored: the
// reader enters every node it creates under the GUID its record carries. Null outside those reads.
extern std::map<EyeGuid, EyeDisplayObject*>* g_pNodeGuidCache;

class CTreeModel;
// Keeps the node lookup of one read and puts back the one that was there before. Given a model (an
// undo restore), the lookup starts as an index of every node of the model, which the model keeps
// complete as nodes are deleted: a GUID it lacks is then known not to be in the tree, without a search
// of the whole tree.
class CNodeGuidCacheScope
{
  public:
    explicit CNodeGuidCacheScope(CTreeModel* pIndexedModel = nullptr);
    ~CNodeGuidCacheScope();
    CNodeGuidCacheScope(const CNodeGuidCacheScope&) = delete;
    CNodeGuidCacheScope& operator=(const CNodeGuidCacheScope&) = delete;

  private:
    std::map<EyeGuid, EyeDisplayObject*> m_mapCache;
    std::map<EyeGuid, EyeDisplayObject*>* m_pPrevious;
    CTreeModel* m_pIndexedModel;
    std::map<EyeGuid, EyeDisplayObject*>* m_pPreviousIndex = nullptr;
};

// The thumbnail of a saved model: a JPEG image of 512 x 512 pixels, upright (the first row of the JPEG
// is the top of the picture), so any image reader shows it the right way up. The image output
// installs the renderer, which draws the document being saved; without one an empty (black) image of
// the right size is written.
class CTreeDocument;
using TThumbnailRenderer = bool (*)(CTreeDocument* pDocument, std::vector<unsigned char>& vJpeg);
void SetThumbnailRenderer(TThumbnailRenderer pfnRenderer);
// The thumbnail for the next save of pDocument: the renderer's image, or the empty image when there is
// no renderer or it fails. False only when not even the empty image could be encoded.
bool RenderModelThumbnail(CTreeDocument* pDocument, std::vector<unsigned char>& vJpeg);
// The picture a model or library file stores ("Thumbnail", "ThumbnailSize"), read from the file's base
// element. False, with the buffer empty, when there is none or its size does not match its data: the
// buffer is sized from the data the file really holds, never from the size it claims.
bool ReadStoredThumbnail(const EyeMasterXMLInterface& xml, std::vector<unsigned char>& vJpeg);
