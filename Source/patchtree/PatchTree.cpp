/*
 * Builds and keeps the patch library tree from the configured instrument and effect folders, plus
 * a read-only factory bank read from its own folder. A rebuild reads the folder groups from the
 * settings and takes the factory bank out of its tree. It then scans the user's folders into the
 * instrument and effect tops, puts the factory bank back, and joins the tops under one root. Last,
 * it records which disk folder stands for which bank address, for lookups by file path. Public
 * methods take m_mutex, which is not recursive, and call the *Locked helpers under it; the try*
 * variants give up instead of waiting. The cache is written with the factory bank taken out of its
 * tree, so that bank is never part of the document.
 */
#include "Source/patchtree/PatchTree.h"

#include "Source/patchtree/FactoryLibrary.h"
#include "Source/patchtree/PatchConversion.h"
#include "Source/patchtree/PatchFolderScanner.h"
#include "Source/patchtree/PatchTreeCache.h"
#include "Source/ticpp/Exception.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchFileIo.h"
#include "patches/PatchFolderList.h"
#include "patches/PatchTypeBits.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <zlib.h>

namespace fs = boost::filesystem;

namespace
{
// Name of the combined root; with no effect tree the instrument tree is renamed to it and becomes
// the root itself.
const char kRootName[] = "All Patches";
const char kInstrumentName[] = "Inst";
const char kEffectName[] = "FX";
// Address prefixes end in "/" as every bank address does, so a bank's address is prefix plus name
// plus "/".
const char kInstrumentPrefix[] = "Inst/";
const char kEffectPrefix[] = "FX/";
// makeTempFolders treats a name as taken when either the plain folder or the one with this suffix
// exists.
const char kTempSuffix[] = "_tmp";
// The extensions patchNameExists looks for; a saved patch file may have any one of them.
const char* const kPatchExtensions[] = {".fxp", ".aupreset", ".tfx"};

// A cache holds the whole library; far beyond any real one.
constexpr std::uint64_t kMaxCacheFileSize = 256ull << 20;
// Limit on the inflated document in readCache; 256ull << 20 is 268,435,456 bytes, the same cap as
// for the file itself.
constexpr std::uint64_t kMaxCacheTextSize = 256ull << 20;
// The cache is written at every close: fast compression, most of the gain.
constexpr int kCacheCompression = 1;

// Keeps the format bits, clears both flavour bits and sets the effect one, so an instrument
// build's flags still describe which formats the effect folders take.
std::uint32_t effectRequired(std::uint32_t formatFlags)
{
    return (formatFlags & ~kFileTypeFlavours) | kFileTypeEffect;
}

// A broken folder list names no folders; it must not stop the plug-in.
std::vector<BankFolderInfo> readFolderList(const std::string& text, std::uint32_t required)
{
    // Only ticpp exceptions from parsing are turned into an empty list; any other exception still
    // reaches the caller.
    try
    {
        return PatchFolderList::read(text, required);
    }
    catch (const ticpp::Exception&)
    {
        return std::vector<BankFolderInfo>();
    }
}

// Runs its work when the scope ends, however it ends.
template <class Work>
struct ScopeEnd
{
    // Held by value, so the lambda's captures live as long as the guard.
    Work work;
    ~ScopeEnd() { work(); }
};

// Lets callers write auto for a lambda's type; as of C++17 the returned prvalue is not copied, so
// the work runs exactly once, at the end of the caller's scope.
template <class Work>
ScopeEnd<Work> atScopeEnd(Work work)
{
    return ScopeEnd<Work>{work};
}

// The error_code overload does not throw: a path that cannot be checked counts as absent.
bool pathExists(const std::string& path)
{
    boost::system::error_code error;
    return fs::exists(path, error);
}

void buildTop(PatchFolderScanner& scanner, PatchTreeBranch::Pointer& slot, const std::vector<BankFolderInfo>& groups,
              const std::string& prefix, std::uint32_t required)
{
    // No group clears the slot, one group becomes the top itself, and several are gathered under
    // one branch built from the required types alone. The slot may still hold the previous tree,
    // which the scanner gets to build on.
    if (groups.empty())
        slot = nullptr;
    else if (groups.size() == 1)
        scanner.createTree(slot, groups.front(), prefix, nullptr);
    else
        scanner.buildBranch(slot, BankFolderInfo(required), prefix, groups, std::vector<FileInfo>(), nullptr,
                            nullptr);
}
}

// m_flatListing is fixed here and is const: true only for an instrument build that also has effect
// folders, and later setSettings calls do not change it.
PatchTree::PatchTree(const PatchTreeSettings& settings)
    : m_settings(settings),
      m_flatListing((settings.patchFormatFlags & kFileTypeInstrument) != 0 &&
                    !readFolderList(settings.effectFolders, effectRequired(settings.patchFormatFlags)).empty())
{
}

PatchTree::~PatchTree() = default;

void PatchTree::setSettings(const PatchTreeSettings& settings)
{
    // Only stores the settings; the next rebuild sees the change when its settings text differs
    // from m_builtFor.
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    m_settings = settings;
}

PatchTree::Groups PatchTree::readGroups() const
{
    Groups groups;
    // formats keeps only the format bits, with both flavour bits cleared.
    const std::uint32_t formats = m_settings.patchFormatFlags & ~kFileTypeFlavours;
    groups.effectRequired = effectRequired(m_settings.patchFormatFlags);
    // The effect list is read first because whether it is empty decides the instrument group's
    // required types and prefix.
    groups.effect = readFolderList(m_settings.effectFolders, groups.effectRequired);
    // Without effect folders one tree takes both flavours, addressed from "".
    const bool shared = groups.effect.empty();
    // Shared: the instrument tree takes both flavour bits and is addressed from the root.
    // Otherwise it takes the instrument bit only and lives under "Inst/".
    groups.instrumentRequired = formats | (shared ? kFileTypeFlavours : kFileTypeInstrument);
    groups.instrumentPrefix = shared ? "" : kInstrumentPrefix;
    groups.instrument = readFolderList(m_settings.instrumentFolders, groups.instrumentRequired);
    return groups;
}

// The address is not used: a rescan always covers the whole tree.
void PatchTree::rebuild(const std::string&, bool rescan)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    if (rescan || !m_root)
        rebuildLocked(false);
}

void PatchTree::rebuild(bool dropAll)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    rebuildLocked(dropAll);
}

void PatchTree::rebuildLocked(bool dropAll)
{
    // The groups are read again from the current settings each time, so a setSettings call since
    // the last rebuild takes effect here.
    m_groups = readGroups();
    const std::string builtFor =
        PatchTreeCache::settingsText(m_settings.patchFormatFlags, m_groups.instrument, m_groups.effect);
    // Other folders or formats change the shape and the issues of everything.
    if (builtFor != m_builtFor)
        dropAll = true;
    m_builtFor = builtFor;
    // The user's folders hold no factory bank: their scan would drop it.
    detachFactory();
    // Dropping also clears the registry, so no uuid keeps pointing at a leaf of the old tree.
    if (dropAll)
    {
        m_root = nullptr;
        m_instrumentTree = nullptr;
        m_effectTree = nullptr;
        m_factory = nullptr;
        m_factoryTop = nullptr;
        m_registry.clear();
    }
    // Without dropAll the old tops are still in the slots, and the scanner builds on them.
    PatchFolderScanner scanner(m_registry);
    buildTop(scanner, m_effectTree, m_groups.effect, kEffectPrefix, m_groups.effectRequired);
    buildTop(scanner, m_instrumentTree, m_groups.instrument, m_groups.instrumentPrefix, m_groups.instrumentRequired);
    // After the user's scan, so that scanFactory can see whether the user has a bank of the
    // factory's name under the same top.
    attachFactory();
    buildRoot();
    // Bank issues follow their patches, also where patches left or changed.
    if (m_root)
        m_root->refreshIssuesBelow();
    // Recollected from scratch: addresses may have changed with the rebuild.
    m_folderPaths.clear();
    if (m_root)
        fillFolderPaths(*m_root);
    // First, so that a configured folder holding the bundle does not claim it.
    if (m_factory)
        m_folderPaths.emplace(m_folderPaths.begin(), m_settings.factoryFolder, m_factoryAddress);
}

void PatchTree::detachFactory()
{
    // Only unlinks the bank from its top; m_factory is kept, so the next attachFactory can hand it
    // back to the scanner.
    if (m_factory && m_factoryTop)
        m_factoryTop->takeChild(m_factory);
}

void PatchTree::attachFactory()
{
    // The factory joins this deliverable's own tree: the effect's when it
    // has folders of its own, else the one tree there is.
    const bool effectSide = (m_settings.patchFormatFlags & kFileTypeEffect) != 0 && !m_groups.effect.empty();
    // With no factory folder on disk, the kept bank's uuids are unregistered and all factory state
    // is forgotten. Nothing is reported in that case.
    if (m_settings.factoryFolder.empty() || !isDirectory(m_settings.factoryFolder))
    {
        if (m_factory)
            m_factory->unregisterUuids(m_registry);
        m_factory = nullptr;
        m_factoryTop = nullptr;
        m_factoryAddress.clear();
        return;
    }
    // The top is passed by reference, so scanFactory may create the tree's top when the user has
    // no folders of that flavour.
    if (effectSide)
        scanFactory(m_effectTree, kEffectPrefix, m_groups.effectRequired);
    else
        scanFactory(m_instrumentTree, m_groups.instrumentPrefix, m_groups.instrumentRequired);
    tellFactoryProblems();
}

void PatchTree::scanFactory(PatchTreeBranch::Pointer& top, const std::string& prefix, std::uint32_t required)
{
    // Without folders of the user's own the factory bank still has a tree.
    if (!top)
    {
        // Reuses the factory-only top made by an earlier rebuild, so the kept factory bank still
        // belongs to the same top and need not be read again.
        if (m_factoryTop && m_factoryTop->getAddress() == prefix && m_factoryTop->getBankInfo().folders.empty())
        {
            top = m_factoryTop;
        }
        else
        {
            // A bank with no folders, only address and required types. Because top refers to the
            // tree member, it becomes that tree's top, which cachedTop leaves out of the cache.
            BankInfo info;
            info.address = prefix;
            info.requiredPatchType = required;
            top = std::make_shared<PatchTreeBranch>(info, nullptr, false);
        }
    }
    // The user's own bank of the name keeps it.
    const std::string name =
        top->getChild(FactoryLibrary::kBankName) ? FactoryLibrary::kOtherBankName : FactoryLibrary::kBankName;
    const std::string address = prefix + name + "/";
    // A bank kept from before is dropped, with its uuids, when it would now hang under another top
    // or address; otherwise createTree gets it to update.
    if (m_factory && (m_factoryTop != top || m_factoryAddress != address))
    {
        m_factory->unregisterUuids(m_registry);
        m_factory = nullptr;
    }
    FolderInfo folder;
    folder.path = m_settings.factoryFolder;
    folder.name = name;
    // What the library ships, whatever formats the user saves in: its
    // patches have no format to convert to.
    folder.requiredFileTypes = kFileTypeFxp | (required & kFileTypeFlavours);
    folder.readOnly = true;
    PatchFolderScanner scanner(m_registry);
    scanner.setShipped(true);
    scanner.setDescriptions(FactoryLibrary::descriptions(m_settings.factoryFolder));
    scanner.createTree(m_factory, BankFolderInfo(folder), address, top);
    // The read-only bit marks the bank as shipped for everything that reads patch types.
    m_factory->setPatchType(m_factory->getPatchType() | kFileTypeReadOnly);
    top->addChild(m_factory, m_registry);
    m_factoryTop = top;
    m_factoryAddress = address;
    // Each sub-bank is ordered by the list file of the same name in the factory folder; leaves
    // directly under the factory bank are skipped.
    for (const PatchTreeBranch::Child& child : m_factory->children())
    {
        if (!child.second->isBranch())
            continue;
        auto& bank = static_cast<PatchTreeBranch&>(*child.second);
        bank.setListOrder(
            FactoryLibrary::listOrder(m_settings.factoryFolder + "/" + child.first + FactoryLibrary::kListExtension));
    }
    keepDefaultBank();
}

void PatchTree::keepDefaultBank()
{
    const std::string folder = m_settings.factoryFolder + "/" + FactoryLibrary::kProgramsBank;
    const FactoryLibrary::List list = FactoryLibrary::readList(folder + FactoryLibrary::kListExtension);
    // The default bank must exist as a branch whatever the disk holds, since host programs are
    // addressed through it.
    PatchTreeNode::Pointer node = m_factory->getChild(FactoryLibrary::kProgramsBank);
    std::vector<std::string> problems;
    // A missing bank, or a leaf of that name, is replaced by an empty branch with the factory
    // bank's info, no folders, no patch-type error and the default bank's name and address.
    if (!node || !node->isBranch())
    {
        // A bank of stand-ins, which a rescan that finds the folder again
        // replaces.
        BankInfo info = m_factory->getBankInfo();
        info.name = FactoryLibrary::kProgramsBank;
        info.address = m_factoryAddress + info.name + "/";
        info.folders.clear();
        info.patchTypeError = 0;
        node = std::make_shared<PatchTreeBranch>(info, m_factory, true);
        m_factory->addChild(node, m_registry);
        // errno is reset so that a value left from an earlier call is not taken for isDirectory's
        // failure.
        errno = 0;
        const bool folderThere = isDirectory(folder);
        // When the folder is a directory yet was not scanned as a bank, or no errno was set, the
        // message says it is no folder; otherwise it gives the system's reason.
        problems.push_back(folder + " cannot be read (" +
                           (folderThere || errno == 0 ? std::string("it is no folder") : std::strerror(errno)) + ")");
    }
    if (list.state == FactoryLibrary::List::kRead)
    {
        static_cast<PatchTreeBranch&>(*node).setListOrder(list.names);
    }
    else
    {
        // Without its order no program is known: each keeps its number,
        // and the patches the folder holds follow them.
        std::vector<std::string> standIns;
        // Without a readable list the bank lists numbered entries "program 0" up to
        // FactoryLibrary::kPrograms minus one, so each host program keeps its number.
        for (int program = 0; program < FactoryLibrary::kPrograms; ++program)
            standIns.push_back("program " + std::to_string(program));
        // The second argument is true only when the list was found but damaged, not when it could
        // not be read.
        static_cast<PatchTreeBranch&>(*node).setListOrder(standIns, list.state == FactoryLibrary::List::kDamaged);
        problems.push_back(folder + FactoryLibrary::kListExtension +
                           (list.state == FactoryLibrary::List::kDamaged ? " is damaged (" : " cannot be read (") +
                           list.reason + ")");
    }
    // Problems are joined with "; ": with two of them the text is "first; second". Empty means the
    // default bank is whole.
    m_defaultBankProblem.clear();
    for (const std::string& problem : problems)
        m_defaultBankProblem += (m_defaultBankProblem.empty() ? "" : "; ") + problem;
}

void PatchTree::tellFactoryProblems()
{
    if (!m_factory)
        return;
    std::vector<std::string> problems;
    // The default bank's problems are reported as one message, with what the plug-in does about
    // them appended.
    if (!m_defaultBankProblem.empty())
        problems.push_back(m_defaultBankProblem +
                           ": the default bank's programs keep their numbers, and each that is not read plays the "
                           "default patch");
    for (const PatchTreeBranch::Child& child : m_factory->children())
    {
        if (!child.second->isBranch())
            continue;
        const auto& bank = static_cast<const PatchTreeBranch&>(*child.second);
        // Only records that are invalid and name at least one file are reported, by their first
        // file.
        for (const PatchFileInfo& record : bank.patchFiles())
            if (record.isInvalid() && !record.files().empty())
                problems.push_back(record.files().front().path +
                                   " skipped: " + FactoryLibrary::problemOf(record.files().front().path));
        // The default bank's stand-ins are told of above, all at once.
        if (child.first == FactoryLibrary::kProgramsBank && !m_defaultBankProblem.empty())
            continue;
        const std::string list = m_settings.factoryFolder + "/" + child.first + FactoryLibrary::kListExtension;
        const std::vector<std::string> order = FactoryLibrary::listOrder(list);
        // Each name in a bank's list without a patch of that name in the bank is reported with its
        // program number and the reason found on disk.
        for (std::size_t program = 0; program < order.size(); ++program)
        {
            if (bank.getChild(order[program]))
                continue;
            const std::string file = bank.firstFolderPath() + "/" + order[program] + ".fxp";
            // errno is reset before fileExists, so the ENOENT test below sees only that call's
            // failure.
            errno = 0;
            const bool there = fileExists(file);
            // A file that exists but made no patch was already reported as skipped; ENOENT means
            // it is missing; any other errno is given as the system's reason.
            const std::string why = there             ? "cannot be used, " + file + " skipped above"
                                    : errno == ENOENT ? "is missing (" + file + ")"
                                                      : "cannot be read (" + file + ": " + std::strerror(errno) + ")";
            problems.push_back("program " + std::to_string(program) + " of " + bank.firstFolderPath() + ", \"" +
                               order[program] + "\", plays the default patch: its patch file " + why);
        }
    }
    // On standard error, where a host's log shows it; the plug-in plays on
    // without the patch.
    for (const std::string& problem : problems)
        if (m_toldFactoryProblems.insert(problem).second)
            std::fprintf(stderr, "Zentrova: factory library: %s\n", problem.c_str());
}

bool PatchTree::isFactoryAddressLocked(const std::string& address) const
{
    // A prefix test: m_factoryAddress ends in "/", so with "FX/B/" it matches "FX/B/" and "FX/B/x"
    // but not "FX/BB/". No address matches while there is no factory bank.
    return m_factory && !m_factoryAddress.empty() && address.compare(0, m_factoryAddress.size(), m_factoryAddress) == 0;
}

bool PatchTree::isFactoryPath(const std::string& path)
{
    std::string folder;
    {
        // The lock is held only to copy the folder; the file-system call below runs without it.
        std::lock_guard<ForkSafeMutex> lock(m_mutex);
        if (!m_factory)
            return false;
        folder = m_settings.factoryFolder;
    }
    // The folder is the library's real path; the path may reach it through a link.
    std::error_code error;
    // weakly_canonical resolves links in the part of the path that exists. On error the path is
    // used as given.
    std::string real = std::filesystem::weakly_canonical(path, error).string();
    if (error)
        real = path;
    // Both forms are tried, with a boundary check: for folder "/a/lib", "/a/lib" and "/a/lib/x"
    // match but "/a/library" does not.
    for (const std::string& candidate : {path, real})
        if (candidate.compare(0, folder.size(), folder) == 0 &&
            (candidate.size() == folder.size() || candidate[folder.size()] == '/'))
            return true;
    return false;
}

std::string PatchTree::factoryProgramsAddress()
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    if (!m_factory)
        return std::string();
    const PatchTreeNode::Pointer programs = m_factory->getChild(FactoryLibrary::kProgramsBank);
    // Empty unless the default bank is a branch, which keepDefaultBank normally makes sure of.
    return programs && programs->isBranch() ? programs->getAddress() : std::string();
}

void PatchTree::buildRoot()
{
    m_root = nullptr;
    // With an effect tree, a new root named kRootName holds the instrument tree (if any) as "Inst"
    // and the effect tree as "FX". With no tree at all the root stays null.
    if (m_effectTree)
    {
        BankInfo info;
        info.name = kRootName;
        m_root = std::make_shared<PatchTreeBranch>(info, nullptr, false);
        if (m_instrumentTree)
        {
            m_instrumentTree->setName(kInstrumentName);
            m_root->addChild(m_instrumentTree, m_registry);
        }
        m_effectTree->setName(kEffectName);
        m_root->addChild(m_effectTree, m_registry);
    }
    else if (m_instrumentTree)
    {
        m_instrumentTree->setName(kRootName);
        m_root = m_instrumentTree;
    }
}

// Banks with folders map each folder to their address and are not descended into: paths below them
// are resolved by appending the rest of the path. Banks without folders, such as the root, are
// only walked through, in tree order.
void PatchTree::fillFolderPaths(const PatchTreeBranch& bank)
{
    const BankInfo info = bank.getBankInfo();
    if (info.folders.empty())
    {
        for (const PatchTreeBranch::Child& child : bank.children())
            if (child.second->isBranch())
                fillFolderPaths(static_cast<const PatchTreeBranch&>(*child.second));
        return;
    }
    for (const BankFolder& folder : info.folders)
        m_folderPaths.emplace_back(folder.path, info.address);
}

PatchTreeNode::Pointer PatchTree::findNodeLocked(const std::string& address) const
{
    return m_root ? m_root->findNode(address) : nullptr;
}

void PatchTree::collectBanks(std::vector<BankInfo>& out)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    out.clear();
    if (!m_root)
        return;
    // A flat listing returns the banks from the root's flat list; otherwise the nested list starts
    // at depth 0 with an empty parent.
    if (m_flatListing)
        m_root->listBanksFlat(out);
    else
        m_root->listBanks(out, std::string(), 0);
}

void PatchTree::collectPatches(std::vector<PatchInfoPointer>& out, const std::string& address)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    collectPatchesLocked(out, address);
}

bool PatchTree::tryCollectPatches(std::vector<PatchInfoPointer>& out, const std::string& address)
{
    // try_to_lock returns at once when another thread holds the tree; out is left as it was.
    std::unique_lock<ForkSafeMutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    collectPatchesLocked(out, address);
    return true;
}

void PatchTree::collectPatchesLocked(std::vector<PatchInfoPointer>& out, const std::string& address) const
{
    out.clear();
    if (!m_root)
        return;
    // The flat collection is used only for the whole library; any other address is looked up in
    // the tree as usual.
    if (m_flatListing && address.empty())
        m_root->collectPatchesFlat(out);
    else
        m_root->collectPatches(out, address);
}

PatchTreeNode::Pointer PatchTree::findNode(const std::string& address)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return findNodeLocked(address);
}

bool PatchTree::tryFindNode(const std::string& address, PatchTreeNode::Pointer& out)
{
    std::unique_lock<ForkSafeMutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    out = findNodeLocked(address);
    return true;
}

PatchTreeNode::Pointer PatchTree::findNodeByFilePath(const std::string& path)
{
    std::string address;
    bool mapped = false;
    {
        std::lock_guard<ForkSafeMutex> lock(m_mutex);
        // The first matching entry wins, which is why rebuildLocked puts the factory folder first.
        for (const auto& entry : m_folderPaths)
        {
            const std::string& folder = entry.first;
            if (path.compare(0, folder.size(), folder) != 0)
                continue;
            // "/p/Pads" is no prefix of "/p/Pads2".
            const bool atBoundary = path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
            if (!atBoundary)
                continue;
            // Example: folder "/p/Pads" mapped to "Inst/Pads/" and path "/p/Pads/Warm" give
            // restStart 8 and the address "Inst/Pads/Warm". The path "/p/Pads" itself gives
            // "Inst/Pads/".
            std::size_t restStart = folder.size();
            if (restStart < path.size() && path[restStart] == '/')
                ++restStart;
            address = entry.second + path.substr(std::min(restStart, path.size()));
            mapped = true;
            break;
        }
    }
    // The lock is released before findNode and rebuild, which take it again; the lock is not
    // recursive.
    if (!mapped)
        return nullptr;
    if (PatchTreeNode::Pointer node = findNode(address))
        return node;
    // One rescan without dropping anything, then one more lookup; the result is null if the node
    // is still not there.
    rebuild(false);
    return findNode(address);
}

std::shared_ptr<PatchTreeLeaf> PatchTree::findLeafByUuid(const Uuid& uuid)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    // The registry gives a raw pointer; shared_from_this makes an owning pointer while the lock
    // keeps the leaf in the tree.
    PatchTreeLeaf* leaf = m_registry.find(uuid);
    return leaf != nullptr ? std::static_pointer_cast<PatchTreeLeaf>(leaf->shared_from_this()) : nullptr;
}

PatchInfoPointer PatchTree::getPatchInfo(const std::string& address)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return m_root ? m_root->getPatchInfo(address) : nullptr;
}

bool PatchTree::hasTree()
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    return m_root != nullptr;
}

void PatchTree::convertAt(const std::string& address, std::uint32_t formatFlags, PatchConverter* converter)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    PatchTreeNode::Pointer node = findNodeLocked(address);
    // Unknown addresses and anything in the factory library are left alone without an error.
    if (!node || isFactoryAddressLocked(address))
        return;
    // A program of a version-1 bank is converted with its whole bank.
    const std::uint32_t version1Bank = kFileTypeVersion1 | kFileTypeFxb;
    // A leaf whose type has both the version-1 and the fxb bits is converted through its parent
    // bank, since one bank file holds it and its siblings.
    if (node->isLeaf() && (node->getPatchType() & version1Bank) == version1Bank && node->getParent())
        node = node->getParent();
    PatchConversion conversion;
    conversion.formatFlags = formatFlags;
    conversion.deleteOriginal = m_settings.deleteOriginalOnConvert;
    conversion.converter = converter;
    try
    {
        node->convert(conversion);
    }
    catch (...)
    {
        // Files converted before the failure are already on disk, so the tree is rescanned before
        // the exception goes on.
        rebuildLocked(false);
        throw;
    }
    // The converted files replace the old ones in the tree.
    rebuildLocked(false);
}

std::vector<BankFolder> PatchTree::folderForNode(const PatchTreeNode::Pointer& node, bool create)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    if (!node)
        return std::vector<BankFolder>();
    // A leaf is mapped to its parent bank; a leaf without a parent gives an empty list.
    std::shared_ptr<PatchTreeBranch> bank =
        node->isBranch() ? std::static_pointer_cast<PatchTreeBranch>(node) : node->getParent();
    // create is dropped for banks inside the factory library, so no folder is made there.
    return bank ? bank->folderEntries(create && !isFactoryAddressLocked(bank->getAddress()))
                : std::vector<BankFolder>();
}

bool PatchTree::deletePatch(const std::string& address)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    const PatchTreeNode::Pointer node = findNodeLocked(address);
    // The exact-address test is needed because a lookup of an address below a patch also finds
    // that patch.
    if (!node || !node->isLeaf() || node->getAddress() != address || isFactoryAddressLocked(address))
        return false;
    const std::shared_ptr<PatchTreeBranch> bank = node->getParent();
    // The file of a version-1 bank holds 35 other patches.
    if (bank && bank->isVirtual())
        return false;
    // The throwing overload of remove: a failure leaves any later files of the patch in place and
    // reaches the caller.
    for (const std::string& file : static_cast<const PatchTreeLeaf&>(*node).getFiles())
        fs::remove(file);
    return true;
}

bool PatchTree::writeCache(const std::string& path)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    // The factory library is read where the bundle is, each time.
    detachFactory();
    // Built in a lambda so the guard puts the factory bank back as soon as the document exists, or
    // if building it throws.
    const std::string document = [&] {
        const auto restore = atScopeEnd([this] { attachFactoryAgain(); });
        return PatchTreeCache::binaryDocument(m_settings.patchFormatFlags, m_groups.instrument, m_groups.effect,
                                              cachedTop(m_instrumentTree, m_groups.instrument),
                                              cachedTop(m_effectTree, m_groups.effect));
    }();
    // Most closes find the library as the cache already has it: the file
    // is left alone when it is the one read or written last, untouched.
    const CacheFile same = cacheFileOf(path, document);
    if (same.valid && same == m_cacheOnDisk)
        return true;
    ChunkBuffer compressed;
    // A nonzero result means compression failed, and nothing is written.
    if (compressed.assignCompressed(document, kCacheCompression) != 0)
        return false;
    if (!writeFileReplacing(path, ByteVector(compressed.data, compressed.data + compressed.size)))
        return false;
    // Taken after the write, so the stored size and modification time are those of the new file.
    m_cacheOnDisk = cacheFileOf(path, document);
    return true;
}

PatchTree::CacheFile PatchTree::cacheFileOf(const std::string& path, const std::string& document)
{
    CacheFile file;
    struct stat status;
    // A path that cannot be stat'ed gives an invalid record, which writeCache never treats as the
    // same file.
    if (::stat(path.c_str(), &status) != 0)
        return file;
    file.path = path;
    // zlib's crc32 over the uncompressed document, starting from 0. Together with the sizes and
    // the nanosecond modification time, this tells whether the file and its contents are still as
    // last seen.
    file.documentCrc = ::crc32(0, reinterpret_cast<const Bytef*>(document.data()), static_cast<uInt>(document.size()));
    file.documentSize = document.size();
    file.fileSize = static_cast<std::uint64_t>(status.st_size);
    file.modifySeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    file.modifyNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    file.valid = true;
    return file;
}

std::string PatchTree::cacheDocumentText()
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    // Same order as in writeCache: the factory bank goes out before the document is built and back
    // in when the function returns or throws.
    detachFactory();
    const auto restore = atScopeEnd([this] { attachFactoryAgain(); });
    return PatchTreeCache::documentText(m_settings.patchFormatFlags, m_groups.instrument, m_groups.effect,
                                        cachedTop(m_instrumentTree, m_groups.instrument),
                                        cachedTop(m_effectTree, m_groups.effect));
}

void PatchTree::attachFactoryAgain()
{
    // Puts the kept factory bank back under the same top it was taken from.
    if (m_factory && m_factoryTop)
        m_factoryTop->addChild(m_factory, m_registry);
}

const PatchTreeBranch* PatchTree::cachedTop(const PatchTreeBranch::Pointer& top,
                                            const std::vector<BankFolderInfo>& groups)
{
    // A tree made only to hold the factory bank is none of the user's.
    return groups.empty() ? nullptr : top.get();
}

bool PatchTree::readCache(const std::string& path)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    // Everything is cleared first, so any early return below leaves no tree.
    m_root = nullptr;
    m_instrumentTree = nullptr;
    m_effectTree = nullptr;
    m_factory = nullptr;
    m_factoryTop = nullptr;
    m_registry.clear();
    m_folderPaths.clear();
    m_cacheOnDisk = CacheFile();
    m_groups = readGroups();
    // Set before reading so the readers can reject a cache of other settings. A later rebuild then
    // finds the same settings text and keeps the nodes read here instead of dropping them all.
    m_builtFor = PatchTreeCache::settingsText(m_settings.patchFormatFlags, m_groups.instrument, m_groups.effect);

    ByteVector bytes;
    // A missing, oversized or empty file is not read.
    if (!readWholeFile(path, &bytes, kMaxCacheFileSize) || bytes.empty())
        return false;
    std::string document;
    {
        const ChunkBuffer chunk(bytes.data(), bytes.size());
        bool tooLarge = false;
        // The inflated text is capped too; tooLarge separates an oversized document from data that
        // is not compressed.
        if (inflateBytes(chunk, document, kMaxCacheTextSize, &tooLarge))
        {
            // The chunk compression's NUL ends every compressed document.
            if (!document.empty() && document.back() == '\0')
                document.pop_back();
        }
        else
        {
            if (tooLarge)
                return false;
            // Not compressed: the document itself.
            document.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
    }
    try
    {
        PatchTreeCache::Trees trees;
        if (PatchTreeCache::isBinaryDocument(document))
        {
            trees = PatchTreeCache::readBinary(document, m_builtFor, m_groups.instrumentPrefix,
                                               !m_groups.instrument.empty(), !m_groups.effect.empty(), m_registry);
        }
        else
        {
            // The XML form older versions wrote, as text up to its NUL.
            document.resize(std::strlen(document.c_str()));
            trees = PatchTreeCache::read(document, m_builtFor, m_groups.instrumentPrefix,
                                         !m_groups.instrument.empty(), !m_groups.effect.empty(), m_registry);
        }
        m_instrumentTree = trees.instrument;
        m_effectTree = trees.effect;
        // The record holds the document as read here; a later writeCache leaves the file alone
        // only if its binary document matches it in CRC and size.
        m_cacheOnDisk = cacheFileOf(path, document);
    }
    catch (const ticpp::Exception&)
    {
        // The trees stay null because they are assigned only after a successful read; the uuids
        // the reader registered are cleared with them.
        m_registry.clear();
        return false;
    }
    catch (const PatchTreeCache::Malformed&)
    {
        m_registry.clear();
        return false;
    }
    // No factory bank is attached here: it joins the tree at the next rebuild.
    buildRoot();
    if (m_root)
        fillFolderPaths(*m_root);
    return true;
}

std::string PatchTree::ensureFolder(const std::string& base, const std::string& sub)
{
    const std::string path = base + "/" + sub;
    // Any existing path, folder or not, gives an empty result, just as a failure does.
    if (pathExists(path))
        return std::string();
    boost::system::error_code error;
    fs::create_directories(path, error);
    // Success is judged by the result on disk as well as by the error code.
    return !error && isDirectory(path) ? path : std::string();
}

std::vector<BankFolder> PatchTree::makeTempFolders(const std::vector<BankFolder>& folders, const std::string& name)
{
    std::vector<BankFolder> made;
    // Far more banks of one name than anyone keeps.
    constexpr int kMaxSuffix = 10000;
    std::string candidate;
    // n 0 tries name itself, n 1 "name(1)" and so on. Example: with "Pads" taken in one folder,
    // the candidate is "Pads(1)". After 10000 tries the result is empty.
    for (int n = 0;; ++n)
    {
        if (n > kMaxSuffix)
            return made;
        // 16 bytes hold the longest suffix, "(10000)", with room to spare.
        char suffix[16] = "";
        if (n > 0)
            std::snprintf(suffix, sizeof suffix, "(%d)", n);
        candidate = name + suffix;
        bool taken = false;
        for (const BankFolder& folder : folders)
        {
            const std::string path = folder.path + "/" + candidate;
            // A candidate is taken when any folder holds it, plain or with the temporary suffix.
            taken = taken || pathExists(path) || pathExists(path + kTempSuffix);
        }
        if (!taken)
            break;
    }
    // Folders where creation failed are left out, so the result may be shorter than folders, or
    // empty.
    for (const BankFolder& folder : folders)
    {
        const std::string path = folder.path + "/" + candidate + kTempSuffix;
        boost::system::error_code error;
        fs::create_directories(path, error);
        if (isDirectory(path))
            made.push_back(BankFolder{path, folder.requiredFileTypes});
    }
    return made;
}

bool PatchTree::patchNameExists(const PatchTreeBranch& bank, const std::string& name)
{
    // Saving makes the same file name of the patch name.
    const std::string fileName = safePatchFileName(name);
    for (const BankFolder& folder : bank.getBankInfo().folders)
        for (const char* extension : kPatchExtensions)
            if (pathExists(folder.path + "/" + fileName + extension))
                return true;
    return false;
}
