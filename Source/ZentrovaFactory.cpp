#include "Source/Zentrova.h"

#include "Source/patchtree/PatchTree.h"
#include "patches/Configuration.h"

#include <filesystem>
#include <vector>

void Zentrova::showFactoryPrograms()
{
    const std::string address = patchTree().factoryProgramsAddress();
    if (!address.empty())
        switchToBank(address);
}

std::string Zentrova::midiProgramPath(int bank, int program)
{
    const std::string path = m_pConfiguration->getMidiBankPath(bank, program);
    if (!path.empty() || bank != 0 || m_pConfiguration->hasMidiBankPaths())
        return path;
    // While the table names no patch at all, bank 0 is the factory's
    // default bank: program change n plays its program n, as the host's
    // program n does.
    const std::string programs = patchTree().factoryProgramsAddress();
    if (programs.empty())
        return path;
    std::vector<PatchInfoPointer> patches;
    patchTree().collectPatches(patches, programs);
    return program >= 0 && program < static_cast<int>(patches.size())
               ? patches[static_cast<std::size_t>(program)]->address
               : path;
}

void Zentrova::keepMidiDefaults()
{
    if (m_pConfiguration->hasMidiBankPaths())
        return;
    // The first slot the user sets makes the table the user's: the defaults
    // it showed stay in it. All are read before the first goes in, which
    // ends them.
    std::vector<std::string> defaults;
    for (int program = 0; program < Configuration::kNumMidiPrograms; ++program)
        defaults.push_back(midiProgramPath(0, program));
    for (int program = 0; program < Configuration::kNumMidiPrograms; ++program)
        if (!defaults[static_cast<std::size_t>(program)].empty())
            m_pConfiguration->setMidiBankPath(0, program, defaults[static_cast<std::size_t>(program)]);
}

std::string Zentrova::writableFolder(const std::string& folderPath)
{
    PatchTree& tree = patchTree();
    if (!tree.isFactoryPath(folderPath))
        return folderPath;
    // The factory library is never written: what would go there goes to
    // the user's own folder, where new patches are saved.
    const std::string saveFolder =
        getBankFolderPath(m_pConfiguration->getDefaultSaveFolder(m_pConfiguration->isEffect()));
    if (!saveFolder.empty() && !tree.isFactoryPath(saveFolder))
        return saveFolder;
    const std::string userFolder = m_pConfiguration->getSupportFiles().userFolder;
    if (userFolder.empty())
        return std::string();
    const std::string folder = userFolder + (m_pConfiguration->isEffect() ? "/Patches/Effect" : "/Patches/Instrument");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}
