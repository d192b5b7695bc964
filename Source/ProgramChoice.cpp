#include "Source/ProgramChoice.h"

#include "Source/patchtree/PatchTreeBranch.h"
#include "patches/PatchTypeBits.h"

#include <filesystem>

ProgramChoice ProgramChoice::of(const std::string& bankAddress, const ProgramList::Patches& patches, int index)
{
    ProgramChoice choice;
    if (index < 0)
        return choice;
    choice.bankAddress = bankAddress;
    choice.index = index;
    const PatchInfoPointer listed =
        index < static_cast<int>(patches.size()) ? patches[static_cast<std::size_t>(index)] : nullptr;
    if (!listed)
    {
        choice.name = kEmptyName;
        return choice;
    }
    // A patch whose file was missing or damaged when the library was read
    // keeps its place, so that every later program keeps its number.
    if ((listed->patchType & kFileTypeInvalid) == 0)
        choice.file = listed;
    choice.name = listed->shownName();
    return choice;
}

std::string ProgramChoice::unusableFileName() const
{
    std::error_code error;
    const bool present = file && std::filesystem::exists(file->lastFile(), error);
    return PatchTreeBranch::unreadableName(present, name);
}
