/*
 * Reads the factory patch resources inside the plug-in bundle: the Instrument or Effect patch
 * folder, an order list of patch names and a tab-separated file of descriptions. It also puts into
 * words why a given patch file cannot be used. The readers share one size cap and the same line
 * splitting. readList reports whether the list was read, damaged or unreadable, with a reason,
 * while listOrder and descriptions fall back to empty results. problemOf checks a file step by
 * step and gives the reason of the first step that fails.
 */
#include "Source/patchtree/FactoryLibrary.h"

#include "Source/shared/BundleLocation.h"
#include "Source/shared/Utf8.h"
#include "Source/ticpp/ticpp.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchFileIo.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace
{
// An order file is a few kilobytes; one that is not is no order file.
constexpr std::uint64_t kMaxListSize = 1u << 20;

// An all-blank string gives an empty result. The npos check is needed because find_last_not_of
// would then be npos as well.
std::string trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}
} // namespace

// Empty means no folder, both when the bundle path is unknown and when the patch folder is
// missing.
std::string FactoryLibrary::folder(bool isEffect)
{
    const std::string bundle = BundleLocation::quietPath();
    if (bundle.empty())
        return std::string();
    const std::string path = bundle + "/Contents/Resources/Patches/" + (isEffect ? "Effect" : "Instrument");
    return isDirectory(path) ? path : std::string();
}

std::vector<std::string> FactoryLibrary::listOrder(const std::string& listPath)
{
    // State and reason are dropped, so a damaged or unreadable list gives no names.
    return readList(listPath).names;
}

FactoryLibrary::List FactoryLibrary::readList(const std::string& listPath)
{
    List list;
    ByteVector bytes;
    // errno is cleared here so that the error kept after a failed read comes from that read.
    errno = 0;
    if (!readWholeFile(listPath, &bytes, kMaxListSize))
    {
        const int error = errno;
        std::uint64_t size = 0;
        ByteVector none;
        // A second look at the size tells an oversized file, marked damaged, apart from one that
        // could not be read at all.
        const bool tooLarge = readFileStart(listPath, 0, &none, &size) && size > kMaxListSize;
        list.state = tooLarge ? List::kDamaged : List::kUnreadable;
        list.reason = tooLarge ? "it is far too large" : unreadableReason(listPath, error);
        return list;
    }
    const std::string text(bytes.begin(), bytes.end());
    // Any control byte other than tab, CR and LF, or DEL, marks the file as not text, and so does
    // invalid UTF-8.
    const bool binary = std::any_of(text.begin(), text.end(),
                                    [](char c)
                                    {
                                        const auto byte = static_cast<unsigned char>(c);
                                        return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
                                    });
    if (binary || !Utf8::isValid(text.data(), text.size()))
    {
        list.state = List::kDamaged;
        list.reason = "it holds no text";
        return list;
    }
    list.state = List::kRead;
    std::vector<std::string>& names = list.names;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Blank lines and lines that start with # are skipped, and only the text after the last
        // slash is kept, trimmed again. For example, "  Leads/Bright Saw \r" gives "Bright Saw".
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t slash = line.rfind('/');
        names.push_back(trimmed(slash == std::string::npos ? line : line.substr(slash + 1)));
    }
    return list;
}

std::map<std::string, std::string> FactoryLibrary::descriptions(const std::string& factoryFolder)
{
    std::map<std::string, std::string> found;
    ByteVector bytes;
    // A missing, unreadable or oversized file gives an empty map.
    if (!readWholeFile(factoryFolder + "/" + kDescriptionsFile, &bytes, kMaxListSize))
        return found;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines hold a name, a tab, then the description. line[0] is safe here because a found tab
        // means the line is not empty. A blank description adds nothing, and a name listed twice
        // keeps its last description.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || line[0] == '#')
            continue;
        const std::string description = trimmed(line.substr(tab + 1));
        if (!description.empty())
            found[trimmed(line.substr(0, tab))] = description;
    }
    return found;
}

std::string FactoryLibrary::problemOf(const std::string& path)
{
    ByteVector start;
    std::uint64_t size = 0;
    errno = 0;
    // The checks run in order: read one byte, load the patch, parse the inflated XML, find the
    // root element. A file that passes them all can only fail on its uuid, which is the reason
    // given at the end.
    if (!readFileStart(path, 1, &start, &size))
        return "it cannot be read (" + unreadableReason(path, errno) + ")";
    ChunkBuffer chunk;
    const int loaded = PatchFileHandler().loadPatch(path, chunk);
    if (loaded != kLoadProgramChunk && loaded != kLoadBankChunk)
        return "it is no patch file this plug-in reads";
    try
    {
        ticpp::Document document;
        document.Parse(inflateToString(chunk));
        if (!document.FirstChildElement("zentrova", false))
            return "its patch data holds no patch";
    }
    catch (const ticpp::Exception&)
    {
        return "its patch data is damaged";
    }
    return "its patch has no readable uuid";
}
