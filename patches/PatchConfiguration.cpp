/*
 * Holds one plug-in's patch settings under a mutex: folder lists as XML text, default save and
 * snapshot banks, patch memories and the file format. applyFolderDefaults fills in whatever is
 * still empty and expands "~" in the folder lists. createPatchTree then builds a PatchTree from a
 * snapshot taken through the locked getters. readPatchTreeCache and writePatchTreeCache load and
 * store that tree's cache in the user support folder. abbreviateHome and expandHome convert
 * between "~" and the home folder inside quoted paths.
 */
#include "patches/PatchConfiguration.h"

#include "Source/patchtree/FactoryLibrary.h"
#include "Source/patchtree/PatchTree.h"
#include "Source/ticpp/ticpp.h"
#include "patches/ConfigurationText.h"
#include "patches/PatchTypeBits.h"

#include <filesystem>

namespace
{
constexpr char kInstrumentFolder[] = "Patches/Instrument";
constexpr char kEffectFolder[] = "Patches/Effect";
// Appended to a bank address, hence the leading slash.
constexpr char kSnapshotFolder[] = "/Snapshots";
constexpr char kUserFolderName[] = "User";
// Joined straight onto the user folder; with no user folder it would name "/patchtree.bin" at the
// root.
constexpr char kCacheFileName[] = "/patchtree.bin";

// "/" as home abbreviates nothing: every path would start with it.
std::string homeWithoutTrailingSlash(const std::string& home)
{
    std::string trimmed = home;
    // "/home/u//" becomes "/home/u"; "/" becomes empty.
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

bool isMemoryText(const std::string& text)
{
    // setPatchMemory refuses any text that fails this, leaving the memory as it was.
    return isPlainValue(text) && text.find(';') == std::string::npos;
}

// The save bank of one flavour's folders: the tree's prefix, then the
// default folder's name.
std::string defaultBank(const char* prefix, const std::string& folderList)
{
    std::string address = prefix;
    const std::string name = PatchConfiguration::defaultFolderName(folderList);
    // With no name the bank is the prefix alone: "Inst" rather than "Inst/"; with a folder named
    // User it is "Inst/User".
    if (!name.empty())
        address += "/" + name;
    return address;
}
} // namespace

PatchConfiguration::PatchConfiguration(bool isEffect)
    : m_patchFormat(static_cast<int>(kFileTypeFxp)), m_isEffect(isEffect)
{
}

PatchConfiguration::~PatchConfiguration() = default;

int PatchConfiguration::getPatchFormatFlags() const
{
    // The flavour bit is ORed in on each read rather than stored, so an effect's Fxp format reads
    // as Fxp plus the effect bit.
    const int flavourBit = static_cast<int>(m_isEffect ? kFileTypeEffect : kFileTypeInstrument);
    return m_patchFormat.load(std::memory_order_relaxed) | flavourBit;
}

std::string PatchConfiguration::getSnapshotFolder(bool isEffect) const
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return isEffect ? m_fxSnapshotFolder : m_instSnapshotFolder;
}

std::string PatchConfiguration::getDefaultSaveFolder(bool isEffect) const
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return isEffect ? m_fxDefaultSaveFolder : m_instDefaultSaveFolder;
}

bool PatchConfiguration::usesInstrumentMemories() const
{
    // An effect that mirrors memories reads and writes the instrument set; an instrument uses that
    // set in every case.
    return !m_isEffect || m_mirrorMemories;
}

std::string PatchConfiguration::getPatchMemory(int slot) const
{
    // An out-of-range slot reads as empty rather than failing.
    if (slot < 0 || slot >= kNumPatchMemories)
        return std::string();
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return usesInstrumentMemories() ? m_instMemories[slot] : m_fxMemories[slot];
}

bool PatchConfiguration::setPatchMemory(int slot, const std::string& text)
{
    if (slot < 0 || slot >= kNumPatchMemories || !isMemoryText(text))
        return false;
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    (usesInstrumentMemories() ? m_instMemories[slot] : m_fxMemories[slot]) = text;
    return true;
}

std::string PatchConfiguration::getInstPatchFolders() const
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return m_instPatchFolders;
}

std::string PatchConfiguration::getFxPatchFolders() const
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return m_fxPatchFolders;
}

bool PatchConfiguration::getSharedFolders() const
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return m_sharedFolders;
}

void PatchConfiguration::createPatchTree()
{
    // The old tree is destroyed before the new one is built, so the two never exist together.
    m_patchTree.reset();
    m_patchTree.reset(new PatchTree(getPatchTreeSettings()));
}

PatchTreeSettings PatchConfiguration::getPatchTreeSettings() const
{
    PatchTreeSettings settings;
    settings.instrumentFolders = getInstPatchFolders();
    // With shared folders the effect list is left empty, so the tree is given only the instrument
    // folders.
    settings.effectFolders = getSharedFolders() ? std::string() : getFxPatchFolders();
    settings.patchFormatFlags = static_cast<std::uint32_t>(getPatchFormatFlags());
    settings.deleteOriginalOnConvert = getDeleteOriginal();
    // Found where the bundle is now; never kept in the configuration.
    settings.factoryFolder = FactoryLibrary::folder(m_isEffect);
    return settings;
}

std::string PatchConfiguration::getPatchTreeCachePath() const
{
    return getSupportFiles().userFolder + kCacheFileName;
}

// m_patchTree is used without a check, so createPatchTree must run first.
void PatchConfiguration::readPatchTreeCache()
{
    // Without a support folder there is no cache, and no "/patchtree.bin".
    if (!getSupportFiles().userFolder.empty())
        m_patchTree->readCache(getPatchTreeCachePath());
    // The cache spares the folders whose listing did not change; the rest is
    // read now, so that the plug-ins list the library without a rescan.
    m_patchTree->rebuild(false);
}

void PatchConfiguration::writePatchTreeCache()
{
    if (m_patchTree && !getSupportFiles().userFolder.empty())
        m_patchTree->writeCache(getPatchTreeCachePath());
}

std::string PatchConfiguration::abbreviateHome(const std::string& folderList, const std::string& home)
{
    // A home of "/" trims to empty, and the list comes back unchanged.
    const std::string trimmed = homeWithoutTrailingSlash(home);
    if (trimmed.empty())
        return folderList;
    std::string abbreviated;
    abbreviated.reserve(folderList.size());
    std::size_t i = 0;
    while (i < folderList.size())
    {
        // Only a path right after an opening quote matches, and only when the home is followed by
        // "/" or a closing quote. With home "/home/u", "\"/home/u/P\"" becomes "\"~/P\"", but
        // "\"/home/ux\"" is left alone.
        if (folderList[i] == '"' && folderList.compare(i + 1, trimmed.size(), trimmed) == 0)
        {
            const std::size_t after = i + 1 + trimmed.size();
            if (after < folderList.size() && (folderList[after] == '/' || folderList[after] == '"'))
            {
                abbreviated += "\"~";
                i = after;
                continue;
            }
        }
        abbreviated += folderList[i++];
    }
    return abbreviated;
}

std::string PatchConfiguration::expandHome(const std::string& folderList, const std::string& home)
{
    // A home of "/" trims to empty, so "~/x" becomes "/x" and a lone "~" becomes "/".
    if (home.empty())
        return folderList;
    const std::string trimmed = homeWithoutTrailingSlash(home);
    std::string expanded;
    expanded.reserve(folderList.size());
    std::size_t i = 0;
    while (i < folderList.size())
    {
        if (folderList.compare(i, 3, "\"~/") == 0)
        {
            expanded += "\"" + trimmed + "/";
            i += 3;
        }
        else if (folderList.compare(i, 3, "\"~\"") == 0)
        {
            expanded += "\"" + (trimmed.empty() ? std::string("/") : trimmed) + "\"";
            i += 3;
        }
        else
        {
            expanded += folderList[i++];
        }
    }
    return expanded;
}

// A folder named User wins wherever it stands. Otherwise the first folder's name is returned,
// which may be empty. Text that fails to parse gives an empty name.
std::string PatchConfiguration::defaultFolderName(const std::string& folderList)
{
    std::string first;
    try
    {
        ticpp::Document document;
        document.Parse(folderList);
        ticpp::Iterator<ticpp::Element> folder("folder");
        bool isFirst = true;
        for (folder = folder.begin(&document); folder != folder.end(); folder++)
        {
            const std::string name = folder->GetAttribute("name");
            if (name == kUserFolderName)
                return name;
            if (isFirst)
                first = name;
            isFirst = false;
        }
    }
    catch (const ticpp::Exception&)
    {
        return std::string();
    }
    return first;
}

void PatchConfiguration::applyFolderDefaults()
{
    const SupportFiles& folders = getSupportFiles();
    // Folders are created on disk only when the local folder is also the user folder.
    const bool localIsUsers = !folders.localFolder.empty() && folders.localFolder == folders.userFolder;
    auto useDefault = [&](const char* folder, std::string& list, std::string& firstMemory) {
        const std::string path = folders.localFolder + "/" + folder;
        // An unnamed single folder, so defaultFolderName gives an empty name and the bank is the
        // prefix alone.
        list = "<folder name=\"\" path=\"" + xmlAttributeText(path) + "\"/>";
        firstMemory = path;
        if (localIsUsers)
        {
            std::error_code ignored;
            // A folder that cannot be created is ignored; the list still names it.
            std::filesystem::create_directories(path, ignored);
        }
    };
    if (m_instPatchFolders.empty())
        useDefault(kInstrumentFolder, m_instPatchFolders, m_instMemories[0]);
    // With shared folders the effect list gets no default, since the tree is not given it.
    if (!m_sharedFolders && m_fxPatchFolders.empty())
        useDefault(kEffectFolder, m_fxPatchFolders, m_fxMemories[0]);

    const std::string home = SupportFiles::homeFolder();
    // Expanded after the defaults, so every list read with "~" holds absolute paths from here on.
    m_instPatchFolders = expandHome(m_instPatchFolders, home);
    m_fxPatchFolders = expandHome(m_fxPatchFolders, home);

    // With shared folders there is no prefix: a first folder named Bass gives the bank "/Bass",
    // against "Inst/Bass" when folders are separate.
    const char* instPrefix = m_sharedFolders ? "" : "Inst";
    if (m_instDefaultSaveFolder.empty())
        m_instDefaultSaveFolder = defaultBank(instPrefix, m_instPatchFolders);
    if (m_fxDefaultSaveFolder.empty())
        m_fxDefaultSaveFolder = m_sharedFolders ? m_instDefaultSaveFolder : defaultBank("FX", m_fxPatchFolders);
    if (m_instSnapshotFolder.empty())
        m_instSnapshotFolder = defaultBank(instPrefix, m_instPatchFolders) + kSnapshotFolder;
    if (m_fxSnapshotFolder.empty())
        m_fxSnapshotFolder =
            m_sharedFolders ? m_instSnapshotFolder : defaultBank("FX", m_fxPatchFolders) + kSnapshotFolder;
}
