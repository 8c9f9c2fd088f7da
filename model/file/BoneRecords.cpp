/*
 * Writes and reads skeleton bones as XML and derives the values that depend on the bone tree: mass
 * with children, descendant count and depth. The derived values come from recursion over the child
 * lists, which must therefore be filled before FinishBoneTree runs. Reading works on copies and
 * replaces the caller's data only when everything was valid, and damage is reported to the read in
 * progress.
 */
#include "model/file/BoneRecords.h"

#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"

#include <string>

namespace
{
void WriteVector(EyeXMLInterface& xml, const char* szName, const EyeVec3& v)
{
    xml.AppendChild(szName);
    xml.WriteFloat("X", v.x);
    xml.WriteFloat("Y", v.y);
    xml.WriteFloat("Z", v.z);
    xml.Parent();
}

void ReadVector(EyeXMLInterface& xml, const char* szName, EyeVec3& v)
{
    // A missing element leaves the vector as it is and is not reported here.
    if (!xml.EnterChild(szName))
        return;
    v.x = ReadCheckedFloat(xml, "X", v.x);
    v.y = ReadCheckedFloat(xml, "Y", v.y);
    v.z = ReadCheckedFloat(xml, "Z", v.z);
    xml.Parent();
}
} // namespace

int32_t g_nNextBoneId = 1;
uint32_t g_uiSkeletonPass = 0;

void SBone::SetDepth(int32_t nDepth)
{
    m_nDepth = nDepth;
    for (SBone* pChild : m_aChildren)
        pChild->SetDepth(nDepth + 1);
}

float SBone::ComputeMassWithChildren()
{
    m_fMassWithChildren = m_fMass;
    for (SBone* pChild : m_aChildren)
        m_fMassWithChildren += pChild->ComputeMassWithChildren();
    return m_fMassWithChildren;
}

// The return value counts the bone itself, the stored one does not. For a root with two children,
// one of which has a child, the calls return 1, 2 and 1 from below, so the root stores 3 and
// returns 4.
int32_t SBone::CountDescendants()
{
    int32_t nCount = 0;
    for (SBone* pChild : m_aChildren)
        nCount += pChild->CountDescendants();
    m_nNumChildren = nCount;
    return nCount + 1;
}

void SBone::WriteXml(EyeXMLInterface& xml) const
{
    if (!xml.AppendChild("Bone"))
        return;
    xml.WriteIntAttribute("ID", m_nId);
    xml.WriteInt("ParentID", m_nParentId);
    xml.WriteFloat("Radius", m_fRadius);
    xml.WriteFloat("Mass", m_fMass);
    xml.WriteFloat("MassWithChildren", m_fMassWithChildren);
    xml.WriteInt("Depth", m_nDepth);
    xml.WriteInt("NumChildren", m_nNumChildren);
    xml.WriteBool("Breakable", m_bBreakable);
    WriteVector(xml, "Start", m_vStart);
    WriteVector(xml, "End", m_vEnd);
    xml.Parent();
}

bool SBone::ReadXml(EyeXMLInterface& xml)
{
    SReadDamage sDamage;
    // Starts as a copy so that members without an XML value, the child list and the end parameter,
    // survive the final assignment.
    SBone sRead = *this;
    {
        // Gathers this bone's damage in sDamage. The scope must close before the report below,
        // which is meant for the outer read.
        CReadDamageScope cScope(sDamage);
        sRead.m_nId = ReadCheckedIntAttribute(xml, "ID", m_nId);
        sRead.m_nParentId = ReadCheckedInt(xml, "ParentID", m_nParentId);
        sRead.m_fRadius = ReadCheckedFloat(xml, "Radius", m_fRadius);
        sRead.m_fMass = ReadCheckedFloat(xml, "Mass", m_fMass);
        sRead.m_fMassWithChildren = ReadCheckedFloat(xml, "MassWithChildren", m_fMassWithChildren);
        sRead.m_nDepth = ReadCheckedInt(xml, "Depth", m_nDepth);
        sRead.m_nNumChildren = ReadCheckedInt(xml, "NumChildren", m_nNumChildren);
        sRead.m_bBreakable = xml.ReadBool("Breakable", m_bBreakable);
        ReadVector(xml, "Start", sRead.m_vStart);
        ReadVector(xml, "End", sRead.m_vEnd);
        if (sRead.m_nDepth < 0 || sRead.m_nNumChildren < 0)
            ReportReadDamage("Bone", std::to_string(sRead.m_nId));
    }
    if (sDamage.m_nCount > 0)
    {
        // Passed on to the read in progress.
        ReportReadDamage("Bone", sDamage.m_strFirst);
        return false;
    }
    *this = sRead;
    return true;
}

// A cycle in the child lists would make these recursions endless.
void FinishBoneTree(SBone& rRoot)
{
    rRoot.ComputeMassWithChildren();
    rRoot.CountDescendants();
    rRoot.SetDepth(0);
}

void WriteBonesXml(EyeXMLInterface& xml, const std::vector<SBone>& vBones)
{
    if (!xml.AppendChild("Bones"))
        return;
    xml.WriteIntAttribute("Count", static_cast<int>(vBones.size()));
    for (const SBone& sBone : vBones)
        sBone.WriteXml(xml);
    xml.Parent();
}

bool ReadBonesXml(EyeXMLInterface& xml, std::vector<SBone>& vBones)
{
    if (!xml.EnterChild("Bones"))
        return false;
    const int32_t nCount = ReadCheckedIntAttribute(xml, "Count", -1);
    std::vector<SBone> vRead;
    bool bValid = true;
    if (xml.FirstChild())
    {
        do
        {
            // In a do-while loop, continue jumps to the condition, so other elements are skipped
            // and the cursor still advances.
            if (xml.GetName() != "Bone")
                continue;
            // The count was checked against the elements only at the end: stop at an absurd list early.
            if (nCount >= 0 && vRead.size() >= static_cast<size_t>(nCount))
            {
                ReportReadDamage("Bones Count", std::to_string(nCount));
                bValid = false;
                break;
            }
            SBone sBone;
            // A damaged bone does not end the loop, so damage in later bones is reported as well.
            if (!sBone.ReadXml(xml))
                bValid = false;
            vRead.push_back(sBone);
        } while (xml.NextSibling());
        xml.Parent();
    }
    xml.Parent();
    // The count names exactly the bones that follow.
    if (bValid && (nCount < 0 || static_cast<size_t>(nCount) != vRead.size()))
    {
        ReportReadDamage("Bones Count", std::to_string(nCount));
        bValid = false;
    }
    if (!bValid)
        return false;
    vBones.swap(vRead);
    return true;
}
