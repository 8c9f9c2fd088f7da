// The vertex packer of the runtime-SDK exporter: packing descriptions and their Lua scripts, the
// sandbox the scripts run in, component conversions, regrouping, compaction and index widths.

#include "export/context/ExportContext.h"
#include "export/exporters/runtime/RuntimeSdkExporter.h"
#include "scripting/LuaSandbox.h"
#include "support/AddressSpaceBound.h"
#include "support/RuntimeFileReader.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace GrovixDataBuffer;

namespace
{
// The exporter with the context a test hands it (Export would run the whole file).
struct SBenchExporter : CTreeGeometryCustomGameExporter
{
    SBenchExporter() : CTreeGeometryCustomGameExporter(false) {}
    // The exporter keeps a plain pointer and takes no ownership, so the context must outlive its
    // use.
    void Attach(CExportContext* pContext) { m_pContext = pContext; }
};

// A packer folder of its own, an exporter pointed at it and a small level: one object of nVertices
// vertices in a strip of triangles (0 1 2, 1 2 3, ...), all of material 1.
struct SPackerBench
{
    // With the default of four vertices this gives the triangles 0 1 2 and 1 2 3, so six indices,
    // which is the number the tests below count on. Fewer than three vertices leave material 1
    // with an empty polygon list.
    explicit SPackerBench(int nVertices = 4)
    {
        // There is no model behind the context: PackLod gets the hierarchy built below as its
        // argument.
        sContext = std::make_unique<CExportContext>(nullptr, SExportOptions());
        sContext->m_sOptions.m_strVertexPacking = "Test";
        // QTemporaryDir::path() ends without a separator, so the slash is added here to make the
        // string usable as a prefix for file names.
        cExporter.m_strVertexPackingFolder = cFolder.path().toStdString() + "/";
        cExporter.Attach(sContext.get());
        pObject = new SExportHierarchy;
        for (int i = 0; i < nVertices; ++i)
        {
            SExportVertex v;
            // The x coordinate equals the vertex number, and scripts read it as in_anchor[1]. That
            // lets a script treat one vertex differently, for example kill only vertex 0, and lets
            // a test recognise vertices in the packed bytes.
            v.m_vAnchor = EyeVec3(float(i), 0, 0);
            v.m_eGeometryType = uint8_t(i % 3);
            pObject->m_vVertices.push_back(v);
        }
        std::vector<SExportPolygon>& vPolygons = pObject->m_mapPolygons[1];
        for (int i = 0; i + 2 < nVertices; ++i)
        {
            SExportPolygon p;
            p.m_anVertices[0] = uint32_t(i);
            p.m_anVertices[1] = uint32_t(i + 1);
            p.m_anVertices[2] = uint32_t(i + 2);
            vPolygons.push_back(p);
        }
        sRoot.m_vChildren.push_back(pObject);
        // The polygons are filed under material 1, and this entry gives that material index 0 in
        // the exported file.
        cExporter.m_mapMaterialIndex[1] = 0;
    }
    // Pack leaves the Lua state open on purpose of the callers that read the error text or memory
    // use from it afterwards, so the state is closed here, at the end of the bench's life.
    ~SPackerBench() { cExporter.CloseLua(); }

    // The ASSERT inside returns from Write alone. If the file cannot be opened the test is marked
    // as failed but its remaining statements still run.
    void Write(const std::string& strName, const std::string& strText)
    {
        QFile f(cFolder.filePath(QString::fromStdString(strName)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(strText.data(), qint64(strText.size()));
    }
    // A description with the attributes (inside one "Main" stream) and the script body.
    void Packer(const std::string& strAttributes, const std::string& strScript,
                const std::string& strRoot = "")
    {
        // strRoot lands among the attributes of the root element, which is how a test passes
        // switches such as Force32bitIndices. The script name here must match the file written
        // below.
        Write("Test.xml", "<GrovixVertexPacker Program=\"test.lua\" " + strRoot + "><Stream Name=\"Main\">" +
                              strAttributes + "</Stream></GrovixVertexPacker>");
        Write("test.lua", strScript);
    }
    // Loads and packs the level; the Lua message when the script failed.
    std::string Pack()
    {
        // The argument false selects the geometry packer, true the billboard one. Packing goes on
        // only after a successful load, because PackLod relies on the streams and the script that
        // the load sets up.
        if (!cExporter.LoadVertexPacker(false))
            return "load failed";
        cExporter.PackLod(sRoot);
        if (cExporter.m_bLuaError)
        {
            // The message is still on top of the Lua stack. lua_tostring yields null for an error
            // value that is neither string nor number, hence the "?". The text is copied into the
            // returned string, since Lua's pointer does not outlive the state.
            const char* sz = lua_tostring(cExporter.m_pLua, -1);
            return sz != nullptr ? sz : "?";
        }
        // Empty means success; both failure paths return some text.
        return std::string();
    }
    // Valid only after Pack got as far as PackLod, because back() on an empty vector is undefined.
    // The same holds for Data.
    const GrovixSDK::CLodInfoWriter& Info() const { return cExporter.m_cWriter.m_vLodInfos.back(); }
    const GrovixSDK::CLodDataWriter& Data() const { return cExporter.m_cWriter.m_vLodDatas.back(); }

    QTemporaryDir cFolder;
    // Declared before cExporter and therefore destroyed after it, which keeps the exporter's plain
    // pointer valid through its destructor.
    std::unique_ptr<CExportContext> sContext;
    SBenchExporter cExporter;
    SExportHierarchy sRoot;
    SExportHierarchy* pObject = nullptr;
};

// The m_bReal flag decides the conversion: a real is clamped to 0..1 and scaled to the range of an
// integer type, while an integer slot is clamped to that range without scaling.
SVertexResultSlot Real(double d)
{
    SVertexResultSlot s;
    s.m_bReal = true;
    s.m_dReal = d;
    return s;
}

// Leaves m_bReal at its default, so the number is taken as a plain integer: 300 becomes 255 in a
// ubyte, not 1.0 scaled up.
SVertexResultSlot Integer(int64_t n)
{
    SVertexResultSlot s;
    s.m_nInteger = n;
    return s;
}
} // namespace

TEST(VertexPacker, ComponentsConvertByTypeAndHowTheyWereSet)
{
    struct SCase
    {
        const char* szWhat;
        uint32_t uiType;
        SVertexResultSlot sSlot;
        std::vector<uint8_t> vBytes;
    };
    // Bytes are listed lowest first. A real in a ubyte is x * 255 cut off: 127.5 gives 127. Signed
    // types shift the scaled value down, so a byte gets 127.5 - 128 = -0.5, cut to 0, and a short
    // 0.0 gives -32768, stored as 00 80. A half of 70000 is held at 0x7BFE, which is 65472, and
    // does not become infinity. An integer 2 in a float is converted to 2.0; its bits are not
    // copied.
    const SCase aCases[] = {
        {"ubyte 0.5", 1, Real(0.5), {127}},
        {"byte 0.5 truncates -0.5 to 0", 0, Real(0.5), {0}},
        {"ubyte 2.0 clamps to 1 first", 1, Real(2.0), {255}},
        {"ubyte integer 300", 1, Integer(300), {255}},
        {"byte integer -300", 0, Integer(-300), {0x80}},
        {"ushort 1.0", 3, Real(1.0), {0xFF, 0xFF}},
        {"short 0", 2, Real(0.0), {0x00, 0x80}},
        {"half 1.0", 6, Real(1.0), {0x00, 0x3C}},
        {"half -2.5", 6, Real(-2.5), {0x00, 0xC1}},
        {"half 70000", 6, Real(70000.0), {0xFE, 0x7B}},
        {"half 1e-8", 6, Real(1e-8), {0x00, 0x00}},
        {"float 1.5 unclamped", 7, Real(1.5), {0x00, 0x00, 0xC0, 0x3F}},
        {"float integer 2", 7, Integer(2), {0x00, 0x00, 0x00, 0x40}},
        {"unset slot as uint", 5, SVertexResultSlot(), {0, 0, 0, 0}},
    };
    for (const SCase& c : aCases)
    {
        // The filler shows writes beyond the component: the largest type tested takes four bytes,
        // so at least one filler byte always follows the result.
        uint8_t a[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        CTreeGeometryCustomGameExporter::ConvertComponent(c.uiType, c.sSlot, a);
        // This has to stop the test on a mismatch, because the expected size is used next to cut
        // the result out of the buffer and to find the filler byte behind it.
        ASSERT_EQ(CTreeGeometryCustomGameExporter::ComponentSize(c.uiType), c.vBytes.size()) << c.szWhat;
        EXPECT_EQ(std::vector<uint8_t>(a, a + c.vBytes.size()), c.vBytes) << c.szWhat;
        EXPECT_EQ(a[c.vBytes.size()], 0xEE) << c.szWhat << " wrote past its size";
    }
    // Type names are matched without regard to case. An unknown or empty name gives 0, the same
    // number as byte, so a caller cannot tell the two apart from the result.
    EXPECT_EQ(CTreeGeometryCustomGameExporter::ComponentType("FLOAT"), 7u);
    EXPECT_EQ(CTreeGeometryCustomGameExporter::ComponentType("vec3"), 0u);
    EXPECT_EQ(CTreeGeometryCustomGameExporter::ComponentType(""), 0u);
}

TEST(VertexPacker, IndexWidthFollowsTheVertexCountOfTheFirstStream)
{
    struct SCase
    {
        uint32_t uiWidth, uiVertices;
        bool bForce32;
        uint32_t uiExpected;
    };
    // The limit is 65534 vertices for two-byte indices. At 65535 the highest index, 65534, would
    // still fit in 16 bits, yet four bytes are chosen. A width of 0 stays 0, while width 4 with no
    // vertices still narrows to 2.
    const SCase aCases[] = {
        {4, 65534, false, 2}, {4, 65535, false, 4}, {4, 10, true, 4}, {0, 0, false, 0}, {4, 0, false, 2}};
    for (const SCase& c : aCases)
        EXPECT_EQ(CTreeGeometryCustomGameExporter::ChooseIndexWidth(c.uiWidth, c.uiVertices, c.bForce32),
                  c.uiExpected)
            << c.uiVertices << " vertices, forced " << c.bForce32;
}

TEST(VertexPacker, ScriptResultsFillTheStreamsAndDescriptionsFillTheAttributes)
{
    SPackerBench b;
    // Counts are brought into the range 1 to 4: 9 becomes 4 and -3 becomes 1. In the script both
    // the attribute and the component number start at 1, so the second call writes the single
    // component of the ubyte attribute.
    b.Packer("<Attribute Type=\"FLOAT\" Count=\"9\" Description=\"position\"/>"
             "<Attribute Type=\"ubyte\" Count=\"-3\" Normalize=\"true\"/>",
             "set_attribute(1, 1, in_anchor[1])\nset_attribute(2, 1, 0.5)\n");
    ASSERT_EQ(b.Pack(), "");
    const std::vector<GrovixSDK::CVertexAttributeWriter>& vAttributes =
        b.cExporter.m_cWriter.m_vGeometryAttributes;
    ASSERT_EQ(vAttributes.size(), 2u);
    EXPECT_EQ(vAttributes[0].m_uiType, 7u);
    EXPECT_EQ(vAttributes[0].m_uiCount, 4u);
    EXPECT_EQ(vAttributes[1].m_uiCount, 1u);
    EXPECT_EQ(vAttributes[1].m_bNormalize, 1);
    EXPECT_EQ(vAttributes[1].m_strStream, "Main");
    EXPECT_EQ(b.cExporter.m_cWriter.m_strGeometryPackerName, "Test");
    ASSERT_EQ(b.Info().m_vStreams.size(), 1u);
    // Four floats of four bytes plus one ubyte make 17: attributes follow each other without
    // padding, and neither the attributes nor the vertices are aligned.
    EXPECT_EQ(b.Info().m_vStreams[0].m_uiStride, 17u);
    EXPECT_EQ(b.Info().m_vStreams[0].m_uiNumVertices, 4u);
    const std::vector<uint8_t>& vBytes = b.Data().m_vStreams[0].m_vVertices;
    ASSERT_EQ(vBytes.size(), 4u * 17u);
    for (int i = 0; i < 4; ++i)
    {
        // Vertex i starts at byte 17 * i, and the ubyte sits behind the 16 bytes of floats. Its
        // 0.5 is stored as 127, by the same conversion as in the component test.
        EXPECT_FLOAT_EQ(TestSupport::ReadFloatWord(&vBytes[size_t(i) * 17]), float(i));
        EXPECT_EQ(vBytes[size_t(i) * 17 + 16], 127);
    }
    EXPECT_EQ(b.Data().m_uiIndexWidth, 2u);
    EXPECT_EQ(b.Data().m_vIndices.size(), 6u * 2u);
}

TEST(VertexPacker, TrianglesRegroupByMaterialAndBatchOfTheirHighestPriorityCorner)
{
    struct SCase
    {
        const char* szWhat;
        std::string strScript;
        std::vector<std::pair<uint32_t, uint32_t>> vCalls; // batch type, index count
        uint32_t uiVertices;
    };
    // In the ties case the second triangle has corners of types 2, 3, 4, all with priority 5, so
    // its first corner wins as well and both triangles end in batch 2. In the -1 case vertex 3
    // belongs to the second triangle only; its batch is held unsigned as 4294967295 and so comes
    // last. Killing vertex 0 removes triangle 0 1 2 and leaves three vertices.
    const SCase aCases[] = {
        {"no batch calls", "", {{0, 6}}, 4},
        // Corners 0, 1, 2 of the first triangle have types 1, 2, 3 and priorities 0, 5, 5.
        {"ties keep the earlier corner",
         "set_batch_type(math.tointeger(in_anchor[1]) + 1)\nif in_anchor[1] > 0 then set_batch_priority(5) "
         "end\n",
         {{2, 6}},
         4},
        {"batch -1 sorts after the others",
         "if in_anchor[1] == 3 then set_batch_type(-1) set_batch_priority(1) end\n",
         {{0, 3}, {4294967295u, 3}},
         4},
        {"killed vertices drop their triangles", "if in_anchor[1] == 0 then kill() end\n", {{0, 3}}, 3},
        {"everything killed", "kill()\n", {}, 0},
    };
    for (const SCase& c : aCases)
    {
        SPackerBench b;
        b.Packer("<Attribute Type=\"float\" Count=\"1\"/>", c.strScript);
        ASSERT_EQ(b.Pack(), "") << c.szWhat;
        std::vector<std::pair<uint32_t, uint32_t>> vCalls;
        // Draw calls must cover the index buffer from 0 without gaps or overlaps, so each one has
        // to start where the sum of the earlier counts ends.
        uint32_t uiFirst = 0;
        for (const SDrawCall& r : b.Info().m_vDrawCalls)
        {
            vCalls.push_back({r.m_uiBatchType, r.m_uiIndexCount});
            EXPECT_EQ(r.m_uiFirstIndex, uiFirst) << c.szWhat;
            uiFirst += r.m_uiIndexCount;
        }
        EXPECT_EQ(vCalls, c.vCalls) << c.szWhat;
        // The stream is present even when the script killed all vertices; it then reports zero of
        // them.
        EXPECT_EQ(b.Info().m_vStreams[0].m_uiNumVertices, c.uiVertices) << c.szWhat;
        EXPECT_EQ(b.Data().m_uiIndexWidth, 2u) << c.szWhat;
        EXPECT_EQ(b.Data().m_vIndices.size(), size_t(uiFirst) * 2) << c.szWhat;
        // Compacted: every index points at a kept vertex.
        for (size_t k = 0; k + 1 < b.Data().m_vIndices.size(); k += 2)
            EXPECT_LT(uint32_t(b.Data().m_vIndices[k] | (b.Data().m_vIndices[k + 1] << 8)), c.uiVertices)
                << c.szWhat;
    }
}

TEST(VertexPacker, ForcedWideIndicesAndErrorsCarryTheScriptLine)
{
    {
        SPackerBench b;
        // Four vertices would fit two-byte indices, so a width of 4 can only come from the switch.
        // Its value is accepted in capitals.
        b.Packer("<Attribute Type=\"float\"/>", "", "Force32bitIndices=\"TRUE\"");
        ASSERT_EQ(b.Pack(), "");
        EXPECT_EQ(b.Data().m_uiIndexWidth, 4u);
        EXPECT_EQ(b.Data().m_vIndices.size(), 6u * 4u);
    }
    struct SCase
    {
        const char* szWhat;
        std::string strScript;
        std::string strMessage;
    };
    // Errors raised by the packer's own functions start with "line N:", while Lua's own keep the
    // "test.lua:3:" form. Index 'a' is reported as out of bounds, but 2.0 as a wrong type, since
    // Lua keeps floats and integers apart. Attribute 11 is refused by set_attribute_integer,
    // though set_attribute takes it.
    const SCase aCases[] = {
        {"integer attribute 11", "\n\n\n\n\n\nset_attribute_integer(11, 1, 2)\n",
         "line 7: Attribute index out of bounds"},
        {"string attribute index", "set_attribute('a', 1, 2)", "line 1: Attribute index out of bounds"},
        {"float attribute index", "set_attribute(2.0, 1, 2)",
         "line 1: Incorrect type of argument 1 to set_attribute (should be integer)"},
        {"swizzle 5", "set_attribute(1, 5, 2)", "line 1: Swizzle index out of bounds"},
        {"kill with an argument", "\nkill(1)", "line 2: Incorrect number of arguments to kill (should be 0)"},
        {"Lua's own error", "\n\nlocal x = nil + 1", "test.lua:3:"},
        {"no io library", "io.open('/tmp/grovix-sandbox-probe', 'w')", "global 'io'"},
        {"no os library", "os.execute('true')", "global 'os'"},
        {"endless loop", "while true do end", "instruction limit exceeded"},
    };
    for (const SCase& c : aCases)
    {
        SPackerBench b;
        b.Packer("<Attribute Type=\"float\"/>", c.strScript);
        const std::string strMessage = b.Pack();
        EXPECT_NE(strMessage.find(c.strMessage), std::string::npos) << c.szWhat << ": " << strMessage;
        // Messages of the packer's functions are compared whole; those from Lua itself only need
        // to contain the expected part, because their full wording belongs to Lua.
        if (c.strMessage.rfind("line ", 0) == 0)
        {
            EXPECT_EQ(strMessage, c.strMessage) << c.szWhat;
        }
        EXPECT_TRUE(b.cExporter.m_bLuaError) << c.szWhat;
    }
    // Opening for writing would have created this file if the script had reached an io library.
    EXPECT_FALSE(QFile::exists("/tmp/grovix-sandbox-probe"));
    // set_attribute accepts attribute 11 (it has 16 slots).
    SPackerBench b;
    b.Packer("<Attribute Type=\"float\"/>", "set_attribute(11, 1, 2)");
    EXPECT_EQ(b.Pack(), "");
}

// A packing script that backtracks without end in a pattern match, or takes memory without end, hung
// the ".gxsdk" export or took the machine's memory: the script now ends with a Lua error, its state
// within the scripts' memory limit. Each runs in a child first, bounded in time and address space.
TEST(VertexPacker, ScriptsThatMatchOrAllocateWithoutEndFail)
{
    const struct
    {
        const char* m_szWhat;
        const char* m_szScript;
        const char* m_szMessage;
    } c_aCases[] = {
        {"backtracking pattern", "local s = string.rep('a', 30000)\nlocal n = s:gsub('(.-)(.-)(.-)b', '')",
         "pattern matching takes too long"},
        // Each match ends within its budget, but the loop does not: the script's time runs out.
        {"a loop of long matches",
         "local s = string.rep('a', 20000)\nwhile true do pcall(string.find, s, '(.-)(.-)(.-)b') end",
         "script takes too long"},
        {"endless memory", "local t = {}\nfor i = 1, 1e9 do t[i] = string.rep('x', 1000000) .. i end",
         "not enough memory"},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        std::string strMessage;
        size_t nStateBytes = 0;
        // Results go to the two captured variables. What a child process stores there is lost to
        // the parent, which is why Run is called a second time below.
        auto Run = [&]()
        {
            SPackerBench b;
            b.Packer("<Attribute Type=\"float\"/>", c.m_szScript);
            strMessage = b.Pack();
            // Lua reports its memory in units of 1024 bytes, so the shift turns it into bytes,
            // rounded down. It must be read here, before the bench goes out of scope and closes
            // the state.
            nStateBytes =
                b.cExporter.m_pLua != nullptr ? size_t(lua_gc(b.cExporter.m_pLua, LUA_GCCOUNT)) << 10 : 0;
        };
        ASSERT_TRUE(RunsWithinAddressSpace(size_t(1) << 30,
                                           [&]()
                                           {
                                               // The default action of SIGALRM ends the process, so
                                               // a script still running after 60 seconds takes down
                                               // just the child and shows up as a failed run.
                                               alarm(60);
                                               Run();
                                               // A non-zero exit code carries the result out of the
                                               // child; _exit skips the exit handlers inherited
                                               // from the test program.
                                               if (nStateBytes > LuaSandbox::c_nMemoryLimit)
                                                   _exit(5);
                                           }))
            << "the script did not end within its bounds";
        Run();
        EXPECT_NE(strMessage.find(c.m_szMessage), std::string::npos) << strMessage;
        EXPECT_LE(nStateBytes, LuaSandbox::c_nMemoryLimit);
    }
}

TEST(VertexPacker, DescriptionsThatCannotBePackedAreRefusedBeforeAnyScriptRuns)
{
    // One attribute more than the limit of 16.
    std::string strSeventeen;
    for (int i = 0; i < 17; ++i)
        strSeventeen += "<Attribute Type=\"byte\"/>";
    struct SCase
    {
        const char* szWhat;
        std::string strPacking;
        std::string strXml;
        std::string strMessage;
    };
    // The text is stored as Test.xml in each case, whatever packing name is asked for. A wrong
    // root element gives the same message as an unusable packer name, whereas a bad Program value
    // is reported under the script's name.
    const SCase aCases[] = {
        {"seventeen attributes", "Test",
         "<GrovixVertexPacker Program=\"test.lua\"><Stream Name=\"A\">" + strSeventeen +
             "</Stream></GrovixVertexPacker>",
         "at most 16 attributes"},
        {"a stream without attributes", "Test",
         "<GrovixVertexPacker Program=\"test.lua\"><Stream Name=\"A\"/></GrovixVertexPacker>",
         "every stream"},
        {"another root element", "Test", "<Other Program=\"test.lua\"/>",
         "Could not load vertex packer \"Test\""},
        {"a packer name leaving the folder", "../Test", "<GrovixVertexPacker Program=\"test.lua\"/>",
         "Could not load vertex packer \"../Test\""},
        {"a script name leaving the folder", "Test",
         "<GrovixVertexPacker Program=\"../test.lua\"><Stream "
         "Name=\"A\"><Attribute/></Stream></GrovixVertexPacker>",
         "Could not open lua file \"../test.lua\""},
        {"an empty packing name", "", "<GrovixVertexPacker/>", "Could not load vertex packer \"\""},
        {"a script file that is missing", "Test",
         "<GrovixVertexPacker Program=\"missing.lua\"><Stream "
         "Name=\"A\"><Attribute/></Stream></GrovixVertexPacker>",
         "Could not open lua file \"missing.lua\""},
    };
    // Geometry and billboard packers alike: a refused packer stores nothing in the writer.
    for (const bool bBillboard : {false, true})
        for (const SCase& c : aCases)
        {
            SPackerBench b;
            b.Write("Test.xml", c.strXml);
            b.Write("test.lua", "print('ran')");
            // Both options get the name, so one table serves both values of the loader's flag.
            b.sContext->m_sOptions.m_strVertexPacking = c.strPacking;
            b.sContext->m_sOptions.m_strBillboardVertexPacking = c.strPacking;
            testing::internal::CaptureStdout();
            EXPECT_FALSE(b.cExporter.LoadVertexPacker(bBillboard)) << c.szWhat;
            // Capturing ends before the checks that follow; the check in between is an EXPECT,
            // which does not leave the loop with the capture still active.
            const std::string strOutput = testing::internal::GetCapturedStdout();
            EXPECT_NE(strOutput.find(c.strMessage), std::string::npos) << c.szWhat << ": " << strOutput;
            EXPECT_FALSE(b.cExporter.m_bLuaError) << c.szWhat;
            // Refusal leaves no Lua state behind, and the bench's destructor calls CloseLua with a
            // null state here.
            EXPECT_EQ(b.cExporter.m_pLua, nullptr) << c.szWhat;
            const GrovixSDK::CTreeWriter& w = b.cExporter.m_cWriter;
            EXPECT_EQ(bBillboard ? w.m_strBillboardPackerName : w.m_strGeometryPackerName, "") << c.szWhat;
            EXPECT_EQ(bBillboard ? w.m_strBillboardPackerXml : w.m_strGeometryPackerXml, "") << c.szWhat;
            EXPECT_TRUE((bBillboard ? w.m_vBillboardAttributes : w.m_vGeometryAttributes).empty())
                << c.szWhat;
            EXPECT_TRUE(b.cExporter.m_vStreams.empty()) << c.szWhat;
        }
}

TEST(VertexPacker, PrintPassesStringsAndNumbersOnly)
{
    SPackerBench b(3);
    // The condition limits printing to vertex 0, since the script runs for each vertex. Every
    // accepted argument gets its own "[lua]" prefix, and the boolean is left out without an error.
    b.Packer("<Attribute Type=\"float\"/>", "if in_anchor[1] == 0 then print('a', 2, true) end");
    testing::internal::CaptureStdout();
    EXPECT_EQ(b.Pack(), "");
    const std::string strOutput = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOutput.find("[lua] a"), std::string::npos) << strOutput;
    EXPECT_NE(strOutput.find("[lua] 2"), std::string::npos) << strOutput;
    EXPECT_EQ(strOutput.find("true"), std::string::npos) << strOutput;
}

// Lua's warn reaches the console once a script turns warnings on, each message as one line.
TEST(LuaSandbox, WarningsReachTheConsoleOnlyOnceTurnedOn)
{
    lua_State* L = LuaSandbox::NewState();
    ASSERT_NE(L, nullptr);
    testing::internal::CaptureStdout();
    // Messages beginning with '@' are control messages to Lua. The arguments of one warn call are
    // pieces of one message, so 'shown ', 'in ' and 'parts' must come out joined on a single line.
    const bool bRuns =
        luaL_dostring(
            L, "warn('hidden') warn('@on') warn('shown ', 'in ', 'parts') warn('@off') warn('after')") ==
        LUA_OK;
    const std::string strOutput = testing::internal::GetCapturedStdout();
    // The text after << is evaluated only when the check fails, and then the error is on top of
    // the stack. It has to be read before the state is closed.
    EXPECT_TRUE(bRuns) << lua_tostring(L, -1);
    LuaSandbox::CloseState(L);
    EXPECT_NE(strOutput.find("Lua warning: shown in parts\n"), std::string::npos) << strOutput;
    EXPECT_EQ(strOutput.find("hidden"), std::string::npos) << strOutput;
    EXPECT_EQ(strOutput.find("after"), std::string::npos) << strOutput;
}

TEST(LuaSandbox, OffersOnlyLibrariesThatStayInsideTheProgram)
{
    lua_State* L = LuaSandbox::NewState();
    ASSERT_NE(L, nullptr);
    struct SCase
    {
        const char* szCode;
        bool bRuns;
    };
    const SCase aCases[] = {
        {"return io.open('/tmp/grovix-sandbox-probe', 'w')", false},
        {"return os.time()", false},
        {"return dofile('/etc/passwd')", false},
        {"return loadfile('/etc/passwd')", false},
        {"return load('return 1')", false},
        {"return require('io')", false},
        {"return debug.getinfo(1)", false},
        {"return string.rep('a', 3) .. math.floor(2.5) .. table.concat({1, 2})", true},
    };
    for (const SCase& c : aCases)
    {
        // The chunks share one state, so the limit is armed again for each, and the stack is
        // emptied afterwards of the returned value or error message.
        LuaSandbox::ArmInstructionLimit(L);
        const bool bRuns = luaL_dostring(L, c.szCode) == LUA_OK;
        EXPECT_EQ(bRuns, c.bRuns) << c.szCode << ": " << (bRuns ? "" : lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    LuaSandbox::CloseState(L);
    EXPECT_FALSE(QFile::exists("/tmp/grovix-sandbox-probe"));
    struct SName
    {
        const char* szName;
        bool bSafe;
    };
    // Spaces and leading underscores are allowed. Two dots in a row are refused even inside a
    // name, as are both kinds of slash and a colon.
    const SName aNames[] = {{"standard.lua", true}, {"__My packer", true}, {"../x.lua", false},
                            {"sub/x.lua", false},   {"a\\b", false},       {"a..b", false},
                            {"c:x", false}};
    for (const SName& n : aNames)
        EXPECT_EQ(LuaSandbox::IsSafeFileName(n.szName), n.bSafe) << n.szName;
}
