#pragma once
// The records of a tree document's undo and redo stacks. A record holds an XML snapshot of every object
// an undoable step touched, in its state before the step's first change, in the model-file layout;
// once the step is closed only the compressed snapshot text is kept (the snapshot itself when it
// cannot be compressed).

#include "eye/EyeGuid.h"

#include <cstdint>
#include <string>
#include <vector>

class EyeMasterXMLInterface;
class EyePropertyContainer;

class CTreeModel;

// The kind codes of objects a step created, found again by kind and GUID.
enum EUndoObjectKind : int32_t
{
    eUndoGenerator = 0,
    eUndoLink = 1,
    eUndoForce = 2,
    eUndoNode = 3,
    eUndoCollisionObject = 4,
    eUndoSceneCamera = 5,
    eUndoOther = 6,
};

// An object created during a step.
struct SUndoObjectRef
{
    int32_t m_eKind = eUndoOther;
    EyeGuid m_aGuid;
};

// The kind code of an object (the first matching class of generator, link, force, node, collision
// object, scene camera; eUndoOther otherwise). Collision objects and cameras are recognised as the
// framework objects of the model's entries, so only with a model.
int32_t GetUndoObjectKind(EyePropertyContainer* pObject, const CTreeModel* pModel = nullptr);

// One undo or redo step. Records do not free their buffers themselves: the document frees them when it
// drops a record (so that records can be moved between the stacks by value).
struct SUndoRecord
{
    // The snapshot while the step is open; null once it is closed, unless it could not be compressed.
    EyeMasterXMLInterface* m_pSnapshot = nullptr;
    // The snapshot text in Qt's compressed form once the step is closed; null while it is open and when
    // the compression failed.
    unsigned char* m_pCompressed = nullptr;
    int32_t m_nCompressedSize = 0;
    // The action name ("property change" ..., "multiple actions" for a mixed step).
    std::string m_strName;
    // The objects the step created, in recording order.
    std::vector<SUndoObjectRef> m_vCreated;
    // The GUIDs of the model's generators and links in list order as the step began (an undo record)
    // or as it was undone (its redo record): restoring the record gives the lists that order back, so
    // that an object a deletion took comes back at its place in its list (and in the model file).
    std::vector<EyeGuid> m_vGeneratorOrder;
    std::vector<EyeGuid> m_vLinkOrder;
    // The document state the step leads to (an undo record) or restores (its redo record): the document
    // compares it with the state of its last save to tell whether it is modified.
    uint64_t m_nState = 0;
};

// Frees a record's snapshot document and compressed text.
void FreeUndoRecord(SUndoRecord& rRecord);

// How a closing step's snapshot is compressed: its text in Qt's compressed form in a new array (freed
// with delete[]) of nSize bytes; null when it cannot be compressed.
using TUndoCompressor = unsigned char* (*)(const EyeMasterXMLInterface& xmlSnapshot, int& nSize);
// The documents' compressor: the snapshot text at zlib's fastest level (a step of a large model closes
// on the idle handler and is compressed again for every undo and redo, where the default level costs
// several times as long for a record only somewhat smaller). Null for an empty text, a text over 2 GB
// or a zlib failure.
unsigned char* CompressUndoSnapshot(const EyeMasterXMLInterface& xmlSnapshot, int& nSize);
