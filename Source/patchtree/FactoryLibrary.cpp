#include "Source/patchtree/FactoryLibrary.h"

#include "Source/shared/BundleLocation.h"
#include "Source/ticpp/ticpp.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchFileIo.h"

#include <fstream>
#include <sys/stat.h>

namespace
{
// An order file is a few kilobytes; one that is not is no order file.
constexpr std::uint64_t kMaxListSize = 1u << 20;

std::string trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}
} // namespace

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
    std::vector<std::string> names;
    ByteVector bytes;
    if (!readWholeFile(listPath, &bytes, kMaxListSize))
        return names;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t slash = line.rfind('/');
        names.push_back(trimmed(slash == std::string::npos ? line : line.substr(slash + 1)));
    }
    return names;
}

std::map<std::string, std::string> FactoryLibrary::descriptions(const std::string& factoryFolder)
{
    std::map<std::string, std::string> found;
    ByteVector bytes;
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
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return "it cannot be read";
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
