/*
 * Scans folder groups on disk into banks and patches of the tree. createTree lists every folder of
 * a group with listFolder, merges same-named sub-folders into sub-groups, and hands the files to
 * buildBranch, which calls createTree again for each sub-group. updatePatches matches the bank's
 * stored records against the files grouped by stem, keeps the nodes whose files are unchanged, and
 * reads the rest through placeRecord into a leaf or a version-1 bank. The calls share several
 * pieces of state: m_depth, set by the nesting of createTree; the entry and folder budgets, which
 * are reset at depth 0; m_ancestors, the folder identities on the current path; and the cached
 * answer of isWritable.
 */
#include "Source/patchtree/PatchFolderScanner.h"

#include "Source/patchtree/PatchTreeLeaf.h"
#include "Source/patchtree/UuidRegistry.h"
#include "Source/shared/Crc32.h"
#include "Source/ticpp/ticpp.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchFileIo.h"
#include "patches/PatchTypeBits.h"
#include "patches/Version1Patch.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace
{
// Ties an extension, dot included, to the file-type bit it gives a patch file's type word.
struct ScanFormat
{
    const char* extension;
    std::uint32_t bit;
};

// Compared exactly: "A.FXP" is not a patch file.
constexpr ScanFormat kScanFormats[] = {{".fxp", kFileTypeFxp},      {".fxb", kFileTypeFxb},
                                       {".aupreset", kFileTypeAupreset}, {".preset", kFileTypePreset},
                                       {".tfx", kFileTypeTfx}};

// The extension is what strrchr found, so "a.tar.fxp" is looked up as ".fxp"; 0 means the file is
// not a patch file, and listFolder skips it.
std::uint32_t scanFormatOf(const std::string& extension)
{
    for (const ScanFormat& format : kScanFormats)
        if (extension == format.extension)
            return format.bit;
    return 0;
}

// The folder's device and inode, as kept in m_ancestors; false when stat fails, and the folder is
// then not recorded as entered.
bool identityOf(const std::string& path, std::pair<unsigned long, unsigned long>& identity)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    identity = {static_cast<unsigned long>(status.st_dev), static_cast<unsigned long>(status.st_ino)};
    return true;
}

// The kernel's views of processes, devices and its own state: no patch
// lives there, and some of them never end.
bool isPseudoFileSystem(const std::string& path)
{
    // statfs type numbers of file systems the scan never enters.
    static constexpr unsigned long kPseudo[] = {
        PROC_SUPER_MAGIC,   SYSFS_MAGIC,        DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC,    SECURITYFS_MAGIC,
        CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, TRACEFS_MAGIC,     PSTOREFS_MAGIC,   BPF_FS_MAGIC,
        0x62656570 /* configfs */, 0x65735543 /* fusectl */, 0x19800202 /* mqueue */, HUGETLBFS_MAGIC,
        BINFMTFS_MAGIC,     EFIVARFS_MAGIC,     SELINUX_MAGIC,      NSFS_MAGIC,       AUTOFS_SUPER_MAGIC,
        0x67596969 /* rpc_pipefs */};
    struct statfs status;
    if (::statfs(path.c_str(), &status) != 0)
        return false;
    // Compared in 32 bits, so a type number read back sign-extended still matches its constant.
    const unsigned long type = static_cast<unsigned long>(status.f_type) & 0xFFFFFFFFul;
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

// No doubled slash: "/" and "a" give "/a", "/x" and "a" give "/x/a".
std::string joinPath(const std::string& folder, const char* name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Folds the file name and the low four bytes of its modify time, least significant first, into the
// running CRC and the byte sum. The CRC depends on the order in which files are listed; the sum
// does not.
void addToListing(PatchFolderScanner::Listing& listing, const std::string& fileName, std::int64_t modifyTime)
{
    unsigned char time[4];
    for (int i = 0; i < 4; ++i)
        time[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(modifyTime) >> (8 * i));
    listing.crc = crc32Of(fileName.data(), fileName.size(), listing.crc);
    listing.crc = crc32Of(time, sizeof time, listing.crc);
    for (char c : fileName)
        listing.sum += static_cast<unsigned char>(c);
    for (unsigned char byte : time)
        listing.sum += byte;
}

// Whether the node is what placing the record made of its files: a patch
// of those files, or the version-1 bank of its newest file.
bool describes(const PatchTreeNode::Pointer& node, const PatchFileInfo& record)
{
    // A null node, or a record without files, never matches.
    if (!node || record.files().empty())
        return false;
    if (node->isLeaf())
    {
        // A leaf matches only when its patch's file paths are the record's, in the same count and
        // order.
        const PatchInfoPointer patch = static_cast<const PatchTreeLeaf&>(*node).getPatchInfo();
        const std::vector<std::string>& paths = patch->files;
        if (paths.size() != record.files().size())
            return false;
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (paths[i] != record.files()[i].path)
                return false;
        return true;
    }
    // A bank matches only when it is virtual and its first folder is the record's newest file, as
    // makeVersion1Bank sets it.
    const auto& bank = static_cast<const PatchTreeBranch&>(*node);
    return bank.isVirtual() && bank.firstFolderPath() == record.files().back().path;
}

// A linear search by name; a sub-folder of a given name hides the patch record of that name.
bool containsName(const std::vector<BankFolderInfo>& groups, const std::string& name)
{
    for (const BankFolderInfo& group : groups)
        if (group.name() == name)
            return true;
    return false;
}
}

// Uses the default Bounds: depth 16, 200000 entries, 5000 folders.
PatchFolderScanner::PatchFolderScanner(UuidRegistry& registry) : PatchFolderScanner(registry, Bounds())
{
}

// The budgets set here are set again by every createTree call at depth 0.
PatchFolderScanner::PatchFolderScanner(UuidRegistry& registry, const Bounds& bounds)
    : m_registry(registry), m_bounds(bounds), m_entriesLeft(bounds.entries), m_foldersLeft(bounds.folders)
{
}

void PatchFolderScanner::createTree(PatchTreeBranch::Pointer& slot, const BankFolderInfo& group,
                                    const std::string& address, const PatchTreeBranch::Pointer& parent)
{
    // Raises m_depth on entry and lowers it on every exit. Starting from -1, the configured
    // folder's own call runs at 0 and each sub-group one level deeper.
    struct Level
    {
        explicit Level(int& depth) : m_depth(++depth) {}
        ~Level() { --m_depth; }
        int& m_depth;
    } level(m_depth);
    // Each configured folder (or group) has the whole budget, so that one
    // huge folder does not empty the others.
    if (m_depth == 0)
    {
        m_entriesLeft = m_bounds.entries;
        m_foldersLeft = m_bounds.folders;
    }

    // Holds only the identities this call newly inserted, so that erasing them at the end leaves
    // those of the outer calls in place.
    std::vector<FolderIdentity> entered;
    for (const FolderInfo& folder : group.folders())
    {
        FolderIdentity identity;
        if (identityOf(folder.path, identity) && m_ancestors.insert(identity).second)
            entered.push_back(identity);
    }

    // All folders of the group feed one set of sub-folders, one set of files and one listing.
    std::vector<FolderInfo> subFolders;
    std::vector<FileInfo> files;
    Listing listing;
    for (const FolderInfo& folder : group.folders())
        listFolder(folder, subFolders, files, listing);

    // The stable sort keeps same-named folders in the group's folder order, and neighbours of one
    // name then become one sub-group: two folders that each hold "Pads" give one "Pads" sub-group
    // of two folders.
    std::stable_sort(subFolders.begin(), subFolders.end(),
                     [](const FolderInfo& a, const FolderInfo& b) { return a.name < b.name; });
    std::vector<BankFolderInfo> subGroups;
    for (const FolderInfo& subFolder : subFolders)
    {
        if (!subGroups.empty() && subGroups.back().name() == subFolder.name)
            subGroups.back().addFolderInfo(subFolder);
        else
            subGroups.emplace_back(subFolder, group.requiredFileType());
    }

    // Runs while this call's folders are still in m_ancestors, so a link below them that leads
    // back to one of them is not followed.
    buildBranch(slot, group, address, subGroups, std::move(files), &listing, parent);

    for (const FolderIdentity& identity : entered)
        m_ancestors.erase(identity);
}

// Appends to subFolders, files and listing; stops once the entry budget is spent.
void PatchFolderScanner::listFolder(const FolderInfo& folder, std::vector<FolderInfo>& subFolders,
                                    std::vector<FileInfo>& files, Listing& listing)
{
    struct stat folderStatus;
    // A missing path, a path that is not a folder, or a spent budget adds nothing.
    if (m_entriesLeft == 0 || ::stat(folder.path.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        return;
    // Only the configured folder is checked here; deeper folders are checked only where the device
    // changes.
    if (m_depth == 0 && isPseudoFileSystem(folder.path))
        return;
    // A folder that cannot be listed holds nothing as far as the scan can
    // tell; it never stops the scan.
    DIR* directory = ::opendir(folder.path.c_str());
    if (directory == nullptr)
        return;
    // Entries are checked relative to the open folder through this descriptor.
    const int descriptor = ::dirfd(directory);
    // With the default depth of 16, sub-folders are taken while m_depth is below 16, which allows
    // 16 levels below the configured folder.
    const bool deeper = m_depth < m_bounds.depth;
    while (m_entriesLeft > 0)
    {
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr)
            break;
        const char* name = entry->d_name;
        // "." and ".." are skipped and do not count against the budget.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // Every other entry counts, whatever it turns out to be.
        --m_entriesLeft;
        // Only folders and patch files are looked at closer; the type the
        // listing gives spares a status for every other file.
        const char* dot = std::strrchr(name, '.');
        std::uint32_t format = dot != nullptr ? scanFormatOf(dot) : 0;
        const unsigned char type = entry->d_type;
        // A regular file passes only with a patch extension. Folders, links and entries of unknown
        // type pass on to be checked, and anything else is skipped.
        if (type == DT_REG ? format == 0 : (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN))
            continue;
        // Skips a real folder before its status is taken when no further level or folder is
        // allowed.
        if (type == DT_DIR && (!deeper || m_foldersLeft == 0))
            continue;
        struct stat status;
        // With flags 0, fstatat follows links, so a link is judged by its target; a link whose
        // target cannot be reached is skipped.
        if (::fstatat(descriptor, name, &status, 0) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
        {
            // A folder already on the current path is not entered again, which stops loops made by
            // links.
            if (!deeper || m_foldersLeft == 0 ||
                m_ancestors.count({static_cast<unsigned long>(status.st_dev),
                                   static_cast<unsigned long>(status.st_ino)}) != 0)
                continue;
            FolderInfo subFolder;
            subFolder.path = joinPath(folder.path, name);
            // Mount points are where a pseudo file system may start.
            if (status.st_dev != folderStatus.st_dev && isPseudoFileSystem(subFolder.path))
                continue;
            subFolder.name = name;
            subFolder.modifyTime = static_cast<std::int64_t>(status.st_mtim.tv_sec);
            subFolder.requiredFileTypes = folder.requiredFileTypes;
            subFolder.readOnly = m_shipped;
            subFolders.push_back(std::move(subFolder));
            // Only folders that are accepted use up the folder budget.
            --m_foldersLeft;
            continue;
        }
        // Skips a link whose target is not a regular file, and any file without a patch extension.
        if (!S_ISREG(status.st_mode) || format == 0)
            continue;
        FileInfo file;
        file.path = joinPath(folder.path, name);
        file.fileName = name;
        // The stem is the name up to its last dot; dot is not null here because format is
        // non-zero.
        file.stem = file.fileName.substr(0, static_cast<std::size_t>(dot - name));
        // A file named only by its extension would give a patch without a
        // name, whose address is its bank's.
        if (file.stem.empty())
            file.stem = file.fileName;
        file.modifyTime = static_cast<std::int64_t>(status.st_mtim.tv_sec);
        file.modifyTimeNanoseconds = static_cast<std::uint32_t>(status.st_mtim.tv_nsec);
        file.size = static_cast<std::uint64_t>(status.st_size);
        // The read-only bit is set for a shipped library, or when isWritable says no; isWritable
        // is asked only when not shipped.
        file.fileType = format | (!m_shipped && isWritable(status) ? 0 : kFileTypeReadOnly);
        file.requiredFileType = folder.requiredFileTypes;
        // Only patch files enter the listing's CRC and sum; sub-folders do not.
        addToListing(listing, file.fileName, file.modifyTime);
        files.push_back(std::move(file));
    }
    ::closedir(directory);
}

bool PatchFolderScanner::isWritable(const struct stat& status)
{
    // The files of a library mostly share owner, group and mode: the
    // answer (which asks the system for the process's ids) is kept.
    const Permission permission{static_cast<std::uint32_t>(status.st_mode & 0xFF),
                                static_cast<std::uint32_t>(status.st_uid), static_cast<std::uint32_t>(status.st_gid)};
    // Asks the handler again only when the mode, owner or group differs from the last file's, so a
    // run of alike files costs one query.
    if (!m_lastPermissionValid || !(permission == m_lastPermission))
    {
        m_lastPermission = permission;
        m_lastPermissionValid = true;
        m_lastWritable = PatchFileHandler::isWritable(permission.mode, permission.owner, permission.group);
    }
    return m_lastWritable;
}

void PatchFolderScanner::buildBranch(PatchTreeBranch::Pointer& slot, const BankFolderInfo& group,
                                     const std::string& address, const std::vector<BankFolderInfo>& subGroups,
                                     std::vector<FileInfo> files, const Listing* listing,
                                     const PatchTreeBranch::Pointer& parent)
{
    // A new bank is made for an empty slot; otherwise the existing bank takes the group's current
    // folders.
    if (!slot)
    {
        slot = std::make_shared<PatchTreeBranch>(group, address, parent);
    }
    else if (!group.folders().empty())
    {
        // Folders that joined or left the group since the last scan.
        std::vector<BankFolder> folders;
        for (const FolderInfo& folder : group.folders())
            folders.push_back(BankFolder{folder.path, folder.requiredFileTypes});
        slot->setFolders(folders);
    }
    PatchTreeBranch& bank = *slot;

    // bank.banks() still holds the last scan's sub-groups, set at the end of this method; a
    // sub-bank whose folder name is gone is removed.
    for (const BankFolderInfo& old : bank.banks())
        if (!containsName(subGroups, old.name()))
            bank.removeChild(old.name(), m_registry);

    // The records are always compared with the files as they are: a listing
    // that did not change says nothing of records that a damaged cache got
    // wrong, nor of a file rewritten within the second.
    updatePatches(bank, slot, files, subGroups, address, group.requiredFileType());
    // Stored after the update; callers without a listing leave the stored CRC as it was.
    if (listing != nullptr)
        bank.setCrc(listing->crc, listing->sum);

    for (const BankFolderInfo& subGroup : subGroups)
    {
        PatchTreeBranch::Pointer child;
        const PatchTreeNode::Pointer existing = bank.getChild(subGroup.name());
        // An existing real sub-bank is kept and updated. A patch or version-1 bank under that name
        // is removed, since the folder takes its place.
        if (existing)
        {
            auto branch = std::dynamic_pointer_cast<PatchTreeBranch>(existing);
            if (branch && !branch->isVirtual())
                child = branch;
            else
                bank.removeChild(subGroup.name(), m_registry);
        }
        const bool isNew = !child;
        // The address grows by the folder name and a slash, so "A/" with "Pads" gives "A/Pads/".
        createTree(child, subGroup, address + subGroup.name() + "/", slot);
        // Adds the sub-group's read-only bit; this line never clears it.
        child->setPatchType(child->getPatchType() | (subGroup.fileType() & kFileTypeReadOnly));
        // A bank that was reused is already a child; only a new one is added.
        if (isNew)
            bank.addChild(child, m_registry);
    }
    // Remembered for the removal pass of the next rescan.
    bank.banks() = subGroups;
}

void PatchFolderScanner::updatePatches(PatchTreeBranch& bank, const PatchTreeBranch::Pointer& bankPointer,
                                       const std::vector<FileInfo>& files,
                                       const std::vector<BankFolderInfo>& subGroups, const std::string& address,
                                       std::uint32_t bankRequired)
{
    // Points into files, which outlives every use below.
    const std::vector<const FileInfo*> sorted = sortedFiles(files);
    // Most rescans find every folder as it was: nothing to regroup.
    if (isUnchanged(bank, sorted, subGroups))
        return;

    std::vector<PatchFileInfo> fresh = groupPatchFiles(sorted, bankRequired);
    const std::vector<PatchFileInfo>& old = bank.patchFiles();
    // Old records by name; a multimap, since a cache may hold more than one record of a name. Each
    // old record is claimed at most once through oldKept.
    std::multimap<std::string, std::size_t> oldByName;
    for (std::size_t i = 0; i < old.size(); ++i)
        oldByName.emplace(old[i].name(), i);
    std::vector<bool> oldKept(old.size(), false);

    // The records of the files on disk, in name order; those whose files
    // are unchanged remember whether they gave a patch.
    enum class Was
    {
        New,
        Placed,
        Invalid
    };
    std::vector<PatchFileInfo> next;
    std::vector<Was> was;
    next.reserve(fresh.size());
    for (PatchFileInfo& record : fresh)
    {
        // A sub-folder of the same name takes the place of the patch.
        if (containsName(subGroups, record.name()))
            continue;
        Was state = Was::New;
        const auto range = oldByName.equal_range(record.name());
        // Takes the first unclaimed old record with the same files, and carries over whether it
        // gave a patch.
        for (auto it = range.first; it != range.second && state == Was::New; ++it)
            if (!oldKept[it->second] && old[it->second].sameFiles(record))
            {
                oldKept[it->second] = true;
                state = old[it->second].isInvalid() ? Was::Invalid : Was::Placed;
            }
        next.push_back(std::move(record));
        was.push_back(state);
    }
    // Old records that no fresh record claimed lose their nodes. For a rewritten file, the old
    // record no longer matches, its node goes here, and the loop below reads the file again as
    // New.
    for (std::size_t i = 0; i < old.size(); ++i)
        if (!oldKept[i])
            bank.removeChild(old[i].name(), m_registry);

    // Every patch (or version-1 bank) stands for a record of this listing,
    // and every sub-bank for a sub-folder; what a cache got wrong goes.
    auto recordNamed = [&](const std::string& name) {
        const auto at = std::lower_bound(next.begin(), next.end(), name,
                                         [](const PatchFileInfo& r, const std::string& n) { return r.name() < n; });
        return at != next.end() && at->name() == name ? &*at : nullptr;
    };
    std::vector<std::string> strays;
    // Collected first and removed afterwards, so that the children are not changed while they are
    // walked.
    for (const PatchTreeBranch::Child& child : bank.children())
    {
        const auto branch = std::dynamic_pointer_cast<PatchTreeBranch>(child.second);
        const bool subBank = branch && !branch->isVirtual();
        if (subBank ? !containsName(subGroups, child.first) : recordNamed(child.first) == nullptr)
            strays.push_back(child.first);
    }
    for (const std::string& name : strays)
        bank.removeChild(name, m_registry);

    for (std::size_t i = 0; i < next.size(); ++i)
    {
        const PatchFileInfo& record = next[i];
        const PatchTreeNode::Pointer child = bank.getChild(record.name());
        // A record known to give no patch stays invalid without a new read, unless a node of its
        // name exists; that node is then removed and the files are read again.
        if (was[i] == Was::Invalid && !child)
        {
            next[i].markInvalid();
            continue;
        }
        // An unchanged record whose node still matches its files is kept as it is.
        if (was[i] == Was::Placed && describes(child, record))
            continue;
        // New files, or a patch that does not match its files: read them.
        if (child)
            bank.removeChild(record.name(), m_registry);
        // A failed read marks the record invalid, so later rescans do not read it again until its
        // files change.
        if (!placeRecord(bank, bankPointer, record, address, bankRequired))
            next[i].markInvalid();
    }
    for (PatchFileInfo& record : next)
        record.markPlaced();
    bank.patchFiles() = std::move(next);
}

std::vector<const FileInfo*> PatchFolderScanner::sortedFiles(const std::vector<FileInfo>& files)
{
    std::vector<const FileInfo*> sorted;
    sorted.reserve(files.size());
    for (const FileInfo& file : files)
        sorted.push_back(&file);
    std::sort(sorted.begin(), sorted.end(), [](const FileInfo* a, const FileInfo* b) {
        if (a->stem != b->stem)
            return a->stem < b->stem;
        if (a->modifyTime != b->modifyTime)
            return a->modifyTime < b->modifyTime;
        // Files of one time keep one order whatever the listing's order.
        if (a->modifyTimeNanoseconds != b->modifyTimeNanoseconds)
            return a->modifyTimeNanoseconds < b->modifyTimeNanoseconds;
        return a->path < b->path;
    });
    return sorted;
}

std::vector<PatchFileInfo> PatchFolderScanner::groupPatchFiles(const std::vector<const FileInfo*>& sorted,
                                                               std::uint32_t requiredFileType)
{
    std::vector<PatchFileInfo> records;
    for (const FileInfo* file : sorted)
    {
        // Files of one stem are adjacent after sorting, so each stem gives exactly one record.
        if (!records.empty() && records.back().name() == file->stem)
            records.back().addFileInfo(*file);
        else
            records.emplace_back(*file, requiredFileType);
    }
    return records;
}

bool PatchFolderScanner::isUnchanged(const PatchTreeBranch& bank, const std::vector<const FileInfo*>& sorted,
                                     const std::vector<BankFolderInfo>& subGroups)
{
    // Files named like a sub-folder have no record: the sub-bank stands there.
    std::size_t next = 0;
    // Files whose stem names a sub-folder have no record and are stepped over wherever they
    // appear.
    auto skipHidden = [&] {
        while (!subGroups.empty() && next < sorted.size() && containsName(subGroups, sorted[next]->stem))
            ++next;
    };
    std::size_t placed = 0;
    for (const PatchFileInfo& record : bank.patchFiles())
    {
        for (const FileInfo& file : record.files())
        {
            skipHidden();
            if (next == sorted.size())
                return false;
            const FileInfo& found = *sorted[next++];
            // Each file of each record must be the next sorted file, with the same stem, name,
            // times, size and path.
            if (found.stem != record.name() || found.fileName != file.fileName || found.modifyTime != file.modifyTime ||
                found.modifyTimeNanoseconds != file.modifyTimeNanoseconds || found.size != file.size ||
                found.path != file.path)
                return false;
        }
        // One record per stem: the next file must start another.
        if (next < sorted.size() && sorted[next]->stem == record.name())
            return false;
        const PatchTreeNode::Pointer child = bank.getChild(record.name());
        // An invalid record must have no node, and a valid one must have a node that matches its
        // files.
        if (record.isInvalid() ? child != nullptr : !describes(child, record))
            return false;
        placed += record.isInvalid() ? 0 : 1;
    }
    skipHidden();
    // Files left over are new files.
    if (next != sorted.size())
        return false;
    // No patch without a record, no bank without a sub-folder.
    std::size_t subBanks = 0;
    for (const PatchTreeBranch::Child& child : bank.children())
    {
        // Leaves and version-1 banks were already counted through their records.
        if (!child.second->isBranch() || static_cast<const PatchTreeBranch&>(*child.second).isVirtual())
            continue;
        if (!containsName(subGroups, child.first))
            return false;
        ++subBanks;
    }
    // Any child that neither a record nor a sub-folder accounts for, such as a leaf whose record
    // is gone, makes the counts differ.
    return bank.children().size() == placed + subBanks;
}

bool PatchFolderScanner::placeRecord(PatchTreeBranch& bank, const PatchTreeBranch::Pointer& bankPointer,
                                     const PatchFileInfo& record, const std::string& address,
                                     std::uint32_t bankRequired)
{
    std::uint32_t detected;
    try
    {
        // The record is classified by its oldest file; a classifier that throws counts as invalid.
        detected = PatchFileHandler::classifyPatchFile(record.files().front().path);
    }
    catch (const std::exception&)
    {
        detected = kFileTypeInvalid;
    }
    // The record's read-only bit is always kept; its other type bits are added only when the file
    // is not version 1.
    std::uint32_t typeWord = detected | (record.fileType() & kFileTypeReadOnly);
    if ((detected & kFileTypeVersion1) == 0)
        typeWord |= record.fileType();

    // A version-1 file of a bank-like type becomes a virtual bank of programs instead of a patch;
    // placement fails when that bank cannot be built.
    if ((typeWord & kFileTypeVersion1) != 0 && (typeWord & (kFileTypeFxb | kFileTypeAupreset | kFileTypePreset)) != 0)
    {
        const PatchTreeBranch::Pointer version1Bank = makeVersion1Bank(record, address, bankPointer, bankRequired);
        if (version1Bank)
            bank.addChild(version1Bank, m_registry);
        return version1Bank != nullptr;
    }
    if ((typeWord & kFileTypeInvalid) != 0)
        return false;
    PatchInfo info = readPatchInfo(record, typeWord, m_shipped);
    if ((info.patchType & kFileTypeInvalid) != 0)
        return false;
    // A description is looked up by the patch name that was read, and is applied only when one is
    // found.
    if (const auto description = m_descriptions.find(info.name); description != m_descriptions.end())
        info.description = description->second;
    auto leaf = std::make_shared<PatchTreeLeaf>(info, address, bankPointer, typeWord, bankRequired);
    // The uuid is registered before the leaf joins the bank.
    leaf->registerUuid(m_registry);
    bank.addChild(leaf, m_registry);
    return true;
}

PatchTreeBranch::Pointer PatchFolderScanner::makeVersion1Bank(const PatchFileInfo& record, const std::string& address,
                                                              const PatchTreeBranch::Pointer& parent,
                                                              std::uint32_t bankRequired)
{
    const FileInfo& newest = record.files().back();
    ChunkBuffer data;
    // Built from the newest file; anything other than a version-1 bank gives null, and placeRecord
    // then marks the record invalid.
    if (PatchFileHandler().loadPatch(newest.path, data) != kLoadVersion1Bank)
        return nullptr;
    const std::uint32_t readOnly = newest.fileType & kFileTypeReadOnly;
    BankInfo info;
    info.name = newest.stem;
    info.address = address + info.name + "/";
    // describes() finds the bank again through this folder path.
    info.folders.push_back(BankFolder{newest.path, 0});
    info.patchType = kFileTypeVersion1 | kFileTypeFxb | readOnly;
    info.patchTypeError = kIssueVersion1;
    info.requiredPatchType = bankRequired;
    auto bank = std::make_shared<PatchTreeBranch>(info, parent, true);
    // The names the bank's conversion gives the programs' files.
    const std::vector<std::string> names = Version1Patch::uniqueProgramFileNames(data);
    for (int program = 0; program < static_cast<int>(names.size()); ++program)
    {
        // The type word of each program: the bank's required flavour bits, read-only, version 1
        // and fxb, plus the program index shifted in; program 3 carries 3 <<
        // kFileTypeProgramShift.
        const std::uint32_t typeWord = (bankRequired & kFileTypeFlavours) | readOnly | kFileTypeVersion1 |
                                       kFileTypeFxb | (static_cast<std::uint32_t>(program) << kFileTypeProgramShift);
        bank->addChild(PatchTreeLeaf::makeVersion1Program(names[static_cast<std::size_t>(program)], info.address, bank,
                                                          newest.path, typeWord),
                       m_registry);
    }
    return bank;
}

PatchInfo PatchFolderScanner::readPatchInfo(const PatchFileInfo& record, std::uint32_t typeWord, bool shipped)
{
    // The uuid comes from the file.
    PatchInfo info{Uuid{}};
    info.name = record.name();
    for (const FileInfo& file : record.files())
        info.files.push_back(file.path);
    info.patchType = typeWord;
    info.patchTypeError = record.fileTypeError();
    // A version-1 patch gets the nil uuid and is not read.
    if ((typeWord & kFileTypeVersion1) != 0)
    {
        info.uuid = Uuid{};
        return info;
    }
    try
    {
        ChunkBuffer chunk;
        const int loaded = PatchFileHandler().loadPatch(info.files.front(), chunk);
        // Only a bank chunk or a program chunk can carry the document.
        if (loaded != kLoadBankChunk && loaded != kLoadProgramChunk)
            throw std::runtime_error("not a patch chunk");
        std::string text;
        // For a shipped library, the inflated size is capped and only the root tag is parsed.
        if (shipped)
        {
            if (!inflateBytes(chunk, text, kMaxPatchTextSize))
                throw std::runtime_error("not a whole patch document");
            text = rootTag(text);
        }
        else
        {
            // A user's file is inflated and parsed whole.
            text = inflateToString(chunk);
        }
        ticpp::Document document;
        document.Parse(text);
        const std::string uuid = document.FirstChildElement("zentrova")->GetAttribute("uuid");
        info.uuid = uuidFromString(uuid);
        // Text that parses to the nil uuid is accepted only when it is empty or is the nil uuid's
        // own text; any other such text counts as unreadable.
        if (isNilUuid(info.uuid) && !uuid.empty() && uuid != uuidToString(Uuid{}))
            throw std::runtime_error("not a uuid");
    }
    catch (const std::exception&)
    {
        // Any failure above sets the invalid bit, and placeRecord then adds no patch.
        info.patchType |= kFileTypeInvalid;
    }
    return info;
}

std::string PatchFolderScanner::rootTag(const std::string& document)
{
    // The first element's start tag, closed: the document's own rules for
    // its attributes, none of the work of the elements inside it.
    const std::size_t start = document.find("<zentrova");
    // '<zentrova uuid="x">…' gives '<zentrova uuid="x"/>', and a start tag that already closes
    // itself loses its slash before "/>" is added. Without the tag, or without a closing '>', the
    // whole document is returned and parsed.
    const std::size_t end = start == std::string::npos ? std::string::npos : document.find('>', start);
    if (end == std::string::npos)
        return document;
    std::string tag = document.substr(start, end - start);
    if (!tag.empty() && tag.back() == '/')
        tag.pop_back();
    return tag + "/>";
}
