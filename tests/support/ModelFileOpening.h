#pragma once
// A model file opened into a document and computed as a saved copy of a sample is read back.

#include "eye/RandomTable.h"
#include "model/file/TreeDocument.h"
#include "support/SampleReadApp.h"

#include <string>

namespace TestSupport
{
// Opens the model file at strPath into rDocument and computes its whole model from the start of the
// program-wide random stream, so that the documents of one file compare; false when it does not open or
// compute.
inline bool OpenAndComputeModelFile(CSampleReadApp& rApp, CTreeDocument& rDocument,
                                    const std::string& strPath)
{
    g_nNodeRandomIndex = 0;
    rApp.m_pDocument = &rDocument;
    const bool bOpened = rDocument.Open(strPath, false);
    rApp.m_pDocument = nullptr;
    if (!bOpened)
        return false;
    rDocument.m_cTreeModel.MarkAllDirty();
    return rDocument.m_cTreeModel.ComputeModel();
}
} // namespace TestSupport
