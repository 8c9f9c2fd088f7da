/*
 * Stores an optional heap-allocated name and turns printf-style calls into tagged message lines.
 * ReportError and ReportWarning differ only in their tag; both go through Report, which joins tag,
 * GetName and formatted text and hands the line to g_pSysApp, or to stdout while no application
 * object exists. The resource, drawing and command virtuals are do-nothing defaults for derived
 * classes.
 */
#include "eye/EyeObject.h"
#include "eye/EyeSysApp.h"
#include <cstdio>
#include <cstring>

namespace
{
// printf formatting without a length limit: the buffer starts at twice the format's length and
// doubles until the text fits.
std::string FormatUnlimited(const char* szFormat, va_list args)
{
    // The extra 1 keeps the size above zero for an empty format. For "%s" and a 12-character text
    // the sizes tried are 5, 10 and 20.
    size_t nSize = 2 * std::strlen(szFormat) + 1;
    std::vector<char> vBuffer;
    for (;;)
    {
        vBuffer.assign(nSize, '\0');
        va_list copy;
        // vsnprintf leaves its argument list unusable, so each pass formats from a fresh copy.
        va_copy(copy, args);
        const int nWritten = std::vsnprintf(vBuffer.data(), vBuffer.size(), szFormat, copy);
        va_end(copy);
        if (nWritten < 0)
            return std::string();
        // The returned length excludes the closing NUL, so a length equal to the buffer size means
        // the text was cut.
        if (static_cast<size_t>(nWritten) < vBuffer.size())
            return std::string(vBuffer.data());
        nSize *= 2;
    }
}
} // namespace

EyeBase::~EyeBase()
{
    delete[] m_szName;
}

std::string EyeBase::GetName() const
{
    static const std::string s_strUndefined("undefined");
    if (m_szName == nullptr)
        return s_strUndefined;
    return std::string(m_szName);
}

bool EyeBase::SetName(const std::string& strName)
{
    delete[] m_szName;
    // Cleared at once, because the return for an empty name must leave null, which HasName and
    // GetName take as unnamed.
    m_szName = nullptr;
    // Only the characters before the first NUL count.
    const size_t nLength = std::strlen(strName.c_str());
    if (nLength == 0)
        return true;
    m_szName = new char[nLength + 1];
    std::memcpy(m_szName, strName.c_str(), nLength);
    m_szName[nLength] = '\0';
    return true;
}

void EyeBase::Release() {}

void EyeBase::OnObjectRemoved(EyeBase*) {}

void EyeBase::OnSelectionChanged() {}

EyeSandboxIcon::EyeSandboxIcon() : m_bSelected(0), m_bEnabled(1), m_uSpareFlags(0)
{
    // Without an application object m_guid keeps its default-constructed value.
    if (g_pSysApp != nullptr)
        m_guid = g_pSysApp->CreateGuid();
}

void EyeSandboxIcon::InitResources() {}

void EyeSandboxIcon::ReleaseResources() {}

void EyeSandboxIcon::ApplyDrawColor() {}

EyeTexture* EyeSandboxIcon::GetIconTexture()
{
    return nullptr;
}

std::string EyeSandboxIcon::GetTypeName() const
{
    return std::string();
}

const float* EyeSandboxIcon::GetColor()
{
    static const float s_afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return s_afWhite;
}

void EyeSandboxIcon::SetSelected(bool bSelected)
{
    m_bSelected = bSelected;
}

bool EyeSandboxIcon::IsEnabled() const
{
    return m_bEnabled;
}

void EyeSandboxIcon::SetEnabled(bool bEnabled)
{
    m_bEnabled = bEnabled;
}

bool EyeSandboxIcon::ExecuteCommand(const std::string&, const std::vector<int32_t>&)
{
    return false;
}

const std::vector<std::string>& EyeSandboxIcon::GetCommandNames()
{
    static const std::vector<std::string> s_vNone;
    return s_vNone;
}

void EyeSandboxIcon::ReportError(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    Report("<error>", szFormat, args);
    va_end(args);
}

void EyeSandboxIcon::ReportWarning(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    Report("<warning>", szFormat, args);
    va_end(args);
}

void EyeSandboxIcon::Report(const char* szTag, const char* szFormat, va_list args)
{
    std::string strMessage = szTag + GetName();
    if (szFormat != nullptr && szFormat[0] != '\0')
        strMessage += " - " + FormatUnlimited(szFormat, args);
    // A text that brings its own newline gets no second one.
    if (strMessage.empty() || strMessage.back() != '\n')
        strMessage += '\n';
    strMessage += "<flush>";
    // Handed over as finished text: a percent sign in the name or text is never formatted again.
    if (g_pSysApp != nullptr)
        g_pSysApp->Print(strMessage);
    else
    {
        std::fputs(strMessage.c_str(), stdout);
        std::fflush(stdout);
    }
}
