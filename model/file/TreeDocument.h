#pragma once
// CTreeDocument: the document of one open tree. It embeds the tree's model and holds what concerns the
// tree as a document: file name and title, the modified state, the serializer guard and the state
// flags through which every object learns that the document writes or reads objects, the undo and redo
// stacks of XML snapshots, the selection history and the lookup of objects by GUID. Its members read
// and write model files (".gxm"), generator templates (".gxt"), the clipboard and undo snapshots, all
// in one XML layout of object records.
//
// The tree window derives from it; there is one document per open tree.

#include "eye/QtGuiLayer.h"
#include "model/file/ModelFile.h"
#include "model/file/UndoBuffer.h"
#include "model/tree/TreeModel.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CForceObject;
class CGenerator;
class CLink;
class EyeMasterXMLInterface;
class EyeProperty;
struct SReadDamage;
struct STreeImportContext;

class CTreeDocument : public CQtGuiLayer
{
  public:
    CTreeDocument();
    // Frees both undo stacks, then the model.
    ~CTreeDocument() override;
    CTreeDocument(const CTreeDocument&) = delete;
    CTreeDocument& operator=(const CTreeDocument&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // The document's own record inside its "Window" record: the model's record ("TreeModel").
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // Deletes the selected scene objects; the document itself has none (the tree window does).
    virtual void DeleteSelectedSceneObjects();
    // Sets the window's image-capture switch, held while offscreen images (billboards among them) are
    // rendered, and answers the value it had; a document without a window has none and answers false.
    virtual bool SetRenderingImage(bool bRendering);

    // State flags, answered for the active document by the application ------------------------------
    // Writing objects: save, template save, copy, the first phase of an undo or redo.
    bool IsSerializing() const { return m_bSerializing; }
    // Reading objects: open, import, template load, paste, the second phase of an undo or redo.
    bool IsLoading() const { return m_bLoading; }
    // A whole model file is being read.
    bool IsLoadingFile() const { return m_bLoadingFile; }
    // An undo or redo builds its opposite step.
    bool IsRestoringUndo() const { return m_bRestoringUndo; }
    // The action name of the step an undo or redo is restoring; empty otherwise.
    const std::string& GetRestoringUndoName() const { return m_strRestoringUndoName; }

    // Selection history -------------------------------------------------------------------------------
    // Records the model's selection when it differs from the last recorded one.
    void UpdateSelectionHistory();
    // Step back / forward in the history and select the recorded objects (the stack read must not be
    // empty).
    void UndoSelection();
    void RedoSelection();
    void ClearSelectionHistory();
    // An object is about to be deleted: the selection history forgets it.
    void OnObjectRemoved(EyeBase* pObject) override;

    // Object lookup -----------------------------------------------------------------------------------
    // The object of the model's list with that GUID (linear search in list order), null when none.
    CGenerator* FindGenerator(const EyeGuid& guid) const;
    CLink* FindLink(const EyeGuid& guid) const;
    CForceObject* FindForce(const EyeGuid& guid) const;
    // Collision objects and cameras by the GUID of their framework objects.
    CCollisionObject* FindCollisionObject(const EyeGuid& guid) const;
    CSceneCamera* FindSceneCamera(const EyeGuid& guid) const;
    // The same for a GUID given as base64 text; null when the text is no GUID.
    CGenerator* ReadGeneratorRef(const std::string& strGuid) const;
    CLink* ReadLinkRef(const std::string& strGuid) const;
    CForceObject* ReadForceRef(const std::string& strGuid) const;
    CCollisionObject* ReadCollisionObjectRef(const std::string& strGuid) const;
    CSceneCamera* ReadSceneCameraRef(const std::string& strGuid) const;
    // A node of the model (the root node included) with that GUID; the file-read cache first.
    EyeDisplayObject* FindNodeByGuid(const EyeGuid& guid) const;

    // File name and title ---------------------------------------------------------------------------------
    // Stores the path and names the document after it.
    void SetFileName(const std::string& strPath);
    const std::string& GetFileName() const { return m_strFileName; }
    // Names the document after its title: the file name without folder ("New Grovix" without one),
    // with "*" while modified.
    void UpdateTitle();
    // Refuses compiled runtime files (".gxr") with an alert; answers false.
    bool RefuseCompiledFile();

    // Paths in documents --------------------------------------------------------------------------------
    // Prepares a write outside file operations (snapshots, clipboard): the base folder becomes the
    // application folder. False, with a message, while another serialization runs.
    bool BeginSerialization();
    // A stored path for a file: relative to the base folder of the running write.
    std::string MakeRelativePath(const std::string& strPath) const;
    // A file path read from a document: made absolute against the base folder of the running read
    // (::MakeAbsolutePath below).
    std::string MakeAbsolutePath(const std::string& strPath) const;
    // The stored path of a file a save with assets could not copy beside the model. A relative name that
    // climbs out of the model's folder ("../...") is refused, since the saved folder is meant to hold
    // everything it names: the absolute path is stored, marked verbatim, with a warning.
    std::string StoredPathOfUncopiedAsset(const std::string& strPath) const;

    // Model-file writing ----------------------------------------------------------------------------------
    // Starts the document anew with the root element "Grovix" and its attributes.
    void WriteHeader(EyeMasterXMLInterface& xml);
    // Header blocks; each returns the cursor to the root.
    void WriteThumbnail(EyeMasterXMLInterface& xml);
    void WriteStatistics(EyeMasterXMLInterface& xml);
    void WriteTreeInfo(EyeMasterXMLInterface& xml);
    void WriteCoreCollisionObjects(EyeMasterXMLInterface& xml);
    // With bSave the block is appended; without, the block is looked for among the cursor's children
    // and read. The cursor ends where it started.
    void SerializeCollisionDialogSettings(EyeMasterXMLInterface& xml, bool bSave);
    void SerializeDrawFlags(EyeMasterXMLInterface& xml, bool bSave);
    void SerializeQuickSaveSettings(EyeMasterXMLInterface& xml, bool bSave);
    // Appends the object's record at the root (in its section) and returns the cursor to the root.
    // bGeneratorsOnly (templates): only generators and links, without the properties templates leave
    // out; nLevelOffset is added to every generator's level.
    void WriteObject(EyePropertyContainer* pObject, EyeMasterXMLInterface& xml, int nLevelOffset,
                     bool bGeneratorsOnly);

    // Model-file reading ---------------------------------------------------------------------------------
    // Turns the object record at the cursor into a live object (see ObjectReader.cpp); the cursor ends
    // on the record. Answers the object when this call created it.
    EyePropertyContainer* ReadObjects(EyeMasterXMLInterface& xml, bool bFindExisting, bool bKeepGuids,
                                      CGenerator* pTargetGenerator, STreeImportContext* pImport);

    // File procedures --------------------------------------------------------------------------------------
    // Replaces the document's content by a model file; false (the document unchanged) when the file is
    // missing, no model file or damaged.
    bool Open(const std::string& strPath, bool bComputeDisabled);
    // Writes the document to the path (the current file for an empty path). The file is replaced only
    // once the new one is written completely.
    bool Save(const std::string& strPath, bool bCopyAssets, bool bWriteEngineBlock);
    // Adds the chosen parts of another model or template file as one undo step.
    bool ImportFile(const std::string& strPath, const STreeImportOptions& sOptions);
    // Sets an Integer property read during an import, translating asset ids.
    void ResolveAssetReferences(EyeProperty& rProperty, uint32_t uValue, const STreeImportContext& sContext);

    // Clipboard and templates -----------------------------------------------------------------------------
    void CopySelection(EyeMasterXMLInterface* pTarget, bool bCut);
    void Duplicate();
    void Paste(EyeMasterXMLInterface* pSource);
    void PasteInto();
    CGenerator* PasteFromXml(EyePropertyContainer* pObject);
    bool SaveAsTemplate(const std::string& strPath);
    bool LoadTemplate(const std::string& strPath, bool bQuiet, bool bNoSelect);
    bool ReadTemplate(const std::string& strPath, std::vector<CGenerator*>& vParents);
    bool SaveIncremental();

    // Undo buffer ---------------------------------------------------------------------------------------------
    // Records the object in the open step (opening one when none is open) before it changes.
    void AddUndo(EyePropertyContainer* pObject, const std::string& strName, bool bCreated);
    // Closes the open step.
    void FlushPendingUndo();
    // An undo step is open (objects were recorded since the last close).
    bool HasPendingUndo() const { return !m_mapPendingUndo.empty(); }
    // Restores the newest step of vFrom; with pTo, first pushes the opposite step onto it.
    void RestoreUndoSnapshot(std::vector<SUndoRecord>& vFrom, std::vector<SUndoRecord>* pTo);
    // The application's undo and redo.
    void Undo() { RestoreUndoSnapshot(m_vUndo, &m_vRedo); }
    void Redo() { RestoreUndoSnapshot(m_vRedo, &m_vUndo); }
    // Closes the open step and restores it without an opposite step; empties the redo stack.
    void RevertToLastUndoState();
    // Writes the present state of every live object the snapshot has a record for.
    void CopyObjectStates(EyeMasterXMLInterface& xmlSnapshot, EyeMasterXMLInterface& xmlOut);
    void ClearUndoStacks(bool bUndo, bool bRedo);
    // The action names of the newest undo and redo steps; empty when there is none.
    std::string GetUndoName() const { return m_vUndo.empty() ? std::string() : m_vUndo.back().m_strName; }
    std::string GetRedoName() const { return m_vRedo.empty() ? std::string() : m_vRedo.back().m_strName; }
    // The state the newest undo step leads to (0 without one).
    uint64_t GetUndoState() const { return m_vUndo.empty() ? 0 : m_vUndo.back().m_nState; }

    // Data ----------------------------------------------------------------------------------------------------
    CTreeModel m_cTreeModel;
    std::string m_strFileName;
    bool m_bModified = false;
    // Folder (with a trailing separator) file names in property values are relative to while a write or
    // read runs.
    std::string m_strBaseFolder;
    // Folder of the file last opened or saved.
    std::string m_strDocumentFolder;
    // The serializer guard.
    bool m_bSerializerBusy = false;
    // Objects created by the current read, by the GUID text their record carries.
    std::map<std::string, EyeDisplayObject*> m_mapGuidToObject;
    bool m_bSerializing = false;
    bool m_bLoading = false;
    bool m_bLoadingFile = false;
    bool m_bCopyAssets = false;
    bool m_bWriteEngineBlock = false;
    std::string m_strTextureSaveFormat = "PNG";
    // Objects recorded in the open undo step, with their created flag.
    std::map<EyePropertyContainer*, bool> m_mapPendingUndo;
    std::vector<SUndoRecord> m_vUndo;
    std::vector<SUndoRecord> m_vRedo;
    // How closing steps compress their snapshots.
    TUndoCompressor m_pfnCompressUndo = &CompressUndoSnapshot;
    bool m_bRestoringUndo = false;
    std::string m_strRestoringUndoName;
    std::set<EyeDisplayObject*> m_setSelection;
    std::vector<std::set<EyeDisplayObject*>> m_vSelectionUndo;
    std::vector<std::set<EyeDisplayObject*>> m_vSelectionRedo;
    bool m_bSmartSave = false;
    // Quick game-export settings: export type -> options text.
    std::map<std::string, std::string> m_mapQuickSaveSettings;
    // The state the last save wrote (0: the state after opening or creating the document) and the
    // number of the next undo step.
    uint64_t m_nSavedUndoState = 0;
    uint64_t m_nNextUndoState = 1;

    // The undo stack holds at most this many steps.
    static constexpr size_t c_nMaxUndoSteps = 100;

  private:
    // What a file read does, so that one body serves the check on a scratch document and the real read.
    enum class EFileRead
    {
        eImport,
        eTemplate,
    };
    // The arguments of one template read.
    struct STemplateRead
    {
        bool m_bQuiet = false;
        bool m_bNoSelect = false;
        bool m_bRecordUndo = false;
        int m_nLevelOffset = 0;
        CGenerator* m_pParent = nullptr;
        std::vector<CGenerator*>* m_pLoaded = nullptr;
    };

    // A document for checking a file before the real read: a model with a template of every kind this
    // document's model has.
    void PrepareCheckDocument(const CTreeDocument& rOriginal);
    // Reads the file's body into a scratch document with damage checks; true when nothing was damaged.
    // The damage found is returned for the message.
    bool CheckFileBody(EyeMasterXMLInterface& xml, EFileRead eRead, const STreeImportOptions* pOptions,
                       SReadDamage& rDamage);
    // The bodies of the three file reads (after the file was loaded and its root checked). The open
    // reads into a model emptied by ReadOpenedFile.
    bool ReadOpenBody(EyeMasterXMLInterface& xml, const std::string& strVersion);
    // Reads an opened file's body once, straight into the document: the model's objects are set aside
    // and what the read overwrites in place (the single objects' records, header settings) is kept
    // first. A file with damage, or without a working model, is taken out again and everything kept is
    // put back, so that the open model stays as it was; otherwise the set-aside objects are deleted.
    // rDamage may already hold damage of the header values Open read itself. True when the file's model
    // replaced the document's.
    bool ReadOpenedFile(EyeMasterXMLInterface& xml, const std::string& strVersion, SReadDamage& rDamage);
    // The records of the document's single objects (the document, asset library, light, wind object,
    // rule script) as an undo snapshot holds them, written into a new document / read back in place.
    void WriteSingletonRecords(EyeMasterXMLInterface& xml);
    void ReadSingletonRecords(EyeMasterXMLInterface& xml);
    bool ReadImportBody(EyeMasterXMLInterface& xml, const std::string& strVersion,
                        const STreeImportOptions& sOptions);
    void ReadTemplateBody(EyeMasterXMLInterface& xml, const STemplateRead& sRead);
    // Checks for damage the header values Open reads before the damage of its read is collected (the
    // scene unit Open checks as it reads it).
    void CheckHeaderValues(EyeMasterXMLInterface& xml);
    // Writes the whole model document (Save steps 6 to 9).
    void BuildModelDocument(EyeMasterXMLInterface& xml, bool bAutosave);
    // Writes the document to the path through a temporary file in the same folder.
    bool WriteDocumentFile(const EyeMasterXMLInterface& xml, const std::string& strPath, std::string& strError);
    // Records an object for undo during a file operation (the guard and flags are lifted around it).
    void RecordDuringRead(EyePropertyContainer* pObject, const std::string& strName, bool bCreated);
    // Reads the properties of a record (the two passes).
    void ReadPropertyRecords(EyeMasterXMLInterface& xml, EyePropertyContainer* pObject,
                             CGenerator* pTargetGenerator, STreeImportContext* pImport);
    // Writes the property records of an object.
    void WritePropertyRecords(EyePropertyContainer* pObject, EyeMasterXMLInterface& xml, bool bGeneratorsOnly);
    // A Filename value of a save that copies assets: copies the file beside the model and answers the
    // name to store.
    std::string CopyAssetForSave(const std::string& strPath);
    // Moves the current selection onto vTo and selects the newest recorded one of vFrom (none: nothing).
    void StepSelectionHistory(std::vector<std::set<EyeDisplayObject*>>& vFrom,
                              std::vector<std::set<EyeDisplayObject*>>& vTo);
    // The model's operations a document needs, in one place.
    void DeleteModelObjects(const std::vector<EyeBase*>& vObjects);
    void DeleteAllModelObjects();
    void SetAllModelSelected(bool bSelected);
    void CollectSelectedObjects(std::vector<EyeDisplayObject*>& vSelected);
    std::string MakeUniqueGeneratorName(const std::string& strName, const CGenerator* pGenerator) const;
    bool UsesSmartSave() const;
    void ApplyDrawFlags(uint32_t uiFlags);
    void FinishModelRead();
    void ApplyWarning(const std::string& strText) const;

    // Records a read leaves out as damaged (a node of another kind than its generator's), kept until
    // the read ends: ReportLeftOutRecords prints one message for them all and forgets them.
    void NoteLeftOutRecord(const std::string& strDescription);
    void ReportLeftOutRecords();
    int m_nLeftOutRecords = 0;
    std::string m_strFirstLeftOut;

    // A scratch document checking a file prints nothing and records nothing.
    bool m_bCheckOnly = false;
    // A read created generators: FinishModelRead refreshes the asset choice lists of the whole model.
    bool m_bAssetChoicesStale = false;
};

// The name of the next incremental save: "oak.gxm" -> "oak_001.gxm", "oak_12.gxm" -> "oak_013.gxm".
std::string IncrementFileName(const std::string& strPath);
// The folder part of a path: up to and including the last "/" or "\", empty without one.
std::string GetDocumentFolder(const std::string& strPath);
// The absolute folder of a path, with a trailing "/".
std::string GetAbsoluteFolder(const std::string& strPath);
// The one rule by which stored file names become paths. "*" + path gives the path itself; a path
// that is absolute already (a leading "/" or backslash, a drive or scheme ":" anywhere, a network
// "//") comes back unchanged; any other is joined to the base folder (a separator put in between when the
// base has none) and normalised. An empty path, or a relative one without a base folder, comes back
// unchanged.
std::string MakeAbsolutePath(const std::string& strPath, const std::string& strBaseFolder);
// A stored form of an absolute file path: relative to the base folder. An empty path, a relative one, or any
// path when there is no base folder, comes back unchanged.
std::string MakeRelativePath(const std::string& strPath, const std::string& strBaseFolder);

// The clipboard of generators and scene objects, shared by every tree document.
extern EyeMasterXMLInterface g_cClipboard;
// The last copy wrote exactly one generator and nothing else.
extern bool g_bClipboardHasOneGenerator;
