#pragma once
// Helpers of the persistence tests: an application object that answers the undo and model-file
// questions and keeps what is printed, a small vertex-edit record registered through the vertex-edit
// services, and document helpers.

#include "eye/EyePropertyContainer.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/FreehandData.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "support/HeadlessApp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PersistTest
{
// Takes the registered application object off its place (first base of CScopedApp, so that the
// headless application constructed after it registers itself).
struct SAppDetacher
{
    SAppDetacher()
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
    }
    EyeSysApp* m_pPrevious;
};

// Stands in for the application while it lives, keeping what is printed; the application registered
// before comes back afterwards.
class CScopedApp : private SAppDetacher, public CHeadlessApp
{
  public:
    explicit CScopedApp(bool bEcho = false)
    {
        SetEcho(bEcho);
        BeginCapture();
    }
    ~CScopedApp() override
    {
        EndCapture();
        g_pSysApp = m_pPrevious;
    }

    bool IsRestoringUndo() override { return m_bRestoringUndo; }
    // Curve cells as curve properties, UV-patch cells as Integer stand-ins, when asked to.
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool bPersistent) override
    {
        if (!m_bMakesRowProperties || pOwner == nullptr)
            return CHeadlessApp::CreateRowProperty(nType, pOwner, strName, bPersistent);
        if (nType == EyeProperty::eCurve)
            return AddSplineProperty(pOwner, strName);
        return pOwner->CreateProperty(strName, EyeProperty::eInteger, bPersistent);
    }
    bool IsReadingModelFile() override { return m_bReadingModelFile; }

    // Everything printed since the last call.
    std::string TakeOutput()
    {
        std::string strText = EndCapture();
        BeginCapture();
        return strText;
    }

    bool m_bRestoringUndo = false;
    bool m_bMakesRowProperties = false;
    bool m_bReadingModelFile = false;
};

// A vertex-edit record of the tests: a list of moved vertex numbers and what it was bound to.
struct STestVertexEdits
{
    int32_t m_nSkin = -1;
    int32_t m_nLod = -1;
    std::vector<int32_t> m_vMoved;
    CNode* m_pBoundNode = nullptr;
    CSkin* m_pBoundSkin = nullptr;
};

inline STestVertexEdits& AsTest(SVertexEdits& rEdits)
{
    return *reinterpret_cast<STestVertexEdits*>(&rEdits);
}

// Registers the test record with the vertex-edit services while it lives.
class CScopedVertexEditServices
{
  public:
    CScopedVertexEditServices()
    {
        m_sPrevious = g_sVertexEditServices;
        g_sVertexEditServices.m_pfnCreate = [](int32_t nSkin, int32_t nLod)
        {
            STestVertexEdits* pEdits = new STestVertexEdits;
            pEdits->m_nSkin = nSkin;
            pEdits->m_nLod = nLod;
            return std::shared_ptr<SVertexEdits>(reinterpret_cast<SVertexEdits*>(pEdits), [](SVertexEdits* p)
                                                 { delete reinterpret_cast<STestVertexEdits*>(p); });
        };
        g_sVertexEditServices.m_pfnBindToMesh =
            [](SVertexEdits& rEdits, CNode* pNode, CSkin* pSkin, int32_t, int32_t)
        {
            AsTest(rEdits).m_pBoundNode = pNode;
            AsTest(rEdits).m_pBoundSkin = pSkin;
            return false;
        };
        g_sVertexEditServices.m_pfnHasEdits = [](const SVertexEdits& rEdits)
        { return !reinterpret_cast<const STestVertexEdits*>(&rEdits)->m_vMoved.empty(); };
        g_sVertexEditServices.m_pfnSave = [](SVertexEdits& rEdits, EyeMasterXMLInterface* pXml)
        {
            const std::vector<int32_t>& v = AsTest(rEdits).m_vMoved;
            pXml->WriteInt("Count", static_cast<int>(v.size()));
            pXml->WriteBinary("Moved", v.data(), static_cast<int>(v.size() * 4));
        };
        g_sVertexEditServices.m_pfnLoad = [](SVertexEdits& rEdits, EyeMasterXMLInterface* pXml)
        {
            std::vector<int32_t>& v = AsTest(rEdits).m_vMoved;
            v.assign(static_cast<size_t>(pXml->ReadInt("Count", 0)), 0);
            pXml->ReadBinary("Moved", v.data(), static_cast<int>(v.size() * 4));
        };
    }
    ~CScopedVertexEditServices() { g_sVertexEditServices = m_sPrevious; }

  private:
    SVertexEditServices m_sPrevious;
};

// The names of the cursor's child elements, in document order.
inline std::vector<std::string> ChildNames(EyeXMLInterface& rXml)
{
    std::vector<std::string> vNames;
    if (rXml.FirstChild())
    {
        do
            vNames.push_back(rXml.GetName());
        while (rXml.NextSibling());
        rXml.Parent();
    }
    return vNames;
}

// A document whose root element is a node's record written by the node.
inline std::string SaveNodeRecord(CNode& rNode)
{
    EyeMasterXMLInterface doc;
    doc.NewDocument("Node", std::string());
    rNode.Save(&doc);
    return doc.SaveToString();
}

// Loads a record text into the node (cursor on the record's root).
inline void LoadNodeRecord(CNode& rNode, const std::string& strText)
{
    EyeMasterXMLInterface doc;
    doc.LoadFromString(strText);
    rNode.Load(&doc);
}

// A record document from hand-written XML text of the root element "Node".
inline void LoadNodeXml(CNode& rNode, const std::string& strBody)
{
    LoadNodeRecord(rNode, "<?xml version=\"1.0\"?><Node>" + strBody + "</Node>");
}

// Standard base64 of raw bytes.
inline std::string Base64(const void* pData, int nLength)
{
    std::string strText;
    EyeBase64Encode(pData, nLength, strText);
    return strText;
}
} // namespace PersistTest
