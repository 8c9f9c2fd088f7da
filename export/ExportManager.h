#pragma once
// CExportManager drives every export of a tree: it builds the export context from the model and the
// options, lets the model fill it, collects the materials and has the context write the file through
// its registered exporter. There is exactly one manager, created on first use.

#include "export/context/ExportOptions.h"

#include "assets/Assets.h"
#include "eye/EyeTimer.h"
#include "model/tree/TimelineData.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CExportContext;
class CTexturePrefetch;
class CNode;
class CExportProgressDialog;
class QWidget;
class CTreeDocument;
class CTreeModel;
struct SExportBatch;

// The user's manual atlas adjustments, keyed by the unwrap group's key text.
using TAtlasAdjustments = std::map<std::string, SAtlasAdjustment>;

class CExportManager
{
  public:
    static CExportManager* Instance();

    // Exports one tree to the path: context, model collection, materials, the exporter run and the
    // end of the run. Answers whether the file was written (a cancelled export answers false).
    bool ExportTree(CTreeModel* pModel, const SExportOptions& sOptions, const QString& strPath,
                    TAtlasAdjustments& rAdjustments);
    // Exports several trees together (one file each: folder/name + extension) with one shared
    // material numbering. Answers whether every file was written. strNamed is the file the user chose:
    // any other existing file the trees would be written over (or their material files) is replaced
    // only after the overwrite question.
    bool ExportGame(const std::vector<CTreeModel*>& vModels, const std::vector<std::string>& vNames,
                    const SExportOptions& sOptions, const QString& strFolder, const QString& strExtension,
                    const std::string& strAtlasName, TAtlasAdjustments& rAdjustments,
                    const QString& strNamed = QString());
    // Hands the next ExportTree the textures begun for it early (null: none): its material file takes
    // them over, and whatever it does not take is removed before the export answers.
    void SetTexturePrefetch(std::unique_ptr<CTexturePrefetch> pPrefetch);
    // Whether the export of the running context to strPath may go on: the overwrite question, asked
    // when files beside the target that the user did not name would be replaced.
    bool ConfirmReplacedFiles(const QString& strPath);
    // The same for several targets (a combined game export), each with its context: every existing
    // target or companion file but strNamed, in one question. With pAsked, the files it holds were
    // agreed to in an earlier question of the same export and are not asked again; the files this
    // question lists are added to it.
    bool ConfirmReplacedFiles(const std::vector<std::pair<CExportContext*, QString>>& vTargets,
                              const QString& strNamed, QStringList* pAsked = nullptr);
    // Writes the running context's file; a failure is reported (in batch runs on the standard output,
    // never in a box that waits for a click). Answers the exporter's result.
    bool run();
    // Ends a tree export: timeline reset after animated exports, the context deleted, a redraw asked.
    void Done();

    // Progress and cancellation of the writers: nothing happens while no progress dialog shows, which
    // is always the case in batch runs.
    void SetProgress(const QString& strMessage, float fFraction);
    bool CheckCancel();
    bool IsProgressVisible() const;
    CExportContext* GetContext() const { return m_pContext; }
    // The progress dialog of interactive exports (made on first use; null without a widget application).
    CExportProgressDialog* GetProgressDialog();
    // After an export whose options ask for it (never in batch runs): a dialog listing per file i
    // (folder/name i + extension, written by context i) its objects, textures, bones and collision objects.
    void ShowExportSummary(const std::vector<CExportContext*>& vContexts,
                           const std::vector<std::string>& vNames, const QString& strFolder,
                           const QString& strExtension);
    // The program's main window, parent of the export dialogs; null without one.
    static QWidget* FindMainWindow();
    // The document that shows a model (the application installs the lookup); null without one.
    void SetDocumentLookup(std::function<CTreeDocument*(CTreeModel*)> fnLookup)
    {
        m_fnFindDocument = fnLookup;
    }
    // The question an interactive export asks before it replaces files beside its target that the user
    // did not name (the map textures of its material file): given those that exist, true replaces them,
    // false cancels the export before anything is written. Never asked in batch runs or without one set.
    void SetOverwriteQuestion(std::function<bool(const QStringList&)> fnQuestion)
    {
        m_fnOverwriteQuestion = fnQuestion;
    }
    CTreeDocument* FindDocumentOfModel(CTreeModel* pModel) const
    {
        return m_fnFindDocument ? m_fnFindDocument(pModel) : nullptr;
    }

    // "Save Image" bakes of single nodes (NodeTextureBake.cpp): the node's (or nodes') geometry goes into
    // a one-off context and its textures are rendered into image files at nWidth x nHeight; the colour
    // map is the chosen file, the other maps companions named with "_" and the map name. Unless a path
    // is passed (conversion bakes only) it is asked with the "Save Image" dialog. Answers the written
    // path, or an empty one when the dialog was cancelled or the path was refused (with a message).
    // The stitch bake renders one node; the branch-mesh bake renders the listed nodes (the first names
    // the default file and gives the model) in one layout; the conversion bake renders one node with its
    // displacement image, with the active tree window's context current.
    std::string BakeStitchTextures(CNode* pNode, int nWidth, int nHeight);
    std::string BakeBranchMeshTextures(const std::vector<CNode*>& vNodes, int nWidth, int nHeight);
    std::string BakeConversionTextures(CNode* pNode, int nWidth, int nHeight, const std::string& strPath);

    // The material and mesh numbering shared by several trees exported into one atlas: equal materials
    // of different trees become one, different ones keep apart (names made unique), leaf meshes with
    // equal texture rectangles share an id. The target context receives the merged material set.
    void MergeTreeMaterials(CExportContext& rTarget, const std::vector<CExportContext*>& vContexts,
                            const SExportOptions& sOptions);

  private:
    // The start of every export: the progress clock, the wait cursor (answered: whether it was set) and
    // the progress dialog reset and shown outside batch runs.
    bool BeginExportProgress(bool bProcessEvents);
    // The common run of the three bakes; nKind 0 stitch, 1 branch mesh, 2 conversion.
    std::string BakeNodeTextures(int nKind, const std::vector<CNode*>& vNodes, int nWidth, int nHeight,
                                 const std::string& strGivenPath);
    // An animated export leaves the model's timeline at its first frame.
    static void ResetAnimatedTimeline(CTreeModel* pModel, const SExportOptions& sOptions);

    CExportManager();
    ~CExportManager();

    CTreeModel* m_pModel = nullptr;
    CExportContext* m_pContext = nullptr;
    QString m_strFilename;
    EyeTimer m_cProgressTimer;
    EyeTimer m_cExportTimer;
    // Owned by the main window, so it may go away with it.
    QPointer<CExportProgressDialog> m_pProgressDialog;
    std::function<CTreeDocument*(CTreeModel*)> m_fnFindDocument;
    std::function<bool(const QStringList&)> m_fnOverwriteQuestion;
    std::unique_ptr<CTexturePrefetch> m_pTexturePrefetch;
};

// Makes the name unique against the names of the merged set: a colliding name's last blank-separated
// part counts up when it is a number, else " 2" is appended, until no entry bears it.
void MakeUniqueMaterialName(std::string& rstrName, const std::map<int32_t, CAssets::SMaterial>& mapMerged);
// Texture rectangles (min u, min v, max u, max v) ordered value by value with a tolerance of 1e-5.
bool UvBoundsLess(const std::array<float, 4>& a, const std::array<float, 4>& b);

// Whether a bake writes images of this format (the upper-cased extension of its path: "BMP", "JPG",
// "JPEG", "PNG", "TGA", "TIF", "TIFF").
bool IsBakeImageFormat(const std::string& strFormat);
// The texture format of a bake path (its extension in upper case: "TIF", "JPEG"), or empty with an
// "<error>" message when the path has no extension or one of no format a bake writes.
std::string CheckBakeImagePath(const std::string& strPath);
