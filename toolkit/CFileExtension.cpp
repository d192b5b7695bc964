/*
 * Keeps a file type as an optional description, extension and MIME type plus a numeric Mac type
 * code, and decides whether two types are the same and whether a file name fits one. A field given
 * as a null pointer stays absent, while an empty string is kept as present. allFiles builds one
 * shared entry with an empty extension, which matches every name.
 */
#include "toolkit/CFileExtension.h"

#include "dsp/ForkGate.h"
#include "dsp/Lasting.h"

#include <cctype>

namespace
{
std::optional<std::string> copyOf(const char* text)
{
    // A null pointer becomes an absent field rather than an empty string, so operator== can tell
    // "not given" apart from "given but empty".
    return text ? std::optional<std::string>(text) : std::nullopt;
}

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

CFileExtension::CFileExtension(const char* description, const char* extension, const char* mimeType,
                               std::uint32_t macType)
    : m_description(copyOf(description)), m_extension(copyOf(extension)), m_mimeType(copyOf(mimeType)),
      m_macType(macType)
{
}

// Any one shared identifier is enough: two entries with the same extension "txt" are equal even if
// their MIME types differ.
bool CFileExtension::operator==(const CFileExtension& other) const
{
    if (m_extension && other.m_extension && *m_extension == *other.m_extension)
        return true;
    if (m_mimeType && other.m_mimeType && *m_mimeType == *other.m_mimeType)
        return true;
    // A Mac type of 0 counts as "none" and never makes two entries equal.
    return m_macType != 0 && m_macType == other.m_macType;
}

bool CFileExtension::matches(const std::string& fileName) const
{
    // With no extension, or an empty one, every name matches, which is what allFiles relies on.
    if (!m_extension || m_extension->empty())
        return true;
    const std::size_t dot = fileName.rfind('.');
    // Only the text after the last dot counts, so "a.tar.GZ" matches "gz" but not "tar.gz". The
    // dot > 0 test keeps a name such as ".txt", whose only dot comes first, from matching "txt".
    return dot != std::string::npos && dot > 0 && equalIgnoringCase(fileName.substr(dot + 1), *m_extension);
}

const CFileExtension& CFileExtension::allFiles()
{
    const ForkGate::Inside inside;
    static const Lasting<CFileExtension> all("All Files", "");
    return *all;
}
