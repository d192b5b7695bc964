// The factory library of a bundle in the patch library: read-only banks
// beside the user's own, never written and never cached, and a damaged or
// missing factory file told with its reason.

#include "Source/patchtree/FactoryLibrary.h"
#include "Source/Zentrova.h"
#include "Source/patchtree/PatchTree.h"
#include "Source/shared/BundleLocation.h"
#include "patches/Configuration.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchTypeBits.h"
#include "tests/patches/ConfigurationTestSupport.h"
#include "tests/support/Deliverables.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Fixture, run once for each deliverable, that points the bundle location at a writable copy of
// the built plug-in's factory folder. The plug-in then reads its factory banks from files a
// per-user install could leave writable, while the built bundle is left as it is.
class FactoryLibraryTest : public ::testing::TestWithParam<Deliverable>
{
protected:
    void SetUp() override
    {
        bundle = BundleLocation::fromLibraryPath(GetParam().libraryPath);
        // An empty list order means the deliverable ships no factory programs, so every test of
        // this fixture is skipped instead of failing on empty banks.
        if (FactoryLibrary::listOrder(bundle + factoryInBundle() + "/Programs.list").empty())
            GTEST_SKIP() << GetParam().name << " ships no factory programs";
        // The library in this process is a copy of the built plug-in's, in
        // files as writable as a per-user install leaves them.
        const std::string copy = files.home() + "/Copy.vst";
        // The parent folders of the factory path are made first, so the recursive copy below has a
        // folder to fill.
        std::filesystem::create_directories(copy + factoryInBundle());
        std::filesystem::copy(bundle + factoryInBundle(), copy + factoryInBundle(),
                              std::filesystem::copy_options::recursive);
        // Keeps the copied folder's path so a test can look for it in the patch tree's cache text.
        factory = copy + factoryInBundle();
        // From here on the plug-in finds its factory banks in the copy. TearDown sets the path
        // back to empty, so no later test reads this test's copy.
        BundleLocation::setPath(copy);
    }

    std::string factoryInBundle() const
    {
        // For an effect deliverable this gives "/Contents/Resources/Patches/Effect".
        return std::string("/Contents/Resources/Patches/") + (GetParam().isEffect ? "Effect" : "Instrument");
    }

    void TearDown() override { BundleLocation::setPath(std::string()); }

    // Opens the instance only when a test asks for it, after SetUp has redirected the bundle path.
    // The fixture's plugin member owns it.
    Zentrova& open()
    {
        plugin = std::make_unique<PluginInstance>(PluginInstance::quietHost, *GetParam().flavour);
        return *plugin->get();
    }

    std::string userFolder() const { return files.userFolder() + "/" + GetParam().patchFolder; }
    // A tree address for this deliverable: at("Mine/") is the deliverable's tree prefix followed
    // by "Mine/".
    std::string at(const std::string& rest) const { return GetParam().treePrefix + rest; }

    ConfigurationFiles files;
    std::string bundle;
    std::string factory;
    std::unique_ptr<PluginInstance> plugin;
};
} // namespace

// Instantiates every test below once for each deliverable.
INSTANTIATE_FOR_BOTH_DELIVERABLES(FactoryLibraryTest);

TEST_P(FactoryLibraryTest, ItsBanksAreReadOnlyBesideTheUsersOwn)
{
    // A user bank "Mine" holding one patch "Kept" is written before the instance opens. The bank
    // list then holds the user's banks beside the factory's.
    std::filesystem::create_directories(userFolder() + "/Mine");
    ChunkBuffer chunk;
    // A minimal compressed document with a fresh uuid. Both this call and writeFxp answer 0 on
    // success.
    ASSERT_EQ(chunk.assignCompressed("<zentrova version=\"609\" uuid=\"" + uuidToString(generateUuid()) +
                                     "\"><patch name=\"Kept\"/></zentrova>"),
              0);
    ASSERT_EQ(PatchFileHandler::writeFxp(userFolder() + "/Mine/Kept.fxp", "Kept", chunk, GetParam().isEffect), 0);
    Zentrova& zentrova = open();
    int factoryBanks = 0;
    bool mine = false;
    for (const BankInfo& bank : zentrova.getBankList())
    {
        // Matched by prefix, so the factory bank itself and each of its sub-banks count. That is
        // why at least two are expected.
        if (bank.address.compare(0, at("Factory/").size(), at("Factory/")) == 0)
        {
            ++factoryBanks;
            // Each factory bank carries the read-only bit and no type error. The user's bank must
            // not have the bit.
            EXPECT_NE(bank.patchType & kFileTypeReadOnly, 0u) << bank.address;
            EXPECT_EQ(bank.patchTypeError, 0u) << bank.address;
        }
        if (bank.address == at("Mine/"))
        {
            mine = true;
            EXPECT_EQ(bank.patchType & kFileTypeReadOnly, 0u);
        }
    }
    EXPECT_GE(factoryBanks, 2) << "the factory bank and its banks";
    EXPECT_TRUE(mine) << "the user's own bank";
    const ProgramList::Patches programs = zentrova.getCurrentBankPatches();
    ASSERT_FALSE(programs.empty());
    // A fresh instance starts in the factory Programs bank, and each of its patches is read-only.
    EXPECT_EQ(zentrova.getCurrentBank().address, at("Factory/Programs/"));
    for (const PatchInfoPointer& patch : programs)
        EXPECT_NE(patch->patchType & kFileTypeReadOnly, 0u) << patch->address;
    EXPECT_EQ(zentrova.collectPatches(at("Mine/")).front()->patchType & kFileTypeReadOnly, 0u);

    // Read where the bundle is each time: the cache keeps the user's banks alone.
    const std::string cache = zentrova.getConfiguration()->getPatchTree()->cacheDocumentText();
    // The copied factory path must not appear in the cache text, while the user's patch "Kept"
    // must.
    EXPECT_EQ(cache.find(factory), std::string::npos);
    EXPECT_NE(cache.find("Kept"), std::string::npos);
}

TEST_P(FactoryLibraryTest, SavingOverAFactoryPatchWritesToTheUsersFolder)
{
    Zentrova& zentrova = open();
    const PatchInfo patch = zentrova.getCurrentPatchInfo();
    // Precondition: the instance starts on a factory patch, checked by its address prefix.
    ASSERT_EQ(patch.address.compare(0, at("Factory/").size(), at("Factory/")), 0) << patch.address;
    const std::string file = patch.lastFile();
    // The factory file's text before the save, compared after it to show the file is unchanged.
    const std::string before = readTextFile(file);
    AEffect* effect = zentrova.getAeffect();
    // The filter's frequency, a value of many steps.
    constexpr int kParameter = 2;
    // Moves the value across the middle, so the saved value surely differs: below 0.5 it becomes
    // 0.9, otherwise 0.1.
    effect->setParameter(effect, kParameter, effect->getParameter(effect, kParameter) < 0.5f ? 0.9f : 0.1f);
    const float changed = effect->getParameter(effect, kParameter);

    // As the editor's "move" does: saved under its name over its old files.
    zentrova.savePatchAs(file.substr(0, file.rfind('/')), patch.name, 0, true, true);
    EXPECT_EQ(readTextFile(file), before) << "the factory file is never written";
    const PatchInfoPointer shipped = zentrova.getConfiguration()->getPatchTree()->getPatchInfo(patch.address);
    ASSERT_TRUE(shipped) << "nor removed";
    EXPECT_FALSE(shipped->description.empty()) << "the library says what its patch is";
    // The save lands in the user's folder under the same name, "<user folder>/<patch
    // folder>/<name>.fxp", and in the tree at the prefix plus that name.
    const std::string saved = userFolder() + "/" + patch.name + ".fxp";
    ASSERT_TRUE(std::filesystem::exists(saved));
    const PatchInfoPointer mine = zentrova.getConfiguration()->getPatchTree()->getPatchInfo(at(patch.name));
    ASSERT_TRUE(mine) << "the user's copy is in the user's own bank";
    EXPECT_EQ(mine->patchType & kFileTypeReadOnly, 0u);
    EXPECT_TRUE(mine->description.empty()) << "the copy is the user's to describe";
    // Loading the user's copy must bring back the changed value within 1e-3, so the edit was
    // saved.
    ASSERT_TRUE(zentrova.loadPatch(mine->address, 0));
    EXPECT_NEAR(effect->getParameter(effect, kParameter), changed, 1e-3f);
    // deletePatch on the factory address answers false: a factory patch cannot be removed.
    EXPECT_FALSE(zentrova.getConfiguration()->getPatchTree()->deletePatch(patch.address));
}

TEST_P(FactoryLibraryTest, ADamagedAndAMissingFileAreToldWithTheirReason)
{
    // A bundle of its own, so the built one stays whole.
    const std::string copy = files.home() + "/" + std::filesystem::path(bundle).filename().string();
    // The whole bundle is copied, so the damage below touches only this copy.
    std::filesystem::copy(bundle, copy, std::filesystem::copy_options::recursive);
    const std::string copiedFactory = copy + factoryInBundle();
    const std::vector<std::string> programs = FactoryLibrary::listOrder(copiedFactory + "/Programs.list");
    ASSERT_GE(programs.size(), 3u);
    // Program 1's file is removed and program 2's damaged. Program 0 and program 3 are then
    // checked as listed by their own names.
    const std::string missing = copiedFactory + "/Programs/" + programs[1] + ".fxp";
    const std::string damaged = copiedFactory + "/Programs/" + programs[2] + ".fxp";
    std::filesystem::remove(missing);
    // Its header whole, its patch data not.
    std::string bytes = readTextFile(damaged);
    // Each of the 16 bytes from the file's midpoint on is XORed with a nonzero value, so every one
    // of them changes.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    writeTextFile(damaged, bytes);

    // The library inside the copy: the built library path with its bundle prefix replaced by the
    // copy's path.
    const std::string library = copy + std::string(GetParam().libraryPath).substr(bundle.size());
    // Runs the host tool as a separate process that lists programs without rendering. It must
    // still exit with status 0.
    const ToolRun run =
        runTool(shellQuoted(ZENTROVA_HOST_PATH) + " " + shellQuoted(library) + " --no-render --list-programs");
    ASSERT_EQ(run.status, 0) << run.output;
    // The damaged file is reported as skipped, by its path. The missing one is reported by its
    // program name, and its slot plays the default patch.
    EXPECT_TRUE(run.says(damaged + " skipped: its patch data is damaged")) << run.output;
    EXPECT_TRUE(run.says("\"" + programs[1] + "\", plays the default patch: its patch file is missing")) << run.output;
    // Listing rows: three spaces, the number, two spaces, then the name cut to 23 characters. The
    // missing slot keeps its number 1 under the "Missing: " prefix, and program 3 keeps its number
    // 3.
    EXPECT_TRUE(run.says("   0  " + programs[0].substr(0, 23) + "\n")) << run.output;
    EXPECT_TRUE(run.says("   1  " + ("Missing: " + programs[1]).substr(0, 23) + "\n")) << run.output;
    EXPECT_TRUE(run.says("   3  " + programs[3].substr(0, 23) + "\n")) << run.output;
}

TEST_P(FactoryLibraryTest, TheMidiBankTableShowsTheFactoryProgramsUntilTheUserSetsOne)
{
    Zentrova& zentrova = open();
    const ProgramList::Patches programs = zentrova.getCurrentBankPatches();
    // At least six programs are needed, so that slot 5 exists.
    ASSERT_GE(programs.size(), 6u);
    EXPECT_EQ(zentrova.getMidiProgramEntry(5).name, programs[5]->name);
    EXPECT_EQ(zentrova.getMidiProgramEntry(5).path, programs[5]->address);
    // Slot 5 shows factory program 5, yet the configuration stores no path for bank 0, slot 5.
    EXPECT_EQ(zentrova.getConfiguration()->getMidiBankPath(0, 5), "") << "defaults are not the user's";

    // Setting slot 3 writes the table: afterwards the configuration also stores slot 5's shown
    // address, so the other slots keep showing what they showed.
    zentrova.setMidiProgramPath(3, programs[0]->address);
    EXPECT_EQ(zentrova.getMidiProgramEntry(3).name, programs[0]->name);
    EXPECT_EQ(zentrova.getMidiProgramEntry(5).name, programs[5]->name) << "the others stay as they showed";
    EXPECT_EQ(zentrova.getConfiguration()->getMidiBankPath(0, 5), programs[5]->address);
}
