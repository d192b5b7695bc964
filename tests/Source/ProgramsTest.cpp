// The host's 128 programs over the patch library: banks, program names and
// selection, the edit buffer, stepping, patch memories, MIDI program
// changes, chunks of patches outside the library, saving and snapshots.

#include "Source/Voices/Voice.h"
#include "Source/SharedPrograms.h"
#include "Source/Zentrova.h"
#include "Source/patchtree/PatchTree.h"
#include "Source/shared/Alerts.h"
#include "dsp/BasicWaves.h"
#include "patches/Configuration.h"
#include "patches/PatchFileHandler.h"
#include "tests/Source/patchtree/PatchLibraryTestSupport.h"
#include "tests/patches/ConfigurationTestSupport.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/PatchDocuments.h"
#include "tests/support/TimeBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Fixture run once for each deliverable: the helpers write patch files into the configuration's
// user folder, and open() then starts an instance over that library. Every helper that reaches the
// instance dereferences plugin, so open() has to run first; patch files written later are only
// seen where the instance reads them again.
class Programs : public ::testing::TestWithParam<Deliverable>
{
protected:
    // The deliverable's patch folder, with the bank appended when one is named: "Pads" gives
    // userFolder/patchFolder/Pads, and an empty bank gives the patch folder itself.
    std::string bankFolder(const std::string& bank = std::string()) const
    {
        return files.userFolder() + "/" + GetParam().patchFolder + (bank.empty() ? "" : "/" + bank);
    }

    // A library patch of this deliverable's tree, with its own uuid and,
    // optionally, some parameter texts.
    std::string addPatch(const std::string& bank, const std::string& name, const ParameterTexts& parameters = {})
    {
        // The patch goes into the bank's folder, whose path makeFolder returns.
        const std::string folder = librarytest::makeFolder(bankFolder(bank));
        // Each patch gets a fresh uuid, so two patches with one name still differ. Names and
        // values are pasted into the text as they are, so they must be plain text that needs no
        // escaping.
        std::string text = "<zentrova version=\"609\" platform=\"mac_x86\" uuid=\"" + librarytest::newUuid() +
                           "\">\n<patch name=\"" + name + "\">\n";
        // Each text becomes its own parameter element, in the map's order.
        for (const auto& [key, value] : parameters)
            text += "<parameter name=\"" + key + "\" value=\"" + value + "\" />\n";
        text += "</patch>\n</zentrova>\n";
        // The document is stored compressed in the chunk that the program file carries.
        ChunkBuffer chunk;
        chunk.assignCompressed(text);
        const std::string path = folder + "/" + name + ".fxp";
        // writeFxp returns 0 on success. A failure is recorded but the path is still returned, and
        // isEffect picks the kind of program file.
        EXPECT_EQ(PatchFileHandler::writeFxp(path, name, chunk, isEffect()), 0);
        return path;
    }

    // count patches named P000, P001, ...
    void addBank(const std::string& bank, int count)
    {
        // The names are zero-padded to three digits (7 gives "P007", 150 gives "P150"), so name
        // order and creation order agree up to P999.
        for (int i = 0; i < count; ++i)
        {
            char name[16];
            // sizeof name bounds the write to the 16-byte buffer.
            std::snprintf(name, sizeof name, "P%03d", i);
            addPatch(bank, name);
        }
    }

    // The deliverable decides the file kind, the tree prefix and which tree counts as this side's
    // own.
    bool isEffect() const { return GetParam().isEffect; }
    // A tree address in this deliverable's tree.
    std::string at(const std::string& rest) const { return GetParam().treePrefix + rest; }
    // The labels the bank list shows for this deliverable's tree and for the other one.
    std::string ownTree() const { return isEffect() ? "FX" : "Inst"; }
    std::string otherTree() const { return isEffect() ? "Inst" : "FX"; }

    // Starts a fresh instance with the quiet host and the deliverable's flavour. Any instance
    // opened before is destroyed when plugin is reassigned.
    Zentrova& open()
    {
        plugin = std::make_unique<PluginInstance>(PluginInstance::quietHost, *GetParam().flavour);
        return *plugin->get();
    }

    // No check: valid only after open().
    Zentrova& zentrova() { return *plugin->get(); }

    // Every call goes through the AEffect dispatcher, as a host's would. The float argument is
    // unused here and passed as 0.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* effect = zentrova().getAeffect();
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }

    // The buffer starts filled with "unchanged", so a true return that writes nothing is visible.
    // A false return becomes "<false>", which is what indices 128 and -1 give.
    std::string programName(int index)
    {
        // 64 bytes is the room the name queries in this document are given.
        char text[64] = "unchanged";
        return dispatch(effGetProgramNameIndexed, index, 0, text) ? text : "<false>";
    }

    // Zero-filled, so a call that writes nothing reads back as an empty name.
    std::string currentName()
    {
        char text[64] = {};
        dispatch(effGetProgramName, 0, 0, text);
        return text;
    }

    // The program number is the host's slot, 0 to 127; the bank index beyond 126 is read through
    // getCurrentProgramIndex.
    int currentProgram() { return static_cast<int>(dispatch(effGetProgram)); }
    void setProgram(int program) { dispatch(effSetProgram, 0, program); }

    // The name of the state the engine plays, which can lag the host's current program until a
    // block has taken a pending switch. Tests call block() before reading it.
    std::string enginePatchName() { return zentrova().getStateHandler().getCurrentState().m_patchData.name; }

    // A snapshot of every parameter in index order, compared whole to tell whether two patches
    // sound the same.
    std::vector<float> parameters()
    {
        std::vector<float> values;
        for (int index = 0; index < kParameterCount; ++index)
            values.push_back(zentrova().getParameter(index));
        return values;
    }

    // What an empty slot of the current bank plays: the default patch.
    std::vector<float> emptySlotSound()
    {
        // Every bank used with this helper holds far fewer than 127 patches, so slot 126 is empty;
        // the check enforces that. It changes the current program, so read what is compared
        // against it first.
        setProgram(126);
        EXPECT_EQ(currentName(), "empty");
        return parameters();
    }

    void render()
    {
        // One 256-frame block. The inputs are null and both output buffers are scratch space.
        std::vector<float> left(256), right(256);
        float* outputs[] = {left.data(), right.data()};
        // Processing the block is what applies queued MIDI and any pending patch switch.
        zentrova().processReplacing(nullptr, outputs, 256);
    }

    // A block with the change, then the worker makes it. The engine lets go
    // of the state the worker loads into once the block has run.
    void programChange(int program, int channel = 0)
    {
        // Status 0xC0 ORed with channel 0 to 15, at frame 0 of the block.
        sendMidi(zentrova(), {midiEvent(0, 0xC0 | channel, program)});
        // The block queues the change; waitForWorker then lets the worker finish it, so callers
        // see its result on return.
        render();
        zentrova().waitForWorker();
    }

    // Leaves the worker mid-change, so the caller can act while the change is under way.
    void programChangeWithoutWaiting(int program)
    {
        sendMidi(zentrova(), {midiEvent(0, 0xC0, program)});
        render();
    }

    // A block with an empty event list: time passes without new MIDI.
    void block()
    {
        sendMidi(zentrova(), {});
        render();
    }

    // Supplies the user folder and home the library lives in.
    ConfigurationFiles files;
    // Set by open() and reset by the next open(); one test closes it from another thread.
    std::unique_ptr<PluginInstance> plugin;
};

// Holds the patch tree's lock from another thread for as long as the test
// wants: a conversion that asks about a read-only patch waits for the answer
// inside the tree's lock.
class TreeHolder : public AlertHandler
{
public:
    // Installs itself as alert handler, keeping the previous one to restore later. It then starts
    // the conversion and spins until askSkipStop is reached, so on return the conversion is
    // waiting inside the tree's lock. The address must name a patch whose conversion asks, or the
    // constructor never returns. The thread holds plugin by reference, so the instance must
    // outlive the holder.
    TreeHolder(Zentrova& plugin, const std::string& address) : m_previous(setAlertHandler(this))
    {
        m_thread = std::thread([&plugin, address] { plugin.convertPatchesAt(address); });
        while (!m_asked)
            std::this_thread::yield();
    }

    // Releases and joins first, so the conversion no longer needs the handler when the previous
    // one is put back.
    ~TreeHolder() override
    {
        release();
        setAlertHandler(m_previous);
    }

    // Safe to call more than once: after the first join the thread is no longer joinable.
    void release()
    {
        letGo();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Frees the library without waiting for the conversion to end; any thread.
    void letGo() { m_released = true; }

    // Runs on the conversion thread. It reports that the lock is held, waits until the test lets
    // go, then answers skip so the conversion goes on past the patch.
    int askSkipStop(const char*, const char*) override
    {
        m_asked = true;
        while (!m_released)
            std::this_thread::yield();
        return kAnswerSkip;
    }

private:
    AlertHandler* m_previous;
    // Atomic because the conversion thread writes it while the constructor spins on it.
    std::atomic<bool> m_asked{false};
    // Set from the test's thread or any other, and read in askSkipStop's loop.
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};
} // namespace

// Every test below runs once for the effect and once for the instrument.
INSTANTIATE_FOR_BOTH_DELIVERABLES(Programs);

TEST_P(Programs, AnEmptyLibraryNamesEveryProgramEmpty)
{
    open();
    // With no patches, program 0 takes its name from the playing patch and every other slot reads
    // "empty".
    EXPECT_EQ(programName(0), "Default") << "the current program's name is the playing patch's";
    for (int program = 1; program < 128; ++program)
        ASSERT_EQ(programName(program), "empty") << program;
    // Indices outside 0 to 127 make the call return false.
    EXPECT_EQ(programName(128), "<false>");
    EXPECT_EQ(programName(-1), "<false>");
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_EQ(currentName(), "Default");

    // Editing a parameter first shows that a later switch to an empty slot is not blocked by an
    // edited state.
    zentrova().setParameter(1, 0.7f);
    setProgram(5);
    EXPECT_EQ(currentProgram(), 5) << "an empty slot keeps its number";
    EXPECT_EQ(currentName(), "empty");
    // In a library without patches, stepping lands on program 0: 5 stepped by 3 gives 0, not 8.
    zentrova().stepProgram(3);
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_EQ(currentName(), "empty");
}

// Two banks in the own tree. The expected list is the root with an empty address, then the own
// tree at four spaces, its banks at eight, then the other tree at four with an address of its
// label plus "/".
TEST_P(Programs, BanksListTheLibraryIndentedByDepth)
{
    addBank("Bass", 2);
    addBank("Pads", 1);
    open();
    std::vector<std::pair<std::string, std::string>> banks;
    for (const BankInfo& bank : zentrova().getBankList())
        banks.emplace_back(bank.name, bank.address);
    // The effect lists its trees in name order; the instrument lists them
    // flat, last first: each its own side first.
    const std::string own = ownTree(), other = otherTree();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"All Patches", ""},           {"    " + own, at("")},    {"        Bass", at("Bass/")},
        {"        Pads", at("Pads/")}, {"    " + other, other + "/"},
    };
    EXPECT_EQ(banks, expected);
    // Only bank addresses map to folders; a patch address or an unknown address gives an empty
    // path.
    EXPECT_EQ(zentrova().getBankFolderPath(at("Pads/")), bankFolder("Pads"));
    EXPECT_EQ(zentrova().getBankFolderPath(at("Pads/P000")), "") << "a patch is no bank";
    EXPECT_EQ(zentrova().getBankFolderPath("Nowhere/"), "");
}

// The three Pads patches list in name order (Airy, Bright, Calm) as programs 0 to 2. The Bass
// patches stay out because only the selected bank fills the slots.
TEST_P(Programs, ProgramsAreThePatchesOfTheCurrentBank)
{
    addBank("Bass", 3);
    addPatch("Pads", "Airy");
    addPatch("Pads", "Bright", {{"FilterType", "Hi Pass"}});
    addPatch("Pads", "Calm");
    open();
    const ProgramList::Patches patches = zentrova().selectBank(at("Pads/"), false);
    ASSERT_EQ(patches.size(), 3u);
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Pads/"));
    EXPECT_EQ(programName(0), "Airy");
    EXPECT_EQ(programName(2), "Calm");
    for (int program = 3; program < 128; ++program)
        ASSERT_EQ(programName(program), "empty") << program;

    setProgram(1);
    EXPECT_EQ(currentProgram(), 1);
    EXPECT_EQ(currentName(), "Bright");
    // 0.25 is what the test expects parameter 0 to read for Bright's FilterType text.
    EXPECT_EQ(zentrova().getParameter(0), 0.25f) << "the patch's own values";
    EXPECT_EQ(zentrova().getCurrentPatchInfo().address, at("Pads/Bright"));
    // setProgram updates the edit state at once, but the engine takes the patch only at the next
    // block's start.
    EXPECT_TRUE(zentrova().getStateHandler().isSwitchPending());
    block();
    EXPECT_EQ(enginePatchName(), "Bright") << "taken at the block start";

    const std::size_t before = zentrova().getCurrentBankPatches().size();
    // An unknown address leaves both the current bank and its patch list as they were.
    zentrova().selectBank("Nowhere/", true);
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Pads/")) << "an address that names no bank";
    EXPECT_EQ(zentrova().getCurrentBankPatches().size(), before);
    // Calm is index 2 of Pads. Addresses outside the bank and the empty address both give 0.
    EXPECT_EQ(zentrova().findProgramByAddress(at("Pads/Calm")), 2);
    EXPECT_EQ(zentrova().findProgramByAddress(at("Bass/P000")), 0) << "not in the bank";
    EXPECT_EQ(zentrova().findProgramByAddress(""), 0);
}

// Selecting a bank with the flag true loads its program 0, even when another bank's program 1 was
// current.
TEST_P(Programs, SelectingABankCanLoadItsFirstPatch)
{
    addBank("Bass", 2);
    addPatch("Pads", "Airy");
    open();
    zentrova().selectBank(at("Bass/"), false);
    setProgram(1);
    zentrova().selectBank(at("Pads/"), true);
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_EQ(currentName(), "Airy");
}

// Five patches, so steps wrap modulo 5: 0 stepped by -1 gives 4, 4 by 1 gives 0, 0 by 12 gives 2,
// and 2 by -13 gives -11, which wraps to 4.
TEST_P(Programs, SteppingWrapsAtTheEndsOfTheBank)
{
    addBank("Pads", 5);
    open();
    zentrova().selectBank(at("Pads/"), true);
    zentrova().stepProgram(-1);
    EXPECT_EQ(currentProgram(), 4);
    EXPECT_EQ(currentName(), "P004");
    zentrova().stepProgram(1);
    EXPECT_EQ(currentProgram(), 0);
    zentrova().stepProgram(12);
    EXPECT_EQ(currentProgram(), 2) << "a step longer than the bank stays inside it";
    zentrova().stepProgram(-13);
    EXPECT_EQ(currentProgram(), 4);
}

// 200 patches, but the host sees only 128 slots. Until a patch beyond 126 is chosen, slot 127
// lists the bank's own patch 127.
TEST_P(Programs, PatchesFrom127OnArePlayedAsTheEditBuffer)
{
    addBank("Big", 200);
    open();
    zentrova().selectBank(at("Big/"), false);
    EXPECT_EQ(programName(126), "P126");
    EXPECT_EQ(programName(127), "P127") << "no edit buffer yet: patch 127";

    // Patch 150 plays through slot 127: the host reads 127 while the bank index reads 150, and
    // slot 127 takes P150's name.
    zentrova().selectProgram(150, true, true);
    EXPECT_EQ(currentProgram(), 127);
    EXPECT_EQ(zentrova().getCurrentProgramIndex(), 150);
    EXPECT_EQ(programName(127), "P150");
    EXPECT_EQ(currentName(), "P150");

    // Stepping moves the bank index, not the host slot: 150 becomes 151.
    zentrova().stepProgram(1);
    EXPECT_EQ(zentrova().getCurrentProgramIndex(), 151);
    EXPECT_EQ(currentName(), "P151");

    // Renames the current program through the dispatcher. Selecting the same slot again keeps the
    // rename, while stepping by 0 reloads the patch from its file.
    char name[] = "Renamed";
    dispatch(effSetProgramName, 0, 0, name);
    setProgram(127);
    EXPECT_EQ(currentName(), "Renamed") << "the current program selected again stays as it is";
    zentrova().stepProgram(0);
    EXPECT_EQ(currentName(), "P151") << "stepping reloads the edit buffer's patch";

    // Choosing a slot below 127 frees slot 127, which lists P127 again and gives P127 when
    // selected.
    setProgram(3);
    EXPECT_EQ(currentProgram(), 3);
    EXPECT_EQ(programName(127), "P127") << "a program below 127 ends the edit buffer";
    setProgram(127);
    EXPECT_EQ(currentProgram(), 127);
    EXPECT_EQ(currentName(), "P127") << "program 127 gives the patch it lists";
    dispatch(effSetProgramName, 0, 0, name);
    setProgram(127);
    EXPECT_EQ(currentName(), "Renamed") << "as any program selected again, it stays as it is";
}

// The bank sorts as Broken, P000, P001, Vanished. Broken's file is overwritten only after open, so
// the list still names it a patch.
TEST_P(Programs, AnUnusablePatchKeepsItsProgramAndPlaysTheDefaultPatch)
{
    addBank("Pads", 2);
    const std::string broken = addPatch("Pads", "Broken");
    const std::string vanished = addPatch("Pads", "Vanished");
    open();
    // Now a program file whose chunk is no patch document.
    ChunkBuffer garbage;
    garbage.assignCompressed("not a patch");
    ASSERT_EQ(PatchFileHandler::writeFxp(broken, "Broken", garbage, isEffect()), 0);
    zentrova().selectBank(at("Pads/"), false);
    ASSERT_EQ(programName(0), "Broken");
    // Moving to program 1 and rendering first makes the next setProgram(0) a real switch, since
    // reselecting the current program would keep it as it is.
    setProgram(1);
    block();

    setProgram(0);
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_EQ(currentName(), "Damaged: Broken") << "as the list will name it once read again";
    block();
    EXPECT_EQ(enginePatchName(), "Damaged: Broken") << "the engine plays it too";
    const std::vector<float> played = parameters();
    // The damaged patch's parameters match the default patch that an empty slot plays.
    EXPECT_EQ(played, emptySlotSound());

    setProgram(1);
    ASSERT_EQ(programName(3), "Vanished");
    // Removing the file after listing leaves the program in place, and it shows the "Missing: "
    // prefix.
    std::filesystem::remove(vanished);
    setProgram(3);
    EXPECT_EQ(currentProgram(), 3);
    EXPECT_EQ(currentName(), "Missing: Vanished");
}

TEST_P(Programs, MemoriesRememberABankAndOneOfItsPatches)
{
    addBank("Bass", 2);
    addBank("Pads", 4);
    open();
    Configuration& configuration = *zentrova().getConfiguration();

    zentrova().selectBank(at("Pads/"), false);
    setProgram(2);
    // With the flag false, the memory holds bank and patch joined by '#'. With true, it holds only
    // the bank address.
    zentrova().storePatchMemory(1, false);
    EXPECT_EQ(configuration.getPatchMemory(1), at("Pads#P002"));
    zentrova().storePatchMemory(2, true);
    EXPECT_EQ(configuration.getPatchMemory(2), at("Pads/"));

    zentrova().selectBank(at("Bass/"), true);
    // Recalling with select true switches to the stored bank and patch, and returns the bank
    // address.
    EXPECT_EQ(zentrova().recallPatchMemory(1, true), at("Pads/"));
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Pads/"));
    EXPECT_EQ(currentProgram(), 2);
    EXPECT_EQ(currentName(), "P002");

    EXPECT_EQ(zentrova().recallPatchMemory(1, false), at("Pads/")) << "without select only the bank is told";
    setProgram(3);
    EXPECT_EQ(zentrova().recallPatchMemory(2, true), at("Pads/"));
    EXPECT_EQ(currentProgram(), 0) << "a bank alone starts at its first patch";

    // A text that starts with '#' holds a full patch address under the whole library. Recalling it
    // selects the root bank, whose address is empty.
    configuration.setPatchMemory(3, "#" + at("Pads/P003"));
    zentrova().selectBank(at("Bass/"), false);
    EXPECT_EQ(zentrova().recallPatchMemory(3, true), "");
    EXPECT_EQ(zentrova().getCurrentBank().address, "") << "the whole library";
    EXPECT_EQ(currentName(), "P003");

    // A patch that is gone gives program 0 of its bank; a bank that is gone keeps the current
    // bank.
    configuration.setPatchMemory(4, at("Pads#Gone"));
    zentrova().recallPatchMemory(4, true);
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Pads/"));
    EXPECT_EQ(currentName(), "P000") << "a patch no longer there: program 0 of its bank";

    configuration.setPatchMemory(5, at("Gone#P001"));
    zentrova().recallPatchMemory(5, true);
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Pads/")) << "a bank no longer there: the current one";
    EXPECT_EQ(currentName(), "P000");
}

TEST_P(Programs, MemoryTextsStayWellFormedWhateverTheBankHolds)
{
    addBank("Bass", 1);
    addBank("Pads", 4);
    open();
    Configuration& configuration = *zentrova().getConfiguration();
    zentrova().selectBank(at("Bass/"), false);
    // loadPatch plays a patch from another bank; the memory then records that patch's own bank.
    ASSERT_TRUE(zentrova().loadPatch(at("Pads/P003"), 3));
    zentrova().storePatchMemory(0, false);
    EXPECT_EQ(configuration.getPatchMemory(0), at("Pads#P003")) << "a patch of another bank keeps its own bank";

    zentrova().selectBank("", false);
    zentrova().storePatchMemory(0, false);
    // With the root bank selected, the memory takes the '#' form with the full address.
    EXPECT_EQ(configuration.getPatchMemory(0), "#" + at("Pads/P003"));

    // The default patch has no place in the library.
    zentrova().selectBank(at("Bass/"), false);
    // Clearing the address makes the edit state look like the default patch, which has no library
    // place; only the bank is stored.
    zentrova().getStateHandler().getEditState().m_patchInfo.address.clear();
    zentrova().storePatchMemory(0, false);
    EXPECT_EQ(configuration.getPatchMemory(0), at("Bass/"));
}

TEST_P(Programs, MidiProgramChangesPlayTheMidiBankTablesPatches)
{
    addBank("Bass", 2);
    addBank("Pads", 4);
    open();
    // MIDI table entries are written into the table of the current MIDI bank. Bank 0 slot 5 is
    // Pads/P003 and slot 6 a file that does not exist; bank 1 slot 5 is Bass/P001.
    zentrova().selectBank(at("Bass/"), true);
    render();
    zentrova().setMidiProgramPath(5, at("Pads/P003"));
    zentrova().setMidiProgramPath(6, at("Pads/Gone"));
    zentrova().setMidiBank(1);
    zentrova().setMidiProgramPath(5, at("Bass/P001"));
    zentrova().setMidiBank(0);

    // An entry's name comes from its path's last part. present is false only for a path with no
    // patch; an unset slot reads as present with an empty name.
    const MidiProgramEntry entry = zentrova().getMidiProgramEntry(5);
    EXPECT_EQ(entry.name, "P003");
    EXPECT_EQ(entry.path, at("Pads/P003"));
    EXPECT_TRUE(entry.present);
    const MidiProgramEntry missing = zentrova().getMidiProgramEntry(6);
    EXPECT_EQ(missing.name, "Gone");
    EXPECT_FALSE(missing.present);
    const MidiProgramEntry unset = zentrova().getMidiProgramEntry(7);
    EXPECT_EQ(unset.name, "");
    EXPECT_TRUE(unset.present) << "an empty slot";

    programChange(6);
    programChange(7);
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Bass/")) << "missing and empty slots do nothing";
    EXPECT_EQ(enginePatchName(), "P000");

    // No block runs between sending and waiting, yet the engine already plays P003. The change
    // sits at frame 3 on the status byte's channel nibble 4, so table lookup is not limited to
    // channel 0.
    sendMidi(zentrova(), {midiEvent(3, 0xC4, 5)});
    zentrova().waitForWorker();
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Pads/"));
    EXPECT_EQ(currentProgram(), 3);
    EXPECT_EQ(currentName(), "P003");
    EXPECT_EQ(enginePatchName(), "P003") << "the engine switches at the change's sample";
    render();

    // A controller 0 event one frame ahead of the change picks table bank 1, so slot 5 gives P001.
    sendMidi(zentrova(), {midiEvent(0, 0xB0, 0, 1), midiEvent(1, 0xC0, 5)});
    zentrova().waitForWorker();
    render();
    EXPECT_EQ(currentName(), "P001") << "bank select picks the table's bank";
    // A controller value of 0x85 leaves MIDI bank 1 selected, so the same change still gives P001.
    sendMidi(zentrova(), {midiEvent(0, 0xB0, 0, 0x85), midiEvent(1, 0xC0, 5)});
    zentrova().waitForWorker();
    render();
    EXPECT_EQ(zentrova().getMidiBank(), 1) << "a bank above the table is ignored";
    EXPECT_EQ(currentName(), "P001");
}

TEST_P(Programs, AMidiProgramChangeNeverWaitsForABusyLibrary)
{
    addBank("Pads", 4);
    // A read-only patch of the other flavour: converting it asks first.
    const std::string held = addPatch("Pads", "Held");
    std::filesystem::remove(held);
    ChunkBuffer chunk;
    chunk.assignCompressed(patchDocument("609", {}));
    ASSERT_EQ(PatchFileHandler::writeFxp(held, "Held", chunk, !isEffect()), 0);
    std::filesystem::permissions(held, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    open();
    zentrova().setMidiProgramPath(9, at("Pads/P002"));
    const std::string before = currentName();
    ASSERT_NE(before, "P002");
    const std::string bankBefore = zentrova().getCurrentBankAddress();
    ASSERT_NE(bankBefore, at("Pads/"));
    {
        // For the holder's lifetime the patch tree's lock is taken by the conversion thread.
        TreeHolder holder(zentrova(), at("Pads/Held"));
        // endsUnaided receives the audio work and, as its second argument, letGo, which frees the
        // library from any thread.
        EXPECT_TRUE(endsUnaided(
            [&] {
                sendMidi(zentrova(), {midiEvent(0, 0xC0, 9)});
                render();
                block();
            },
            [&] { holder.letGo(); }))
            << "the audio thread waited for the library instead of leaving the change to the worker";
        // The engine plays P002 from the image the process holds, while the shown bank stays put
        // until the library is free.
        EXPECT_EQ(enginePatchName(), "P002") << "a patch the process holds plays without the library";
        EXPECT_EQ(zentrova().getCurrentBankAddress(), bankBefore) << "the library is busy: the program shown waits";
        holder.release();
    }
    // After the release, the worker's pending update of the shown bank and program goes through.
    zentrova().waitForWorker();
    EXPECT_EQ(zentrova().getCurrentBankAddress(), at("Pads/")) << "shown once the library is free";
    EXPECT_EQ(currentName(), "P002");
}

// In real time a patch the process does not hold is read by the worker: the
// notes after its change wait for it, and sound on it once it is there.
TEST_P(Programs, InRealTimeTheNotesAfterAChangeWaitForAPatchTheProcessDoesNotHold)
{
    addBank("Pads", 2);
    open();
    zentrova().setMidiProgramPath(7, at("Pads/P001"));
    // As beyond the bound of what the process holds: it holds no image of it.
    SharedPrograms::of(isEffect()).update({SharedPrograms::Slot{0, 7, nullptr, "unread"}},
                                          [](const SharedPrograms::Slot&, PatchImage&) { return false; });
    struct NoThread
    {
        // While this object lives, requests go to a do-nothing serve function instead of the
        // worker thread. The destructor brings back thread service even if an assertion ends the
        // test early.
        NoThread() { ProgramChangeWorker::serveByHand([](void*) {}, nullptr); }
        ~NoThread() { ProgramChangeWorker::serveByThread(); }
    } noThread;
    // At frame 10 come the change and a note on key 60; at frame 20 a controller 1 event follows.
    sendMidi(zentrova(), {midiEvent(10, 0xC0, 7), midiEvent(10, 0x90, 60, 100), midiEvent(20, 0xB0, 1, 90)});
    render();
    block();
    const KeyboardHandler& keyboard = zentrova().getKeyboardHandler();
    EXPECT_FALSE(keyboard.getKeyList(0).contains(60)) << "the note waits for its patch";
    // Serving by hand reads P001 for this instance. The next block switches to it and only then
    // starts the held-back note.
    ProgramChangeWorker::serveNow(&zentrova());
    block();
    EXPECT_EQ(enginePatchName(), "P001");
    EXPECT_TRUE(keyboard.getKeyList(0).contains(60)) << "and plays once the patch is there";
}

// Closing an instance while the worker makes its program change waits for
// the change, which then touches nothing of the closed instance.
TEST_P(Programs, AnInstanceClosedDuringItsMidiProgramChangeWaitsForIt)
{
    addBank("Pads", 4);
    const std::string held = addPatch("Pads", "Held");
    std::filesystem::remove(held);
    ChunkBuffer chunk;
    chunk.assignCompressed(patchDocument("609", {}));
    ASSERT_EQ(PatchFileHandler::writeFxp(held, "Held", chunk, !isEffect()), 0);
    std::filesystem::permissions(held, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    open();
    zentrova().setMidiProgramPath(9, at("Pads/P002"));
    // A second instance on the same library, used only to hold the tree's lock through its own
    // TreeHolder.
    PluginInstance other(PluginInstance::quietHost, *GetParam().flavour);
    std::atomic<bool> closed{false};
    std::thread closing;
    {
        // The other instance holds the library, so the worker waits inside
        // this instance's change.
        TreeHolder holder(*other.get(), at("Pads/Held"));
        // The worker takes this instance's change and then waits on the other instance's lock.
        programChangeWithoutWaiting(9);
        // Binding the instance as a worker client gives access to its request flag. Once the flag
        // clears, the worker has taken the request.
        const ProgramChangeWorker::Client& client = zentrova();
        while (client.hasProgramChangeRequest())
            std::this_thread::yield();
        closing = std::thread([&] {
            plugin->close();
            closed = true;
        });
        // 100 ms only shows that close has not returned within that time, not that it would never
        // return.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(closed.load()) << "the change is under way";
        // Freeing the library lets the change finish, after which close can return.
        holder.release();
    }
    closing.join();
    EXPECT_TRUE(closed.load());
}

// The patches MIDI program changes reach have their user waves made ahead:
// the block that plays the patch reads them as made, one set for both
// oscillators on one wave, where rebuilding would give each oscillator
// tables of its own.
TEST_P(Programs, AMidiProgramChangeBringsItsUserWavesMade)
{
    // Both oscillators use User Wave 1, shaped by the W1 texts, so one wave set can serve both.
    addPatch("Organs", "Drawbar", {{"Osc1Waveform", "User Wave 1"}, {"Osc2Waveform", "User Wave 1"},
                                   {"W1Fund", "120"}, {"W1Hr03", "70"}, {"W1Hr08", "255"}});
    open();
    zentrova().setSampleRate(48000.0f);
    zentrova().setBlockSize(256);
    // Turns processing on after the rate and block size are set.
    dispatch(effMainsChanged, 0, 1);
    zentrova().setMidiProgramPath(3, at("Organs/Drawbar"));
    // The process holds the patch from now on, its waves made.
    zentrova().waitForWorker();
    programChange(3);
    // Long enough for every level, pointed at in the blocks a rebuild would
    // have made it in.
    for (int i = 0; i < 100; ++i)
        block();
    ASSERT_EQ(enginePatchName(), "Drawbar");
    const WaveMipMap& waves = zentrova().getVoiceEngine()->waveMipMap();
    ASSERT_EQ(waves.currentWave(0), kWaveUser1);
    // The same table pointer for both oscillators, at the lowest and the highest level, shows the
    // waves came from one set made ahead.
    EXPECT_EQ(waves.levelTable(0, 0), waves.levelTable(1, 0));
    EXPECT_EQ(waves.levelTable(0, waves.levelCount() - 1), waves.levelTable(1, waves.levelCount() - 1));
}

TEST_P(Programs, AMidiProgramChangeToAnUnreadablePatchFallsBackToTheDefaultPatch)
{
    // Lead sorts before P000 to P002, so selecting the bank makes Lead program 0.
    addBank("Pads", 3);
    addPatch("Pads", "Lead", {{"FilterType", "Hi Pass"}});
    open();
    zentrova().selectBank(at("Pads/"), true);
    // Rewriting P001 through addPatch, then truncating it to plain text, damages a patch the list
    // already holds.
    const std::string broken = addPatch("Pads", "P001");
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << "not a patch";
    zentrova().setMidiProgramPath(4, at("Pads/P001"));
    setProgram(0);
    render();
    ASSERT_EQ(enginePatchName(), "Lead");

    programChange(4);
    EXPECT_EQ(currentName(), "Damaged: P001");
    // The change shows the damaged patch at its own index in the bank, as a host selection would.
    EXPECT_EQ(currentProgram(), zentrova().findProgramByAddress(at("Pads/P001")));
    block();
    EXPECT_EQ(enginePatchName(), "Damaged: P001") << "as from the host";
    const std::vector<float> played = parameters();
    EXPECT_EQ(played, emptySlotSound());
}

TEST_P(Programs, MidiProgramChangesOnTheAudioThreadWhileTheHostReadsAndSelects)
{
    // Table slot 3 points at a patch whose file holds no patch document, so the audio thread also
    // switches to a damaged patch.
    addBank("Bass", 3);
    addBank("Pads", 4);
    const std::string broken = addPatch("Pads", "Broken");
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << "not a patch";
    open();
    zentrova().selectBank(at("Bass/"), true);
    zentrova().setMidiProgramPath(1, at("Pads/P002"));
    zentrova().setMidiProgramPath(2, at("Bass/P001"));
    zentrova().setMidiProgramPath(3, at("Pads/Broken"));

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // The audio thread cycles changes through slots 1, 2 and 3, one per block, and publishes how
    // many blocks it has run.
    std::thread audio([&] {
        for (int block = 0; running.load(); ++block)
        {
            sendMidi(zentrova(), {midiEvent(0, 0xC0, 1 + block % 3)});
            render();
            blocks = block + 1;
        }
    });
    // At least 300 host calls, and continuing until 100 blocks have run, so the two threads
    // overlap for a while.
    for (int operation = 0; operation < 300 || blocks.load() < 100; ++operation)
    {
        switch (operation % 5)
        {
        case 0:
            EXPECT_FALSE(currentName().empty());
            break;
        case 1:
            programName(operation % 8);
            break;
        case 2:
        {
            void* data = nullptr;
            // An odd operation asks for a program chunk and an even one for a bank chunk; either
            // must return a positive size.
            EXPECT_GT(dispatch(effGetChunk, operation % 2, 0, &data), 0);
            break;
        }
        case 3:
            // Reaches programs 0 to 3 as the operation count cycles.
            setProgram(operation % 4);
            break;
        default:
            EXPECT_GE(currentProgram(), 0);
            break;
        }
    }
    running = false;
    audio.join();
    // One more block after the audio thread stops makes any pending switch land before the check.
    block();
    EXPECT_FALSE(enginePatchName().empty());
}

TEST_P(Programs, AChunkOfAPatchOutsideTheLibraryWaitsInTheEditBuffer)
{
    addBank("Pads", 3);
    open();
    zentrova().selectBank(at("Pads/"), true);
    // A program chunk of a patch named Outsider, which has no file in the library.
    const std::vector<unsigned char> chunk = plainChunk(patchDocument("609", {}, "", "Outsider"));
    ASSERT_EQ(zentrova().setChunk(const_cast<unsigned char*>(chunk.data()), static_cast<VstInt32>(chunk.size()), true),
              1);
    // The outside patch goes to slot 127, and the bank's own slots stay listed.
    EXPECT_EQ(currentProgram(), 127);
    EXPECT_EQ(programName(127), "Outsider");
    EXPECT_EQ(programName(0), "P000") << "the bank stays listed";
    setProgram(127);
    EXPECT_EQ(currentName(), "Outsider") << "selecting the edit buffer keeps it";
    // From slot 127, stepping by 1 wraps to program 0 of the three-patch bank, and slot 127 falls
    // back to "empty".
    zentrova().stepProgram(1);
    EXPECT_EQ(currentName(), "P000");
    EXPECT_EQ(programName(127), "empty");

    ASSERT_EQ(zentrova().setChunk(const_cast<unsigned char*>(chunk.data()), static_cast<VstInt32>(chunk.size()), true),
              1);
    // After a second load of the chunk, choosing a bank slot plays that slot's patch.
    setProgram(2);
    EXPECT_EQ(currentName(), "P002");
}

TEST_P(Programs, ABankChunkFindsItsLibraryPatchAndShowsItsProgram)
{
    addBank("Bass", 2);
    addBank("Pads", 4);
    open();
    zentrova().selectBank(at("Pads/"), false);
    setProgram(3);
    std::vector<unsigned char> bank;
    {
        void* data = nullptr;
        // getChunk with false asks for a bank chunk. The bytes are copied into bank before the
        // instance changes further.
        const VstInt32 size = zentrova().getChunk(&data, false);
        bank.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    }
    zentrova().selectBank(at("Bass/"), true);
    // Loading the bank chunk from another bank finds the library patch it names: Pads becomes
    // current again, at program 3.
    ASSERT_EQ(zentrova().setChunk(bank.data(), static_cast<VstInt32>(bank.size()), false), 1);
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Pads/"));
    EXPECT_EQ(currentProgram(), 3);
    EXPECT_EQ(currentName(), "P003");
    EXPECT_EQ(zentrova().getCurrentPatchInfo().address, at("Pads/P003"));
    EXPECT_EQ(programName(1), "P001") << "the whole bank is listed";
}

TEST_P(Programs, SavingIntoABankListsThePatchThere)
{
    addBank("Pads", 2);
    open();
    zentrova().selectBank(at("Pads/"), true);
    zentrova().setParameter(2, 0.375f);
    // Type 0 with the library flag true, and the final flag false, adds a third file. Saved sorts
    // after P000 and P001, so it becomes program 2.
    zentrova().savePatchAs(bankFolder("Pads"), "Saved", 0, true, false);
    EXPECT_TRUE(std::filesystem::exists(bankFolder("Pads") + "/Saved.fxp"));
    EXPECT_EQ(currentName(), "Saved") << "the saved patch is the one played";
    EXPECT_EQ(currentProgram(), 2);
    EXPECT_EQ(programName(2), "Saved");
    EXPECT_EQ(programName(0), "P000");
    // Once the file is written, the edit state no longer counts as modified.
    EXPECT_FALSE(zentrova().getStateHandler().getEditState().m_modified);

    setProgram(0);
    // Leaving and reselecting reads the patch from its file; 0.375 survives within 1e-3.
    setProgram(2);
    EXPECT_NEAR(zentrova().getParameter(2), 0.375f, 1e-3);

    zentrova().savePatchAs(bankFolder("Pads"), "Saved", 0, true, true);
    EXPECT_TRUE(std::filesystem::exists(bankFolder("Pads") + "/Saved.fxp")) << "replacing itself keeps the patch";

    // With the final flag true, saving under a new name removes the current patch's file. Renamed
    // then takes slot 2 and slot 3 stays empty.
    zentrova().savePatchAs(bankFolder("Pads"), "Renamed", 0, true, true);
    EXPECT_FALSE(std::filesystem::exists(bankFolder("Pads") + "/Saved.fxp")) << "replaced";
    EXPECT_EQ(programName(1), "P001");
    EXPECT_EQ(programName(2), "Renamed");
    EXPECT_EQ(programName(3), "empty");
}

TEST_P(Programs, ReplacingKeepsTheOldPatchWhenTheNewOneCannotBeWritten)
{
    addBank("Pads", 2);
    open();
    zentrova().selectBank(at("Pads/"), true);
    setProgram(1);
    // This folder cannot be made, because its parent P001.fxp is a file; the old patch must stay
    // on disk and in the list.
    const std::string blocked = bankFolder("Pads") + "/P001.fxp/inside"; // below a plain file
    zentrova().savePatchAs(blocked, "Moved", 0, true, true);
    EXPECT_TRUE(std::filesystem::exists(bankFolder("Pads") + "/P001.fxp"));
    EXPECT_EQ(programName(1), "P001");
}

TEST_P(Programs, SavingIntoAFolderOutsideTheLibraryWritesItsFormats)
{
    open();
    const std::string folder = librarytest::makeFolder(files.home() + "/Elsewhere");
    // Outside the library with the aupreset type, only the aupreset file is written, and no fxp.
    zentrova().savePatchAs(folder, "Loose", kFileTypeAupreset, false, false);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Loose.aupreset"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Loose.fxp"));
}

TEST_P(Programs, SnapshotsAreNamedByLocalDateAndTime)
{
    // tm_mon is zero-based, so 2 prints as month 03.
    std::tm time{};
    time.tm_year = 2012 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 3;
    time.tm_hour = 9;
    time.tm_min = 5;
    // Seconds are rounded: 7.6 gives 08 and 7.4 gives 07.
    EXPECT_EQ(Zentrova::snapshotName(time, 7.6), "2012-03-03@09-05-08");
    EXPECT_EQ(Zentrova::snapshotName(time, 7.4), "2012-03-03@09-05-07");
}

TEST_P(Programs, SnapshotsGoToTheSnapshotBankWhichIsMadeWhenMissing)
{
    addBank("Pads", 1);
    open();
    // The configuration puts snapshots in the Snapshots bank of the own tree.
    ASSERT_EQ(zentrova().getConfiguration()->getSnapshotFolder(isEffect()), at("Snapshots"));
    // The bank's folder is made by the save when it is missing, and the new bank then shows in the
    // list.
    zentrova().saveSnapshot();
    const std::string folder = bankFolder("Snapshots");
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    int saved = 0;
    // Counts only .fxp files, so a single save must leave exactly one.
    for (const auto& file : std::filesystem::directory_iterator(folder))
        saved += file.path().extension() == ".fxp" ? 1 : 0;
    EXPECT_EQ(saved, 1);
    bool listed = false;
    for (const BankInfo& bank : zentrova().getBankList())
        listed = listed || bank.address == at("Snapshots/");
    EXPECT_TRUE(listed);
}

TEST_P(Programs, ProgramNamesCanBeAskedWhileMidiChangesTheBank)
{
    addBank("Bass", 3);
    addBank("Pads", 5);
    open();
    zentrova().setMidiProgramPath(0, at("Bass/P001"));
    zentrova().setMidiProgramPath(1, at("Pads/P004"));
    std::atomic<bool> done{false};
    // The host thread reads every name, including indices 128 and 129 past the last slot, while
    // the main thread changes banks over MIDI.
    std::thread host([&] {
        char text[64];
        while (!done)
            for (int program = 0; program < 130; ++program)
            {
                zentrova().getProgramNameIndexed(0, program, text);
                zentrova().getCurrentProgramIndex();
            }
    });
    // Alternates slots 0 and 1; the last change, i = 199, uses slot 1, so the bank ends as Pads.
    for (int i = 0; i < 200; ++i)
        programChange(i % 2);
    done = true;
    host.join();
    EXPECT_EQ(zentrova().getCurrentBank().address, at("Pads/"));
    EXPECT_EQ(programName(4), "P004");
}

TEST_P(Programs, ListedPatchesOutliveARebuildByAnotherInstance)
{
    addBank("Pads", 3);
    open();
    zentrova().selectBank(at("Pads/"), false);
    PluginInstance other(PluginInstance::quietHost, *GetParam().flavour);
    std::filesystem::remove_all(bankFolder("Pads"));
    // The other instance deletes the folder and rebuilds its tree, so its tree no longer holds the
    // bank.
    other->refreshPatchLists(std::string(), true);
    EXPECT_EQ(other->getConfiguration()->getPatchTree()->findNode(at("Pads/")), nullptr);
    // This instance's list keeps its own records, so names still read and program 1 can be
    // selected, shown with the "Missing: " prefix.
    EXPECT_EQ(programName(2), "P002") << "the records stay with this instance's list";
    setProgram(1);
    EXPECT_EQ(currentProgram(), 1);
    EXPECT_EQ(currentName(), "Missing: P001") << "its file is gone";
}
