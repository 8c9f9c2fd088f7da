// The leaf-mesh node record in the model file and its second values.

#include "generators/leaf/LeafMeshNode.h"

#include "eye/EyeXMLInterface.h"

// Saves and loads the leaf type override, maps old property indices, and exposes the type by row
// and its override by position.
void CLeafMeshNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    if (pXml != nullptr && m_nLeafTypeOverride != 0)
        pXml->WriteInt("AltOffset", m_nLeafTypeOverride);
}

void CLeafMeshNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    // Save omits a zero override, so a missing entry must read back as 0.
    m_nLeafTypeOverride = pXml != nullptr ? pXml->ReadInt("AltOffset", 0) : 0;
    Invalidate();
}

// Old indices 9, 10, 24 and 25 have no counterpart and give -1; later ones close the gaps, so 11
// becomes 9 and 26 becomes 22.
int32_t CLeafMeshNode::MapLegacyPropertyIndex(int32_t nIndex)
{
    if (nIndex <= 8)
        return nIndex;
    if (nIndex <= 10)
        return -1;
    if (nIndex <= 23)
        return nIndex - 2;
    if (nIndex <= 25)
        return -1;
    return nIndex - 4;
}

void CLeafMeshNode::SetSecondValueByRow(int32_t nRow, int32_t nValue)
{
    if (nRow == 0)
        m_nLeafType = nValue;
}

int32_t CLeafMeshNode::GetSecondValueByRow(int32_t nRow)
{
    return nRow == 0 ? m_nLeafType : 0;
}

void CLeafMeshNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    if (nPosition == 0)
        m_nLeafTypeOverride = nValue;
}

int32_t CLeafMeshNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nLeafTypeOverride : 0;
}

bool CLeafMeshNode::IsSecondValueEmpty(int32_t nPosition)
{
    // Zero means no override.
    return nPosition != 0 || m_nLeafTypeOverride == 0;
}
