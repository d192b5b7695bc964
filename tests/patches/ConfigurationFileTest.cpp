// The configuration file: what the reader takes, how leniently, and what
// the writer gives back.

#include "patches/Configuration.h"
#include "Source/shared/Alerts.h"

#include "tests/patches/ConfigurationTestSupport.h"

#include "tests/support/RecordingAlerts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <locale>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Everything a reader of the configuration can see, for comparisons.
struct Snapshot
{
    // Checks the configuration file end to end: which records the reader takes and how loosely it
    // matches them, what the writer emits and in which order, how a save combines its changes with
    // what another writer put on disk meanwhile, and what failed reads and writes leave behind.
    // Most tests seed the user file through the fixture's files helper, acquire a configuration,
    // then check getters or the text a save produces. Snapshot gathers every readable setting so
    // that a write followed by a fresh read can be compared whole. Releasing the last acquisition
    // writes the file, so tests reset or release one instance before acquiring the next.
    int knobMode, editMode, effectsPanel, tooltipDelay, convertMode, formatFlags, numBanks;
    float damperScale, hold2Scale;
    bool cursorMove, deleteOriginal, sharedFolders;
    std::string layout, instFolders, fxFolders, instSave, fxSave, instSnapshots, fxSnapshots;
    std::vector<std::string> memories, bankPaths;
    std::vector<int> controllers;

    // Reads only through public getters, so two snapshots are equal exactly when no caller-visible
    // setting differs; numBanks is set in the initialiser list before the body's bank loop uses
    // it.
    explicit Snapshot(const Configuration& c)
        : knobMode(c.getKnobMode()), editMode(c.getEditMode()), effectsPanel(c.getEffectsPanel()),
          tooltipDelay(c.getTooltipDelay()), convertMode(c.getConvertMode()), formatFlags(c.getPatchFormatFlags()),
          numBanks(c.getNumMidiBanks()), damperScale(c.getDamperScale()), hold2Scale(c.getHold2Scale()),
          cursorMove(c.getLinearKnobCursorMove()), deleteOriginal(c.getDeleteOriginal()),
          sharedFolders(c.getSharedFolders()), layout(c.getLayoutName()), instFolders(c.getInstPatchFolders()),
          fxFolders(c.getFxPatchFolders()), instSave(c.getDefaultSaveFolder(false)),
          fxSave(c.getDefaultSaveFolder(true)), instSnapshots(c.getSnapshotFolder(false)),
          fxSnapshots(c.getSnapshotFolder(true))
    {
        // Every slot is read whatever the flavour, so slot-to-slot shifts show up as inequality.
        for (int slot = 0; slot < PatchConfiguration::kNumPatchMemories; ++slot)
            memories.push_back(c.getPatchMemory(slot));
        // Flattened bank by bank with kNumMidiPrograms entries each, so two configurations with
        // different bank counts also differ in length.
        for (int bank = 0; bank < numBanks; ++bank)
            for (int program = 0; program < Configuration::kNumMidiPrograms; ++program)
                bankPaths.push_back(c.getMidiBankPath(bank, program));
        for (int parameter = 0; parameter < Configuration::kNumControllableParameters; ++parameter)
            controllers.push_back(c.getMidiController(parameter));
    }

    // Floats are compared with ==, so a scale such as 0.123456789 must come back as the identical
    // float for the write-then-read test to pass.
    bool operator==(const Snapshot& o) const
    {
        return knobMode == o.knobMode && editMode == o.editMode && effectsPanel == o.effectsPanel &&
               tooltipDelay == o.tooltipDelay && convertMode == o.convertMode && formatFlags == o.formatFlags &&
               numBanks == o.numBanks && damperScale == o.damperScale && hold2Scale == o.hold2Scale &&
               cursorMove == o.cursorMove && deleteOriginal == o.deleteOriginal && sharedFolders == o.sharedFolders &&
               layout == o.layout && instFolders == o.instFolders && fxFolders == o.fxFolders &&
               instSave == o.instSave && fxSave == o.fxSave && instSnapshots == o.instSnapshots &&
               fxSnapshots == o.fxSnapshots && memories == o.memories && bankPaths == o.bankPaths &&
               controllers == o.controllers;
    }
};

class ConfigurationFile : public ::testing::Test
{
protected:
    // Reads records through a fresh configuration, as the first instance
    // does.
    std::unique_ptr<AcquiredConfiguration> read(const std::string& records, const Flavour& flavour = effectFlavour())
    {
        files.writeUserFile(records);
        // Constructing after the write makes the new instance read these records. A caller holding
        // an earlier result must reset it first, because in `configuration = read(...)` the new
        // instance is built before the old one is destroyed.
        return std::make_unique<AcquiredConfiguration>(flavour);
    }

    // The keys of the written records, in order.
    std::vector<std::string> writtenKeys(Configuration& configuration)
    {
        // A path of its own, so the user config file is not the one written here.
        const std::string path = files.home() + "/written.sup";
        EXPECT_EQ(configuration.save(path), Configuration::kFileDone);
        const std::string text = readTextFile(path);
        std::vector<std::string> keys;
        // Walks the text record by record: the key runs from each '{' to the next '}', the value
        // ends at the '}' after that, and the next key is searched for past it. This assumes no
        // value holds a '}'. The Midi Banks value spans several lines, which find crosses without
        // trouble. E.g. "{Layout}{Large}\n{Knob Mode}..." yields "Layout" then "Knob Mode".
        for (std::size_t open = text.find('{'); open != std::string::npos;)
        {
            const std::size_t close = text.find('}', open);
            keys.push_back(text.substr(open + 1, close - open - 1));
            const std::size_t valueEnd = text.find('}', close + 1);
            open = text.find('{', valueEnd);
        }
        return keys;
    }

    // Same save as writtenKeys, but the whole text is returned so tests can search for exact
    // records, newline included.
    std::string written(Configuration& configuration)
    {
        const std::string path = files.home() + "/written.sup";
        EXPECT_EQ(configuration.save(path), Configuration::kFileDone);
        return readTextFile(path);
    }

    ConfigurationFiles files;
};

// Builds count single-program banks: bank i maps program i to "Bank<i>", so for count 3 bank 2
// program 2 reads "Bank2" while bank 3 program 3 stays empty.
std::string bankDocuments(int count)
{
    std::string block;
    for (int i = 0; i < count; ++i)
        block += "<bank><program midi=\"" + std::to_string(i) + "\" path=\"Bank" + std::to_string(i) + "\"/></bank>\n";
    return block;
}

// Folder lists of both flavours, so that no default folder takes memory 0.
const std::string kFolders = "{Inst Patch Folders}{<folder name=\"I\" path=\"/i\"/>}\n"
                             "{FX Patch Folders}{<folder name=\"F\" path=\"/f\"/>}\n";

// Prints numbers with a decimal comma, as some users' locales do.
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};
} // namespace

// A missing path reports kFileNotOpened and leaves the defaults: knob mode -1 and 16 banks.
TEST_F(ConfigurationFile, MissingFileKeepsTheDefaultsAndSaysSo)
{
    AcquiredConfiguration configuration;
    EXPECT_EQ(configuration->load(files.home() + "/missing.sup"), Configuration::kFileNotOpened);
    EXPECT_EQ(configuration->getKnobMode(), -1);
    EXPECT_EQ(configuration->getNumMidiBanks(), 16);
}

TEST_F(ConfigurationFile, HeaderOnlyFileKeepsEveryDefault)
{
    // The file holds the header and no records, so load succeeds yet changes nothing.
    files.writeUserFile("");
    AcquiredConfiguration configuration;
    EXPECT_EQ(configuration->load(files.userConfigFile()), Configuration::kFileDone);
    // With the file gone, untouched has no records it could read.
    fs::remove(files.userConfigFile());
    AcquiredConfiguration untouched;
    EXPECT_TRUE(Snapshot(*configuration.get()) == Snapshot(*untouched.get()));
    EXPECT_EQ(configuration->getNumMidiBanks(), 16);
}

TEST_F(ConfigurationFile, WrongHeaderIsNotRead)
{
    // The header line differs from the expected one, so nothing after it is taken.
    writeTextFile(files.userConfigFile(), "Zentrova Config File\n{Knob Mode}{Linear}\n");
    AcquiredConfiguration configuration;
    // At acquisition a wrong header silently leaves the defaults; an explicit load then reports
    // the cause.
    EXPECT_EQ(configuration->getKnobMode(), -1);
    EXPECT_EQ(configuration->getNumMidiBanks(), 16);
    EXPECT_EQ(configuration->load(files.userConfigFile()), Configuration::kFileWrongHeader);

    // More text after the expected header, and CRLF line ends on header and records, are both
    // accepted.
    writeTextFile(files.userConfigFile(), "Zentrova Configuration File, later version\r\n{Knob Mode}{Linear}\r\n");
    EXPECT_EQ(configuration->load(files.userConfigFile()), Configuration::kFileDone) << "only the start must match";
    EXPECT_EQ(configuration->getKnobMode(), 2);
}

TEST_F(ConfigurationFile, KeysAndNamesAreMatchedIgnoringCaseAndSpaces)
{
    // Spaces and case are dropped on both sides of the match, in keys and in value names alike, as
    // "V E R 2" shows.
    auto configuration = read("{ knob mode }{ relative circular }\n"
                              "{EDITMODE}{cc setup}\n"
                              "{effects panel}{ON}\n"
                              "{Patch Convert}{V E R 2}\n"
                              "{Delete Original Patch On Convert}{On}\n"
                              "{linear knob mode cursor move}{OFF}\n");
    EXPECT_EQ((*configuration)->getKnobMode(), 1);
    EXPECT_EQ((*configuration)->getEditMode(), 3);
    EXPECT_EQ((*configuration)->getEffectsPanel(), 3);
    EXPECT_EQ((*configuration)->getConvertMode(), 2);
    EXPECT_TRUE((*configuration)->getDeleteOriginal());
    EXPECT_FALSE((*configuration)->getLinearKnobCursorMove());
}

TEST_F(ConfigurationFile, ValuesThatNameNothingKeepTheSetting)
{
    // A value that names nothing, or an empty one, leaves the default: edit mode stays 1, knob
    // mode -1.
    auto configuration = read("{Edit Mode}{Wave 9}\n{Knob Mode}{}\n{Patch Convert}{all}\n{Effects Panel}{half}\n");
    EXPECT_EQ((*configuration)->getEditMode(), 1);
    EXPECT_EQ((*configuration)->getKnobMode(), -1);
    EXPECT_EQ((*configuration)->getConvertMode(), 0);
    EXPECT_EQ((*configuration)->getEffectsPanel(), 0);
}

TEST_F(ConfigurationFile, ScalesOutsideTheirRangesOrWithTrailingTextAreIgnored)
{
    // Each scale has a range: 1.5 is refused for the damper and -1 for hold2, leaving their
    // defaults 0.5 and 2.
    auto configuration = read("{Damper Scale}{1.5}\n{Hold2 Scale}{-1}\n");
    EXPECT_EQ((*configuration)->getDamperScale(), 0.5f);
    EXPECT_EQ((*configuration)->getHold2Scale(), 2.0f);
    configuration.reset();

    // Trailing text refuses the whole value ("0.75x"), while 3.25 lies inside hold2's range.
    configuration = read("{Damper Scale}{0.75x}\n{Hold2 Scale}{3.25}\n");
    EXPECT_EQ((*configuration)->getDamperScale(), 0.5f);
    EXPECT_EQ((*configuration)->getHold2Scale(), 3.25f);
    configuration.reset();

    // Leading text is skipped, but a second point counts as trailing text, so "1.2.3" is refused.
    configuration = read("{Damper Scale}{about .25}\n{Hold2 Scale}{1.2.3}\n");
    EXPECT_EQ((*configuration)->getDamperScale(), 0.25f) << "text before the number is skipped";
    EXPECT_EQ((*configuration)->getHold2Scale(), 2.0f);
}

TEST_F(ConfigurationFile, TooltipDelayIsReadInSecondsAndKeptInMilliseconds)
{
    // Seconds times 1000: 1.5 reads as 1500 and is written back as 1.5.
    auto configuration = read("{Tooltip Delay}{1.5}\n");
    EXPECT_EQ((*configuration)->getTooltipDelay(), 1500);
    EXPECT_NE(written(*configuration->get()).find("{Tooltip Delay}{1.5}\n"), std::string::npos);
    configuration.reset();

    configuration = read("{Tooltip Delay}{0}\n");
    EXPECT_EQ((*configuration)->getTooltipDelay(), 0);
    // A zero delay is not written at all.
    EXPECT_EQ(written(*configuration->get()).find("Tooltip Delay"), std::string::npos);
    configuration.reset();

    // A negative delay and one too large for the field both leave the delay at 0.
    configuration = read("{Tooltip Delay}{-2}\n");
    EXPECT_EQ((*configuration)->getTooltipDelay(), 0);
    configuration.reset();
    configuration = read("{Tooltip Delay}{99999999999}\n");
    EXPECT_EQ((*configuration)->getTooltipDelay(), 0) << "beyond what the field holds";
}

TEST_F(ConfigurationFile, PatchFormatTakesOnlyExactNames)
{
    // Names are joined by '+' and match whatever their case; the flags are checked as whole
    // numbers.
    auto configuration = read("{Patch Format}{AU+vst}\n");
    EXPECT_EQ((*configuration)->getPatchFormatFlags(), 0x41);
    configuration.reset();

    configuration = read("{Patch Format}{}\n");
    EXPECT_EQ((*configuration)->getPatchFormatFlags(), 0x42) << "an empty value leaves the format";
    configuration.reset();

    // The writer lists the names in its own fixed order, not the order they were read in.
    configuration = read("{Patch Format}{RTAS+AU+VST}\n");
    EXPECT_EQ((*configuration)->getPatchFormatFlags(), 0x47);
    EXPECT_NE(written(*configuration->get()).find("{Patch Format}{AU+VST+RTAS}\n"), std::string::npos);
}

TEST_F(ConfigurationFile, ControllerLinesAssignByShortName)
{
    // A controller record's key is the parameter's short name and its value a controller number;
    // spaces around the number are trimmed.
    auto configuration = read("{Flt Q}{1}\n{Flt Frq}{ 20 }\n");
    EXPECT_EQ((*configuration)->getMidiController(1), 71) << "the modulation wheel is never read";
    EXPECT_EQ((*configuration)->getMidiController(2), 20);
    configuration.reset();

    configuration = read("{ flt q }{ 7 }\n{No Such Name}{9}\n");
    EXPECT_EQ((*configuration)->getMidiController(1), 7);
    EXPECT_EQ((*configuration)->getMidiController(9), 15) << "an unknown name is skipped";
    configuration.reset();

    // -1 is accepted, 200 keeps the default, text before a number is skipped as for the scales,
    // and a value with no number keeps the default.
    configuration = read("{FLTQ}{-1}\n{Flt Frq}{200}\n{Flt Sep}{cc 30}\n{Flt Drv}{none}\n");
    EXPECT_EQ((*configuration)->getMidiController(1), -1);
    EXPECT_EQ((*configuration)->getMidiController(2), 74) << "200 is no controller";
    EXPECT_EQ((*configuration)->getMidiController(3), 30);
    EXPECT_EQ((*configuration)->getMidiController(4), 38);
}

TEST_F(ConfigurationFile, AValueMaySpanLinesAndRecordsWithoutBracesAreSkipped)
{
    // However the earlier malformed lines are handled, the last Layout record, split over two
    // lines, sets "Large" with no line break in the name, and the Edit Mode record after it is
    // still read.
    auto configuration = read("Layout Large\n"
                              "}{Layout}{Wrong}\n"
                              "{Layout}\n"
                              "{Layout}{Lar\n"
                              "ge}\n"
                              "{Edit Mode}{Wave 2}\n"
                              "{Knob Mode}{Lin\n");
    EXPECT_EQ((*configuration)->getLayoutName(), "Large");
    EXPECT_EQ((*configuration)->getEditMode(), 2);
    EXPECT_EQ((*configuration)->getKnobMode(), -1) << "a value that never closes is skipped";
}

// Fewer than 16 banks are padded with empty ones up to 16; more are kept, up to a cap of 128.
TEST_F(ConfigurationFile, MidiBankBlockGivesAtLeastSixteenBanks)
{
    auto configuration = read("{Midi Banks}{\n" + bankDocuments(3) + "}\n");
    EXPECT_EQ((*configuration)->getNumMidiBanks(), 16);
    EXPECT_EQ((*configuration)->getMidiBankPath(2, 2), "Bank2");
    EXPECT_EQ((*configuration)->getMidiBankPath(3, 3), "");
    configuration.reset();

    configuration = read("{Midi Banks}{\n" + bankDocuments(20) + "}\n");
    EXPECT_EQ((*configuration)->getNumMidiBanks(), 20);
    EXPECT_EQ((*configuration)->getMidiBankPath(19, 19), "Bank19");
    configuration.reset();

    configuration = read("{Midi Banks}{\n" + bankDocuments(300) + "}\n");
    EXPECT_EQ((*configuration)->getNumMidiBanks(), 128) << "bank select reaches no further";
}

TEST_F(ConfigurationFile, MidiBankProgramsOutsideTheRangeOrBrokenXmlAreDropped)
{
    // Programs outside 0..127 and programs with no path are dropped one at a time; a program with
    // no midi number drops the whole bank it sits in.
    auto configuration = read("{Midi Banks}{<bank><program midi=\"128\" path=\"a\"/><program midi=\"-1\" path=\"b\"/>"
                              "<program midi=\"127\" path=\"c\"/><program midi=\"5\"/></bank>"
                              "<bank><program midi=\"1\" path=\"kept\"/></bank>"
                              "<bank><program midi=\"1\" path=\"dropped\"/><program path=\"no number\"/></bank>"
                              "<bank><program midi=\"1\" path=\"never read\"/></bank>}\n"
                              "{Edit Mode}{Keyboard}\n");
    EXPECT_EQ((*configuration)->getMidiBankPath(0, 127), "c");
    EXPECT_EQ((*configuration)->getMidiBankPath(0, 5), "");
    EXPECT_EQ((*configuration)->getMidiBankPath(1, 1), "kept");
    EXPECT_EQ((*configuration)->getMidiBankPath(2, 1), "") << "the bank in hand at the fault is dropped";
    EXPECT_EQ((*configuration)->getNumMidiBanks(), 16);
    EXPECT_EQ((*configuration)->getEditMode(), 0) << "reading goes on after the block";
}

TEST_F(ConfigurationFile, MemoryListsFillTheSlotsInOrder)
{
    // Memories are split at ';' and fill slots from 0, an empty field leaving its slot empty. The
    // older key "Patch Memorys" also fills from slot 0, so coming later it overwrites only slot 0.
    auto configuration = read(kFolders + "{Inst Patch Memories}{Inst/A#one;Inst/B#two;;Inst/C}\n"
                              "{Patch Memorys}{Old#zero}\n",
                              instrumentFlavour());
    EXPECT_EQ((*configuration)->getPatchMemory(0), "Old#zero") << "a later list overwrites its slots";
    EXPECT_EQ((*configuration)->getPatchMemory(1), "Inst/B#two");
    EXPECT_EQ((*configuration)->getPatchMemory(2), "");
    EXPECT_EQ((*configuration)->getPatchMemory(3), "Inst/C");
    EXPECT_EQ((*configuration)->getPatchMemory(4), "");
    EXPECT_EQ((*configuration)->getPatchMemory(8), "");
    // Every slot is written, empty ones as empty fields, so the list ends in a run of ';'.
    EXPECT_NE(written(*configuration->get()).find("{Inst Patch Memories}{Old#zero;Inst/B#two;;Inst/C;;;;;}\n"),
              std::string::npos);
}

TEST_F(ConfigurationFile, EffectMemoriesMayMirrorTheInstrumentOnes)
{
    // In the effect flavour an FX list of exactly "dup" makes the effect memories the instrument
    // ones: slot 3 reads i3, a set writes into the Inst list, and the FX list is written back as
    // dup.
    auto configuration = read(kFolders + "{Inst Patch Memories}{i0;i1;i2;i3;}\n{FX Patch Memorys}{dup}\n");
    EXPECT_EQ((*configuration)->getPatchMemory(3), "i3");
    EXPECT_TRUE((*configuration)->setPatchMemory(3, "FX/X#new"));
    const std::string text = written(*configuration->get());
    EXPECT_NE(text.find("{Inst Patch Memories}{i0;i1;i2;FX/X#new;"), std::string::npos);
    EXPECT_NE(text.find("{FX Patch Memories}{dup}\n"), std::string::npos);
    configuration.reset();

    // With a capital, Dup is an ordinary one-entry list, so it lands in slot 0.
    configuration = read(kFolders + "{Inst Patch Memories}{i0;i1;i2;i3;}\n{FX Patch Memories}{Dup}\n");
    EXPECT_EQ((*configuration)->getPatchMemory(3), "") << "only the exact word mirrors";
    EXPECT_EQ((*configuration)->getPatchMemory(0), "Dup");
}

TEST_F(ConfigurationFile, WrittenRecordsComeInTheirOrder)
{
    // A non-zero delay is used because a zero one is not written, and Tooltip Delay must appear in
    // the head.
    auto configuration = read("{Tooltip Delay}{0.25}\n{Linear Knob Mode Cursor Move}{off}\n");
    const std::vector<std::string> keys = writtenKeys(*configuration->get());
    const std::vector<std::string> head = {"Layout",
                                           "Knob Mode",
                                           "Edit Mode",
                                           "Effects Panel",
                                           "Tooltip Delay",
                                           "Damper Scale",
                                           "Hold2 Scale",
                                           "Inst Patch Folders",
                                           "FX Patch Folders",
                                           "Inst Default Save Folder",
                                           "FX Default Save Folder",
                                           "Inst Snapshot Folder",
                                           "FX Snapshot Folder",
                                           "Inst Patch Memories",
                                           "FX Patch Memories",
                                           "Patch Format",
                                           "Patch Convert",
                                           "Delete Original Patch On Convert",
                                           "Linear Knob Mode Cursor Move",
                                           "Flt Typ",
                                           "Flt Q"};
    ASSERT_GE(keys.size(), head.size() + 1);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + head.size()), head);
    EXPECT_EQ(keys.back(), "Midi Banks");
    // The head's last two keys are the first controller records, so the total is 21 - 2 + 107 + 1
    // = 127: the 19 setting keys, 107 controller keys, and Midi Banks.
    EXPECT_EQ(keys.size(), head.size() - 2 + 107 + 1);
    const std::string text = written(*configuration->get());
    // 28 characters: the header line and its newline.
    EXPECT_EQ(text.compare(0, 28, "Zentrova Configuration File\n"), 0);
    EXPECT_NE(text.find("\n{Damper Scale}{0.5}\n{Hold2 Scale}{2}\n"), std::string::npos);
    EXPECT_NE(text.find("\n{Flt Q}{71}\n"), std::string::npos);
    // Empty default banks are written as "<bank />", each on its own line after the key.
    EXPECT_NE(text.find("\n{Midi Banks}{\n<bank />\n"), std::string::npos);
}

TEST_F(ConfigurationFile, WriteThenReadIsTheIdentity)
{
    // The "~/mine" path checks that the home folder is expanded on read and that the expanded path
    // survives a rewrite.
    const std::string folders = "<folder name=\"Factory\" path=\"" + files.home() +
                                "/factory\"/><foldergroup name=\"Mine\"><folder path=\"~/mine\"/></foldergroup>";
    auto configuration = read("{Layout}{Large}\n{Knob Mode}{Linear}\n{Edit Mode}{CC Setup}\n{Effects Panel}{off}\n"
                              "{Tooltip Delay}{0.75}\n{Damper Scale}{0.123456789}\n{Hold2 Scale}{7.5}\n"
                              "{Inst Patch Folders}{" +
                              folders +
                              "}\n{FX Patch Folders}{<folder name=\"User\" path=\"/srv/fx\"/>}\n"
                              "{Inst Default Save Folder}{Inst/Factory}\n{FX Snapshot Folder}{FX/Shots}\n"
                              "{Inst Patch Memories}{Inst/A#1;;Inst/C#3;}\n{FX Patch Memories}{FX/X#9;FX/Y}\n"
                              "{Patch Format}{AU+RTAS}\n{Patch Convert}{both}\n"
                              "{Delete Original Patch On Convert}{on}\n{Linear Knob Mode Cursor Move}{off}\n"
                              "{Flt Q}{-1}\n{Volume}{12}\n"
                              "{Midi Banks}{<bank/><bank><program midi=\"3\" path=\"Inst/A/1\"/></bank>}\n");
    // Taken before the reset, whose release writes the file that first then captures.
    const Snapshot before(*configuration->get());
    EXPECT_EQ(before.controllers[8], 12);
    EXPECT_EQ(before.instFolders.find("~"), std::string::npos) << "the home folder is read back";
    configuration.reset();
    const std::string first = readTextFile(files.userConfigFile());

    // A new first acquisition reads the file just written; equal snapshots show nothing was lost
    // on the way.
    AcquiredConfiguration again;
    EXPECT_TRUE(Snapshot(*again.get()) == before);
    again.release();
    // Releasing again writes byte-identical text, so writing is stable too.
    EXPECT_EQ(readTextFile(files.userConfigFile()), first);
}

TEST_F(ConfigurationFile, OlderFolderKeyAndAnEmptyEffectListShareTheInstrumentFolders)
{
    // The older single folder key sets shared folders and fills the instrument list.
    auto configuration = read("{Patch Folders}{<folder name=\"Factory\" path=\"/a\"/>}\n");
    EXPECT_TRUE((*configuration)->getSharedFolders());
    EXPECT_EQ((*configuration)->getInstPatchFolders(), "<folder name=\"Factory\" path=\"/a\"/>");
    configuration.reset();

    // An empty FX list also means shared folders, and the FX list itself stays empty.
    configuration = read("{Inst Patch Folders}{<folder name=\"A\" path=\"/a\"/>}\n{FX Patch Folders}{}\n");
    EXPECT_TRUE((*configuration)->getSharedFolders());
    EXPECT_EQ((*configuration)->getFxPatchFolders(), "");
}

TEST_F(ConfigurationFile, AWriteKeepsWhatAnotherWriterChangedSinceTheFileWasRead)
{
    files.writeUserFile("{Knob Mode}{Circular}\n{Tooltip Delay}{0.5}\n{Edit Mode}{Keyboard}\n");
    AcquiredConfiguration configuration;
    // Changed after reading: hold2 only here, knob mode here and by the other writer.
    configuration->setHold2Scale(3.25f);
    configuration->setKnobMode(1);
    // The other deliverable, or another process, writes meanwhile: a knob
    // mode of its own, no tooltip delay, the cursor setting off, and the
    // scale it read.
    files.writeUserFile("{Knob Mode}{Linear}\n{Hold2 Scale}{2}\n{Linear Knob Mode Cursor Move}{off}\n");
    configuration.release();

    const AcquiredConfiguration written;
    // Changed only by this instance, so its value is the one written.
    EXPECT_EQ(written->getHold2Scale(), 3.25f);
    EXPECT_EQ(written->getKnobMode(), 1) << "a setting both changed is the later writer's";
    // Reads 0, matching the other file, which has no Tooltip Delay record; a zero delay is never
    // written as a record.
    EXPECT_EQ(written->getTooltipDelay(), 0);
    // The cursor setting only the other writer changed survives this write.
    EXPECT_FALSE(written->getLinearKnobCursorMove());
    EXPECT_EQ(written->getEditMode(), 0) << "what the other file lacks is kept";
}

TEST_F(ConfigurationFile, RecordsOnlyANewerBuildKnowsOutliveAChangeAndASave)
{
    // An unknown record with a value spanning two lines sits between known ones; it must come out
    // verbatim.
    files.writeUserFile("{Knob Mode}{Circular}\n{Future Setting}{first line\nsecond line}\n{Volume}{12}\n");
    PluginInstance plugin;
    plugin->getConfiguration()->setKnobMode(2);
    // A newer build writes a setting of its own meanwhile.
    writeTextFile(files.userConfigFile(), readTextFile(files.userConfigFile()) + "{Later Setting}{on}\n");
    plugin.close();

    const std::string written = readTextFile(files.userConfigFile());
    EXPECT_NE(written.find("{Knob Mode}{Linear}\n"), std::string::npos) << written;
    EXPECT_NE(written.find("{Future Setting}{first line\nsecond line}\n"), std::string::npos) << written;
    EXPECT_NE(written.find("{Later Setting}{on}\n"), std::string::npos) << written;
}

TEST_F(ConfigurationFile, AFailedWriteKeepsThePreviousFile)
{
    AcquiredConfiguration configuration;
    configuration->setKnobMode(1);
    ASSERT_EQ(configuration->save(), Configuration::kFileDone);
    const std::string previous = readTextFile(files.userConfigFile());

    // A disk that fills up halfway through the write.
    configuration->setKnobMode(2);
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring the
    // signal makes the write fail with an error instead.
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &saved);
    rlimit limit{}, original{};
    getrlimit(RLIMIT_FSIZE, &original);
    limit = original;
    // 64 bytes is far less than a full configuration, so the save cannot finish.
    limit.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &limit);
    const int result = configuration->save();
    // Limit and handler are restored before any check, so a failing expectation cannot leave later
    // writes cut short.
    setrlimit(RLIMIT_FSIZE, &original);
    sigaction(SIGXFSZ, &saved, nullptr);

    EXPECT_EQ(result, Configuration::kFileNotOpened);
    EXPECT_EQ(readTextFile(files.userConfigFile()), previous);
    int entries = 0;
    // Counts regular files beside the config file, skipping .lock files; the config file itself
    // must be the only one.
    for (const auto& entry : fs::directory_iterator(fs::path(files.userConfigFile()).parent_path()))
        entries += entry.is_regular_file() && entry.path().extension() != ".lock" ? 1 : 0;
    EXPECT_EQ(entries, 1) << "no half-written file is left beside it";
}

TEST_F(ConfigurationFile, AFailedWriteAtTheLastReleaseIsReported)
{
    RecordingAlerts alerts;
    const std::string preferences = fs::path(files.userConfigFile()).parent_path().string();
    AcquiredConfiguration configuration;
    configuration->setKnobMode(2);
    // A plain file where the Preferences folder was makes the save at release unable to create the
    // config file.
    fs::remove_all(preferences);
    writeTextFile(preferences, "a file where the folder was");
    configuration.release();
    // Exactly one alert, and its text names the file.
    ASSERT_EQ(alerts.titles, std::vector<std::string>{"Configuration Not Saved"});
    EXPECT_NE(alerts.texts[0].find(files.userConfigFile()), std::string::npos) << alerts.texts[0];
}

TEST_F(ConfigurationFile, WritingGoesToTheUsersFolderEvenWhenALocalFileWasRead)
{
    // A local config file is read (Circular reads as knob mode 0) and reported as the config file.
    writeTextFile(files.localConfigFile(), "Zentrova Configuration File\n{Knob Mode}{Circular}\n");
    AcquiredConfiguration configuration;
    EXPECT_EQ(configuration->getKnobMode(), 0);
    EXPECT_EQ(configuration->getSupportFiles().configFile, files.localConfigFile());
    // Removing the user folder checks that save creates it again.
    fs::remove_all(fs::path(files.userConfigFile()).parent_path());
    configuration->setKnobMode(1);
    EXPECT_EQ(configuration->save(), Configuration::kFileDone);
    EXPECT_TRUE(fs::exists(files.userConfigFile())) << "the Preferences folder is made";
    // The local file that was read is left exactly as it was.
    EXPECT_EQ(readTextFile(files.localConfigFile()), "Zentrova Configuration File\n{Knob Mode}{Circular}\n");
    // An explicit path in a missing folder gets no folders created: kFileNotOpened.
    EXPECT_EQ(configuration->save(files.home() + "/no/such/folder/x.sup"), Configuration::kFileNotOpened);
}

TEST_F(ConfigurationFile, ValuesWithTheFormatsDelimitersReadBackOrAreRefused)
{
    AcquiredConfiguration configuration;
    // Each path holds a delimiter of the record format or of XML, and all must read back unchanged
    // after a release and a fresh read.
    const std::vector<std::string> paths = {"Inst/Odd}Bank/P",  "two\nlines",   "semi;colon",
                                            "&#x41; stays",     "<a & \"b\" 'c'>", "{braces}"};
    for (std::size_t i = 0; i < paths.size(); ++i)
        ASSERT_TRUE(configuration->setMidiBankPath(0, static_cast<int>(i), paths[i]));
    // Memories with ';' or '}' are refused, leaving the setter false; one with '{' is accepted and
    // survives the round trip.
    EXPECT_FALSE(configuration->setPatchMemory(1, "Inst/A#x;y"));
    EXPECT_FALSE(configuration->setPatchMemory(1, "Inst/A#x}y"));
    EXPECT_TRUE(configuration->setPatchMemory(1, "Inst/A#x{y"));
    configuration->setKnobMode(2);
    configuration.release();

    AcquiredConfiguration again;
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(again->getMidiBankPath(0, static_cast<int>(i)), paths[i]);
    EXPECT_EQ(again->getPatchMemory(1), "Inst/A#x{y");
    EXPECT_EQ(again->getKnobMode(), 2);
}

TEST_F(ConfigurationFile, FolderPathsWithDelimitersKeepTheRecordsAfterThem)
{
    // Support folders whose path holds the file's and XML's special characters.
    const std::string data = files.home() + "/da}ta;&\"x";
    // The default folders are built under this path, as the check at the end shows, so '}', ';',
    // '&' and '"' reach the written folder lists.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::string instFolders;
    {
        AcquiredConfiguration configuration;
        instFolders = configuration->getInstPatchFolders();
        EXPECT_EQ(PatchConfiguration::defaultFolderName(instFolders), "");
        configuration->setHold2Scale(5.0f);
    }
    AcquiredConfiguration again;
    EXPECT_EQ(again->getHold2Scale(), 5.0f) << "the records after the folder lists are intact";
    // The default save and snapshot folders, written after the folder lists, read back intact.
    EXPECT_EQ(again->getDefaultSaveFolder(true), "FX");
    EXPECT_EQ(again->getSnapshotFolder(false), "Inst/Snapshots");
    const std::string read = again->getInstPatchFolders();
    EXPECT_NE(read.find("Vorlix/Zentrova2/Patches/Instrument"), std::string::npos) << read;
    EXPECT_EQ(read.find('}'), std::string::npos) << "kept as a character reference";
}

TEST_F(ConfigurationFile, NumbersIgnoreTheProcesssLocale)
{
    // A global locale with ',' as decimal point; reading and writing must still use '.'.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    auto configuration = read("{Damper Scale}{0.25}\n{Tooltip Delay}{2.5}\n");
    EXPECT_EQ((*configuration)->getDamperScale(), 0.25f);
    EXPECT_EQ((*configuration)->getTooltipDelay(), 2500);
    (*configuration)->setHold2Scale(1.75f);
    const std::string text = written(*configuration->get());
    // Restored before the checks, so a failing expectation cannot leave the locale set for the
    // tests that follow.
    std::locale::global(saved);
    EXPECT_NE(text.find("{Damper Scale}{0.25}\n{Hold2 Scale}{1.75}\n"), std::string::npos);
    EXPECT_NE(text.find("{Tooltip Delay}{2.5}\n"), std::string::npos);
}

TEST_F(ConfigurationFile, AByteOrderMarkAndBlankLinesBeforeTheHeaderAreHarmless)
{
    // A byte order mark, then a CRLF line, a whitespace-only line and an empty line come before
    // the header.
    writeTextFile(files.userConfigFile(),
                  "\xEF\xBB\xBF\r\n \t\n\nZentrova Configuration File\r\n{Knob Mode}{Linear}\n{Flt Q}{71}\n"
                  "{Midi Banks}{<bank><program midi=\"3\" path=\"FX/A/1\"/></bank>}\n");
    AcquiredConfiguration configuration;
    EXPECT_EQ(configuration->getKnobMode(), 2);
    EXPECT_EQ(configuration->getMidiController(1), 71);
    EXPECT_EQ(configuration->getMidiBankPath(0, 3), "FX/A/1");
    configuration.release();

    // A new acquisition after the last release reads the file that release wrote.
    AcquiredConfiguration again;
    EXPECT_EQ(again->getKnobMode(), 2) << "the settings outlive the last release";
    EXPECT_EQ(again->getMidiController(1), 71);
    EXPECT_EQ(again->getMidiBankPath(0, 3), "FX/A/1");
}

TEST_F(ConfigurationFile, AFileThatCouldNotBeReadIsKeptBesideTheNewOne)
{
    const std::string file = files.userConfigFile();
    // Not the header the reader expects, so knob mode keeps -1.
    const std::string garbled = "Zentrova Configuraton File\n{Knob Mode}{Linear}\n";
    writeTextFile(file, garbled);
    {
        AcquiredConfiguration configuration;
        EXPECT_EQ(configuration->getKnobMode(), -1);
        configuration->setKnobMode(1);
    }
    // The unread file is kept as "._bk" while a new file takes its place.
    EXPECT_EQ(readTextFile(file + "._bk"), garbled);
    AcquiredConfiguration written;
    EXPECT_EQ(written->getKnobMode(), 1) << "the new file is written all the same";
    written.release();
    // This time the file was read, so replacing it makes no "._bk2".
    EXPECT_FALSE(fs::exists(file + "._bk2")) << "a file that was read needs no backup";

    // Too large to be read; the backup is the file itself, never copied, and
    // no earlier backup is overwritten.
    writeTextFile(file, "Zentrova Configuration File\n{Knob Mode}{Linear}\n");
    // 65 MiB is more than the reader takes, so reading fails and knob mode stays -1.
    fs::resize_file(file, 65u << 20);
    struct stat original;
    ASSERT_EQ(::stat(file.c_str(), &original), 0);
    {
        AcquiredConfiguration configuration;
        EXPECT_EQ(configuration->getKnobMode(), -1);
        configuration->setKnobMode(0);
    }
    struct stat kept;
    ASSERT_EQ(::stat((file + "._bk2").c_str(), &kept), 0);
    // Same inode and size: the oversized file was renamed to "._bk2", not copied, while "._bk"
    // still holds the earlier one.
    EXPECT_EQ(kept.st_ino, original.st_ino);
    EXPECT_EQ(kept.st_size, original.st_size);
    EXPECT_EQ(readTextFile(file + "._bk"), garbled);
    // The new file is an ordinary small one.
    EXPECT_LT(fs::file_size(file), 1u << 20);

    // Where a folder stands in the file's place nothing is written.
    fs::remove(file);
    // With a folder at the file's path, save reports kFileNotOpened and the folder is left in
    // place.
    fs::create_directory(file);
    AcquiredConfiguration configuration;
    configuration->setKnobMode(2);
    EXPECT_EQ(configuration->save(), Configuration::kFileNotOpened);
    configuration.release();
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(ConfigurationFile, AFileThatCannotBeReadIsLeftAsItIsAndToldOnce)
{
    // A folder in the file's place cannot be read as a file, not even by the
    // superuser, as a file the user has no permission to read cannot.
    const std::string file = files.userConfigFile();
    // A folder with content inside stands in for an unreadable file.
    fs::create_directory(file);
    writeTextFile(file + "/inside", "kept");
    RecordingAlerts alerts;
    {
        AcquiredConfiguration configuration;
        EXPECT_EQ(configuration->getKnobMode(), -1);
        configuration->setKnobMode(2);
    }
    AcquiredConfiguration again;
    again.release();
    // Alerts here are deferred: none at acquisition and none at release.
    EXPECT_TRUE(alerts.naming(file).empty()) << "no alert before an editor opens, none at the release";
    // Delivers the pending notice once, though two acquisitions met the same unreadable path.
    showDeferredAlerts();
    const std::vector<std::string> told = alerts.naming(file);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Configuration Not Read: " + file + " cannot be read (it is a folder)", 0), 0u) << told[0];
    EXPECT_EQ(readTextFile(file + "/inside"), "kept");
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        beside.push_back(entry.path().filename().string());
    // Only the folder remains: no backup and no new file beside it.
    EXPECT_EQ(beside, std::vector<std::string>{"com.vorlixworks.Zentrova2.sup"}) << "no backup, no new file";
}

TEST_F(ConfigurationFile, WritingThroughALinkKeepsTheLinkAndTheFilesMode)
{
    const std::string real = files.home() + "/kept/settings.sup";
    fs::create_directories(files.home() + "/kept");
    writeTextFile(real, "Zentrova Configuration File\n{Knob Mode}{Circular}\n");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // The user config path is a relative link to a file in another folder.
    fs::create_symlink("../kept/settings.sup", files.userConfigFile());
    {
        AcquiredConfiguration configuration;
        EXPECT_EQ(configuration->getKnobMode(), 0);
        configuration->setKnobMode(2);
    }
    // The save rewrites the target's contents, keeping the link and its relative text, as well as
    // the target's 0600 mode.
    EXPECT_TRUE(fs::is_symlink(files.userConfigFile()));
    EXPECT_EQ(fs::read_symlink(files.userConfigFile()), "../kept/settings.sup");
    EXPECT_NE(readTextFile(real).find("{Knob Mode}{Linear}\n"), std::string::npos);
    struct stat status;
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}
