/*
 * A bank node of the patch tree keeps its description in an immutable shared BankInfo, which
 * readers load atomically and writers replace whole through changeInfo, and keeps its children in
 * a vector sorted by name and searched by binary search. Address-based calls such as
 * collectPatches, getPatchInfo and findNode split off the first address part and recurse into the
 * child of that name. Child issue words are ORed into the bank's own word as children are added,
 * or recomputed by refreshIssues passes, and convert visits only children that report errors. A
 * virtual bank stands for a version-1 bank file, which convert unpacks into temporary folders
 * beside the parent's folders and then renames into place. writeXml writes the record, the scan
 * records and the children recursively.
 */
#include "Source/patchtree/PatchTreeBranch.h"

#include "Source/patchtree/PatchConversion.h"
#include "Source/patchtree/PatchConverter.h"
#include "Source/patchtree/PatchTree.h"
#include "Source/patchtree/UuidRegistry.h"
#include "Source/shared/Alerts.h"
#include "Source/ticpp/ticpp.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchFileIo.h"
#include "patches/PatchTypeBits.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace
{
// Each temporary folder path is taken to end with this suffix; convertVersion1Bank cuts exactly
// this many characters off it to get the final path.
constexpr std::string_view kTempSuffix = "_tmp";

// The error word is not set here, so it keeps BankInfo's default; each folder keeps only its path
// and required types.
BankInfo bankInfoOf(const BankFolderInfo& group, const std::string& address)
{
    BankInfo info;
    info.name = group.name();
    info.address = address;
    for (const FolderInfo& folder : group.folders())
        info.folders.push_back(BankFolder{folder.path, folder.requiredFileTypes});
    info.patchType = group.fileType();
    info.requiredPatchType = group.requiredFileType();
    return info;
}
}

PatchTreeBranch::PatchTreeBranch(const BankFolderInfo& group, const std::string& address, const Pointer& parent)
    : PatchTreeNode(parent), m_info(std::make_shared<const BankInfo>(bankInfoOf(group, address))), m_isVirtual(false)
{
}

// The record is copied into a fresh const BankInfo; m_isVirtual is const, so a node never changes
// between virtual and real.
PatchTreeBranch::PatchTreeBranch(const BankInfo& info, const Pointer& parent, bool isVirtual)
    : PatchTreeNode(parent), m_info(std::make_shared<const BankInfo>(info)), m_isVirtual(isVirtual)
{
}

PatchTreeBranch::~PatchTreeBranch() = default;

std::shared_ptr<const BankInfo> PatchTreeBranch::info() const
{
    // The snapshot stays valid even if another thread replaces m_info meanwhile; a caller that
    // reads several fields should load once, as writeXml and listBanksFlat do, so the fields all
    // come from one record.
    return std::atomic_load(&m_info);
}

template <typename Change>
void PatchTreeBranch::changeInfo(Change change)
{
    // Copy, change, publish: the old record is never modified, so holders of earlier snapshots see
    // no change.
    BankInfo changed = *info();
    change(changed);
    std::atomic_store(&m_info, std::make_shared<const BankInfo>(changed));
}

std::string PatchTreeBranch::getName() const
{
    return info()->name;
}

std::string PatchTreeBranch::getAddress() const
{
    return info()->address;
}

bool PatchTreeBranch::isBranch() const
{
    return true;
}

std::uint32_t PatchTreeBranch::getPatchTypeError() const
{
    return info()->patchTypeError;
}

std::uint32_t PatchTreeBranch::getPatchType() const
{
    return info()->patchType;
}

const char* PatchTreeBranch::typeName() const
{
    return "Bank";
}

BankInfo PatchTreeBranch::getBankInfo() const
{
    return *info();
}

std::string PatchTreeBranch::firstFolderPath() const
{
    return info()->firstFolderPath();
}

template <typename Children>
auto PatchTreeBranch::childAt(Children& children, const std::string& name) -> decltype(children.begin())
{
    // Binary search that needs m_children sorted by byte-wise std::string order; it returns the
    // first child not less than name, which is the insertion point when the name is absent. The
    // template gives const and non-const vectors matching iterator types.
    return std::lower_bound(children.begin(), children.end(), name,
                            [](const Child& child, const std::string& key) { return child.first < key; });
}

PatchTreeNode::Pointer PatchTreeBranch::getChild(const std::string& name) const
{
    auto at = childAt(m_children, name);
    // Null when the search ends past the last child or on a larger name, e.g. "B" among {"A","C"}
    // lands on "C".
    return at != m_children.end() && at->first == name ? at->second : nullptr;
}

void PatchTreeBranch::collectPatches(std::vector<PatchInfoPointer>& out, const std::string& address) const
{
    // An empty address means the whole bank: the children named in m_listOrder come first in that
    // order, then the rest in sorted order.
    if (address.empty())
    {
        // Marks children already emitted, so a name repeated in the order yields its patches once
        // and the second loop skips them.
        std::vector<bool> listed(m_children.size(), false);
        for (const std::string& name : m_listOrder)
        {
            const auto at = childAt(m_children, name);
            // Computed before the end check, but used only when the search hit a real child.
            const std::size_t index = static_cast<std::size_t>(at - m_children.begin());
            if (at == m_children.end() || at->first != name)
                out.push_back(unreadablePatch(name));
            else if (!listed[index])
            {
                listed[index] = true;
                at->second->collectPatches(out, std::string());
            }
        }
        for (std::size_t index = 0; index < m_children.size(); ++index)
            if (!listed[index])
                m_children[index].second->collectPatches(out, std::string());
        return;
    }
    std::string head, rest;
    // Otherwise the first address part picks a child and the rest goes down to it; an unknown part
    // adds nothing.
    splitAddress(address, head, rest);
    if (const PatchTreeNode::Pointer child = getChild(head))
        child->collectPatches(out, rest);
}

std::string PatchTreeBranch::unreadableName(bool damaged, const std::string& name)
{
    // E.g. "Damaged: Lead" or "Missing: Lead".
    return (damaged ? "Damaged: " : "Missing: ") + name;
}

PatchInfoPointer PatchTreeBranch::unreadablePatch(const std::string& name) const
{
    // The patch keeps its place in the order, so that every later one keeps
    // its own; its name says why it plays nothing of its own.
    const bool damaged =
        m_listDamaged || std::any_of(m_patchFiles.begin(), m_patchFiles.end(),
                                     [&name](const PatchFileInfo& record) { return record.name() == name; });
    auto patch = std::make_shared<PatchInfo>(Uuid{});
    patch->name = unreadableName(damaged, name);
    // The name is appended to the bank's address with nothing between them.
    patch->address = getAddress() + name;
    patch->patchType = kFileTypeInvalid | (getPatchType() & kFileTypeReadOnly);
    return patch;
}

void PatchTreeBranch::listBanks(std::vector<BankInfo>& out, const std::string&, int depth) const
{
    BankInfo copy = *info();
    // Four spaces per level, e.g. depth 2 adds eight; the parentAddress argument is ignored here.
    copy.name = std::string(4 * static_cast<std::size_t>(depth), ' ') + copy.name;
    // Saved before the move empties copy; the children receive it as their parent address.
    const std::string address = copy.address;
    out.push_back(std::move(copy));
    for (const Child& child : m_children)
        child.second->listBanks(out, address, depth + 1);
}

PatchInfoPointer PatchTreeBranch::getPatchInfo(const std::string& address) const
{
    std::string head, rest;
    splitAddress(address, head, rest);
    // An empty head means the address names this bank rather than a patch, so the result is null.
    const PatchTreeNode::Pointer child = head.empty() ? nullptr : getChild(head);
    return child ? child->getPatchInfo(rest) : nullptr;
}

PatchTreeNode::Pointer PatchTreeBranch::findNode(const std::string& address)
{
    std::string head, rest;
    splitAddress(address, head, rest);
    // The address ends here, so this bank is the node.
    if (head.empty())
        return shared_from_this();
    const PatchTreeNode::Pointer child = getChild(head);
    return child ? child->findNode(rest) : nullptr;
}

void PatchTreeBranch::setName(const std::string& name)
{
    changeInfo([&](BankInfo& changed) { changed.name = name; });
}

void PatchTreeBranch::collectPatchesFlat(std::vector<PatchInfoPointer>& out) const
{
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        child->second->collectPatches(out, std::string());
}

void PatchTreeBranch::listBanksFlat(std::vector<BankInfo>& out) const
{
    const std::shared_ptr<const BankInfo> own = info();
    // The bank goes in unindented and its children start at depth 1; own is loaded once, so the
    // pushed record and the address passed down agree.
    out.push_back(*own);
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        child->second->listBanks(out, own->address, 1);
}

void PatchTreeBranch::addChild(const PatchTreeNode::Pointer& node, UuidRegistry& registry)
{
    const std::string name = node->getName();
    auto at = childAt(m_children, name);
    // On the same name, the old subtree's uuids are unregistered and the node takes its slot;
    // otherwise inserting at the lower_bound position keeps the vector sorted.
    if (at != m_children.end() && at->first == name)
    {
        at->second->unregisterUuids(registry);
        at->second = node;
    }
    else
    {
        m_children.insert(at, Child(name, node));
    }
    // Bits only accumulate here: bits left by a replaced child stay in the word until
    // refreshIssues recomputes it.
    const std::uint32_t issues = node->getPatchTypeError();
    if (issues != 0)
        changeInfo([&](BankInfo& changed) { changed.patchTypeError |= issues; });
}

void PatchTreeBranch::takeChild(const PatchTreeNode::Pointer& node)
{
    auto at = childAt(m_children, node->getName());
    // Matched by identity, not just by name, so a different node of the same name stays in place.
    if (at != m_children.end() && at->second == node)
        m_children.erase(at);
}

void PatchTreeBranch::removeChild(const std::string& name, UuidRegistry& registry)
{
    auto at = childAt(m_children, name);
    // An absent name does nothing.
    if (at == m_children.end() || at->first != name)
        return;
    at->second->unregisterUuids(registry);
    m_children.erase(at);
}

void PatchTreeBranch::unregisterUuids(UuidRegistry& registry)
{
    for (const Child& child : m_children)
        child.second->unregisterUuids(registry);
}

void PatchTreeBranch::setPatchTypeError(std::uint32_t bits)
{
    changeInfo([&](BankInfo& changed) { changed.patchTypeError = bits; });
}

void PatchTreeBranch::setPatchType(std::uint32_t bits)
{
    changeInfo([&](BankInfo& changed) { changed.patchType = bits; });
}

void PatchTreeBranch::setFolders(const std::vector<BankFolder>& folders)
{
    changeInfo([&](BankInfo& changed) { changed.folders = folders; });
}

void PatchTreeBranch::setCrc(std::uint32_t crc, std::uint32_t checksum)
{
    // Kept outside the atomic record; only the accessors and writeXml read it.
    m_crc = crc;
    m_checksum = checksum;
}

void PatchTreeBranch::refreshIssues()
{
    std::uint32_t issues = 0;
    // E.g. children with 0x1 and 0x4 give 0x5; a bank without children gets 0.
    for (const Child& child : m_children)
        issues |= child.second->getPatchTypeError();
    setPatchTypeError(issues);
}

void PatchTreeBranch::refreshIssuesBelow()
{
    for (const Child& child : m_children)
        if (child.second->isBranch())
            std::static_pointer_cast<PatchTreeBranch>(child.second)->refreshIssuesBelow();
    refreshIssues();
}

std::vector<BankFolder> PatchTreeBranch::folderEntries(bool create)
{
    const std::shared_ptr<PatchTreeBranch> parent = getParent();
    // A version-1 bank's folder entry is its file: it has no folder to make.
    if (!parent || !create || m_isVirtual)
        return info()->folders;
    // The parent's folders are made first, recursively, up to the root, which returns its record
    // unchanged. A folder that already exists on disk is neither made nor added here, and an empty
    // result from ensureFolder adds nothing.
    const std::string name = getName();
    for (const BankFolder& parentFolder : parent->folderEntries(true))
    {
        if (fileExists(parentFolder.path + "/" + name))
            continue;
        const std::string made = PatchTree::ensureFolder(parentFolder.path, name);
        if (!made.empty())
            changeInfo([&](BankInfo& changed) {
                // The new folder takes over the required types of the parent folder it sits in.
                changed.folders.push_back(BankFolder{made, parentFolder.requiredFileTypes});
            });
    }
    return info()->folders;
}

std::uint32_t PatchTreeBranch::convert(PatchConversion& conversion)
{
    // Returns the issue bits still left after converting.
    const std::uint32_t issues = getPatchTypeError();
    // After a Stop the remaining banks keep their issues.
    if (conversion.answer == kAnswerStop)
        return issues;
    if (m_isVirtual)
        return convertVersion1Bank(conversion);
    // A bank with a zero word is skipped whole without visiting its children, so the word must be
    // current (see refreshIssuesBelow).
    if (issues == 0)
        return 0;
    std::uint32_t left = 0;
    // Only children with errors are converted, and the bits they still report are ORed together;
    // after a Stop, the later children return their issues unchanged.
    for (const Child& child : m_children)
        if (child.second->hasErrors())
            left |= child.second->convert(conversion);
    setPatchTypeError(left);
    return left;
}

std::uint32_t PatchTreeBranch::convertVersion1Bank(PatchConversion& conversion)
{
    const std::uint32_t issues = getPatchTypeError();
    // Without a parent there is no folder to put the converted patches in.
    const std::shared_ptr<PatchTreeBranch> parent = getParent();
    if (!parent)
        return issues;
    // One temporary folder per parent folder, named after the bank; if none is made, nothing else
    // happens and the issues stay.
    const std::vector<BankFolder> temporary = PatchTree::makeTempFolders(parent->folderEntries(true), getName());
    if (temporary.empty())
        return issues;
    const std::string bankFile = firstFolderPath();
    ChunkBuffer data;
    // A converter must exist, the file must load as a version-1 bank, and convertBank must
    // succeed; because of short-circuiting, the file is not loaded when there is no converter.
    const bool converted = conversion.converter != nullptr &&
                           PatchFileHandler().loadPatch(bankFile, data) == kLoadVersion1Bank &&
                           conversion.converter->convertBank(data, temporary, conversion.formatFlags);
    if (converted)
        PatchFileHandler::retireFile(bankFile, conversion.deleteOriginal);
    for (const BankFolder& folder : temporary)
    {
        // E.g. ".../Pads_tmp" becomes ".../Pads".
        const std::string finalPath = folder.path.substr(0, folder.path.size() - kTempSuffix.size());
        // An empty folder left by a failed conversion is not worth keeping.
        if (!converted && ::rmdir(folder.path.c_str()) == 0)
            continue;
        // After success every folder is renamed; after failure, a folder that rmdir could not
        // remove because it is not empty is renamed too.
        std::rename(folder.path.c_str(), finalPath.c_str());
    }
    if (!converted)
        return issues;
    // Success clears the word, and the returned 0 tells the caller that no issues remain.
    setPatchTypeError(0);
    return 0;
}

void PatchTreeBranch::writeXml(ticpp::Element& parent) const
{
    writeXml(parent, "branch");
}

void PatchTreeBranch::writeXml(ticpp::Element& parent, const std::string& elementName) const
{
    // All record attributes come from this one snapshot; crc, checksum and the virtual flag come
    // from the node itself.
    const std::shared_ptr<const BankInfo> own = info();
    ticpp::Element branch(elementName);
    branch.SetAttribute("name", own->name);
    branch.SetAttribute("address", own->address);
    branch.SetAttribute("patch_type", own->patchType);
    branch.SetAttribute("required_patch_type", own->requiredPatchType);
    branch.SetAttribute("patch_type_error", own->patchTypeError);
    branch.SetAttribute("crc", m_crc);
    branch.SetAttribute("checksum", m_checksum);
    branch.SetAttribute("is_virtual", m_isVirtual ? 1 : 0);
    for (const BankFolder& folder : own->folders)
    {
        ticpp::Element entry("folder");
        entry.SetAttribute("path", folder.path);
        entry.SetAttribute("patch_type", folder.requiredFileTypes);
        branch.InsertEndChild(entry);
    }
    ticpp::Element patchFiles("patchfiles");
    for (const PatchFileInfo& record : m_patchFiles)
    {
        ticpp::Element patch("patch");
        patch.SetAttribute("name", record.name());
        patch.SetAttribute("file_type", record.fileType());
        patch.SetAttribute("file_type_error", record.fileTypeError());
        patch.SetAttribute("required_file_types", record.requiredFileType());
        for (const FileInfo& file : record.files())
        {
            ticpp::Element entry("file");
            entry.SetAttribute("path", file.path);
            entry.SetAttribute("file_name", file.fileName);
            entry.SetAttribute("file_type", file.fileType);
            entry.SetAttribute("required_file_type", file.requiredFileType);
            // The time is widened to 64 bits for the attribute; the nanoseconds go in a separate
            // attribute.
            entry.SetAttribute("modify_time", static_cast<std::uint64_t>(file.modifyTime));
            entry.SetAttribute("modify_time_ns", file.modifyTimeNanoseconds);
            entry.SetAttribute("size", file.size);
            patch.InsertEndChild(entry);
        }
        patchFiles.InsertEndChild(patch);
    }
    branch.InsertEndChild(patchFiles);
    ticpp::Element banks("banks");
    for (const BankFolderInfo& group : m_banks)
    {
        ticpp::Element bank("bank");
        for (const FolderInfo& folder : group.folders())
        {
            ticpp::Element entry("folder");
            entry.SetAttribute("path", folder.path);
            entry.SetAttribute("name", folder.name);
            entry.SetAttribute("required_file_types", folder.requiredFileTypes);
            entry.SetAttribute("contained_file_types", folder.containedFileTypes);
            entry.SetAttribute("read_only", folder.readOnly ? 1 : 0);
            entry.SetAttribute("modify_time", static_cast<std::uint64_t>(folder.modifyTime));
            bank.InsertEndChild(entry);
        }
        banks.InsertEndChild(bank);
    }
    branch.InsertEndChild(banks);
    ticpp::Element children("children");
    // Each child writes its own element into "children", so the XML nests the way the tree does.
    for (const Child& child : m_children)
        child.second->writeXml(children);
    branch.InsertEndChild(children);
    parent.InsertEndChild(branch);
}
