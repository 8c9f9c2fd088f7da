/*
 * The tests drive EyeXMLStreamWriter through call sequences, most of them into a file in a
 * temporary folder, and compare the bytes that arrive there. WriteHeader opens the output,
 * attributes must follow BeginElement before any content, and EndAll closes what is still open and
 * reports whether writing succeeded. Two tests also load the result with EyeXMLInterface to show
 * that escaped text comes back unchanged.
 */
#include "eye/EyeXMLInterface.h"
#include "eye/EyeXMLStreamWriter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The UTF-8 byte order mark, expected at the start of a file even when the declaration is left
// out.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// googletest builds a new fixture object for each test, so each gets its own folder, removed with
// the object, and no test sees another's output.
class XmlStreamWriterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFolder.isValid());
        m_strPath = m_cFolder.filePath("out.xml").toStdString();
    }
    // Call this only once the writer has ended the file through EndAll, a new WriteHeader or its
    // destructor; before that, output may still be buffered. Binary mode keeps line ends as they
    // were written.
    std::string Written() const
    {
        std::ifstream cFile(m_strPath, std::ios::binary);
        std::stringstream cText;
        cText << cFile.rdbuf();
        return cText.str();
    }

    QTemporaryDir m_cFolder;
    std::string m_strPath;
};
} // namespace

// The layout depends on content: b has none and closes itself, c holds only text and stays on one
// line, and a has children, so its end tag gets its own line. Each level indents by one tab.
TEST_F(XmlStreamWriterTest, EmptyChildTextChildAndEndTagLines)
{
    EyeXMLStreamWriter writer;
    ASSERT_TRUE(writer.WriteHeader(m_strPath, "", false));
    writer.BeginElement("a");
    writer.BeginElement("b");
    writer.EndElement();
    writer.WriteElement("c", "x");
    writer.EndElement();
    EXPECT_TRUE(writer.EndAll());
    EXPECT_EQ(Written(), kBom + kDeclaration + "<a>\n\t<b />\n\t<c>x</c>\n</a>\n");
}

TEST_F(XmlStreamWriterTest, DeepNestingAttributesAndEscapedComment)
{
    EyeXMLStreamWriter writer;
    ASSERT_TRUE(writer.WriteHeader(m_strPath, "Grovix <\"tools\"> & co", false));
    writer.BeginElement("Materials");
    writer.WriteIntAttribute("Count", 2);
    writer.WriteAttribute("Packer", "A&B <1>");
    writer.BeginElement("Material");
    // Both kinds of quote are escaped, although only the double quote would end the attribute.
    writer.WriteAttribute("Name", "it's \"bark\"");
    writer.BeginElement("Map");
    writer.WriteFloatAttribute("Scale", 0.1f);
    writer.EndElement();
    writer.WriteElement("Note", "1 < 2 & 3 > 2");
    writer.EndElement();
    writer.BeginElement("Material");
    writer.WriteText("text");
    writer.EndElement();
    writer.EndElement();
    EXPECT_TRUE(writer.EndAll());
    EXPECT_EQ(Written(), kBom + kDeclaration +
                             "<!-- Grovix &lt;&quot;tools&quot;&gt; &amp; co -->\n"
                             "<Materials Count=\"2\" Packer=\"A&amp;B &lt;1&gt;\">\n"
                             "\t<Material Name=\"it&apos;s &quot;bark&quot;\">\n"
                             "\t\t<Map Scale=\"0.1\" />\n"
                             "\t\t<Note>1 &lt; 2 &amp; 3 &gt; 2</Note>\n"
                             "\t</Material>\n"
                             "\t<Material>text</Material>\n"
                             "</Materials>\n");

    // What the stream writer writes is a document the reader accepts.
    EyeXMLInterface xml;
    ASSERT_TRUE(xml.Load(m_strPath));
    EXPECT_EQ(xml.GetName(), "Materials");
    EXPECT_EQ(xml.ReadStringAttribute("Packer", ""), "A&B <1>");
    // Load leaves the reader on the root, which is why Packer could be read directly. Of the two
    // Material children this enters the first, the one that has a Name.
    ASSERT_TRUE(xml.EnterChild("Material"));
    EXPECT_EQ(xml.ReadStringAttribute("Name", ""), "it's \"bark\"");
    EXPECT_EQ(xml.ReadString("Note", ""), "1 < 2 & 3 > 2");
}

TEST_F(XmlStreamWriterTest, NoDeclarationAndEndAllClosesEveryElement)
{
    {
        EyeXMLStreamWriter writer;
        ASSERT_TRUE(writer.WriteHeader(m_strPath, "", true));
        writer.BeginElement("Root");
        writer.BeginElement("Inner");
        // The elements end innermost first. Leaf got no content and closes itself, while the outer
        // two get end tags at their own depth.
        writer.BeginElement("Leaf");
        // The destructor ends the three elements and closes the file.
    }
    EXPECT_EQ(Written(), kBom + "<Root>\n\t<Inner>\n\t\t<Leaf />\n\t</Inner>\n</Root>\n");
}

TEST_F(XmlStreamWriterTest, NewHeaderEndsThePreviousFile)
{
    const std::string strSecond = m_cFolder.filePath("second.xml").toStdString();
    EyeXMLStreamWriter writer;
    ASSERT_TRUE(writer.WriteHeader(m_strPath, "", true));
    writer.BeginElement("First");
    // Without an EndElement or EndAll before it, this call has to finish First in the old file.
    // Nesting starts again from zero, so Second is written without indentation.
    ASSERT_TRUE(writer.WriteHeader(strSecond, "", true));
    writer.WriteElement("Second", "2");
    EXPECT_TRUE(writer.EndAll());
    EXPECT_EQ(Written(), kBom + "<First />\n");
    std::ifstream cFile(strSecond, std::ios::binary);
    std::stringstream cText;
    cText << cFile.rdbuf();
    EXPECT_EQ(cText.str(), kBom + "<Second>2</Second>\n");
}

TEST_F(XmlStreamWriterTest, NothingHappensWithoutAFile)
{
    EyeXMLStreamWriter writer;
    EXPECT_FALSE(writer.IsOpen());
    // The writer does not create missing folders, so opening fails here, and the calls below must
    // do nothing rather than crash.
    EXPECT_FALSE(writer.WriteHeader(m_cFolder.filePath("no/such/folder.xml").toStdString(), "c", false));
    EXPECT_FALSE(writer.IsOpen());
    writer.BeginElement("a");
    writer.WriteAttribute("n", "v");
    writer.WriteIntAttribute("i", 1);
    writer.WriteFloatAttribute("f", 1.0f);
    writer.WriteText("t");
    writer.WriteElement("e", "t");
    writer.EndElement();
    writer.EndElement();
    // True only means that no write failed. Whether a file was opened at all is known from the
    // result of WriteHeader.
    EXPECT_TRUE(writer.EndAll());
    EXPECT_FALSE(QFileInfo::exists(m_cFolder.filePath("no")));
}

TEST_F(XmlStreamWriterTest, UnbalancedCallsStayWellFormed)
{
    EyeXMLStreamWriter writer;
    ASSERT_TRUE(writer.WriteHeader(m_strPath, "", true));
    writer.BeginElement("a");
    writer.WriteText("x");
    writer.WriteAttribute("late", "ignored"); // no start tag is open any more
    writer.EndElement();
    writer.EndElement(); // nothing left to end
    writer.EndElement();
    // Misplaced calls are ignored and do not count as write errors.
    EXPECT_TRUE(writer.EndAll());
    EXPECT_EQ(Written(), kBom + "<a>x</a>\n");
}

TEST_F(XmlStreamWriterTest, WriteFailureIsReportedByEndAll)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EyeXMLStreamWriter writer;
    // Opening /dev/full succeeds; it is writing to it that fails, for lack of space.
    ASSERT_TRUE(writer.WriteHeader("/dev/full", "", false));
    writer.BeginElement("Mesh");
    // Each element takes 20 bytes with its tab and line break, 400,000 in all. That overruns an
    // ordinary stream buffer, so a write can fail long before the end and the error must be kept
    // until EndAll.
    for (int i = 0; i < 20000; ++i)
        writer.WriteElement("V", "0.5 0.5 0.5");
    EXPECT_FALSE(writer.EndAll());
}

TEST_F(XmlStreamWriterTest, LineBreaksAndTabsInAttributesSurviveReading)
{
    // A reader turns raw white space in attributes into blanks, so user data with several lines must
    // be written as character references.
    const std::string strValue = "Names:Oak\nAuthor:A\tB\r\n";
    EyeXMLStreamWriter writer;
    ASSERT_TRUE(writer.WriteHeader(m_strPath, "", false));
    writer.BeginElement("a");
    writer.WriteAttribute("UserData", strValue);
    EXPECT_TRUE(writer.EndAll());
    // Each character gets its own reference, so the final CR LF becomes two. Written raw, a reader
    // would merge the pair into a single line break and then turn it into a blank.
    EXPECT_NE(Written().find("UserData=\"Names:Oak&#10;Author:A&#9;B&#13;&#10;\""), std::string::npos);

    EyeXMLInterface cReader;
    ASSERT_TRUE(cReader.Load(m_strPath));
    EXPECT_EQ(cReader.ReadStringAttribute("UserData", std::string()), strValue);
}
