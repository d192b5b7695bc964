/*
 * Tests of the editor object, run without a display. The fixture makes one plug-in instance
 * through the plug-in entry point, in a temporary home whose configuration picks the "Regular"
 * window and keyboard edit mode, with small images added under the names the layout asks for. The
 * tests drive the editor through valueChanged with its numeric tags, through its controls, through
 * MIDI events given to processEvents, and through drops on its frame. They then check what reached
 * the host callback, which is collected in hostCalls, and what the configuration and controls
 * hold. Many checks depend on idle, where queued host values, learned controllers and pending
 * alerts are applied.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Source/Flavour.h"
#include "Source/entry/PluginEntry.h"
#include "Source/Zentrova.h"
#include "Source/shared/Alerts.h"
#include "Source/state/ZentrovaState.h"
#include "editor/ZentrovaEditor.h"
#include "editor/layout/GuiInfo.h"
#include "editor/widgets/Widget.h"
#include "patches/ChunkBuffer.h"
#include "patches/Configuration.h"
#include "patches/HarmonicList.h"
#include "editor/widgets/WidgetFactory.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/RecordingAlerts.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TimeBudget.h"
#include "tests/support/WidgetFixtures.h"
#include "Source/shared/BundleLocation.h"
#include "toolkit/CBitmap.h"
#include "toolkit/CControl.h"
#include "toolkit/CDialogFrame.h"
#include "toolkit/CFileSelectorPanel.h"
#include "toolkit/CFrame.h"
#include "toolkit/CListDragContainer.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CTextLabel.h"

namespace
{
// Four characters packed one per byte, the first in the high byte; a control's getAttribute with
// this id yields its tooltip text and that text's size.
constexpr std::uint32_t kTooltipId = ('c' << 24) | ('v' << 16) | ('t' << 8) | 't';

using HostCall = std::tuple<VstInt32, VstInt32, float>;
// Global because the host callback is a plain function with no pointer of its own; SetUp clears
// it, and some tests clear it again just before the part they check.
std::vector<HostCall> hostCalls;

// Host callback that answers the version query and records only automate, begin-edit and end-edit
// calls; every other opcode gets 0.
VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
        hostCalls.emplace_back(opcode, index, opt);
    return 0;
}

// The heap's bytes in use, mapped chunks included. The thread's cache of
// small freed chunks counts as in use: every one of its bins is filled
// first, so that two readings differ only by what is really held.
std::size_t heapInUse()
{
    // Sizes 24, 40, … 1032 are 64 sizes, seven chunks each, 448 in all. Freeing them fills the
    // per-thread cache, so the cache is full at every reading and does not shift the totals.
    std::vector<void*> chunks;
    for (std::size_t size = 24; size <= 1032; size += 16)
        for (int i = 0; i < 7; ++i)
            chunks.push_back(std::malloc(size));
    for (void* chunk : chunks)
        std::free(chunk);
    // uordblks counts bytes in allocated heap chunks and hblkhd bytes in chunks mapped on their
    // own, so both small and large allocations are included.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Records nothing, so instances made with it, including those made on another thread, never touch
// hostCalls.
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The controller box needs only its text here.
class TextBox : public Widget
{
public:
    TextBox(ticpp::Element* element, CViewContainer* parent, CFrame* frame, ZentrovaEditor* editor, GuiInfo& info)
        : Widget(element, parent, frame, editor, info)
    {
    }
    // The layout's MIDI number boxes become TextBox objects, so a test can set their text and the
    // editor reads it back through getText.
    void setText(const std::string& text) override { m_text = text; }
    std::string getText() const override { return m_text; }

private:
    std::string m_text;
};

// Has the signature registerType expects; the factory calls it for each TextEdit element in the
// layout.
Widget* makeTextBox(ticpp::Element* element, CViewContainer* parent, CFrame* frame, ZentrovaEditor* editor,
                    GuiInfo& info)
{
    return new TextBox(element, parent, frame, editor, info);
}

// One plug-in in a temporary home whose configuration names the window
// configuration and edit mode to open with.
// Harmonic list records of count waves with levels of their own.
std::string harmonicRecords(int count, int first = 0)
{
    // Each record is "{Wave i}{lo hi 0 0 …}", with lo = i % 256 and hi = i / 256, so every wave's
    // levels differ; for example i = 300 gives "{Wave 300}{44 1 0 …}". The levels from index 2 up
    // to Harmonics::kCount − 1 are all zero. first offsets the indexes, so files written one after
    // another do not repeat a wave.
    std::string text;
    for (int i = first; i < first + count; ++i)
    {
        text += "{Wave " + std::to_string(i) + "}{" + std::to_string(i % 256) + " " + std::to_string(i / 256);
        for (int level = 2; level < Harmonics::kCount; ++level)
            text += " 0";
        text += "}\n";
    }
    return text;
}

// SetUp writes the configuration before it makes the instance, because getRect and getLayoutName
// already report the configured window before any open.
class EditorObject : public testing::Test
{
protected:
    void SetUp() override
    {
        // The vector is global, so calls recorded by an earlier test would still be in it.
        hostCalls.clear();
        WidgetFactory::registerTypes();
        // Layout elements of type TextEdit are built by makeTextBox instead of a platform text
        // field.
        WidgetFactory::registerType("TextEdit", &makeTextBox);
        images.add("1024_Fullsweep_knob", 30, 30, 64);
        images.add("1024_Learn_btn", 16, 8, 2);
        images.add("1024_Bend_And_Mod_bkgd", 120, 80);
        images.add("1024_Effects_bkgd", 120, 80);
        images.add("1024_Wheel", 20, 60, 64);
        const std::string preferences = home.path() + "/.config";
        // The file sits in the temporary home, so the tests never see a real user's settings.
        std::ofstream(preferences + "/com.vorlixworks.Zentrova2.sup")
            << "Zentrova Configuration File\n{Layout}{Regular}\n{Edit Mode}{Keyboard}\n";
        effect = createPluginInstance(&recordingHost, effectFlavour());
        ASSERT_NE(effect, nullptr);
        // The instance's object is an AudioEffect and must be cast through that type to reach
        // Zentrova.
        plugin = static_cast<Zentrova*>(static_cast<AudioEffect*>(effect->object));
        editor = static_cast<ZentrovaEditor*>(plugin->getEditor());
        config = plugin->getConfiguration();
    }
    void TearDown() override
    {
        // effect is null if SetUp failed early; the configuration test closes it and assigns a new
        // one, and that new instance is the one closed here.
        if (effect)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }

    std::int64_t tagOf(const std::string& name) { return editor->getGuiInfo().tagOf(name); }
    CControl* control(const std::string& name)
    {
        // Null both when the name is not found and when the view found is not a CControl.
        return dynamic_cast<CControl*>(editor->getGuiInfo().findControl(name));
    }
    Widget* widget(const std::string& name) { return editor->getGuiInfo().findWidget(name); }
    void controller(int number, int value)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        // Status 0xB0 is a MIDI control change on the first channel; the next two bytes are the
        // controller number and its value.
        event.midiData[0] = static_cast<char>(0xB0);
        event.midiData[1] = static_cast<char>(number);
        event.midiData[2] = static_cast<char>(value);
        // A list of one event; only the first slot of the array is used.
        VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
        plugin->processEvents(&list);
    }
    void programChange(int program)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        // Status 0xC0 is a program change, and it carries a single data byte.
        event.midiData[0] = static_cast<char>(0xC0);
        event.midiData[1] = static_cast<char>(program);
        VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
        plugin->processEvents(&list);
    }

    TemporaryHome home;
    ImageBundle images;
    AEffect* effect = nullptr;
    Zentrova* plugin = nullptr;
    ZentrovaEditor* editor = nullptr;
    Configuration* config = nullptr;
};
} // namespace

TEST_F(EditorObject, ChoosesTheConfiguredWindowBeforeAnyDisplayAndOpensWithoutOne)
{
    ERect* rect = nullptr;
    // The rectangle is available before open and gives the Regular window's 1024 by 386.
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(editor->getLayoutName(), "Regular");
    EXPECT_EQ(rect->right, 1024);
    EXPECT_EQ(rect->bottom, 386);
    // A null parent still builds the frame and its controls, which lets the rest of the suite run
    // with no window.
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_TRUE(editor->isOpen());
    ASSERT_NE(control("FilterFreq"), nullptr);
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getMonitoredView(), nullptr);
}

TEST_F(EditorObject, AWindowSizeChosenWhereTheHostCannotResizeComesWithTheNextOpen)
{
    ASSERT_TRUE(editor->open(nullptr));
    auto* sizes = dynamic_cast<COptionMenu*>(control("LayoutSelector"));
    ASSERT_NE(sizes, nullptr);
    // Item 2 of the size menu is the 1600-wide window; idle is where the editor acts on the
    // choice.
    sizes->setCurrent(2);
    editor->valueChanged(static_cast<VstInt32>(tagOf("LayoutSelector")), sizes, 2.0f);
    editor->idle();
    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect->right, 1600) << "a host asks for the new size";
    // The host cannot resize here, so the open frame keeps 1024 and only the next open uses 1600.
    EXPECT_EQ(editor->getFrame()->getWidth(), 1024) << "the open window keeps its own";
    editor->close();
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->getFrame()->getWidth(), 1600);
}

TEST_F(EditorObject, AControlEditReachesTheHostBracketedByTheSameIndexAndOtherTagsStayInside)
{
    ASSERT_TRUE(editor->open(nullptr));
    CControl* knob = control("FilterFreq");
    ASSERT_NE(knob, nullptr);
    const auto tag = static_cast<VstInt32>(tagOf("FilterFreq"));
    knob->beginEdit();
    knob->setValue(0.7f);
    knob->getListener()->valueChanged(knob);
    knob->endEdit();
    // A begin and end on tag 170 reach the host not at all: expected holds only the knob's three
    // calls.
    editor->beginEdit(170);
    editor->endEdit(170);
    const std::vector<HostCall> expected = {
        {audioMasterBeginEdit, tag, 0.0f}, {audioMasterAutomate, tag, 0.7f}, {audioMasterEndEdit, tag, 0.0f}};
    EXPECT_EQ(hostCalls, expected);
    EXPECT_FLOAT_EQ(plugin->getParameter(tag), 0.7f);
}

TEST_F(EditorObject, HostValuesMoveTheControlsAtTheNextIdleAndAFullLaneRefreshesThemAll)
{
    ASSERT_TRUE(editor->open(nullptr));
    CControl* knob = control("FilterFreq");
    const auto tag = static_cast<VstInt32>(tagOf("FilterFreq"));
    plugin->setParameter(tag, 0.25f);
    // plugin->setParameter only queues the value for the editor; the control is moved at idle.
    EXPECT_NE(knob->getValue(), 0.25f) << "only the idle touches the controls";
    editor->idle();
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);

    // A tag with kLearnedFlag set is applied to the same control as the plain tag.
    editor->postToGui(1, tag | ZentrovaEditor::kLearnedFlag, 0.5f);
    editor->idle();
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f) << "a learned controller's item applies as any other";

    // So many editor pushes that some are refused. The plug-in's next value must still show after
    // idle, and no earlier 0.1 may be left in its place.
    for (int i = 0; i < 2100; ++i)
        editor->setParameter(tag, 0.1f);
    plugin->setParameter(tag, 0.9f);
    editor->idle();
    EXPECT_FLOAT_EQ(knob->getValue(), 0.9f) << "a refused push leaves no stale value";
}

TEST_F(EditorObject, PanelsFollowTheEditModeAndMidiEditPartsComeOnce)
{
    ASSERT_TRUE(editor->open(nullptr));
    Widget* bendAndMod = widget("BendAndMod");
    ASSERT_NE(bendAndMod, nullptr);
    EXPECT_TRUE(bendAndMod->isVisible());
    // Tag 155 is the edit-mode knob, split into quarters of its range: 0 is keyboard, 1/3 is the
    // first wave, 2/3 the second, and 1 is controller set-up.
    editor->valueChanged(155, nullptr, 1.0f / 3.0f);
    EXPECT_EQ(editor->getEditMode(), 1);
    EXPECT_EQ(editor->getHarmonicEditWave(), 0);
    EXPECT_FALSE(bendAndMod->isVisible());
    editor->valueChanged(155, nullptr, 2.0f / 3.0f);
    EXPECT_EQ(editor->getHarmonicEditWave(), 1);
    editor->valueChanged(155, nullptr, 1.0f);
    EXPECT_TRUE(editor->isInMidiEditMode());
    EXPECT_TRUE(bendAndMod->isVisible());
    // Entering MIDI edit mode a second time must not add a second set of learn buttons or number
    // boxes.
    editor->enterMidiEditMode();
    Widget* knob = widget("FilterFreq");
    ASSERT_NE(knob->getLearnButton(), nullptr);
    EXPECT_EQ(knob->getMidiNumber(), config->getMidiController(static_cast<int>(tagOf("FilterFreq"))));
    editor->valueChanged(155, nullptr, 0.0f);
    EXPECT_FALSE(editor->isInMidiEditMode());

    Widget* effects = widget("EffectsPanel");
    ASSERT_NE(effects, nullptr);
    // Index 0 hides the effects panel; indexes 1 to 3 show it.
    for (int index : {0, 1, 2, 3})
    {
        editor->setEffectsPanel(index);
        EXPECT_EQ(effects->isVisible(), index != 0) << index;
    }
}

TEST_F(EditorObject, LearnBindsTheNextControllerOnTheEditorsThreadWithoutApplyingIt)
{
    ASSERT_TRUE(editor->open(nullptr));
    editor->valueChanged(155, nullptr, 1.0f);
    const auto freq = static_cast<int>(tagOf("FilterFreq"));
    const auto q = static_cast<int>(tagOf("FilterQ"));
    Widget* freqWidget = widget("FilterFreq");

    // Learn buttons use tag 381 plus the parameter; pressing a second one moves the target and
    // lets the first button up.
    editor->valueChanged(381 + freq, nullptr, 1.0f);
    EXPECT_EQ(plugin->getMidiLearnTarget(), freq);
    editor->valueChanged(381 + q, nullptr, 1.0f);
    EXPECT_EQ(plugin->getMidiLearnTarget(), q);
    EXPECT_EQ(dynamic_cast<CControl*>(freqWidget->getLearnButton()->getControl())->getValue(), 0.0f)
        << "a second learn button lets the first up";
    editor->valueChanged(381 + q, nullptr, 0.0f);
    EXPECT_EQ(plugin->getMidiLearnTarget(), -1) << "switching learn off cancels it";

    editor->valueChanged(381 + freq, nullptr, 1.0f);
    const float before = plugin->getParameter(freq);
    // processEvents receives the controller while learn is pending, but the binding is made only
    // at the next idle, on the editor's thread.
    controller(20, 3);
    EXPECT_NE(config->getMidiController(freq), 20) << "bound only at the editor's idle";
    editor->idle();
    EXPECT_EQ(config->getMidiController(freq), 20);
    EXPECT_EQ(freqWidget->getMidiNumber(), 20);
    EXPECT_EQ(editor->getPendingLearnParameter(), -1);
    EXPECT_EQ(plugin->getParameter(freq), before) << "the teaching controller moves nothing";

    editor->valueChanged(381 + q, nullptr, 1.0f);
    // Controller 1, the modulation wheel, is refused, so the parameter stays pending.
    editor->bindMidiLearn(1);
    editor->idle();
    EXPECT_EQ(editor->getPendingLearnParameter(), q) << "the modulation wheel is refused, learn stays";

    Widget* qWidget = widget("FilterQ");
    const int previous = config->getMidiController(q);
    qWidget->getEditBox()->setText("1");
    // Number boxes use tag 190 plus the parameter. A refused "1" puts the old number back in the
    // box, while "20" takes the controller from FilterFreq, whose box then shows −1.
    editor->valueChanged(190 + q, nullptr, 0.0f);
    EXPECT_EQ(qWidget->getMidiNumber(), previous) << "a refused box shows its controller again";
    qWidget->getEditBox()->setText("20");
    editor->valueChanged(190 + q, nullptr, 0.0f);
    EXPECT_EQ(freqWidget->getMidiNumber(), -1) << "the parameter that lost the controller shows none";
}

TEST_F(EditorObject, TheConfiguredKnobModeOverridesTheHostsUntilSystemDefault)
{
    ASSERT_TRUE(editor->open(nullptr));
    // While the configuration holds −1, the host's mode is used; a configured 0 wins over any
    // later host setting.
    editor->setKnobMode(2);
    EXPECT_EQ(editor->getKnobMode(), 2);
    config->setKnobMode(0);
    EXPECT_EQ(editor->getKnobMode(), 0);
    editor->setKnobMode(1);
    EXPECT_EQ(editor->getKnobMode(), 0);
    config->setKnobMode(-1);
    EXPECT_EQ(editor->getKnobMode(), 1);
}

TEST_F(EditorObject, SystemDefaultIsLinearUntilAHostSetsAKnobModeEvenCircular)
{
    ASSERT_TRUE(editor->open(nullptr));
    // Before any host setting the mode is 2; a host's 0 is then taken as given.
    EXPECT_EQ(editor->getKnobMode(), 2);
    editor->setKnobMode(0);
    EXPECT_EQ(editor->getKnobMode(), 0);
}

TEST_F(EditorObject, TheSaveDialogPicksFormatsByExtensionAndShiftStartsInTheLastFolder)
{
    ASSERT_TRUE(editor->open(nullptr));
    const std::string folder = home.path() + "/saved";
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::string, std::string>> asked;
    std::string answer = folder + "/Warm Pad.aupreset";
    // The chooser stands in for the platform dialog; it records each title and starting folder and
    // returns answer, and an empty answer counts as a cancel.
    editor->setSaveFileChooser([&](const std::string& title, const std::string& initial) {
        asked.emplace_back(title, initial);
        return answer;
    });
    // Tag 167 saves; the ".aupreset" extension picks that format, and no .fxp is written beside
    // it.
    editor->valueChanged(167, nullptr, 1.0f);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Warm Pad.aupreset"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Warm Pad.fxp"));
    EXPECT_EQ(editor->getLastSaveFolder(), folder);

    answer = folder + "/Bass.FXP";
    // The 0x10 bit in the value is Shift, which starts the dialog in the last save folder. The
    // upper-case ".FXP" is still saved as Bass.fxp.
    editor->valueChanged(167, nullptr, static_cast<float>(0x10 | 1));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Bass.fxp"));
    // With the 0x40 bit the dialog is titled "Move Patch File"; the fourth call returns an empty
    // answer.
    editor->valueChanged(167, nullptr, static_cast<float>(0x40 | 1));
    answer.clear();
    editor->valueChanged(167, nullptr, 1.0f);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].first, "Save Patch File");
    EXPECT_EQ(asked[1].second, folder) << "Shift starts in the last folder";
    EXPECT_EQ(asked[2].first, "Move Patch File");
    EXPECT_EQ(editor->getLastSaveFolder(), folder) << "a cancelled dialog changes nothing";
}

TEST_F(EditorObject, TheSaveDialogSaysWhyItRefusesANameAndSavesNothing)
{
    FakePlatform platform;
    ASSERT_TRUE(editor->open(platform.parentWindow()));
    const std::string folder = home.path() + "/saved";
    // A folder named "Sub.fxp", so typing "Sub" gets the extension added and collides with it.
    std::filesystem::create_directories(folder + "/Sub.fxp");
    FakePlatformWindow* owner = FakePlatform::windowOf(editor->getFrame());
    std::vector<std::string> said;
    // Runs while the dialog is modal, and the test acts there as the user would.
    owner->onModalDialog = [&](CFrame* frame) {
        auto* dialog = static_cast<CDialogFrame*>(frame);
        dialog->idle();
        auto* panel = static_cast<CFileSelectorPanel*>(dialog->getView(0));
        panel->changeDirectory(folder);
        CTextLabel* message = nullptr;
        // The message label is picked out by its rectangle among the panel's views.
        for (std::int64_t i = 0; CView* view = panel->getView(i); ++i)
            if (view->isTypeOf("CTextLabel") && view->getViewSize() == CFileSelectorPanel::messageRect())
                message = static_cast<CTextLabel*>(view);
        // The name field has the keys from the opening on, and again after
        // each refusal; a name taken ends the dialog.
        for (const char* name : {"", "   ", "  .fxp", "..", "Pads/Warm", "Sub"})
        {
            FakePlatformWindow* window = FakePlatform::windowOf(dialog);
            // Stops once the dialog has a result, or if the dialog no longer holds exactly one
            // text field.
            if (owner->dialogResult != 0 || window->textFields.size() != 1)
                break;
            window->textFields.back()->text = name;
            // Return in the name field submits the name, and the message left afterwards is
            // recorded as the dialog's answer.
            window->textFields.back()->listener->onTextFieldCommand(PlatformTextFieldListener::kReturn);
            said.push_back(message && message->getText() ? message->getText() : "");
        }
        // Closes a dialog still open after the last name, so valueChanged can return.
        if (owner->dialogResult == 0)
            dialog->end(0);
    };
    editor->valueChanged(167, nullptr, 1.0f);
    const std::string blank = "Type a name to save the file under.";
    EXPECT_EQ(said, (std::vector<std::string>{blank, blank, blank, "A file cannot be named \"..\".",
                                              "A name cannot contain \"/\".", "A folder has that name."}));
    // Only the Sub.fxp folder is left: no refused name wrote a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "nothing beside the folder";
}

TEST_F(EditorObject, TooltipsFileEntriesAttachToTheirControlsTheLaterWinning)
{
    const std::string content = config->getSupportFiles().contentFolder;
    ASSERT_FALSE(content.empty());
    std::filesystem::create_directories(content);
    // The entry with no control and the one naming an unknown control are skipped; the second
    // FilterFreq entry replaces the first.
    std::ofstream(content + "/tooltips.xml")
        << "<tooltips><tooltip control=\"FilterFreq\">first</tooltip><tooltip>no control</tooltip>"
           "<tooltip control=\"Nothing\">x</tooltip><tooltip control=\"FilterFreq\">Cut-off</tooltip></tooltips>";
    ASSERT_TRUE(editor->open(nullptr));
    char text[32] = {};
    std::int64_t size = 0;
    ASSERT_TRUE(control("FilterFreq")->getAttribute(kTooltipId, sizeof text, text, size));
    // "Cut-off" is seven characters, plus its terminating null.
    EXPECT_EQ(size, 8);
    EXPECT_STREQ(text, "Cut-off");
}

TEST_F(EditorObject, ATooltipsFileThatIsAPipeOrADeviceIsSkippedForTheLayoutsTooltips)
{
    const std::string content = config->getSupportFiles().contentFolder;
    std::filesystem::create_directories(content);
    const std::string path = content + "/tooltips.xml";
    auto showsTheLayoutsTooltip = [&] {
        char text[64] = {};
        std::int64_t size = 0;
        ASSERT_TRUE(control("FilterFreq")->getAttribute(kTooltipId, sizeof text, text, size));
        EXPECT_STREQ(text, "Filter cutoff frequency");
        // Closing here lets the next open read the tooltips again.
        editor->close();
    };
    // Opening a FIFO for reading blocks until some process opens it for writing.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // An opening stuck on the pipe waits for a writer: the watchdog's.
    EXPECT_TRUE(endsUnaided([&] { ASSERT_TRUE(editor->open(nullptr)); },
                            [&] {
                                int fd = -1;
                                // A non-blocking write open of a FIFO fails while no reader has it
                                // open, so this loop spins until the editor's open has reached the
                                // pipe, then lets it go on.
                                while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
                                    std::this_thread::yield();
                                ::close(fd);
                            }))
        << "the opening waited for a writer to open the pipe";
    showsTheLayoutsTooltip();
    std::filesystem::remove(path);
    // A device in place of the file must also leave the layout's own tooltips in use.
    std::filesystem::create_symlink("/dev/zero", path);
    ASSERT_TRUE(editor->open(nullptr));
    showsTheLayoutsTooltip();
}

TEST_F(EditorObject, OpeningAndClosingAgainKeepsNoMemory)
{
    auto cycle = [this](int times) {
        for (int i = 0; i < times; ++i)
        {
            ASSERT_TRUE(editor->open(nullptr));
            editor->close();
        }
    };
    // The first five cycles take whatever is allocated only once, so the readings compare
    // steady-state cycles.
    cycle(5);
    const std::size_t before = heapInUse();
    cycle(40);
    const std::size_t after = heapInUse();
    // 40 further opens and closes must keep fewer than 8 KiB between them.
    EXPECT_LT(after, before + 8 * 1024) << "bytes kept by 40 opens: " << after - before;
}

TEST_F(EditorObject, FurtherEditorsShareTheImagesAndTheLastCloseKeepsNoMemory)
{
    // The built bundle's images, real-sized.
    BundleLocation::setPath(BundleLocation::fromLibraryPath(ZENTROVA_EFFECT_PLUGIN_PATH));
    // The second instance is made before the first reading, so only the two editors' own memory
    // lies between readings.
    AEffect* other = createPluginInstance(&quietHost, effectFlavour());
    ASSERT_NE(other, nullptr);
    auto* second = static_cast<ZentrovaEditor*>(static_cast<AudioEffect*>(other->object)->getEditor());
    const std::size_t before = heapInUse();
    ASSERT_TRUE(editor->open(nullptr));
    const std::size_t one = heapInUse();
    ASSERT_TRUE(second->open(nullptr));
    const std::size_t two = heapInUse();
    CBitmap* background = editor->getGuiInfo().bitmaps().getBitmap("1024_Background");
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->getSurface(), nullptr);
    // Both editors draw the same background surface rather than one each.
    EXPECT_EQ(background->getSurface(), second->getGuiInfo().bitmaps().getBitmap("1024_Background")->getSurface());
    second->close();
    editor->close();
    const std::size_t after = heapInUse();
    other->dispatcher(other, effClose, 0, 0, nullptr, 0.0f);
    // A second editor adds under 2 MiB, and under 1 MiB is kept once both have closed.
    EXPECT_LT(two, one + (2u << 20)) << "bytes added by the second editor: " << two - one;
    EXPECT_LT(after, before + (1u << 20)) << "bytes kept after both closed: " << after - before;
}

TEST_F(EditorObject, PatchKeysAreUsedAndOthersPassToTheHost)
{
    ASSERT_TRUE(editor->open(nullptr));
    // '+', '-' and '1' are patch keys and are taken; 'q' goes back to the host.
    for (char used : {'+', '-', '1'})
    {
        VstKeyCode key{used, 0, 0};
        EXPECT_TRUE(editor->onKeyDown(key)) << used;
    }
    VstKeyCode other{'q', 0, 0};
    EXPECT_FALSE(editor->onKeyDown(other));
}

TEST_F(EditorObject, AChunkWithoutAPatchMarksTheStateEmpty)
{
    ZentrovaState& state = plugin->getStateHandler().getCurrentState();
    ChunkBuffer chunk;
    ASSERT_EQ(chunk.assignCompressed("<zentrova version=\"2.0\"/>"), 0);
    // A chunk with no patch element is not read as a patch and sets m_empty; one with a patch
    // clears it.
    EXPECT_FALSE(state.readChunkXml(chunk, true, false, true));
    EXPECT_TRUE(state.m_empty);
    ASSERT_EQ(chunk.assignCompressed("<zentrova version=\"2.0\"><patch name=\"p\"/></zentrova>"), 0);
    EXPECT_TRUE(state.readChunkXml(chunk, true, false, true));
    EXPECT_FALSE(state.m_empty);
}

TEST_F(EditorObject, SecondWaveBarsEditTheirOwnParametersFromBeginToEnd)
{
    ASSERT_TRUE(editor->open(nullptr));
    // In the second wave's edit mode, the bar at tag 107 + 5 is reported to the host as parameter
    // 136, with the same index throughout the begin, automate and end.
    editor->valueChanged(155, nullptr, 2.0f / 3.0f);
    hostCalls.clear();
    editor->beginEdit(107 + 5);
    editor->valueChanged(107 + 5, nullptr, 0.5f);
    editor->endEdit(107 + 5);
    const std::vector<HostCall> expected = {
        {audioMasterBeginEdit, 136, 0.0f}, {audioMasterAutomate, 136, 0.5f}, {audioMasterEndEdit, 136, 0.0f}};
    EXPECT_EQ(hostCalls, expected);
}

TEST_F(EditorObject, HostValuesFromAnotherThreadDuringIdlesEndOnTheLastValue)
{
    ASSERT_TRUE(editor->open(nullptr));
    const auto tag = static_cast<VstInt32>(tagOf("FilterFreq"));
    std::atomic<bool> done{false};
    // 300 values, one a millisecond, while this thread idles; the last value, 0.42, comes after
    // all of them.
    std::thread automation([&] {
        for (int i = 0; i < 300; ++i)
        {
            plugin->setParameter(tag, static_cast<float>(i % 100) / 100.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        plugin->setParameter(tag, 0.42f);
        done = true;
    });
    while (!done)
        editor->idle();
    automation.join();
    // A value posted after the final idle of the loop is shown by this one.
    editor->idle();
    EXPECT_FLOAT_EQ(control("FilterFreq")->getValue(), 0.42f);
}

TEST_F(EditorObject, DroppedHarmonicListsAndSettingsAreTakenWhateverTheirCase)
{
    ASSERT_TRUE(editor->open(nullptr));
    CFrame* frame = editor->getFrame();
    const CPoint where(5, 5);
    std::ofstream(home.path() + "/Waves.HRM") << harmonicRecords(1);
    // A harmonic list with an upper-case extension makes the drop taken, even with a patch in the
    // same drag.
    CListDragContainer* mixed = CListDragContainer::makeFiles({home.path() + "/Waves.HRM", home.path() + "/a.fxp"});
    EXPECT_TRUE(frame->onDrop(mixed, where));
    mixed->forget();
    // "x" is shorter than any extension and is passed over; the .sup file is still taken.
    CListDragContainer* settings = CListDragContainer::makeFiles({"x", home.path() + "/Mine.sup"});
    EXPECT_TRUE(frame->onDrop(settings, where)) << "a name shorter than an extension is passed over";
    settings->forget();
    // A drag of patches alone is not taken by the frame.
    CListDragContainer* patch = CListDragContainer::makeFiles({home.path() + "/a.fxp"});
    EXPECT_FALSE(frame->onDrop(patch, where)) << "patches go to the view under the point";
    patch->forget();
}

TEST_F(EditorObject, ADropBeyondTheHarmonicListsBoundShowsOneAlertForAllItsFiles)
{
    ASSERT_TRUE(editor->open(nullptr));
    // This file alone fills the harmonic list to its bound; each of the three files after it holds
    // one wave past the bound.
    const int full = static_cast<int>(HarmonicList::kMaxMergedWaves);
    std::vector<std::string> paths{home.path() + "/full.hrm"};
    std::ofstream(paths[0]) << harmonicRecords(full);
    for (int i = 0; i < 3; ++i)
    {
        paths.push_back(home.path() + "/one" + std::to_string(i) + ".hrm");
        std::ofstream(paths.back()) << harmonicRecords(1, full + i);
    }
    RecordingAlerts alerts;
    CListDragContainer* drag = CListDragContainer::makeFiles(paths);
    EXPECT_TRUE(editor->getFrame()->onDrop(drag, CPoint(5, 5)));
    drag->forget();
    // One alert for the whole drop, and it counts the three files left out.
    ASSERT_EQ(alerts.titles, std::vector<std::string>{"Harmonic List Too Long"});
    EXPECT_NE(alerts.texts[0].find("3 files"), std::string::npos) << alerts.texts[0];
}

TEST_F(EditorObject, AConfigurationThatCannotBeReadIsToldWhenTheEditorHasOpened)
{
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    const std::string file = home.path() + "/.config/com.vorlixworks.Zentrova2.sup";
    // A directory at the configuration's path makes the file unreadable for the new instance.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    effect = createPluginInstance(&recordingHost, effectFlavour());
    ASSERT_NE(effect, nullptr);
    plugin = static_cast<Zentrova*>(static_cast<AudioEffect*>(effect->object));
    editor = static_cast<ZentrovaEditor*>(plugin->getEditor());
    RecordingAlerts alerts;
    ASSERT_TRUE(editor->open(nullptr));
    // During open nothing may wait on the user; the alert comes at the next idle.
    EXPECT_TRUE(alerts.titles.empty()) << "nothing waits on the user while the host opens the window";
    editor->idle();
    const std::vector<std::string> told = alerts.naming(file);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Configuration Not Read: ", 0), 0u) << told[0];
    editor->idle();
    editor->close();
    ASSERT_TRUE(editor->open(nullptr));
    editor->idle();
    // Closing and opening again does not repeat the alert.
    EXPECT_EQ(alerts.naming(file).size(), 1u) << "told once";
}

TEST_F(EditorObject, ADroppedFileHoldingNoHarmonicWaveIsRefusedByName)
{
    ASSERT_TRUE(editor->open(nullptr));
    const std::string path = home.path() + "/x.hrm";
    {
        std::ofstream garbage(path, std::ios::binary);
        // A linear congruential generator; only its top byte is written, since the low bits of
        // such a generator repeat quickly. The 65536 bytes hold no harmonic wave.
        std::uint32_t noise = 12345;
        for (int i = 0; i < 1 << 16; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            garbage.put(static_cast<char>(noise >> 24));
        }
    }
    RecordingAlerts alerts;
    CListDragContainer* drag = CListDragContainer::makeFiles({path});
    // The drop is refused, with one alert naming the file.
    EXPECT_FALSE(editor->getFrame()->onDrop(drag, CPoint(5, 5)));
    drag->forget();
    ASSERT_EQ(alerts.titles.size(), 1u);
    EXPECT_NE(alerts.texts[0].find(path), std::string::npos) << alerts.texts[0];
}

TEST_F(EditorObject, AnOpenEditorIdlesWhileAnotherThreadMakesAndClosesInstances)
{
    ASSERT_TRUE(editor->open(nullptr));
    // A playing instance: the program change worker runs and is woken.
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::atomic<bool> done{false};
    std::thread host([&] {
        // Ten instances made and closed on another thread, while this thread keeps sending program
        // changes and idling.
        for (int i = 0; i < 10; ++i)
            if (AEffect* other = createPluginInstance(&quietHost, effectFlavour()))
                other->dispatcher(other, effClose, 0, 0, nullptr, 0.0f);
        done = true;
    });
    while (!done)
    {
        programChange(0);
        editor->idle();
    }
    host.join();
    EXPECT_TRUE(editor->isOpen());
}

TEST_F(EditorObject, IdlesWithNothingChangingAskNoPointerAndDrawNothingAndHoverStillFollowsTheMouse)
{
    FakeClock clock;
    FakePlatform platform;
    ASSERT_TRUE(editor->open(platform.parentWindow()));
    CFrame* frame = editor->getFrame();
    FakePlatformWindow* window = FakePlatform::windowOf(frame);
    // Moves the pointer to the centre of the named control, in frame coordinates, both in the fake
    // window and as a mouse-move event, then idles and returns the control.
    auto hover = [&](const std::string& name) {
        CView* view = control(name);
        const CRect& size = view->getViewSize();
        CPoint where(size.left + size.width() / 2, size.top + size.height() / 2);
        view->getParentView()->localToFrame(where);
        window->mouse = where;
        frame->onMouseMoved(where, 0);
        editor->idle();
        return view;
    };
    EXPECT_EQ(editor->getMonitoredView(), hover("FilterFreq"));
    // The monitor's fade in and the rest of the opening settle.
    for (int i = 0; i < 100; ++i)
    {
        clock.advance(33);
        editor->idle();
    }
    // The counters are reset after settling, so only the ten quiet idles are counted.
    window->mouseQueries = 0;
    window->invalidRects.clear();
    for (int i = 0; i < 10; ++i)
    {
        clock.advance(33);
        editor->idle();
    }
    EXPECT_EQ(window->mouseQueries, 0);
    EXPECT_TRUE(window->invalidRects.empty()) << window->invalidRects.size() << " redraw requests";
    // With no pointer queries during the idles, a move event alone must still move the monitored
    // view to FilterQ.
    EXPECT_EQ(editor->getMonitoredView(), hover("FilterQ"));
    editor->close();
}
