/*
 * Loads an FBX document into records, numbered objects and connections, then answers queries about
 * it at a given time in seconds: transforms, curve values, deformed mesh points and camera
 * settings. Read or ReadBytes has to succeed first, because they fill the object list, the two
 * connection indexes and the selected animation stack that the queries share. Sources and
 * Destinations walk the connections; AnimatedNumber finds a curve through them and CurveValue
 * evaluates it. LocalTransform and WorldTransform turn those numbers into matrices, which the
 * skins use to move points. DeformControlPoints tries a vertex cache first, then blend shapes,
 * then skins, and reports trouble as text in a list. SelectStack decides which layer later queries
 * take their curves from.
 */
#include "platform/fbx/FbxFileScene.h"

#include "platform/fbx/FbxReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// Pi / 180. The file's angles are in degrees, while std::cos, std::sin and std::tan take radians.
constexpr double c_dRadiansPerDegree = 0.017453292519943295;

using TPoint = std::array<double, 3>;

// The object's name without its class: "Name\0\1Class" (binary) or "Class::Name" (text).
std::string ObjectName(const std::string& strStored)
{
    // The length 2 is needed because the literal starts with a zero byte: built without it the
    // string would be empty, find would match at position 0 and every name would come out empty.
    const size_t uiBinary = strStored.find(std::string("\0\1", 2));
    if (uiBinary != std::string::npos)
        return strStored.substr(0, uiBinary);
    // In the text form the class comes first, so "Model::Cube" gives "Cube". A name with neither
    // separator is returned whole.
    const size_t uiText = strStored.find("::");
    return uiText != std::string::npos ? strStored.substr(uiText + 2) : strStored;
}

// Reads 16 numbers stored column by column, so values 12 to 14 land in the fourth column as the
// translation. A list of any other length gives a default FbxMatrix, which the helpers below treat
// as the identity.
FbxMatrix MatrixFromFile(const std::vector<double>& v)
{
    FbxMatrix M;
    if (v.size() != 16)
        return M;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            M.m[r][c] = v[size_t(c * 4 + r)];
    return M;
}

// Matrices here act on column vectors, so the offset sits in the fourth column and in a product
// the rightmost matrix acts first. Only these three cells are set; the rest relies on a new
// FbxMatrix being the identity.
FbxMatrix Translation(const double t[3])
{
    FbxMatrix M;
    for (int k = 0; k < 3; ++k)
        M.m[k][3] = t[k];
    return M;
}

FbxMatrix Scaling(const double s[3])
{
    FbxMatrix M;
    for (int k = 0; k < 3; ++k)
        M.m[k][k] = s[k];
    return M;
}

FbxMatrix AxisRotation(int nAxis, double dDegrees)
{
    FbxMatrix M;
    const double c = std::cos(dDegrees * c_dRadiansPerDegree), s = std::sin(dDegrees * c_dRadiansPerDegree);
    // The two axes that turn, taken in cyclic order so that the sign of the sine is right for each
    // axis. For the Y axis (1) they are Z (2) and X (0), which puts -s in row 2, column 0 and s in
    // row 0, column 2.
    const int a = (nAxis + 1) % 3, b = (nAxis + 2) % 3;
    M.m[a][a] = c;
    M.m[a][b] = -s;
    M.m[b][a] = s;
    M.m[b][b] = c;
    return M;
}

// Euler angles in one of the six orders (0 XYZ, 1 XZY, 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX: the first letter
// turns first).
FbxMatrix EulerRotation(const double r[3], int nOrder)
{
    static const int s_aanOrder[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    // An order number outside 0 to 5 is treated as XYZ instead of reading past the table.
    const int* pn = s_aanOrder[nOrder >= 0 && nOrder < 6 ? nOrder : 0];
    // The axis that turns first stands rightmost, next to the point. Order 0 therefore gives Z * Y
    // * X, and the angles are picked by axis, not by their place in the order.
    return AxisRotation(pn[2], r[pn[2]]) * AxisRotation(pn[1], r[pn[1]]) * AxisRotation(pn[0], r[pn[0]]);
}

// Treats the point as having a fourth coordinate of 1, so the translation counts. The bottom row
// is not read and nothing is divided by it, so M has to be affine.
TPoint Apply(const FbxMatrix& M, const TPoint& p)
{
    TPoint q;
    for (int r = 0; r < 3; ++r)
        q[size_t(r)] = M.m[r][0] * p[0] + M.m[r][1] * p[1] + M.m[r][2] * p[2] + M.m[r][3];
    return q;
}

// Quaternion (x, y, z, w) of a matrix's rotation (columns normalised first).
std::array<double, 4> RotationQuaternion(const FbxMatrix& M)
{
    double a[3][3];
    for (int c = 0; c < 3; ++c)
    {
        // Dividing each column by its length takes the scale out, since the formulas below hold
        // only for unit axes. A column of length 0 is replaced by the matching identity axis to
        // avoid dividing by zero.
        const double d = std::sqrt(M.m[0][c] * M.m[0][c] + M.m[1][c] * M.m[1][c] + M.m[2][c] * M.m[2][c]);
        for (int r = 0; r < 3; ++r)
            a[r][c] = d > 0.0 ? M.m[r][c] / d : (r == c ? 1.0 : 0.0);
    }
    std::array<double, 4> q;
    // Four equivalent formulas follow, and the choice keeps the divisor s away from 0. Without
    // rotation the trace is 3, s is sqrt(4) * 2 = 4 and w is 0.25 * 4 = 1.
    const double dTrace = a[0][0] + a[1][1] + a[2][2];
    if (dTrace > 0.0)
    {
        const double s = std::sqrt(dTrace + 1.0) * 2.0;
        q = {(a[2][1] - a[1][2]) / s, (a[0][2] - a[2][0]) / s, (a[1][0] - a[0][1]) / s, 0.25 * s};
    }
    else if (a[0][0] > a[1][1] && a[0][0] > a[2][2])
    {
        // For a trace of 0 or less the largest diagonal entry picks the formula. A half turn about
        // X has the diagonal 1, -1, -1 and trace -1; here s becomes 4 and the result is (1, 0, 0,
        // 0), where the trace formula would have divided by 0.
        const double s = std::sqrt(1.0 + a[0][0] - a[1][1] - a[2][2]) * 2.0;
        q = {0.25 * s, (a[0][1] + a[1][0]) / s, (a[0][2] + a[2][0]) / s, (a[2][1] - a[1][2]) / s};
    }
    else if (a[1][1] > a[2][2])
    {
        const double s = std::sqrt(1.0 + a[1][1] - a[0][0] - a[2][2]) * 2.0;
        q = {(a[0][1] + a[1][0]) / s, 0.25 * s, (a[1][2] + a[2][1]) / s, (a[0][2] - a[2][0]) / s};
    }
    else
    {
        const double s = std::sqrt(1.0 + a[2][2] - a[0][0] - a[1][1]) * 2.0;
        q = {(a[0][2] + a[2][0]) / s, (a[1][2] + a[2][1]) / s, 0.25 * s, (a[1][0] - a[0][1]) / s};
    }
    return q;
}

// Hamilton product with w stored last. The order matters: as rotations, a * b turns by b first and
// then by a.
std::array<double, 4> QuaternionProduct(const std::array<double, 4>& a, const std::array<double, 4>& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// A dual quaternion: rotation part and dual part (half the translation times the rotation).
struct SDualQuaternion
{
    // Both parts start at zero, not at the unit rotation, so that Add can build a weighted sum
    // from nothing. Such a sum has to go through Normalise before Deform can use it.
    std::array<double, 4> m_qReal = {0, 0, 0, 0}, m_qDual = {0, 0, 0, 0};

    // Keeps only the rotation and translation of M; RotationQuaternion removes the scale, so a
    // scaling joint does not scale the points on this path.
    static SDualQuaternion FromMatrix(const FbxMatrix& M)
    {
        SDualQuaternion d;
        d.m_qReal = RotationQuaternion(M);
        // The translation as a quaternion with w = 0. It has to stand left of the rotation in the
        // product, matching a matrix that rotates first and translates afterwards.
        const std::array<double, 4> t = {M.m[0][3], M.m[1][3], M.m[2][3], 0.0};
        d.m_qDual = QuaternionProduct(t, d.m_qReal);
        for (double& v : d.m_qDual)
            v *= 0.5;
        return d;
    }
    // Adds o scaled by w without checking signs. A quaternion and its negative are the same
    // rotation but cancel in a sum, so the caller passes a negative w when o points the other way.
    void Add(const SDualQuaternion& o, double w)
    {
        for (int k = 0; k < 4; ++k)
        {
            m_qReal[size_t(k)] += o.m_qReal[size_t(k)] * w;
            m_qDual[size_t(k)] += o.m_qDual[size_t(k)] * w;
        }
    }
    bool Normalise()
    {
        // Both parts are divided by the length of the real part alone, which keeps the translation
        // in proportion to the rotation.
        const double d = std::sqrt(m_qReal[0] * m_qReal[0] + m_qReal[1] * m_qReal[1] +
                                   m_qReal[2] * m_qReal[2] + m_qReal[3] * m_qReal[3]);
        // Written as a negated comparison so that a length that is not a number fails too. On
        // failure both parts stay as they were.
        if (!(d > 0.0))
            return false;
        for (int k = 0; k < 4; ++k)
        {
            m_qReal[size_t(k)] /= d;
            m_qDual[size_t(k)] /= d;
        }
        return true;
    }
    // Needs a real part of length 1, because the conjugate stands in for the inverse. For a pure
    // shift by (2, 0, 0) the real part is (0, 0, 0, 1) and the dual part (1, 0, 0, 0), so qT is
    // (1, 0, 0, 0) and doubling it gives the shift back.
    TPoint Deform(const TPoint& p) const
    {
        // Rotate by the real part, then translate by 2 x dual x conjugate(real).
        const std::array<double, 4> qConj = {-m_qReal[0], -m_qReal[1], -m_qReal[2], m_qReal[3]};
        const std::array<double, 4> qP = {p[0], p[1], p[2], 0.0};
        const std::array<double, 4> qR = QuaternionProduct(QuaternionProduct(m_qReal, qP), qConj);
        const std::array<double, 4> qT = QuaternionProduct(m_qDual, qConj);
        return {qR[0] + 2.0 * qT[0], qR[1] + 2.0 * qT[1], qR[2] + 2.0 * qT[2]};
    }
};

std::string ReadWholeFile(const std::string& strPath, bool& rbOpened)
{
    // Binary mode keeps the bytes as they are on platforms that translate line ends; the lengths
    // and offsets in a binary FBX file would not survive that.
    std::ifstream cFile(strPath, std::ios::binary);
    // Taken before reading, since reading to the end changes the stream's state. An empty file
    // thus counts as opened and returns an empty string.
    rbOpened = cFile.good();
    return std::string((std::istreambuf_iterator<char>(cFile)), std::istreambuf_iterator<char>());
}

bool Finite(const TPoint& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}
} // namespace

// Given pBytes, parses those and does not open strPath. The path still matters then, because its
// folder is where relative cache names are looked up.
bool FbxFileScene::Read(const std::string& strPath, std::string& rstrError, const std::string* pBytes)
{
    std::string strRead;
    if (pBytes == nullptr)
    {
        bool bOpened = false;
        strRead = ReadWholeFile(strPath, bOpened);
        if (!bOpened)
        {
            rstrError = "it cannot be opened";
            return false;
        }
        pBytes = &strRead;
    }
    const size_t uiSlash = strPath.find_last_of('/');
    // "a/b/x.fbx" gives "a/b" and "x.fbx" gives ".". For "/x.fbx" the folder is empty, which still
    // works because ReadVertexCache puts a slash between folder and name.
    m_strFolder = uiSlash == std::string::npos ? std::string(".") : strPath.substr(0, uiSlash);
    return ReadBytes(*pBytes, rstrError);
}

// Builds the lookup tables over the parsed records. Objects keep pointers into m_vRecords, and the
// stack list keeps pointers into m_vObjects, so neither vector may grow or be rearranged once this
// has returned.
bool FbxFileScene::ReadBytes(const std::string& strBytes, std::string& rstrError)
{
    if (!ReadFbxRecords(strBytes, m_vRecords, rstrError))
        return false;
    for (const FbxRecord& rTop : m_vRecords)
    {
        if (rTop.m_strName == "GlobalSettings")
            m_pGlobalSettings = &rTop;
        else if (rTop.m_strName == "Objects")
            for (const FbxRecord& r : rTop.m_vChildren)
            {
                // An object needs at least a number and a name. A string as first value means the
                // object is named instead of numbered, and no connection could be matched to it by
                // number.
                if (r.m_vValues.size() < 2 || r.m_vValues[0].m_cType == 'S')
                    continue;
                FbxFileObject sObject;
                sObject.m_nId = int64_t(FbxNumber(r.m_vValues[0]));
                sObject.m_strName = ObjectName(r.m_vValues[1].m_strBytes);
                sObject.m_strClass = r.m_strName;
                if (r.m_vValues.size() > 2)
                    sObject.m_strType = r.m_vValues[2].m_strBytes;
                sObject.m_pRecord = &r;
                // Stores a position and not a pointer, because m_vObjects is still growing and may
                // move its elements. emplace keeps an existing entry, so of two objects with the
                // same number Find returns the first.
                m_mapObjects.emplace(sObject.m_nId, m_vObjects.size());
                m_vObjects.push_back(std::move(sObject));
            }
        else if (rTop.m_strName == "Connections")
            for (const FbxRecord& r : rTop.m_vChildren)
            {
                if (r.m_strName != "C" || r.m_vValues.size() < 3)
                    continue;
                SConnection s;
                // A connection lists its kind, the child, the parent and, for kind "OP", the name
                // of the parent's property it feeds. For other kinds m_strProperty stays empty,
                // which is how Sources and Destinations recognise plain object links.
                s.m_nChild = int64_t(FbxNumber(r.m_vValues[1]));
                s.m_nParent = int64_t(FbxNumber(r.m_vValues[2]));
                if (r.m_vValues[0].m_strBytes == "OP" && r.m_vValues.size() > 3)
                    s.m_strProperty = r.m_vValues[3].m_strBytes;
                // The size before push_back is the position the new connection is about to take,
                // so both indexes have to be filled before it is appended.
                m_mapByParent.emplace(s.m_nParent, m_vConnections.size());
                m_mapByChild.emplace(s.m_nChild, m_vConnections.size());
                m_vConnections.push_back(std::move(s));
            }
    }
    // A 6.x file names its objects instead of numbering them: nothing of it can be followed here.
    if (m_vObjects.empty())
    {
        rstrError = "it holds no numbered objects";
        return false;
    }
    // Has to wait until all objects are read, since it collects pointers into m_vObjects.
    m_vStacks = ObjectsOf("AnimationStack");
    // The result is ignored on purpose of reading on: a file without animation stacks is still a
    // readable file.
    SelectStack(0);
    return true;
}

// Returns null for a number that has no object. Connections may name such numbers, so Sources and
// Destinations skip null results.
const FbxFileObject* FbxFileScene::Find(int64_t nId) const
{
    const auto it = m_mapObjects.find(nId);
    return it != m_mapObjects.end() ? &m_vObjects[it->second] : nullptr;
}

// Collects the objects connected into nId as children. A null szClass accepts any class, but a
// null szProperty does not accept any property: it selects only the links that go to the object
// itself. To follow a link into a property its exact name has to be given.
std::vector<const FbxFileObject*> FbxFileScene::Sources(int64_t nId, const char* szClass,
                                                        const char* szProperty) const
{
    std::vector<size_t> vConnections;
    for (auto [it, itEnd] = m_mapByParent.equal_range(nId); it != itEnd; ++it)
        vConnections.push_back(it->second);
    // Sorting the positions restores file order, which the index need not keep. Callers depend on
    // it: many take the first match, and a blend shape channel's targets are paired with their
    // full weights by position.
    std::sort(vConnections.begin(), vConnections.end());
    std::vector<const FbxFileObject*> vOut;
    for (size_t i : vConnections)
    {
        const SConnection& r = m_vConnections[i];
        if (szProperty != nullptr ? r.m_strProperty != szProperty : !r.m_strProperty.empty())
            continue;
        const FbxFileObject* p = Find(r.m_nChild);
        if (p != nullptr && (szClass == nullptr || p->m_strClass == szClass))
            vOut.push_back(p);
    }
    return vOut;
}

// The reverse of Sources: the objects nId is connected into, in file order. For a model asked with
// class "Model" the first result is the parent that WorldTransform climbs to.
std::vector<const FbxFileObject*> FbxFileScene::Destinations(int64_t nId, const char* szClass) const
{
    std::vector<size_t> vConnections;
    for (auto [it, itEnd] = m_mapByChild.equal_range(nId); it != itEnd; ++it)
        vConnections.push_back(it->second);
    std::sort(vConnections.begin(), vConnections.end());
    std::vector<const FbxFileObject*> vOut;
    for (size_t i : vConnections)
    {
        // Links to a property (a target's link to the camera it aims) make no parent.
        if (!m_vConnections[i].m_strProperty.empty())
            continue;
        const FbxFileObject* p = Find(m_vConnections[i].m_nParent);
        if (p != nullptr && (szClass == nullptr || p->m_strClass == szClass))
            vOut.push_back(p);
    }
    return vOut;
}

// Returns matches in file order. Unlike in Sources, szClass must not be null here, as it is
// compared directly.
std::vector<const FbxFileObject*> FbxFileScene::ObjectsOf(const char* szClass) const
{
    std::vector<const FbxFileObject*> vOut;
    for (const FbxFileObject& r : m_vObjects)
        if (r.m_strClass == szClass)
            vOut.push_back(&r);
    return vOut;
}

// Searches only the object's own property list. A value the file does not state for this object
// gives null, and the caller's default then applies. The first entry of a given name wins.
const FbxRecord* FbxFileScene::Property(const FbxFileObject& rObject, const std::string& strName)
{
    if (rObject.m_pRecord == nullptr)
        return nullptr;
    const FbxRecord* pList = FbxChild(*rObject.m_pRecord, "Properties70");
    if (pList == nullptr)
        return nullptr;
    for (const FbxRecord& r : pList->m_vChildren)
        if (r.m_strName == "P" && !r.m_vValues.empty() && r.m_vValues[0].m_strBytes == strName)
            return &r;
    return nullptr;
}

double FbxFileScene::PropertyNumber(const FbxFileObject& rObject, const std::string& strName, double dDefault)
{
    const FbxRecord* p = Property(rObject, strName);
    // A property entry holds its name, two type texts and flags in values 0 to 3, so the data
    // starts at value 4. A vector's X, Y and Z are values 4, 5 and 6, which is why other methods
    // add the component to 4.
    return p != nullptr && p->m_vValues.size() > 4 ? FbxNumber(p->m_vValues[4]) : dDefault;
}

std::string FbxFileScene::PropertyText(const FbxFileObject& rObject, const std::string& strName)
{
    const FbxRecord* p = Property(rObject, strName);
    return p != nullptr && p->m_vValues.size() > 4 ? p->m_vValues[4].m_strBytes : std::string();
}

double FbxFileScene::GlobalNumber(const std::string& strName, double dDefault) const
{
    if (m_pGlobalSettings == nullptr)
        return dDefault;
    // Wraps the settings record in a temporary object so that PropertyNumber can read it like any
    // other. The wrapper is never put in the object list.
    FbxFileObject sSettings;
    sSettings.m_pRecord = m_pGlobalSettings;
    return PropertyNumber(sSettings, strName, dDefault);
}

double FbxFileScene::FramesPerSecond() const
{
    // The FBX time modes by number (0 the default, 30 frames a second).
    static const double s_adRates[] = {30.0,   120.0,  100.0,       60.0,        50.0, 48.0,
                                       30.0,   30.0,   29.97002617, 29.97002617, 25.0, 24.0,
                                       1000.0, 23.976, 0.0,         96.0,        72.0, 59.94};
    const int nMode = int(GlobalNumber("TimeMode", 0.0));
    // A file without the setting gets mode 0 and thus 30. Mode 11 gives 24; a mode past the end of
    // the table falls through to 30.
    if (nMode == 14)
    {
        // Mode 14 takes its rate from a separate setting, and its table entry of 0.0 only holds
        // the place. A stated rate of 0 or less is replaced by 30, so callers can multiply by the
        // result.
        const double d = GlobalNumber("CustomFrameRate", 30.0);
        return d > 0.0 ? d : 30.0;
    }
    if (nMode >= 0 && nMode < int(std::size(s_adRates)) && s_adRates[nMode] > 0.0)
        return s_adRates[nMode];
    return 30.0;
}

std::string FbxFileScene::GetStackName(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetStackCount() ? m_vStacks[size_t(nIndex)]->m_strName : std::string();
}

// An index out of range returns false and keeps the current selection.
bool FbxFileScene::SelectStack(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetStackCount())
        return false;
    m_pStack = m_vStacks[size_t(nIndex)];
    const std::vector<const FbxFileObject*> vLayers = Sources(m_pStack->m_nId, "AnimationLayer");
    // Only the first layer in file order is used; further layers of the stack are not mixed in. A
    // stack without layers leaves no layer, so CurveNodeFor finds nothing and stored values apply.
    m_pLayer = vLayers.empty() ? nullptr : vLayers.front();
    return true;
}

void FbxFileScene::StackSpan(double& rdStart, double& rdStop) const
{
    // The file's times are in ticks, and dividing by the tick rate gives seconds. The global span
    // is the fallback for a stack that states no end of its own.
    rdStart = GlobalNumber("TimeSpanStart", 0.0) / c_dTicksPerSecond;
    rdStop = GlobalNumber("TimeSpanStop", 0.0) / c_dTicksPerSecond;
    // The presence of LocalStop decides for both ends: a stack that states only its stop starts at
    // 0 and not at the global start, so the two sources are not mixed.
    if (m_pStack != nullptr && Property(*m_pStack, "LocalStop") != nullptr)
    {
        rdStart = PropertyNumber(*m_pStack, "LocalStart", 0.0) / c_dTicksPerSecond;
        rdStop = PropertyNumber(*m_pStack, "LocalStop", 0.0) / c_dTicksPerSecond;
    }
}

// One property can have curve nodes from several stacks. Each candidate's layers are compared with
// the selected one, so that a value of another stack's animation is not picked up. Null means the
// property is not animated in this layer.
const FbxFileObject* FbxFileScene::CurveNodeFor(int64_t nObject, const std::string& strProperty) const
{
    if (m_pLayer == nullptr)
        return nullptr;
    for (const FbxFileObject* p : Sources(nObject, "AnimationCurveNode", strProperty.c_str()))
        for (const FbxFileObject* pLayer : Destinations(p->m_nId, "AnimationLayer"))
            if (pLayer == m_pLayer)
                return p;
    return nullptr;
}

// Evaluates one curve at a time in seconds. Before the first key and after the last the end value
// holds; in between, the flags of the key at the segment's start choose constant, cubic or
// straight interpolation. Key times are expected in rising order.
double FbxFileScene::CurveValue(const FbxFileObject& rCurve, double dSeconds) const
{
    const FbxRecord* pTimes = FbxChild(*rCurve.m_pRecord, "KeyTime");
    const FbxRecord* pValues = FbxChild(*rCurve.m_pRecord, "KeyValueFloat");
    if (pTimes == nullptr || pValues == nullptr || pTimes->m_vValues.empty() || pValues->m_vValues.empty())
        return PropertyNumber(rCurve, "d", 0.0);
    const std::vector<double> vTimes = FbxNumbers(pTimes->m_vValues[0]);
    const std::vector<double> vValues = FbxNumbers(pValues->m_vValues[0]);
    // Lists of unequal length are cut to the shorter one, so each key has both a time and a value.
    const size_t n = std::min(vTimes.size(), vValues.size());
    if (n == 0)
        return 0.0;
    // Each key's interpolation, and the slopes its cubic segment leaves and enters with, come from its
    // attribute group: KeyAttrRefCount says how many keys in a row share a group, KeyAttrFlags holds
    // each group's flags and KeyAttrDataFloat four values a group (right slope, next key's left slope,
    // packed weights, velocity; slopes in value per second).
    auto Numbers = [&](const char* szName)
    {
        const FbxRecord* pRecord = FbxChild(*rCurve.m_pRecord, szName);
        return pRecord != nullptr && !pRecord->m_vValues.empty() ? FbxNumbers(pRecord->m_vValues[0])
                                                                 : std::vector<double>();
    };
    const std::vector<double> vFlags = Numbers("KeyAttrFlags");
    const std::vector<double> vData = Numbers("KeyAttrDataFloat");
    const std::vector<double> vRefCounts = Numbers("KeyAttrRefCount");
    auto GroupOf = [&](size_t uiKey)
    {
        if (vRefCounts.empty())
            return size_t(0);
        // Runs through the groups adding up their key counts. With counts 3 and 2, keys 0 to 2
        // belong to group 0 and keys 3 and 4 to group 1. A key beyond the total takes the last
        // group, and without counts everything uses group 0.
        double dCount = 0.0;
        for (size_t g = 0; g < vRefCounts.size(); ++g)
        {
            dCount += vRefCounts[g];
            if (double(uiKey) < dCount)
                return g;
        }
        return vRefCounts.size() - 1;
    };
    constexpr int64_t c_nConstant = 0x02, c_nCubic = 0x08, c_nConstantNext = 0x100, c_nTcb = 0x200;
    constexpr int64_t c_nWeightedRight = 0x01000000, c_nWeightedNextLeft = 0x02000000;
    auto FlagsOf = [&](size_t uiKey)
    {
        const size_t g = GroupOf(uiKey);
        // Flags that are absent or not a number read as 0, which has neither the constant nor the
        // cubic bit and so makes the segment straight.
        return g < vFlags.size() && std::isfinite(vFlags[g]) ? int64_t(vFlags[g]) : int64_t(0);
    };
    auto Datum = [&](size_t uiKey, int nSlot)
    {
        // Each group owns four consecutive values, so slot 1 of group 2 is value 9. A value the
        // list does not reach, or one that is not a number, reads as 0.
        const size_t uiIndex = 4 * GroupOf(uiKey) + size_t(nSlot);
        return uiIndex < vData.size() && std::isfinite(vData[uiIndex]) ? vData[uiIndex] : 0.0;
    };
    // The slope (value a second) of the straight line from key a to key b.
    auto Chord = [&](size_t a, size_t b)
    {
        const double dSeconds = (vTimes[b] - vTimes[a]) / c_dTicksPerSecond;
        // Two keys at the same time, or in falling order, give slope 0 instead of dividing by
        // zero.
        return dSeconds > 0.0 ? (vValues[b] - vValues[a]) / dSeconds : 0.0;
    };
    // A TCB key's slopes (Kochanek-Bartels: tension, continuity and bias in its first three values)
    // from the chords to its neighbours; an end key takes its one chord for the missing one.
    auto TcbSlope = [&](size_t uiKey, bool bLeaving)
    {
        const double dIn =
            uiKey > 0 ? Chord(uiKey - 1, uiKey) : (uiKey + 1 < n ? Chord(uiKey, uiKey + 1) : 0.0);
        const double dOut = uiKey + 1 < n ? Chord(uiKey, uiKey + 1) : dIn;
        const double t = Datum(uiKey, 0), c = Datum(uiKey, 1), b = Datum(uiKey, 2);
        // Continuity bends the two sides of a key apart, so its sign flips for the arriving slope.
        // With all three parameters 0 both slopes are the mean of the chords: chords of 2 and 4
        // give 3.
        const double dC = bLeaving ? c : -c;
        return (1.0 - t) * ((1.0 + dC) * (1.0 + b) * dIn + (1.0 - dC) * (1.0 - b) * dOut) * 0.5;
    };
    // The third value packs the right weight (low 16 bits) and the next key's left weight (high 16
    // bits) in ten-thousandths: text files write the packed integer, binary ones its bits as a float.
    auto Weights = [](double dPacked, double& rdRight, double& rdNextLeft)
    {
        uint32_t u = 0;
        // A whole number from 1 up to the 32-bit limit is taken as the packed integer itself.
        // Weights of a third on both sides pack as 3333 * 65536 + 3333 = 218434821; a float with
        // those same bits is far below 1, so it goes to the other branch.
        if (dPacked >= 1.0 && dPacked <= 4294967295.0 && dPacked == std::floor(dPacked))
            u = uint32_t(int64_t(dPacked));
        else
        {
            const float f = float(dPacked);
            // Copying the bytes reads the float's bits without the undefined behaviour of a
            // pointer cast.
            std::memcpy(&u, &f, sizeof(u));
        }
        // 3333 / 9999 gives exactly the third that an unweighted side uses. The lower limit keeps
        // a handle from shrinking to nothing, and the upper one keeps it within the segment.
        rdRight = std::clamp(double(u & 0xffffu) / 9999.0, 1e-4, 1.0);
        rdNextLeft = std::clamp(double(u >> 16) / 9999.0, 1e-4, 1.0);
    };
    const double dTicks = dSeconds * c_dTicksPerSecond;
    if (dTicks <= vTimes[0])
        return vValues[0];
    // Finds the first key later than the asked time, so a time exactly on a key starts the segment
    // leaving that key, with f = 0.
    for (size_t i = 0; i + 1 < n; ++i)
        if (dTicks < vTimes[i + 1])
        {
            const double dSpan = vTimes[i + 1] - vTimes[i];
            // Guards the division below against a span that is 0 or not a number.
            if (!(dSpan > 0.0))
                return vValues[i];
            const int64_t nFlags = FlagsOf(i);
            const double f = (dTicks - vTimes[i]) / dSpan;
            // A constant segment holds one value for its whole length: normally the one of the key
            // it leaves, or with the second flag already that of the next key.
            if ((nFlags & c_nConstant) != 0)
                return (nFlags & c_nConstantNext) != 0 ? vValues[i + 1] : vValues[i];
            if ((nFlags & c_nCubic) != 0 && vData.size() >= 4 * GroupOf(i) + 2)
            {
                const double dSpanSeconds = dSpan / c_dTicksPerSecond;
                // The slope leaving this key and the one arriving at the next (value a second).
                double s0 = Datum(i, 0), s1 = Datum(i, 1);
                if ((nFlags & c_nTcb) != 0)
                {
                    s0 = TcbSlope(i, true);
                    // A TCB key's values are its own, so the next key's arriving slope comes from that key.
                    const int64_t nNext = FlagsOf(i + 1);
                    s1 = (nNext & c_nTcb) != 0     ? TcbSlope(i + 1, false)
                         : (nNext & c_nCubic) != 0 ? Datum(i + 1, 0)
                                                   : Chord(i, i + 1);
                }
                else if ((FlagsOf(i + 1) & c_nTcb) != 0)
                    s1 = TcbSlope(i + 1, false);
                if ((nFlags & (c_nWeightedRight | c_nWeightedNextLeft)) != 0)
                {
                    // Weighted tangents: a Bezier segment in time and value whose inner control points
                    // lie the weights' share of the span along the slopes; unweighted sides keep a third.
                    double w0 = 1.0 / 3.0, w1 = 1.0 / 3.0, dRight = 0.0, dNextLeft = 0.0;
                    Weights(vData[4 * GroupOf(i) + 2], dRight, dNextLeft);
                    if ((nFlags & c_nWeightedRight) != 0)
                        w0 = dRight;
                    if ((nFlags & c_nWeightedNextLeft) != 0)
                        w1 = dNextLeft;
                    auto Bezier = [](double a, double b, double c, double d, double u)
                    {
                        const double v = 1.0 - u;
                        return v * v * v * a + 3.0 * v * v * u * b + 3.0 * v * u * u * c + u * u * u * d;
                    };
                    // The time control points 0, w0, 1 - w1, 1 rise for weights in [0, 1], so halving
                    // finds the curve parameter of this time.
                    double dLow = 0.0, dHigh = 1.0;
                    // Each step halves the interval, and 60 halvings leave a width of 2^-60, finer
                    // than a double can tell apart near 1. The fixed count makes a convergence
                    // test unnecessary.
                    for (int k = 0; k < 60; ++k)
                    {
                        // Time rises along the curve, so when the midpoint's time lies before f
                        // the lower end moves up, otherwise the upper end moves down.
                        const double dMid = 0.5 * (dLow + dHigh);
                        (Bezier(0.0, w0, 1.0 - w1, 1.0, dMid) < f ? dLow : dHigh) = dMid;
                    }
                    const double u = 0.5 * (dLow + dHigh);
                    // A handle's height is its share of the span in seconds times the slope. With
                    // weight 0.5, a span of 2 seconds and a slope of 3 the first inner point lies
                    // 3 above the key. The second is measured backwards from the next key, hence
                    // the minus.
                    return Bezier(vValues[i], vValues[i] + w0 * dSpanSeconds * s0,
                                  vValues[i + 1] - w1 * dSpanSeconds * s1, vValues[i + 1], u);
                }
                // Hermite segment over the span in seconds.
                const double m0 = s0 * dSpanSeconds, m1 = s1 * dSpanSeconds;
                // f runs from 0 to 1, so the slopes were multiplied by the span first. Values 0
                // and 10 with both slopes 0 give 5 at f = 0.5 but only 1.5625 at f = 0.25, where a
                // straight line would give 2.5.
                const double f2 = f * f, f3 = f2 * f;
                return vValues[i] * (2 * f3 - 3 * f2 + 1) + m0 * (f3 - 2 * f2 + f) +
                       vValues[i + 1] * (3 * f2 - 2 * f3) + m1 * (f3 - f2);
            }
            // Reached by keys that are neither constant nor cubic, and by cubic keys whose slopes
            // are not in the data.
            return vValues[i] + (vValues[i + 1] - vValues[i]) * f;
        }
    return vValues[n - 1];
}

// Three sources in rising order of priority: dDefault, the value stored in the object's property,
// and a curve of the selected layer. pbHasCurve, if given, tells the caller whether a curve was
// used, which the value alone cannot show.
double FbxFileScene::AnimatedNumber(const FbxFileObject& rObject, const std::string& strProperty,
                                    int nComponent, double dSeconds, double dDefault, bool* pbHasCurve) const
{
    if (pbHasCurve != nullptr)
        *pbHasCurve = false;
    double dValue = dDefault;
    if (const FbxRecord* p = Property(rObject, strProperty);
        p != nullptr && p->m_vValues.size() > size_t(4 + nComponent))
        dValue = FbxNumber(p->m_vValues[size_t(4 + nComponent)]);
    const FbxFileObject* pNode = CurveNodeFor(rObject.m_nId, strProperty);
    if (pNode == nullptr)
        return dValue;
    static const char* const s_aszComponents[3] = {"d|X", "d|Y", "d|Z"};
    std::vector<const FbxFileObject*> vCurves =
        Sources(pNode->m_nId, "AnimationCurve", nComponent < 3 ? s_aszComponents[nComponent] : "");
    // A single-valued property's curve is named after the property ("d|DeformPercent", "d|Roll").
    if (vCurves.empty())
        vCurves = Sources(pNode->m_nId, "AnimationCurve", ("d|" + strProperty).c_str());
    // A node may drive only some components. If just X has a curve, Y and Z keep their stored
    // values.
    if (vCurves.empty())
        return dValue;
    if (pbHasCurve != nullptr)
        *pbHasCurve = true;
    return CurveValue(*vCurves.front(), dSeconds);
}

// Builds the matrix from the model's space to its parent's. With bAnimated false the curves are
// ignored and the stored values are used alone.
FbxMatrix FbxFileScene::LocalTransform(const FbxFileObject& rModel, double dSeconds, bool bAnimated) const
{
    // The lambda's own bAnimated parameter hides the method's. Pivots, offsets and the pre and
    // post rotation pass false, so they stay static even when the rest is animated.
    auto Vector = [&](const char* szName, double dDefault, bool bAnimated, double v[3])
    {
        for (int k = 0; k < 3; ++k)
            v[k] = bAnimated ? AnimatedNumber(rModel, szName, k, dSeconds, dDefault)
                             : [&]()
            {
                const FbxRecord* p = Property(rModel, szName);
                return p != nullptr && p->m_vValues.size() > size_t(4 + k)
                           ? FbxNumber(p->m_vValues[size_t(4 + k)])
                           : dDefault;
            }();
    };
    double t[3], r[3], s[3], roff[3], rp[3], pre[3], post[3], soff[3], sp[3];
    Vector("Lcl Translation", 0.0, bAnimated, t);
    Vector("Lcl Rotation", 0.0, bAnimated, r);
    // Scaling defaults to 1 where the others default to 0; a default of 0 would collapse a model
    // that states no scaling.
    Vector("Lcl Scaling", 1.0, bAnimated, s);
    Vector("RotationOffset", 0.0, false, roff);
    Vector("RotationPivot", 0.0, false, rp);
    Vector("PreRotation", 0.0, false, pre);
    Vector("PostRotation", 0.0, false, post);
    Vector("ScalingOffset", 0.0, false, soff);
    Vector("ScalingPivot", 0.0, false, sp);
    // The stated order applies to the model's own rotation only. The pre and post rotation below
    // are built with order 0.
    const int nOrder = int(PropertyNumber(rModel, "RotationOrder", 0.0));
    const double arp[3] = {-rp[0], -rp[1], -rp[2]}, asp[3] = {-sp[0], -sp[1], -sp[2]};
    // Read from right to left: scale about the scaling pivot, rotate about the rotation pivot,
    // then translate. Each pivot is subtracted before its step and added back after it. With
    // scaling pivot x = 1 and scale 2, the point x = 1 stays put and x = 2 goes to 3. The post
    // rotation enters inverted, so the factors cannot be reordered or merged freely.
    return Translation(t) * Translation(roff) * Translation(rp) * EulerRotation(pre, 0) *
           EulerRotation(r, nOrder) * EulerRotation(post, 0).AffineInverse() * Translation(arp) *
           Translation(soff) * Translation(sp) * Scaling(s) * Translation(asp);
}

// Climbs from the model to its root, multiplying each parent's matrix on the left so that the
// model's own transform acts on a point first.
FbxMatrix FbxFileScene::WorldTransform(const FbxFileObject& rModel, double dSeconds, bool bAnimated) const
{
    FbxMatrix M = LocalTransform(rModel, dSeconds, bAnimated);
    const FbxFileObject* p = &rModel;
    // The limit ends the climb if the connections form a loop. It also means that at most 256
    // ancestors are taken into account.
    for (int nDepth = 0; nDepth < 256; ++nDepth)
    {
        const std::vector<const FbxFileObject*> vParents = Destinations(p->m_nId, "Model");
        if (vParents.empty())
            break;
        // If a model has several parents, the first in file order counts.
        p = vParents.front();
        M = LocalTransform(*p, dSeconds, bAnimated) * M;
    }
    return M;
}

// This offset moves the mesh attached to a model but not the model's children. WorldTransform
// therefore leaves it out, and code that places mesh points has to multiply it in on the right, as
// ApplySkins does. It is read from stored values, without curves.
FbxMatrix FbxFileScene::GeometricOffset(const FbxFileObject& rModel) const
{
    double t[3], r[3], s[3];
    for (int k = 0; k < 3; ++k)
    {
        const FbxRecord* pT = Property(rModel, "GeometricTranslation");
        const FbxRecord* pR = Property(rModel, "GeometricRotation");
        const FbxRecord* pS = Property(rModel, "GeometricScaling");
        t[k] = pT != nullptr && pT->m_vValues.size() > size_t(4 + k) ? FbxNumber(pT->m_vValues[size_t(4 + k)])
                                                                     : 0.0;
        r[k] = pR != nullptr && pR->m_vValues.size() > size_t(4 + k) ? FbxNumber(pR->m_vValues[size_t(4 + k)])
                                                                     : 0.0;
        s[k] = pS != nullptr && pS->m_vValues.size() > size_t(4 + k) ? FbxNumber(pS->m_vValues[size_t(4 + k)])
                                                                     : 1.0;
    }
    return Translation(t) * EulerRotation(r, 0) * Scaling(s);
}

// Geometry of other types can hang on a model too, so the type is checked. Only the first mesh is
// used, and null means there is none.
const FbxFileObject* FbxFileScene::MeshOf(const FbxFileObject& rModel) const
{
    for (const FbxFileObject* p : Sources(rModel.m_nId, "Geometry"))
        if (p->m_strType == "Mesh")
            return p;
    return nullptr;
}

std::vector<std::array<double, 3>> FbxFileScene::ControlPoints(const FbxFileObject& rGeometry) const
{
    std::vector<TPoint> vPoints;
    const FbxRecord* pVertices = FbxChild(*rGeometry.m_pRecord, "Vertices");
    if (pVertices == nullptr || pVertices->m_vValues.empty())
        return vPoints;
    const std::vector<double> v = FbxNumbers(pVertices->m_vValues[0]);
    vPoints.reserve(v.size() / 3);
    // The file stores one flat list of x, y, z. Comparing i + 2 with the size drops an incomplete
    // last point, and for an empty list it avoids the unsigned wrap that size() - 2 would cause.
    for (size_t i = 0; i + 2 < v.size(); i += 3)
        vPoints.push_back({v[i], v[i + 1], v[i + 2]});
    return vPoints;
}

// Returns point indices grouped by material, the groups in the order in which their materials
// first appear and not by material number. The polygons are joined end to end, so their sizes
// cannot be read from the result.
std::vector<std::vector<uint32_t>> FbxFileScene::CornersByMaterial(const FbxFileObject& rGeometry) const
{
    std::vector<std::vector<uint32_t>> vGroups;
    const FbxRecord* pCorners = FbxChild(*rGeometry.m_pRecord, "PolygonVertexIndex");
    if (pCorners == nullptr || pCorners->m_vValues.empty())
        return vGroups;
    const std::vector<double> vCorners = FbxNumbers(pCorners->m_vValues[0]);
    // Per-polygon materials; "AllSame" (or none) puts every polygon in one group.
    std::vector<double> vMaterials;
    if (const FbxRecord* pLayer = FbxChild(*rGeometry.m_pRecord, "LayerElementMaterial"))
    {
        const FbxRecord* pMapping = FbxChild(*pLayer, "MappingInformationType");
        const FbxRecord* pIndexes = FbxChild(*pLayer, "Materials");
        if (pMapping != nullptr && !pMapping->m_vValues.empty() &&
            pMapping->m_vValues[0].m_strBytes == "ByPolygon" && pIndexes != nullptr &&
            !pIndexes->m_vValues.empty())
            vMaterials = FbxNumbers(pIndexes->m_vValues[0]);
    }
    std::vector<double> vGroupMaterials;
    std::vector<uint32_t> vPolygon;
    size_t uiPolygon = 0;
    for (double dCorner : vCorners)
    {
        // One corner that is not a number makes the whole result empty, since the polygon limits
        // after it could not be relied on.
        if (!std::isfinite(dCorner))
            return {};
        const bool bLast = dCorner < 0.0;
        // A polygon's last corner is stored as -index - 1, which also lets index 0 be marked. The
        // corners 0, 1, 2, -4 are one polygon of the points 0, 1, 2 and 3.
        const double dPoint = bLast ? -dCorner - 1.0 : dCorner;
        // Capped because converting a double beyond the range of uint32_t is undefined.
        vPolygon.push_back(uint32_t(std::min(dPoint, 4294967295.0)));
        if (!bLast)
            continue;
        // A polygon beyond the end of the material list, or in a mesh without one, counts as
        // material 0.
        const double dMaterial = uiPolygon < vMaterials.size() ? vMaterials[uiPolygon] : 0.0;
        const auto it = std::find(vGroupMaterials.begin(), vGroupMaterials.end(), dMaterial);
        const size_t g = size_t(it - vGroupMaterials.begin());
        if (it == vGroupMaterials.end())
        {
            vGroupMaterials.push_back(dMaterial);
            vGroups.emplace_back();
        }
        vGroups[g].insert(vGroups[g].end(), vPolygon.begin(), vPolygon.end());
        // Corners are handed over only when a polygon ends, so corners at the end of the list that
        // no negative value closes are dropped.
        vPolygon.clear();
        ++uiPolygon;
    }
    return vGroups;
}

// Returns true when a deformer was applied. On false rvPoints holds the stored points if the mesh
// has any, so a caller can still use the undeformed shape. Problems are added to rvProblems in
// either case.
bool FbxFileScene::DeformControlPoints(const FbxFileObject& rModel, double dSeconds,
                                       std::vector<TPoint>& rvPoints,
                                       std::vector<std::string>& rvProblems) const
{
    const FbxFileObject* pGeometry = MeshOf(rModel);
    if (pGeometry == nullptr)
        return false;
    rvPoints = ControlPoints(*pGeometry);
    if (rvPoints.empty())
        return false;
    // A cache holds the finished shape of every frame.
    if (ApplyVertexCache(*pGeometry, dSeconds, rvPoints, rvProblems))
        return true;
    // Shapes come before skins: their offsets belong to the bind shape, which is also what the
    // cluster matrices expect as input. Swapping the two would add the offsets unrotated to an
    // already posed mesh.
    const bool bShapes = ApplyBlendShapes(*pGeometry, dSeconds, rvPoints, rvProblems);
    bool bRefused = false;
    const bool bSkins = ApplySkins(rModel, *pGeometry, dSeconds, rvPoints, rvProblems, bRefused);
    // The points are read afresh because the blend shapes have changed them by now; a refusal
    // takes those back too.
    if (bRefused)
    {
        // A skin that cannot be used leaves the whole mesh in its bind shape, not partly posed.
        rvPoints = ControlPoints(*pGeometry);
        return false;
    }
    return bShapes || bSkins;
}

// False has two meanings, told apart by rstrProblem: empty when the mesh has no active cache, a
// text when it has one that cannot be used. rFrames may be partly filled on false and counts only
// on true. pstrPath is set as soon as a file could be opened.
bool FbxFileScene::ReadVertexCache(const FbxFileObject& rGeometry, FbxCacheFrames& rFrames,
                                   std::string& rstrProblem, std::string* pstrPath) const
{
    const FbxFileObject* pDeformer = nullptr;
    for (const FbxFileObject* p : Sources(rGeometry.m_nId, "Deformer"))
        if (p->m_strType == "VertexCacheDeformer")
        {
            pDeformer = p;
            break;
        }
    // A deformer that does not say whether it is active counts as active.
    if (pDeformer == nullptr || PropertyNumber(*pDeformer, "Active", 1.0) == 0.0)
        return false;
    const std::vector<const FbxFileObject*> vCaches = Sources(pDeformer->m_nId, "Cache");
    if (vCaches.empty())
        return false;
    const FbxFileObject& rCache = *vCaches.front();
    // The absolute name first, then the relative one beside the FBX file.
    std::vector<std::string> vNames;
    if (std::string s = PropertyText(rCache, "CacheAbsoluteFileName"); !s.empty())
        vNames.push_back(s);
    if (std::string s = PropertyText(rCache, "CacheFileName"); !s.empty())
        vNames.push_back(s[0] == '/' ? s : m_strFolder + "/" + s);
    std::string strPath;
    for (const std::string& s : vNames)
        if (std::ifstream(s, std::ios::binary).good())
        {
            strPath = s;
            break;
        }
    // The name for the message only: the first name tried, or the cache object's own name if the
    // file states no path.
    const std::string strCacheName = vNames.empty() ? rCache.m_strName : vNames.front();
    if (strPath.empty())
    {
        rstrProblem = "its vertex cache " + strCacheName + " cannot be opened";
        return false;
    }
    if (pstrPath != nullptr)
        *pstrPath = strPath;
    std::string strError;
    const int nType = int(PropertyNumber(rCache, "CacheFileType", 2.0));
    // Type 1 is read as a point cache, which needs the scene's frame rate. All other types, and a
    // cache without a type, are read as a Maya cache, where the deformer's channel name selects
    // the data.
    const bool bRead =
        nType == 1 ? ReadPointCache2File(strPath, FramesPerSecond(), rFrames, strError)
                   : ReadMayaCacheFile(strPath, PropertyText(*pDeformer, "ChannelName"), rFrames, strError);
    if (!bRead)
    {
        rstrProblem = "its vertex cache " + strPath + " cannot be read: " + strError;
        return false;
    }
    const size_t uiPoints = ControlPoints(rGeometry).size();
    // ApplyVertexCache reads three values for each mesh point without a further bounds check, so a
    // cache with another point count has to be turned away here.
    if (rFrames.m_uiPoints != uiPoints)
    {
        rstrProblem = "its vertex cache " + strPath + " holds " + std::to_string(rFrames.m_uiPoints) +
                      " points for a mesh of " + std::to_string(uiPoints);
        return false;
    }
    return true;
}

// Joins the spans of all usable caches into one from the earliest start to the latest stop. Each
// mesh's cache is read for this, so a call costs file access. If there is none the two outputs
// stay untouched; problems are dropped here and surface when the mesh is deformed.
bool FbxFileScene::PointCacheSpan(double& rdStart, double& rdStop) const
{
    bool bAny = false;
    for (const FbxFileObject* pGeometry : ObjectsOf("Geometry"))
    {
        FbxCacheFrames sFrames;
        std::string strProblem;
        if (pGeometry->m_strType != "Mesh" || !ReadVertexCache(*pGeometry, sFrames, strProblem) ||
            sFrames.m_vTimes.empty())
            continue;
        // The first span replaces whatever the caller had in the outputs; taking the minimum with
        // that would let an unset value leak in.
        rdStart = bAny ? std::min(rdStart, sFrames.m_vTimes.front()) : sFrames.m_vTimes.front();
        rdStop = bAny ? std::max(rdStop, sFrames.m_vTimes.back()) : sFrames.m_vTimes.back();
        bAny = true;
    }
    return bAny;
}

bool FbxFileScene::ApplyVertexCache(const FbxFileObject& rGeometry, double dSeconds,
                                    std::vector<TPoint>& rvPoints, std::vector<std::string>& rvProblems) const
{
    FbxCacheFrames sFrames;
    std::string strProblem, strPath;
    if (!ReadVertexCache(rGeometry, sFrames, strProblem, &strPath))
    {
        // An empty text means that the mesh simply has no active cache, which is nothing to
        // report.
        if (!strProblem.empty())
            rvProblems.push_back(strProblem);
        return false;
    }
    // A time the cache's frames do not reach has no shape of its own: the cache is left out rather
    // than holding its first or last frame. A millisecond of slack keeps the end frames themselves.
    constexpr double c_dSlack = 0.001;
    if (sFrames.m_vTimes.empty() || dSeconds < sFrames.m_vTimes.front() - c_dSlack ||
        dSeconds > sFrames.m_vTimes.back() + c_dSlack)
    {
        // The limits are kept in seconds but shown as frames. At 24 frames a second, 0.5 seconds
        // is reported as frame 12.
        const double dRate = FramesPerSecond();
        char szSpan[160];
        std::snprintf(szSpan, sizeof(szSpan), "covers frames %g to %g, not frame %g asked for",
                      sFrames.m_vTimes.empty() ? 0.0 : sFrames.m_vTimes.front() * dRate,
                      sFrames.m_vTimes.empty() ? 0.0 : sFrames.m_vTimes.back() * dRate, dSeconds * dRate);
        rvProblems.push_back("its vertex cache " + strPath + " " + szSpan);
        return false;
    }
    const std::vector<float> vPoints = sFrames.PointsAt(dSeconds);
    for (size_t i = 0; i < rvPoints.size(); ++i)
    {
        const TPoint p = {vPoints[i * 3], vPoints[i * 3 + 1], vPoints[i * 3 + 2]};
        // A cached point that is not finite is passed over, and the point keeps its stored
        // position.
        if (Finite(p))
            rvPoints[i] = p;
    }
    return true;
}

// Adds the weighted offsets of each channel to the points, so several active channels add up.
// Returns true if at least one shape was applied; a bad channel or shape is reported and skipped
// without stopping the rest.
bool FbxFileScene::ApplyBlendShapes(const FbxFileObject& rGeometry, double dSeconds,
                                    std::vector<TPoint>& rvPoints, std::vector<std::string>& rvProblems) const
{
    const std::vector<TPoint> vSource = rvPoints;
    bool bApplied = false;
    for (const FbxFileObject* pBlend : Sources(rGeometry.m_nId, "Deformer"))
    {
        if (pBlend->m_strType != "BlendShape")
            continue;
        for (const FbxFileObject* pChannel : Sources(pBlend->m_nId, "Deformer"))
        {
            if (pChannel->m_strType != "BlendShapeChannel")
                continue;
            // The weight in percent: its curve at the time, else the channel's own value.
            double dStatic = PropertyNumber(*pChannel, "DeformPercent", 0.0);
            // The weight may stand in a record of its own instead of in the property list. It is
            // used only when the property is absent, and a curve still overrides both.
            if (const FbxRecord* p = FbxChild(*pChannel->m_pRecord, "DeformPercent");
                p != nullptr && !p->m_vValues.empty() && Property(*pChannel, "DeformPercent") == nullptr)
                dStatic = FbxNumber(p->m_vValues[0]);
            const double w = AnimatedNumber(*pChannel, "DeformPercent", 0, dSeconds, dStatic);
            if (!std::isfinite(w))
            {
                rvProblems.push_back("the blend shape channel " + pChannel->m_strName +
                                     " has no usable weight");
                continue;
            }
            const std::vector<const FbxFileObject*> vShapes = Sources(pChannel->m_nId, "Geometry");
            if (vShapes.empty())
                continue;
            std::vector<double> vFull;
            if (const FbxRecord* p = FbxChild(*pChannel->m_pRecord, "FullWeights");
                p != nullptr && !p->m_vValues.empty())
                vFull = FbxNumbers(p->m_vValues[0]);
            const size_t uiTargets = vShapes.size();
            // Full weights of in-between targets: evenly up to 100 when the file gives none.
            if (vFull.size() < uiTargets)
            {
                vFull.resize(uiTargets);
                // Two targets without full weights get 50 and 100, four get 25, 50, 75 and 100.
                for (size_t k = 0; k < uiTargets; ++k)
                    vFull[k] = 100.0 * double(k + 1) / double(uiTargets);
            }
            // One target is chosen for each channel, and neighbouring targets are not mixed. With
            // full weights 50 and 100, a weight of 30 picks the first target, and 80 or 100 the
            // second. A weight of 0 picks none, so the channel adds nothing.
            const FbxFileObject* pChosen = nullptr;
            for (size_t k = 0; k < uiTargets; ++k)
            {
                if (k == 0 && w > 0.0 && w <= vFull[0])
                    pChosen = vShapes[0];
                // The last target also at its own full weight: the whole shape at the whole weight.
                if (k + 1 < uiTargets && vFull[k] < w &&
                    (w < vFull[k + 1] || (k + 2 == uiTargets && w <= vFull[k + 1])))
                    pChosen = vShapes[k + 1];
            }
            if (pChosen == nullptr)
                continue;
            // A shape stores offsets from the base mesh for the control points it moves.
            const FbxRecord* pIndexes = FbxChild(*pChosen->m_pRecord, "Indexes");
            const FbxRecord* pOffsets = FbxChild(*pChosen->m_pRecord, "Vertices");
            if (pIndexes == nullptr || pOffsets == nullptr || pIndexes->m_vValues.empty() ||
                pOffsets->m_vValues.empty())
                continue;
            const std::vector<double> vIndexes = FbxNumbers(pIndexes->m_vValues[0]);
            const std::vector<double> vOffsets = FbxNumbers(pOffsets->m_vValues[0]);
            // Each index needs exactly three offset values; otherwise offsets would be read past
            // the end or given to the wrong points.
            if (vOffsets.size() != vIndexes.size() * 3)
            {
                rvProblems.push_back("the blend shape " + pChosen->m_strName + " has " +
                                     std::to_string(vIndexes.size()) + " indices for " +
                                     std::to_string(vOffsets.size() / 3) + " offsets");
                continue;
            }
            size_t uiOutside = 0;
            for (size_t i = 0; i < vIndexes.size(); ++i)
            {
                const double dIndex = vIndexes[i];
                // The negated comparison also catches an index that is not a number, which has to
                // be kept away from the conversion to size_t below.
                if (!(dIndex >= 0.0) || dIndex >= double(vSource.size()))
                {
                    ++uiOutside;
                    continue;
                }
                const size_t j = size_t(dIndex);
                // The weight is in percent: an offset of 4 at weight 25 moves the point by 4 * 25
                // * 0.01 = 1.
                for (int c = 0; c < 3; ++c)
                    rvPoints[j][size_t(c)] += vOffsets[i * 3 + size_t(c)] * w * 0.01;
            }
            if (uiOutside > 0)
                rvProblems.push_back("the blend shape " + pChosen->m_strName + " names " +
                                     std::to_string(uiOutside) + " control points the mesh does not have");
            bApplied = true;
        }
    }
    return bApplied;
}

// Works in stages: collect the clusters that have a joint, check all their indices and weights,
// and only then move points. False with rbRefused unset means there is nothing to apply; false
// with it set means the skin was rejected, and the caller has to restore the bind shape.
bool FbxFileScene::ApplySkins(const FbxFileObject& rModel, const FbxFileObject& rGeometry, double dSeconds,
                              std::vector<TPoint>& rvPoints, std::vector<std::string>& rvProblems,
                              bool& rbRefused) const
{
    rbRefused = false;
    std::vector<const FbxFileObject*> vSkins;
    for (const FbxFileObject* p : Sources(rGeometry.m_nId, "Deformer"))
        if (p->m_strType == "Skin")
            vSkins.push_back(p);
    struct SCluster
    {
        FbxMatrix m_mTransform;
        const FbxFileObject* m_pCluster = nullptr;
        int m_nIndexInSkin = 0;
    };
    std::vector<SCluster> vClusters;
    // Where the mesh stands now, geometric offset included. Its inverse brings the joint's
    // movement back into the mesh's own space, so the results do not contain the model's world
    // transform.
    const FbxMatrix mOffsetWorld = WorldTransform(rModel, dSeconds) * GeometricOffset(rModel);
    int nMode = 0; // 0 normalise, 1 additive, 2 total one
    bool bModeSet = false;
    for (const FbxFileObject* pSkin : vSkins)
    {
        int nIndex = 0;
        for (const FbxFileObject* pCluster : Sources(pSkin->m_nId, "Deformer"))
        {
            if (pCluster->m_strType != "Cluster")
                continue;
            const int nInSkin = nIndex++;
            if (!bModeSet)
            {
                // The first cluster that is met sets the mode for all clusters of all skins, even
                // if it names none; then normalising applies.
                bModeSet = true;
                if (const FbxRecord* p = FbxChild(*pCluster->m_pRecord, "Mode");
                    p != nullptr && !p->m_vValues.empty())
                {
                    const std::string& s = p->m_vValues[0].m_strBytes;
                    nMode = s == "Additive" ? 1 : (s == "Total1" || s == "TotalOne") ? 2 : 0;
                }
            }
            const std::vector<const FbxFileObject*> vLinks = Sources(pCluster->m_nId, "Model");
            if (vLinks.empty())
                continue;
            auto Matrix = [&](const char* szName)
            {
                // A matrix the cluster does not state is taken as the identity.
                const FbxRecord* p = FbxChild(*pCluster->m_pRecord, szName);
                return p != nullptr && !p->m_vValues.empty() ? MatrixFromFile(FbxNumbers(p->m_vValues[0]))
                                                             : FbxMatrix();
            };
            // The file keeps the mesh's bind matrix in the link's space; the link's bind matrix is
            // global.
            const FbxMatrix mLinkInitial = Matrix("TransformLink");
            // Link bind matrix times the mesh's matrix in link space gives the mesh's global
            // matrix at bind time. The geometric offset is added on the right, just as in the
            // current matrix above, so that the two cancel when nothing has moved.
            const FbxMatrix mReferenceInitial = mLinkInitial * Matrix("Transform") * GeometricOffset(rModel);
            const FbxMatrix mLinkCurrent = WorldTransform(*vLinks.front(), dSeconds);
            SCluster s;
            s.m_pCluster = pCluster;
            s.m_nIndexInSkin = nInSkin;
            // Read from right to left: mesh to world at bind time, into the joint's bind space,
            // out to the world with the joint's current matrix, back into the mesh. With the mesh
            // at the origin and a joint bound at x = 5 and now at x = 7, the shifts 0, -5, +7 and
            // 0 leave a movement of 2.
            s.m_mTransform = (mOffsetWorld.AffineInverse() * mLinkCurrent) *
                             (mLinkInitial.AffineInverse() * mReferenceInitial);
            vClusters.push_back(s);
        }
    }
    if (vClusters.empty())
        return false;
    // Indices outside the mesh or weights that are not numbers say the skin does not belong to this
    // mesh as it stands: posing the rest would tear it, so the mesh keeps its bind shape. A cluster
    // with a joint but without its lists moves nothing.
    {
        // Counts everything over all clusters before deciding, so that one message gives full
        // numbers and no point has been moved when the skin is refused.
        size_t uiBadIndexes = 0, uiBadWeights = 0, uiEmpty = 0;
        for (const SCluster& rCluster : vClusters)
        {
            const FbxRecord* pIndexes = FbxChild(*rCluster.m_pCluster->m_pRecord, "Indexes");
            const FbxRecord* pWeights = FbxChild(*rCluster.m_pCluster->m_pRecord, "Weights");
            if (pIndexes == nullptr || pWeights == nullptr || pIndexes->m_vValues.empty() ||
                pWeights->m_vValues.empty())
            {
                ++uiEmpty;
                continue;
            }
            const std::vector<double> vIndexes = FbxNumbers(pIndexes->m_vValues[0]);
            const std::vector<double> vWeights = FbxNumbers(pWeights->m_vValues[0]);
            for (size_t i = 0; i < vIndexes.size() && i < vWeights.size(); ++i)
            {
                // The index also has to be a whole number, since converting a fraction would
                // quietly pick a neighbouring point. The negated comparison catches values that
                // are not numbers.
                if (!(vIndexes[i] >= 0.0) || vIndexes[i] >= double(rvPoints.size()) ||
                    vIndexes[i] != std::floor(vIndexes[i]))
                    ++uiBadIndexes;
                if (!std::isfinite(vWeights[i]))
                    ++uiBadWeights;
            }
        }
        if (uiEmpty > 0)
            rvProblems.push_back("its skin has " + std::to_string(uiEmpty) +
                                 " clusters without control point indices or weights; they move nothing");
        if (uiBadIndexes > 0 || uiBadWeights > 0)
        {
            std::string strProblem = "its skin";
            if (uiBadIndexes > 0)
                strProblem +=
                    " names " + std::to_string(uiBadIndexes) + " control points the mesh does not have";
            if (uiBadWeights > 0)
                strProblem += std::string(uiBadIndexes > 0 ? " and" : "") + " has " +
                              std::to_string(uiBadWeights) + " weights that are not numbers";
            rvProblems.push_back(strProblem + "; the mesh keeps its bind shape");
            rbRefused = true;
            return false;
        }
    }
    // The first skin decides the method for all clusters, and without a stated type it is linear.
    std::string strType = "Linear";
    if (const FbxRecord* p = FbxChild(*vSkins.front()->m_pRecord, "SkinningType");
        p != nullptr && !p->m_vValues.empty())
        strType = p->m_vValues[0].m_strBytes;

    const size_t n = rvPoints.size();
    size_t uiOutside = 0, uiUnusable = 0;
    // Every cluster's (point, weight) pairs that can be used.
    auto ForEachWeight = [&](const SCluster& rCluster, auto&& fnUse)
    {
        const FbxRecord* pIndexes = FbxChild(*rCluster.m_pCluster->m_pRecord, "Indexes");
        const FbxRecord* pWeights = FbxChild(*rCluster.m_pCluster->m_pRecord, "Weights");
        if (pIndexes == nullptr || pWeights == nullptr || pIndexes->m_vValues.empty() ||
            pWeights->m_vValues.empty())
            return;
        const std::vector<double> vIndexes = FbxNumbers(pIndexes->m_vValues[0]);
        const std::vector<double> vWeights = FbxNumbers(pWeights->m_vValues[0]);
        for (size_t i = 0; i < vIndexes.size() && i < vWeights.size(); ++i)
        {
            const double dIndex = vIndexes[i], w = vWeights[i];
            if (!(dIndex >= 0.0) || dIndex >= double(n))
            {
                ++uiOutside;
                continue;
            }
            if (!std::isfinite(w))
            {
                ++uiUnusable;
                continue;
            }
            // Weights of 0 are left out, so a point with no other weights keeps a sum of 0 and
            // Finish leaves it where it is.
            if (w != 0.0)
                fnUse(size_t(dIndex), w);
        }
    };
    // Writes the finished points back. A sum of exactly 0 marks a point that no cluster moves, and
    // it keeps its position; so does a point whose result is not finite, which is counted as
    // unusable.
    auto Finish = [&](std::vector<TPoint>& rvOut, const std::vector<TPoint>& vIn,
                      const std::vector<double>& vSum, const std::vector<TPoint>& vDeformed)
    {
        for (size_t v = 0; v < n; ++v)
        {
            if (vSum[v] == 0.0)
                continue;
            TPoint p = vDeformed[v];
            if (nMode == 0)
                for (double& c : p)
                    c /= vSum[v];
            else if (nMode == 2)
                for (int c = 0; c < 3; ++c)
                    p[size_t(c)] += vIn[v][size_t(c)] * (1.0 - vSum[v]);
            if (Finite(p))
                rvOut[v] = p;
            else
                ++uiUnusable;
        }
    };
    auto Linear = [&](std::vector<TPoint>& rvOut)
    {
        // A copy is needed because the same vector is overwritten with the results.
        const std::vector<TPoint> vIn = rvOut;
        FbxMatrix mZero;
        for (auto& row : mZero.m)
            for (double& d : row)
                d = 0.0;
        // The additive mode multiplies matrices together and has to start from the identity. The
        // other modes add them up and have to start from zero.
        std::vector<FbxMatrix> vSumMatrix(n, nMode == 1 ? FbxMatrix() : mZero);
        std::vector<double> vSum(n, 0.0);
        for (const SCluster& rCluster : vClusters)
            ForEachWeight(rCluster,
                          [&](size_t v, double w)
                          {
                              FbxMatrix I = rCluster.m_mTransform;
                              for (auto& row : I.m)
                                  for (double& d : row)
                                      d *= w;
                              if (nMode == 1)
                              {
                                  // Makes w * M + (1 - w) * identity, a partial movement: weight 0
                                  // would change nothing and weight 1 is the full transform.
                                  // Clusters act one after another, each on the result of those
                                  // before it.
                                  for (int k = 0; k < 4; ++k)
                                      I.m[k][k] += 1.0 - w;
                                  vSumMatrix[v] = I * vSumMatrix[v];
                                  // The product is already complete, so the sum is fixed at 1 to
                                  // mark the point as moved without any rescaling in Finish.
                                  vSum[v] = 1.0;
                              }
                              else
                              {
                                  for (int r = 0; r < 4; ++r)
                                      for (int c = 0; c < 4; ++c)
                                          vSumMatrix[v].m[r][c] += I.m[r][c];
                                  vSum[v] += w;
                              }
                          });
        std::vector<TPoint> vDeformed(n);
        for (size_t v = 0; v < n; ++v)
            vDeformed[v] = Apply(vSumMatrix[v], vIn[v]);
        // With weights 0.5 and 0.25 the summed matrix is only three quarters of a full transform.
        // Finish makes up for that by dividing by 0.75 in the normalising mode.
        Finish(rvOut, vIn, vSum, vDeformed);
    };
    auto DualQuaternion = [&](std::vector<TPoint>& rvOut)
    {
        const std::vector<TPoint> vIn = rvOut;
        std::vector<SDualQuaternion> vSumDq(n);
        std::vector<double> vSum(n, 0.0);
        for (const SCluster& rCluster : vClusters)
        {
            const SDualQuaternion d = SDualQuaternion::FromMatrix(rCluster.m_mTransform);
            ForEachWeight(rCluster,
                          [&](size_t v, double w)
                          {
                              if (nMode == 1)
                              {
                                  vSumDq[v] = SDualQuaternion();
                                  vSumDq[v].Add(d, w);
                                  vSum[v] = 1.0;
                                  return;
                              }
                              const std::array<double, 4>& a = vSumDq[v].m_qReal;
                              // The sign of the dot product tells whether this rotation is stored
                              // in the same half as the running sum. (0, 0, 0, 1) and (0, 0, 0,
                              // -1) are the same rotation, yet at weight 0.5 each they would add
                              // up to nothing; a negative weight for the second avoids that.
                              const double dDot = a[0] * d.m_qReal[0] + a[1] * d.m_qReal[1] +
                                                  a[2] * d.m_qReal[2] + a[3] * d.m_qReal[3];
                              if (rCluster.m_nIndexInSkin == 0)
                              {
                                  vSumDq[v] = SDualQuaternion();
                                  vSumDq[v].Add(d, w);
                              }
                              else
                                  vSumDq[v].Add(d, dDot >= 0.0 ? w : -w);
                              vSum[v] += w;
                          });
        }
        std::vector<TPoint> vDeformed(n);
        for (size_t v = 0; v < n; ++v)
        {
            SDualQuaternion d = vSumDq[v];
            // Normalise is reached only for points with a weight sum, and if the summed rotation
            // has no length the point keeps its input position.
            vDeformed[v] = vSum[v] != 0.0 && d.Normalise() ? d.Deform(vIn[v]) : vIn[v];
        }
        Finish(rvOut, vIn, vSum, vDeformed);
    };
    // Control points the skin names only with weights of 0 cannot follow any joint.
    size_t uiZeroSum = 0;
    {
        // Kept apart from the totals, because a total of 0 also belongs to points the skin does
        // not name at all. This pass only counts for a message and changes no points.
        std::vector<char> vNamed(n, 0);
        std::vector<double> vTotal(n, 0.0);
        for (const SCluster& rCluster : vClusters)
        {
            const FbxRecord* pIndexes = FbxChild(*rCluster.m_pCluster->m_pRecord, "Indexes");
            const FbxRecord* pWeights = FbxChild(*rCluster.m_pCluster->m_pRecord, "Weights");
            if (pIndexes == nullptr || pWeights == nullptr || pIndexes->m_vValues.empty() ||
                pWeights->m_vValues.empty())
                continue;
            const std::vector<double> vIndexes = FbxNumbers(pIndexes->m_vValues[0]);
            const std::vector<double> vWeights = FbxNumbers(pWeights->m_vValues[0]);
            for (size_t i = 0; i < vIndexes.size() && i < vWeights.size(); ++i)
                if (vIndexes[i] >= 0.0 && vIndexes[i] < double(n) && std::isfinite(vWeights[i]))
                {
                    vNamed[size_t(vIndexes[i])] = 1;
                    vTotal[size_t(vIndexes[i])] += vWeights[i];
                }
        }
        for (size_t v = 0; v < n; ++v)
            if (vNamed[v] != 0 && vTotal[v] == 0.0)
                ++uiZeroSum;
    }
    if (strType == "DualQuaternion")
        DualQuaternion(rvPoints);
    else if (strType == "Blend")
    {
        const FbxRecord* pBlend = FbxChild(*vSkins.front()->m_pRecord, "BlendWeights");
        const std::vector<double> vBlend = pBlend != nullptr && !pBlend->m_vValues.empty()
                                               ? FbxNumbers(pBlend->m_vValues[0])
                                               : std::vector<double>();
        std::vector<TPoint> vLinear = ControlPoints(rGeometry), vDual = vLinear;
        if (vLinear.size() == n)
        {
            Linear(vLinear);
            DualQuaternion(vDual);
            // A blend weight of 0 gives the linear result and 1 the dual quaternion one; 0.25
            // takes three quarters of the linear position and one quarter of the other.
            for (size_t i = 0; i < n && i < vBlend.size(); ++i)
                for (int c = 0; c < 3; ++c)
                    rvPoints[i][size_t(c)] =
                        vLinear[i][size_t(c)] * (1.0 - vBlend[i]) + vDual[i][size_t(c)] * vBlend[i];
        }
    }
    else
        Linear(rvPoints);
    if (uiOutside > 0)
        rvProblems.push_back("its skin names " + std::to_string(uiOutside) +
                             " control points the mesh does not have");
    if (uiUnusable > 0)
        rvProblems.push_back("its skin has " + std::to_string(uiUnusable) + " weights that are not numbers");
    if (uiZeroSum > 0)
        rvProblems.push_back("its skin gives " + std::to_string(uiZeroSum) +
                             " control points weights that sum to 0");
    return true;
}

// Returns false and leaves rCamera untouched if the model carries no camera. Several fields use
// their current value as the default, so rCamera has to come in with meaningful values and not
// uninitialised.
bool FbxFileScene::CameraValues(const FbxFileObject& rModel, double dSeconds, FbxFileCamera& rCamera) const
{
    const FbxFileObject* pCamera = nullptr;
    for (const FbxFileObject* p : Sources(rModel.m_nId, "NodeAttribute"))
        if (p->m_strType == "Camera")
        {
            pCamera = p;
            break;
        }
    if (pCamera == nullptr)
        return false;
    const FbxFileObject& c = *pCamera;
    auto Number = [&](const char* szName, double dDefault) { return PropertyNumber(c, szName, dDefault); };
    rCamera.m_nProjection = int(Number("CameraProjectionType", 0.0));
    // Without a stated aperture mode the field of view is the horizontal one, and without a stated
    // film the film has the picture's own aspect (both 0).
    rCamera.m_nApertureMode = int(Number("ApertureMode", 1.0));
    rCamera.m_nAspectMode = int(Number("AspectRatioMode", 0.0));
    rCamera.m_nGateFit = int(Number("GateFit", 0.0));
    rCamera.m_dAspectWidth = Number("AspectWidth", rCamera.m_dAspectWidth);
    rCamera.m_dAspectHeight = Number("AspectHeight", rCamera.m_dAspectHeight);
    rCamera.m_dPixelRatio = Number("PixelAspectRatio", 1.0);
    rCamera.m_dFilmWidth = Number("FilmWidth", 0.0);
    rCamera.m_dFilmHeight = Number("FilmHeight", 0.0);
    rCamera.m_dSqueeze = Number("FilmSqueezeRatio", 1.0);
    rCamera.m_dFilmOffsetX = Number("FilmOffsetX", 0.0);
    rCamera.m_dFilmOffsetY = Number("FilmOffsetY", 0.0);
    rCamera.m_dFieldOfView = AnimatedNumber(c, "FieldOfView", 0, dSeconds, rCamera.m_dFieldOfView);
    // The stored angles are read separately from the animated ones because the film scaling below
    // needs both.
    const double dStaticX = Number("FieldOfViewX", rCamera.m_dFieldOfViewX);
    const double dStaticY = Number("FieldOfViewY", rCamera.m_dFieldOfViewY);
    rCamera.m_dFieldOfViewX = AnimatedNumber(c, "FieldOfViewX", 0, dSeconds, dStaticX);
    rCamera.m_dFieldOfViewY = AnimatedNumber(c, "FieldOfViewY", 0, dSeconds, dStaticY);
    // Both angles given: the film grows and shrinks with the animated angles, so that it still spans
    // them at the lens the stored angles and film imply.
    if (rCamera.m_nApertureMode == 0)
    {
        auto Scale = [](double dAngle, double dStatic)
        {
            // At a fixed lens the film size is proportional to the tangent of half the angle. A
            // stored angle of 90 degrees has the tangent 1; if the animated angle is about 53.13
            // degrees its tangent is 0.5, and the film shrinks to half.
            const double dBase = std::tan(dStatic * c_dRadiansPerDegree * 0.5);
            const double dFactor = std::tan(dAngle * c_dRadiansPerDegree * 0.5) / dBase;
            // A stored angle of 0 makes the quotient infinite or not a number; the film then keeps
            // its size.
            return std::isfinite(dFactor) && dFactor > 0.0 ? dFactor : 1.0;
        };
        rCamera.m_dFilmWidth *= Scale(rCamera.m_dFieldOfViewX, dStaticX);
        rCamera.m_dFilmHeight *= Scale(rCamera.m_dFieldOfViewY, dStaticY);
    }
    bool bFocalCurve = false;
    // A focal length curve that yields exactly 0 gives no usable lens, so the stored value is used
    // instead. The flag tells that case from a stored 0 without a curve.
    const double dFocal = AnimatedNumber(c, "FocalLength", 0, dSeconds,
                                         Number("FocalLength", rCamera.m_dFocalLength), &bFocalCurve);
    rCamera.m_dFocalLength =
        bFocalCurve && dFocal == 0.0 ? Number("FocalLength", rCamera.m_dFocalLength) : dFocal;
    rCamera.m_dNear = Number("NearPlane", rCamera.m_dNear);
    rCamera.m_dFar = Number("FarPlane", rCamera.m_dFar);
    rCamera.m_dRoll = AnimatedNumber(c, "Roll", 0, dSeconds, 0.0);
    // A target is a model connected to the camera's node's "LookAtProperty".
    const std::vector<const FbxFileObject*> vTargets = Sources(rModel.m_nId, "Model", "LookAtProperty");
    // 0 stands for no target. If several models are connected, the first in file order is taken.
    rCamera.m_nTarget = vTargets.empty() ? 0 : vTargets.front()->m_nId;
    return true;
}
