// The vertex packer of the runtime-SDK exporter: loading a packing description and its Lua script,
// running the script once per vertex, and turning the results into the streams, draw calls and
// indices of one level of detail.

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "export/exporters/runtime/GameEngineExporter.h"
#include "export/exporters/runtime/RuntimeSdkExporter.h"
#include "export/exporters/runtime/RuntimeVertex.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "scripting/LuaSandbox.h"

#include <QFile>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

using namespace GrovixDataBuffer;

namespace
{
// LoadVertexPacker refuses a description with more attributes than this, because every attribute's
// m_nSlot indexes s_aaSlots directly.
constexpr int c_nSlots = 16;
// set_attribute_integer reaches only attributes 1 to 10, while set_attribute reaches all 16.
constexpr int c_nIntegerSlots = 10;
constexpr int c_nComponents = 4;

// The per-vertex state the script's functions write: one set for the process (one export at a time).
SVertexResultSlot s_aaSlots[c_nSlots][c_nComponents];
// One entry per packed vertex of the current level, so entry k belongs to vertex k of the streams
// until PackLod compacts them. The script's functions write to the last entry, which is the vertex
// being processed.
std::vector<SVertexBatchInfo> s_vBatchInfos;

// The position of a name is its type code. The sizes below and the cases of ConvertComponent use
// the same numbering, so the three must change together: "ushort" is code 3, 2 bytes wide, written
// by case 3.
const char* const c_aszTypeNames[] = {"byte", "ubyte", "short", "ushort", "int",
                                      "uint", "half",  "float", "double"};
const uint32_t c_auTypeSizes[] = {1, 1, 2, 2, 4, 4, 2, 4, 8};

const char* const c_szHeader =
    "function process_vertex(in_anchor, in_offset, in_lod_offset, in_texcoord, in_lightmap_texcoord, "
    "in_normal, "
    "in_binormal, in_tangent, in_vertex_color, in_vertex_alpha, in_ambient_occlusion, "
    "in_wind_branch1_position, "
    "in_wind_branch1_direction, in_wind_branch1_weight, in_wind_branch2_position, in_wind_branch2_direction, "
    "in_wind_branch2_weight, in_wind_ripple, in_bone_id, in_two_sided, in_geometry_type, "
    "in_original_geometry_type, in_tree_extents) ";

// The longest one call of a packer's script may run, and the longest all its calls of one export
// may run together: a script that does not end fails the export with a message.
constexpr double c_fLuaCallSeconds = 5.0;
constexpr double c_fLuaExportSeconds = 60.0;

// Arms the limits of the next call of the packer's script: its own and what is left of the export's.
void ArmCallLimits(lua_State* L, std::chrono::steady_clock::time_point tDeadline)
{
    // With 40 s left the call gets 5 s, with 2 s left it gets 2 s, and with a deadline already
    // passed it gets 0.001 s.
    const double fLeft = std::chrono::duration<double>(tDeadline - std::chrono::steady_clock::now()).count();
    LuaSandbox::ArmInstructionLimit(L);
    // What is left is never nothing (that would disarm the limit): a spent budget fails at once.
    LuaSandbox::ArmTimeLimit(L, std::clamp(fLeft, 1e-3, c_fLuaCallSeconds));
}

// Raises the last failed check's message with the calling script line.
int RaiseError(lua_State* L, const char* szMessage)
{
    // Level 0 is the C function now running and level 1 its caller in the script. The line stays 0
    // when no caller can be found.
    lua_Debug ar;
    int nLine = 0;
    if (lua_getstack(L, 1, &ar) != 0 && lua_getinfo(L, "l", &ar) != 0)
        nLine = ar.currentline;
    // Pushed without luaL_error's position prefix: the message names the line itself.
    lua_pushfstring(L, "line %d: %s", nLine, szMessage);
    // lua_error does not return; it jumps to the enclosing lua_pcall. The functions that end here
    // hold only plain values, and should keep doing so, since a jump may skip C++ destructors.
    return lua_error(L);
}

// lua_isnumber would also accept a string that converts to a number, such as "3"; the type test
// refuses it.
bool IsNumber(lua_State* L, int i)
{
    return lua_type(L, i) == LUA_TNUMBER;
}

// The common checks of set_attribute and set_attribute_integer; null when all passed.
const char* CheckAttributeArguments(lua_State* L, const char* szCount, const char* szArg1, const char* szArg2,
                                    const char* szArg3, int nMaxAttribute, int& rnAttribute, int& rnComponent)
{
    // The checks do not stop at the first failure; a later one replaces the message. For example,
    // set_attribute(17, 1) fails on the count, then on argument 3, and ends up reporting the
    // attribute index.
    const char* szError = nullptr;
    if (lua_gettop(L) != 3)
        szError = szCount;
    // A float with a whole value, such as 1.0, does not count as an integer here and is refused as
    // an index.
    if (!lua_isinteger(L, 1))
        szError = szArg1;
    if (!lua_isinteger(L, 2))
        szError = szArg2;
    if (!IsNumber(L, 3))
        szError = szArg3;
    const lua_Integer nAttribute = lua_tointegerx(L, 1, nullptr);
    const lua_Integer nComponent = lua_tointegerx(L, 2, nullptr);
    if (nAttribute < 1 || nAttribute > nMaxAttribute)
        szError = "Attribute index out of bounds";
    if (nComponent < 1 || nComponent > c_nComponents)
        szError = "Swizzle index out of bounds";
    // Scripts count from 1, the slot array from 0. Both outputs are written even after a failed
    // check, so the caller may use them only when null came back.
    rnAttribute = int(nAttribute) - 1;
    rnComponent = int(nComponent) - 1;
    return szError;
}

// Stores the value unscaled; ConvertComponent maps it to the attribute's type later. Real values
// are treated as fractions by the integer types: set_attribute(1, 1, 1) on a ubyte gives 255,
// whereas set_attribute_integer(1, 1, 1) gives 1.
int LuaSetAttribute(lua_State* L)
{
    int a = 0, c = 0;
    if (const char* szError = CheckAttributeArguments(
            L, "Incorrect number of arguments to set_attribute (should be 3)",
            "Incorrect type of argument 1 to set_attribute (should be integer)",
            "Incorrect type of argument 2 to set_attribute (should be integer)",
            "Incorrect type of argument 3 to set_attribute (should be number or integer)", c_nSlots, a, c))
        return RaiseError(L, szError);
    SVertexResultSlot& r = s_aaSlots[a][c];
    r.m_bReal = true;
    r.m_dReal = lua_tonumber(L, 3);
    return 0;
}

int LuaSetAttributeInteger(lua_State* L)
{
    int a = 0, c = 0;
    if (const char* szError = CheckAttributeArguments(
            L, "Incorrect number of arguments to set_attribute_integer (should be 3)",
            "Incorrect type of argument 1 to set_attribute_integer (should be integer)",
            "Incorrect type of argument 2 to set_attribute_integer (should be integer)",
            "Incorrect type of argument 3 to set_attribute_integer (should be number or integer)",
            c_nIntegerSlots, a, c))
        return RaiseError(L, szError);
    SVertexResultSlot& r = s_aaSlots[a][c];
    r.m_bReal = false;
    if (lua_isinteger(L, 3))
        r.m_nInteger = int64_t(lua_tointeger(L, 3));
    else
    {
        // The added 1/256 lets a float just below a whole number reach it: 2.999 becomes 3, while
        // 2.99 becomes 2.
        const double d = std::trunc(lua_tonumber(L, 3) + 0.00390625);
        // Converting a double outside the int64 range is undefined in C++, so the value is held
        // just inside 2^63 (about 9.22e18) first. NaN and infinity become 0.
        r.m_nInteger = std::isfinite(d) ? int64_t(std::clamp(d, -9.2e18, 9.2e18)) : 0;
    }
    return 0;
}

// Records the batch type of the current vertex. PackLod reads it only from the corner that decides
// a triangle's draw call, so the values of the other two corners have no effect there.
int LuaSetBatchType(lua_State* L)
{
    const char* szError = nullptr;
    if (lua_gettop(L) != 1)
        szError = "Incorrect number of arguments to set_batch_type (should be 1)";
    if (!lua_isinteger(L, 1))
        szError = "Incorrect type of argument 1 to set_batch_type (should be integer)";
    if (szError != nullptr)
        return RaiseError(L, szError);
    // The casts keep the low 32 bits, so -1 is stored as 4294967295.
    if (!s_vBatchInfos.empty())
        s_vBatchInfos.back().m_uiBatchType = uint32_t(uint64_t(lua_tointeger(L, 1)));
    return 0;
}

// The priority settles which corner of a triangle supplies the batch type when its corners
// disagree.
int LuaSetBatchPriority(lua_State* L)
{
    const char* szError = nullptr;
    if (lua_gettop(L) != 1)
        szError = "Incorrect number of arguments to set_batch_priority (should be 1)";
    if (!IsNumber(L, 1))
        szError = "Incorrect type of argument 1 to set_batch_priority (should be number or integer)";
    if (szError != nullptr)
        return RaiseError(L, szError);
    if (!s_vBatchInfos.empty())
        s_vBatchInfos.back().m_fPriority = float(lua_tonumber(L, 1));
    return 0;
}

// Marks the vertex only. Its data is still converted, and PackLod later drops every triangle that
// touches it; with no triangle left to use it, the vertex goes too.
int LuaKill(lua_State* L)
{
    if (lua_gettop(L) != 0)
        return RaiseError(L, "Incorrect number of arguments to kill (should be 0)");
    if (!s_vBatchInfos.empty())
        s_vBatchInfos.back().m_bKilled = 1;
    return 0;
}

int LuaPrint(lua_State* L)
{
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i)
    {
        const int nType = lua_type(L, i);
        // Tables, booleans, nil and other types are skipped without a message.
        if (nType != LUA_TSTRING && nType != LUA_TNUMBER)
            continue;
        // lua_tostring turns a number into a string in place, so it works on a copy and the
        // argument keeps its type.
        lua_pushvalue(L, i);
        const char* sz = lua_tostring(L, -1);
        EyePrintf(g_pSysApp, "[lua] %s", sz != nullptr ? sz : "");
        lua_pop(L, 1);
    }
    return 0;
}

// Leaves one new table on the stack, with the values at keys 1 to n.
void PushVector(lua_State* L, const float* pValues, int n)
{
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i)
    {
        lua_pushnumber(L, pValues[i]);
        // lua_rawseti pops the number, so the table is on top again for the next round.
        lua_rawseti(L, -2, i + 1);
    }
}

void PushVector(lua_State* L, const EyeVec3& v)
{
    const float af[3] = {v.x, v.y, v.z};
    PushVector(L, af, 3);
}

std::string Lower(std::string s)
{
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // above 127 can have.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// memcpy allows any alignment of pOut, which packed vertices need. The bytes keep the host's
// order, so the output is little-endian on a little-endian host.
template <class T> void PutLittle(uint8_t* pOut, T value)
{
    std::memcpy(pOut, &value, sizeof(T));
}
} // namespace

// Case does not matter, so "UByte" gives 1. An unknown or missing name gives 0, which is "byte".
uint32_t CTreeGeometryCustomGameExporter::ComponentType(const std::string& strName)
{
    const std::string strLower = Lower(strName);
    for (uint32_t i = 0; i < 9; ++i)
        if (strLower == c_aszTypeNames[i])
            return i;
    return 0;
}

// Narrows only 32-bit indices: 65534 vertices give 2 bytes, 65535 give 4. The index 0xFFFF
// therefore never appears in a 16-bit buffer. Any other width comes back unchanged.
uint32_t CTreeGeometryCustomGameExporter::ChooseIndexWidth(uint32_t uiWidth, uint32_t uiVertices,
                                                           bool bForce32)
{
    return uiWidth == 4 && !bForce32 && uiVertices < 65535 ? 2u : uiWidth;
}

// An unknown code counts as one byte, matching the default case of ConvertComponent, which writes
// one byte. Strides and write positions both rest on this function.
uint32_t CTreeGeometryCustomGameExporter::ComponentSize(uint32_t uiType)
{
    return uiType < 9 ? c_auTypeSizes[uiType] : 1u;
}

// Rebuilds the bits by hand, cutting off surplus mantissa bits instead of rounding. 1.0 has
// exponent field 127, which becomes 15 and gives 0x3C00; 0.1 gives 0x2E66. NaN becomes 0, and
// infinity is clamped to 65500, which gives 0x7BFE.
uint16_t CTreeGeometryCustomGameExporter::FloatToHalf(float fValue)
{
    if (std::isnan(fValue))
        fValue = 0.0f;
    const float f = std::clamp(fValue, -65500.0f, 65500.0f);
    uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    const uint16_t uSign = uint16_t((b >> 16) & 0x8000u);
    // Moves the exponent from the float bias of 127 to the half bias of 15.
    const int nExponent = int((b >> 23) & 0xFFu) - 127 + 15;
    const uint32_t uMantissa = b & 0x7FFFFFu;
    if (nExponent >= 31)
        return uint16_t(uSign | 0x7BFFu);
    if (nExponent <= 0)
    {
        // Subnormal half: the implicit bit joins the mantissa, shifted by the missing exponent.
        const int nShift = 14 - nExponent;
        // From this point no bit would survive. The early return also avoids a shift by 32 or
        // more, which is undefined: 0.0 would ask for a shift of 126. For comparison, 2^-15 shifts
        // by 14 and gives 0x200.
        if (nShift > 24)
            return uSign;
        return uint16_t(uSign | ((uMantissa | 0x800000u) >> nShift));
    }
    return uint16_t(uSign | (uint32_t(nExponent) << 10) | (uMantissa >> 13));
}

// Writes exactly ComponentSize(uiType) bytes. For the integer types a real value is clamped to
// 0..1 and stretched over the whole range of the type, while an integer value is only clamped to
// that range. Half, float and double take the number itself.
void CTreeGeometryCustomGameExporter::ConvertComponent(uint32_t uiType, const SVertexResultSlot& s,
                                                       uint8_t* pOut)
{
    // NaN counts as 0 here. Fractions are cut off, so 0.5 gives 127 as ubyte; in the signed types
    // 0 maps to the minimum, 0.5 to 0 and 1 to the maximum.
    const double r = s.m_bReal ? std::clamp(std::isnan(s.m_dReal) ? 0.0 : s.m_dReal, 0.0, 1.0) : 0.0;
    const int64_t n = s.m_nInteger;
    auto Clamp = [n](int64_t lo, int64_t hi) { return std::clamp(n, lo, hi); };
    switch (uiType)
    {
    case 1:
        PutLittle(pOut, uint8_t(s.m_bReal ? int64_t(r * 255.0) : Clamp(0, 255)));
        break;
    case 2:
        PutLittle(pOut, int16_t(s.m_bReal ? int64_t(r * 65535.0 - 32768.0) : Clamp(-32768, 32767)));
        break;
    case 3:
        PutLittle(pOut, uint16_t(s.m_bReal ? int64_t(r * 65535.0) : Clamp(0, 65535)));
        break;
    case 4:
        PutLittle(pOut, int32_t(s.m_bReal ? int64_t(r * 4294967295.0 - 2147483648.0)
                                          : Clamp(-2147483648LL, 2147483647LL)));
        break;
    case 5:
        // The step through int64_t is needed because 4294967295 does not fit a signed 32-bit
        // integer.
        PutLittle(pOut, uint32_t(s.m_bReal ? int64_t(r * 4294967295.0) : Clamp(0, 4294967295LL)));
        break;
    case 6:
        PutLittle(pOut, FloatToHalf(s.m_bReal ? float(std::clamp(s.m_dReal, -65500.0, 65500.0)) : float(n)));
        break;
    case 7:
        // The limits are the largest finite float, so a bigger double or an infinity ends there
        // instead of leaving the float range. NaN passes through.
        PutLittle(pOut, s.m_bReal
                            ? float(std::clamp(s.m_dReal, -3.4028234663852886e38, 3.4028234663852886e38))
                            : float(n));
        break;
    case 8:
        PutLittle(pOut, s.m_bReal ? s.m_dReal : double(n));
        break;
    default:
        PutLittle(pOut, int8_t(s.m_bReal ? int64_t(r * 255.0 - 128.0) : Clamp(-128, 127)));
        break;
    }
}

// Reads the layout from the XML, compiles the script as the body of process_vertex, and only then
// fills the writer and the members. Geometry and billboards have separate tables in the writer but
// share m_vStreams, the index setting and the Lua state, so the levels of one kind must be packed
// before the other kind's packer is loaded.
bool CTreeGeometryCustomGameExporter::LoadVertexPacker(bool bBillboard)
{
    const SExportOptions* pOptions = m_pContext != nullptr ? &m_pContext->m_sOptions : nullptr;
    const std::string strName = pOptions == nullptr ? std::string()
                                                    : (bBillboard ? pOptions->m_strBillboardVertexPacking
                                                                  : pOptions->m_strVertexPacking);
    const std::string strFolder =
        m_strVertexPackingFolder.empty()
            ? (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
                  "/../vertex_packing/"
            : m_strVertexPackingFolder;
    EyeXMLInterface cDocument;
    if (!LuaSandbox::IsSafeFileName(strName) || !cDocument.Load(strFolder + strName + ".xml") ||
        cDocument.GetBaseName() != "GrovixVertexPacker")
    {
        EyePrintf(g_pSysApp, "Could not load vertex packer \"%s\"\n", strName.c_str());
        return false;
    }
    // Nothing is stored before the whole packer (layout, script and Lua state) has loaded: a packer
    // that fails leaves no trace in the file.
    const std::string strBareName = strName.substr(std::min(strName.find_first_not_of('_'), strName.size()));
    const std::string strXml = cDocument.SaveToString();
    cDocument.GoToBase();
    const bool bForce32bitIndices =
        Lower(cDocument.ReadStringAttribute("Force32bitIndices", "false")) == "true";
    const std::string strProgram = cDocument.ReadStringAttribute("Program", "");

    // Streams and attributes. The description must fit the result slots and give every stream a size.
    std::vector<SVertexStreamDesc> vStreams;
    // Slots are numbered through all streams. If the first stream has three attributes, the first
    // one of the second stream gets slot 3, which the script addresses as attribute 4.
    int nSlot = 0;
    bool bFits = true;
    if (cDocument.FirstChild())
    {
        do
        {
            // In a do-while loop, continue jumps to the condition, so the next sibling is still
            // fetched.
            if (!cDocument.IsNamed("Stream"))
                continue;
            SVertexStreamDesc sStream;
            sStream.m_strName = cDocument.ReadStringAttribute("Name", "");
            if (cDocument.FirstChild())
            {
                do
                {
                    if (!cDocument.IsNamed("Attribute"))
                        continue;
                    SVertexAttributeDesc sAttribute;
                    // A slot row holds four components, so a larger count would read past it in
                    // PackVertices.
                    sAttribute.m_nCount = std::clamp(cDocument.ReadIntAttribute("Count", 1), 1, 4);
                    sAttribute.m_bNormalize =
                        Lower(cDocument.ReadStringAttribute("Normalize", "false")) == "true";
                    sAttribute.m_strDescription = cDocument.ReadStringAttribute("Description", "");
                    sAttribute.m_uiType = ComponentType(cDocument.ReadStringAttribute("Type", ""));
                    sAttribute.m_nSlot = nSlot++;
                    // Attributes lie back to back without padding: three floats and four ubytes
                    // make 16 bytes. PackVertices advances by the same sizes.
                    sStream.m_uiStride += ComponentSize(sAttribute.m_uiType) * uint32_t(sAttribute.m_nCount);
                    sStream.m_vAttributes.push_back(sAttribute);
                } while (cDocument.NextSibling());
                // Returns from the attributes to their stream, so that the outer loop moves on to
                // the next stream.
                cDocument.Parent();
            }
            // PackVertices divides by the stride of stream 0, so an empty stream cannot be
            // accepted.
            bFits = bFits && sStream.m_uiStride > 0;
            vStreams.push_back(sStream);
        } while (cDocument.NextSibling());
    }
    // A description with no stream at all passes this test; PackVertices then produces no
    // geometry.
    if (nSlot > c_nSlots || !bFits)
    {
        EyePrintf(
            g_pSysApp,
            "<error> Vertex packer \"%s\" cannot be used: it needs at most %d attributes and at least one "
            "attribute in every stream.\n",
            strName.c_str(), c_nSlots);
        return false;
    }

    // An error left by an earlier packer would otherwise make PackVertices refuse this one.
    m_bLuaError = false;
    // Constructing the QFile only stores the path. The name is checked before open() is reached.
    QFile cScript(QString::fromStdString(strFolder + strProgram));
    if (!LuaSandbox::IsSafeFileName(strProgram) || strProgram.empty() || !cScript.open(QIODevice::ReadOnly))
    {
        EyePrintf(g_pSysApp, "Could not open lua file \"%s\"\n", strProgram.c_str());
        return false;
    }
    // The line breaks before "end" keep it out of a comment on the script's last line.
    const std::string strText = std::string(c_szHeader) + cScript.readAll().toStdString() + "\n\nend";
    CloseLua();
    m_pLua = LuaSandbox::NewState();
    if (m_pLua == nullptr)
    {
        EyePrintf(g_pSysApp, "<error> Lua could not start for vertex packer \"%s\".\n", strName.c_str());
        return false;
    }
    // Text chunks only (no precompiled code); the chunk is named after the script file.
    const std::string strChunk = "=" + strProgram;
    // The export's time starts here and runs by the clock, so loading and the work between calls
    // use it up as well.
    m_tLuaDeadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(c_fLuaExportSeconds));
    ArmCallLimits(m_pLua, m_tLuaDeadline);
    // Running the chunk carries out the function statement, which sets the global process_vertex.
    // Its body runs later, once per vertex.
    if (luaL_loadbufferx(m_pLua, strText.data(), strText.size(), strChunk.c_str(), "t") != LUA_OK ||
        lua_pcall(m_pLua, 0, 0, 0) != LUA_OK)
    {
        // The state stays open: its top holds the message the run reports.
        m_bLuaError = true;
        return false;
    }

    (bBillboard ? m_cWriter.m_strBillboardPackerName : m_cWriter.m_strGeometryPackerName) = strBareName;
    (bBillboard ? m_cWriter.m_strBillboardPackerXml : m_cWriter.m_strGeometryPackerXml) = strXml;
    // PackVertices and PackLod work from these members until the next packer is loaded.
    m_bForce32bitIndices = bForce32bitIndices;
    m_vStreams = vStreams;
    std::vector<GrovixSDK::CVertexAttributeWriter>& rvAttributes =
        bBillboard ? m_cWriter.m_vBillboardAttributes : m_cWriter.m_vGeometryAttributes;
    rvAttributes.clear();
    // This loop visits the attributes in the order in which slots were given out, so entry k of
    // the table describes slot k.
    for (size_t s = 0; s < m_vStreams.size(); ++s)
        for (const SVertexAttributeDesc& a : m_vStreams[s].m_vAttributes)
        {
            GrovixSDK::CVertexAttributeWriter w;
            w.m_uiType = a.m_uiType;
            w.m_uiCount = uint32_t(a.m_nCount);
            w.m_bNormalize = a.m_bNormalize ? 1 : 0;
            w.m_uiStream = uint32_t(s);
            w.m_strStream = m_vStreams[s].m_strName;
            w.m_strDescription = a.m_strDescription;
            rvAttributes.push_back(w);
        }

    // Registered after the chunk has run, so these replace any globals of the same names,
    // including a library print.
    static const luaL_Reg c_aFunctions[] = {{"set_attribute", LuaSetAttribute},
                                            {"set_attribute_integer", LuaSetAttributeInteger},
                                            {"set_batch_type", LuaSetBatchType},
                                            {"set_batch_priority", LuaSetBatchPriority},
                                            {"kill", LuaKill},
                                            {"print", LuaPrint},
                                            {nullptr, nullptr}};
    lua_getglobal(m_pLua, "_G");
    luaL_setfuncs(m_pLua, c_aFunctions, 0);
    // Drops the globals table, leaving an empty stack for the calls of PackVertices.
    lua_settop(m_pLua, 0);
    return true;
}

// Appends the object's vertices, 32-bit indices and one provisional draw call per material, then
// does the same for its children, depth first. It expects PackLod to have created one data stream
// per entry of m_vStreams. A script error or a cancel returns false and leaves the level partly
// filled.
bool CTreeGeometryCustomGameExporter::PackVertices(const SExportHierarchy& rObject,
                                                   GrovixSDK::CLodInfoWriter& rInfo,
                                                   GrovixSDK::CLodDataWriter& rData)
{
    if (m_bLuaError || m_pLua == nullptr)
        return false;
    if (!rObject.m_vVertices.empty() && !m_vStreams.empty())
    {
        lua_State* L = m_pLua;
        // The number of vertices packed by earlier objects: 24000 bytes at a stride of 24 make
        // 1000, so the object's own index 5 becomes 1005 in the level.
        const uint32_t uiBase = uint32_t(rData.m_vStreams[0].m_vVertices.size() / m_vStreams[0].m_uiStride);
        const size_t uiCount = rObject.m_vVertices.size();
        // All streams grow by the same vertex count, so one index is valid in each of them.
        for (size_t s = 0; s < m_vStreams.size(); ++s)
            rData.m_vStreams[s].m_vVertices.resize(rData.m_vStreams[s].m_vVertices.size() +
                                                   uiCount * m_vStreams[s].m_uiStride);
        const float* m = m_pContext->m_afTransform;
        const int nObjectType = int(RuntimeExport::GeometryTypeOf(rObject));
        using RuntimeVertex::NormalizeOrZero;
        using RuntimeVertex::TransformRow;
        for (size_t i = 0; i < uiCount; ++i)
        {
            const SExportVertex& v = rObject.m_vVertices[i];
            const float* w = v.m_afWind;
            // Without the reset, a component the script does not set would keep the previous
            // vertex's value.
            for (auto& aSlots : s_aaSlots)
                for (SVertexResultSlot& r : aSlots)
                    r = SVertexResultSlot();
            // Must come before the call, since the script's functions write to the last entry.
            s_vBatchInfos.push_back(SVertexBatchInfo());
            lua_getglobal(L, "process_vertex");
            // From here to the call, 23 values are pushed in the order of c_szHeader. A push left
            // out or moved would shift the meaning of the later arguments.
            PushVector(L, TransformRow(m, v.m_vAnchor));
            PushVector(L, TransformRow(m, v.m_vPosition));
            PushVector(L, TransformRow(m, v.m_vLodPosition));
            const float afTex[2] = {v.m_vTexCoord.x, v.m_vTexCoord.y};
            PushVector(L, afTex, 2);
            const float afLightmap[2] = {v.m_vLightmapUV.x, v.m_vLightmapUV.y};
            PushVector(L, afLightmap, 2);
            // The matrix may scale, so directions are brought back to unit length; positions keep
            // the scale.
            PushVector(L, NormalizeOrZero(TransformRow(m, v.m_vNormal)));
            PushVector(L, NormalizeOrZero(TransformRow(m, v.m_vBinormal)));
            PushVector(L, NormalizeOrZero(TransformRow(m, v.m_vTangent)));
            PushVector(L, v.m_vColor);
            lua_pushnumber(L, v.m_fColorAlpha);
            lua_pushnumber(L, v.m_fAmbientOcclusion);
            PushVector(L, TransformRow(m, EyeVec3(w[0], w[1], w[2])));
            PushVector(L, NormalizeOrZero(TransformRow(m, EyeVec3(w[3], w[4], w[5]))));
            lua_pushnumber(L, w[6]);
            PushVector(L, TransformRow(m, EyeVec3(w[7], w[8], w[9])));
            PushVector(L, NormalizeOrZero(TransformRow(m, EyeVec3(w[10], w[11], w[12]))));
            lua_pushnumber(L, w[13]);
            lua_pushnumber(L, w[14]);
            // Going through uint32_t hands the script a non-negative number: -1 arrives as
            // 4294967295.
            lua_pushinteger(L, lua_Integer(uint32_t(v.m_nBoneId)));
            lua_pushboolean(L, v.m_bTwoSided != 0);
            lua_pushinteger(L, nObjectType);
            lua_pushinteger(L, v.m_eGeometryType);
            PushVector(L, m_afTreeExtents, 6);
            // Set again for every vertex, because the time allowed depends on what is left of the
            // export's budget.
            ArmCallLimits(L, m_tLuaDeadline);
            if (lua_pcall(L, 23, 0, 0) != LUA_OK)
            {
                // The error message stays on top of the Lua stack for the caller to report.
                m_bLuaError = true;
                return false;
            }
            for (size_t s = 0; s < m_vStreams.size(); ++s)
            {
                // With a stride of 16, 1000 earlier vertices and i = 5, writing starts at byte
                // 16080.
                uint8_t* pOut =
                    rData.m_vStreams[s].m_vVertices.data() + (uiBase + i) * size_t(m_vStreams[s].m_uiStride);
                for (const SVertexAttributeDesc& a : m_vStreams[s].m_vAttributes)
                    for (int c = 0; c < a.m_nCount; ++c)
                    {
                        ConvertComponent(a.m_uiType, s_aaSlots[a.m_nSlot][c], pOut);
                        pOut += ComponentSize(a.m_uiType);
                    }
            }
        }
        // Also tells PackLod that the level has geometry; it picks the final width later.
        rData.m_uiIndexWidth = 4;
        for (const auto& [nMaterial, vPolygons] : rObject.m_mapPolygons)
        {
            // emplace leaves an existing entry alone. A material that is not in the map is added
            // with index 0.
            const auto it = m_mapMaterialIndex.emplace(uint32_t(nMaterial), 0u).first;
            SDrawCall sCall;
            sCall.m_uiMaterial = it->second;
            // Provisional: PackLod replaces these draw calls and takes the batch types from
            // s_vBatchInfos.
            sCall.m_uiBatchType = uint32_t(nObjectType);
            // m_vIndices holds bytes, four per index at this stage.
            sCall.m_uiFirstIndex = uint32_t(rData.m_vIndices.size() / 4);
            RuntimeExport::ForEachTriangle(vPolygons,
                                           [&](uint32_t a, uint32_t b, uint32_t c)
                                           {
                                               // A triangle with a corner outside the object's
                                               // vertices is left out whole, so the index count
                                               // stays a multiple of 3.
                                               if (a >= uiCount || b >= uiCount || c >= uiCount)
                                                   return;
                                               for (const uint32_t k : {a, b, c})
                                               {
                                                   uint8_t ab[4];
                                                   PutLittle(ab, k + uiBase);
                                                   rData.m_vIndices.insert(rData.m_vIndices.end(), ab,
                                                                           ab + 4);
                                               }
                                           });
            // Measured from what was really appended, since triangles may have been left out.
            sCall.m_uiIndexCount = uint32_t(rData.m_vIndices.size() / 4) - sCall.m_uiFirstIndex;
            rInfo.m_vDrawCalls.push_back(sCall);
        }
    }
    for (const SExportHierarchy* pChild : rObject.m_vChildren)
    {
        if (CExportManager::Instance()->CheckCancel())
            return false;
        if (!PackVertices(*pChild, rInfo, rData))
            return false;
    }
    return true;
}

// Builds one level in stages: run the script over the tree, regroup the triangles into draw calls,
// drop unused vertices, then write the final indices. The level's entries are added to the writer
// first, so they are still there when false is returned.
bool CTreeGeometryCustomGameExporter::PackLod(const SExportHierarchy& rRoot)
{
    // Vertex numbers start at 0 in each level, and the entries must line up with them.
    s_vBatchInfos.clear();
    m_cWriter.m_vLodInfos.emplace_back();
    m_cWriter.m_vLodDatas.emplace_back();
    GrovixSDK::CLodInfoWriter& rInfo = m_cWriter.m_vLodInfos.back();
    GrovixSDK::CLodDataWriter& rData = m_cWriter.m_vLodDatas.back();
    for (const SVertexStreamDesc& s : m_vStreams)
    {
        GrovixSDK::CVertexStreamInfoWriter cInfo;
        cInfo.m_strName = s.m_strName;
        cInfo.m_uiStride = s.m_uiStride;
        rInfo.m_vStreams.push_back(cInfo);
        GrovixSDK::CVertexStreamDataWriter cData;
        cData.m_strName = s.m_strName;
        cData.m_uiStride = s.m_uiStride;
        rData.m_vStreams.push_back(cData);
    }
    if (!PackVertices(rRoot, rInfo, rData))
        return false;

    // Regroup: triangles without a killed corner, by (material index, batch type of the corner of
    // highest priority, the earlier corner on ties).
    std::vector<uint32_t> vOld(rData.m_vIndices.size() / 4);
    // The bytes are copied into real 32-bit integers instead of being read through a cast pointer,
    // which could break alignment and aliasing rules.
    if (!vOld.empty())
        std::memcpy(vOld.data(), rData.m_vIndices.data(), vOld.size() * 4);
    // The map merges equal pairs from different objects into one draw call and sorts the calls by
    // material, then by batch type.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> mapGroups;
    for (const SDrawCall& rCall : rInfo.m_vDrawCalls)
        for (uint32_t t = 0; t + 3 <= rCall.m_uiIndexCount; t += 3)
        {
            const uint32_t* p = &vOld[rCall.m_uiFirstIndex + t];
            bool bKilled = false;
            size_t uiBest = p[0];
            for (int k = 0; k < 3; ++k)
            {
                if (p[k] >= s_vBatchInfos.size())
                {
                    bKilled = true;
                    break;
                }
                bKilled = bKilled || s_vBatchInfos[p[k]].m_bKilled != 0;
                // The strict comparison keeps the earlier corner on a tie: priorities 1, 3, 3
                // choose the second corner.
                if (k > 0 && s_vBatchInfos[p[k]].m_fPriority > s_vBatchInfos[uiBest].m_fPriority)
                    uiBest = p[k];
            }
            if (bKilled)
                continue;
            std::vector<uint32_t>& rGroup =
                mapGroups[{rCall.m_uiMaterial, s_vBatchInfos[uiBest].m_uiBatchType}];
            rGroup.insert(rGroup.end(), p, p + 3);
        }
    rInfo.m_vDrawCalls.clear();
    std::vector<uint32_t> vIndices;
    for (const auto& [key, vGroup] : mapGroups)
    {
        SDrawCall sCall;
        sCall.m_uiMaterial = key.first;
        sCall.m_uiBatchType = key.second;
        // Groups follow each other without gaps: groups of 30 and 12 indices start at 0 and 30.
        sCall.m_uiFirstIndex = uint32_t(vIndices.size());
        sCall.m_uiIndexCount = uint32_t(vGroup.size());
        vIndices.insert(vIndices.end(), vGroup.begin(), vGroup.end());
        rInfo.m_vDrawCalls.push_back(sCall);
    }

    // Compact: vertices in order of first use; unused ones disappear.
    std::vector<std::vector<uint8_t>> vNewStreams(m_vStreams.size());
    std::map<uint32_t, uint32_t> mapNew;
    for (uint32_t& rIndex : vIndices)
    {
        // The size is taken before the insertion, so new numbers run 0, 1, 2 and so on. Old
        // indices 40, 7, 40 become 0, 1, 0.
        const auto [it, bNew] = mapNew.emplace(rIndex, uint32_t(mapNew.size()));
        if (bNew)
            for (size_t s = 0; s < m_vStreams.size(); ++s)
            {
                const uint32_t uiStride = m_vStreams[s].m_uiStride;
                // Reads from the old streams, which is why they are replaced only after this loop
                // has finished.
                const uint8_t* pFrom = rData.m_vStreams[s].m_vVertices.data() + size_t(rIndex) * uiStride;
                vNewStreams[s].insert(vNewStreams[s].end(), pFrom, pFrom + uiStride);
            }
        rIndex = it->second;
    }
    for (size_t s = 0; s < m_vStreams.size(); ++s)
    {
        rData.m_vStreams[s].m_vVertices = std::move(vNewStreams[s]);
        rInfo.m_vStreams[s].m_uiNumVertices = uint32_t(rData.m_vStreams[s].m_vVertices.size() /
                                                       std::max<uint32_t>(m_vStreams[s].m_uiStride, 1));
    }

    // Index width: 16 bits when the level has geometry, stream 0 stays below 65535 vertices and the
    // packer does not ask for 32 bits.
    rData.m_vIndices.clear();
    // Without geometry the width was never set to 4 by PackVertices, and the index buffer simply
    // stays empty.
    if (rData.m_uiIndexWidth == 4)
    {
        const uint32_t uiVertices = rInfo.m_vStreams.empty() ? 0u : rInfo.m_vStreams[0].m_uiNumVertices;
        rData.m_uiIndexWidth = ChooseIndexWidth(4, uiVertices, m_bForce32bitIndices);
        const bool b16 = rData.m_uiIndexWidth == 2;
        rData.m_vIndices.resize(vIndices.size() * rData.m_uiIndexWidth);
        for (size_t k = 0; k < vIndices.size(); ++k)
        {
            // The mask loses nothing, because 16 bits are chosen only below 65535 vertices.
            if (b16)
                PutLittle(&rData.m_vIndices[k * 2], uint16_t(vIndices[k] & 0xFFFFu));
            else
                PutLittle(&rData.m_vIndices[k * 4], vIndices[k]);
        }
    }
    return true;
}
