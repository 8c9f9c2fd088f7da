/*
 * Writes XML front to back into one FILE handle, keeping just the stack of open element names and
 * two flags about the innermost tag. WriteHeader must come first; after it BeginElement pushes a
 * name, attributes may follow while the start tag is open, and text or a child closes that tag.
 * EndElement pops the name and picks the closing form from the flags. Write errors collect in
 * m_bFailed and surface when EndAll closes the file.
 */
#include "eye/EyeXMLStreamWriter.h"
#include "eye/EyeXMLInterface.h"

#include <charconv>

namespace
{
// "%g" in the "C" locale.
std::string FormatShortReal(double dValue)
{
    // to_chars ignores the locale, so the decimal point stays a point; it writes no terminating
    // zero, hence the string is built from the end pointer. Six significant digits turn 1234567
    // into 1.23457e+06.
    char szBuffer[64];
    const std::to_chars_result cResult =
        std::to_chars(szBuffer, szBuffer + sizeof(szBuffer), dValue, std::chars_format::general, 6);
    return std::string(szBuffer, cResult.ptr);
}

void AppendTabs(std::string& strText, size_t nCount)
{
    strText.append(nCount, '\t');
}
} // namespace

EyeXMLStreamWriter::EyeXMLStreamWriter() = default;

EyeXMLStreamWriter::~EyeXMLStreamWriter()
{
    EndAll();
}

void EyeXMLStreamWriter::Put(const char* szText)
{
    // The callers check m_pFile first. A failure is just remembered, so later writes still run and
    // EndAll reports it.
    if (std::fputs(szText, m_pFile) < 0)
        m_bFailed = true;
}

bool EyeXMLStreamWriter::WriteHeader(const std::string& strFileName, const std::string& strComment,
                                     bool bNoDeclaration)
{
    EndAll();
    m_pFile = std::fopen(strFileName.c_str(), "w");
    if (!m_pFile)
        return false;
    m_bFailed = false;
    m_bTagOpen = false;
    m_bHasChildren = false;
    Put("\xEF\xBB\xBF");
    if (!bNoDeclaration)
        Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (!strComment.empty())
        Put(("<!-- " + EyeXMLEscape(strComment) + " -->\n").c_str());
    return true;
}

void EyeXMLStreamWriter::BeginElement(const std::string& strName)
{
    if (!m_pFile)
        return;
    std::string strText;
    if (m_bTagOpen)
        strText = ">\n";
    AppendTabs(strText, m_dqOpenElements.size());
    strText += '<';
    strText += strName;
    Put(strText.c_str());
    m_dqOpenElements.push_back(strName);
    m_bTagOpen = true;
    m_bHasChildren = false;
}

void EyeXMLStreamWriter::WriteAttribute(const std::string& strName, const std::string& strText)
{
    // An attribute outside a start tag would end up in the text content.
    if (!m_pFile || !m_bTagOpen)
        return;
    // Readers turn a raw line break or tab inside an attribute into a blank, so they are written as
    // character references to survive (multi-line user data, descriptions).
    std::string strValue;
    strValue.reserve(strText.size());
    // Escaping runs before the replacements, so the ampersands of the added references do not pass
    // through EyeXMLEscape.
    for (const char c : EyeXMLEscape(strText))
    {
        if (c == '\n')
            strValue += "&#10;";
        else if (c == '\r')
            strValue += "&#13;";
        else if (c == '\t')
            strValue += "&#9;";
        else
            strValue += c;
    }
    Put((" " + strName + "=\"" + strValue + "\"").c_str());
}

void EyeXMLStreamWriter::WriteIntAttribute(const std::string& strName, int nValue)
{
    if (!m_pFile || !m_bTagOpen)
        return;
    Put((" " + strName + "=\"" + std::to_string(nValue) + "\"").c_str());
}

void EyeXMLStreamWriter::WriteFloatAttribute(const std::string& strName, float fValue)
{
    if (!m_pFile || !m_bTagOpen)
        return;
    Put((" " + strName + "=\"" + FormatShortReal(fValue) + "\"").c_str());
}

void EyeXMLStreamWriter::WriteText(const std::string& strText)
{
    if (!m_pFile)
        return;
    if (m_bTagOpen)
    {
        Put(">");
        m_bTagOpen = false;
    }
    Put(EyeXMLEscape(strText).c_str());
}

void EyeXMLStreamWriter::WriteElement(const std::string& strName, const std::string& strText)
{
    // Empty text still closes the start tag, so an end tag is written instead of the short form.
    BeginElement(strName);
    WriteText(strText);
    EndElement();
}

void EyeXMLStreamWriter::EndElement()
{
    if (!m_pFile || m_dqOpenElements.empty())
        return;
    if (m_bTagOpen)
        Put(" />\n");
    else
    {
        std::string strText;
        if (m_bHasChildren)
            AppendTabs(strText, m_dqOpenElements.size() - 1);
        strText += "</";
        strText += m_dqOpenElements.back();
        strText += ">\n";
        Put(strText.c_str());
    }
    m_dqOpenElements.pop_back();
    m_bTagOpen = false;
    // The element now on top of the stack has just gained a child. For a with child b:
    // BeginElement of b clears the flag, ending b sets it, and ending a then indents its end tag
    // by 1 - 1 = 0 tabs.
    m_bHasChildren = true;
}

bool EyeXMLStreamWriter::EndAll()
{
    if (!m_pFile)
        return true;
    while (!m_dqOpenElements.empty())
        EndElement();
    if (std::fclose(m_pFile) != 0)
        m_bFailed = true;
    m_pFile = nullptr;
    m_bTagOpen = false;
    m_bHasChildren = false;
    return !m_bFailed;
}
