/*
 * Builds the editor window from a shared layout chosen by name, sends control edits to the
 * plug-in, and shows values that the host, the audio thread and patch loads post to it. Other
 * threads post through postToGui into a lane queue. Each idle call drains only what was already
 * waiting, applies each item to the widgets bound to its tag, and then points the parameter
 * monitor at the control a learned controller just moved, or else at the control under the
 * pointer. open goes through buildFrame, findNamedObjects and showWhatIsCurrent in that order;
 * destroyWindow clears every pointer into the view tree before the tree goes, and releases the
 * layout share. The edit mode chooses which panels show and which wave's harmonics the shared bars
 * stand for.
 */
#include "editor/ZentrovaEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Zentrova.h"
#include "Source/editorport/EditorTags.h"
#include "Source/parameters/ParameterIndices.h"
#include "Source/queues/QueueLanes.h"
#include "Source/shared/Alerts.h"
#include "Source/parameters/ZentrovaParameter.h"
#include "Source/state/ZentrovaState.h"
#include "editor/browser/PatchBrowser.h"
#include "editor/controls/CBendWheel.h"
#include "editor/controls/CHarmonicSelect.h"
#include "editor/controls/CParamMonitor.h"
#include "editor/controls/CPatchSelector.h"
#include "editor/controls/CTextListView.h"
#include "editor/controls/CParamMonitorBase.h"
#include "editor/controls/CWheel.h"
#include "editor/controls/CZentrovaFrame.h"
#include "editor/layout/SharedLayout.h"
#include "editor/widgets/FrameWidget.h"
#include "editor/widgets/KeyboardWidget.h"
#include "editor/widgets/PatchSelectorWidget.h"
#include "editor/widgets/TextListWidget.h"
#include "editor/widgets/Widget.h"
#include "patches/Configuration.h"
#include "patches/PatchFileIo.h"
#include "Source/shared/BundleLocation.h"
#include "toolkit/CControl.h"
#include "toolkit/CFontDesc.h"
#include "toolkit/CFrame.h"
#include "toolkit/CFileExtension.h"
#include "toolkit/CMenuItem.h"
#include "toolkit/CNewFileSelector.h"
#include "toolkit/CTooltipSupport.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CTextLabel.h"
#include "toolkit/WindowAlertHandler.h"

namespace
{
constexpr int kAudioLane = EditorLane::kAudio;
constexpr int kHostLane = EditorLane::kHost;
constexpr int kNumLanes = kQueueLanes;
// Indices 0 up to this one are plug-in parameters; anything above is one of the editor's own tags
// or a queue message.
constexpr std::int64_t kLastParameter = kParameterCount - 1;
constexpr std::int64_t kFirstHarmonic = Param::W1Fund;
// Wave 1's harmonic parameters end just before wave 2's first one; parameterOfTag,
// updateControlsForParameter and applyUserWave all rely on a wave's block being kHarmonicsPerWave
// long.
constexpr std::int64_t kLastWave1Harmonic = Param::W2Fund - 1;
constexpr std::int64_t kFirstWave2Harmonic = Param::W2Fund;
constexpr std::int64_t kLastHarmonic = kLastHarmonicLevel;
constexpr std::int64_t kHarmonicsPerWave = kHarmonicCount;
constexpr std::int64_t kNumSynthParameters = kNamedParameterCount;
// Far beyond any list of tooltips.
constexpr std::uint64_t kMaxTooltipsFileSize = 1u << 20;

// Tags of controls that are not parameters; valueChanged and applyGuiItem branch on them. Several
// are taken from EditorTags so that both sides use the same numbers.
enum Tag : std::int64_t
{
    kGuiMode = 155,
    kEffectsOpen = 156,
    kPatchInc = 157,
    kPatchDec = 158,
    kPatchSave = 167,
    kSplashOpen = 172,
    kSplashClose = 173,
    kPatchInfoActive = 175,
    kHarmonicWaveSave = 181,
    kHarmonicWaveSelect0 = 182,
    kHarmonicWaveSelect1 = 183,
    kHarmonicWaveSaveSelect = 184,
    kModWheel = EditorTag::kModWheel,
    kBendWheel = EditorTag::kPitchBend,
    kKnobMode = 187,
    kLayoutSelector = 188,
    kFirstEditBox = EditorTag::kFirstControllerBox,
    kLastEditBox = 379,
    kFirstLearnButton = EditorTag::kFirstMidiLearn,
    kLastLearnButton = EditorTag::kLastMidiLearn,
    kLearnOff = EditorTag::kMidiLearnOff,
    kPatchModified = EditorTag::kPatchModified,
};

// The editor's own tags, here and in editor/layout/GuiInfo.cpp, lie above
// the parameters'.
static_assert(kGuiMode >= kParameterCount, "a parameter's tag would be one of the editor's own");

// Queue indices that carry events rather than parameter values; applyGuiItem switches on them. Key
// lights use a range, one index per key counted from kFirstKeyLight.
enum QueueIndex : std::int64_t
{
    kProgramNumber = EditorTag::kProgramName,
    kProgramLoaded = EditorTag::kResetParameterMonitor,
    kProgramApplied = EditorTag::kRefreshBankViews,
    kBankSelected = EditorTag::kListsChanged,
    kFirstKeyLight = EditorTag::kFirstKeyLight,
    kLastKeyLight = 728,
};

std::uint8_t levelByte(float value)
{
    return static_cast<std::uint8_t>(std::clamp(value * 255.0f + 0.5f, 0.0f, 255.0f));
}

// Control-click and friends arrive as button bits in the kick button's value.
constexpr int kShiftBit = 0x10;
constexpr int kCommandBit = 0x20;
constexpr int kOptionBit = 0x40;

// The learned-controller marking keeps the monitor on a parameter this long.
constexpr std::uint64_t kLearnedHoldMs = 100;


// Entry i of the knob-mode menu stands for configured mode i - 1, so "System Default" is -1, the
// mode in which the host's setting is followed.
const char* const kKnobModeNames[] = {"System Default", "Circular", "Relative Circular", "Linear"};

// Without its images the panel would be black: the window says why instead,
// over the whole frame, so that no unseen control takes a click.
void showMissingImages(CFrame* frame)
{
    const CColor back{28, 24, 20, 255};
    const CColor text{236, 222, 196, 255};
    const CCoord width = frame->getWidth();
    // The notice is a container the size of the frame. It is added after every other view, so it
    // lies on top of them.
    auto* notice = new CViewContainer(CRect(0, 0, width, frame->getHeight()), frame);
    notice->setBackgroundColor(back);
    // An empty resources path switches the second line to the bundle-not-found wording.
    const std::string folder = BundleLocation::resourcesPath();
    const std::string lines[] = {
        "The panel's images are missing.",
        folder.empty() ? std::string("The plug-in's bundle could not be found.") : "Looked for them in " + folder,
        "Keep the plug-in library inside its .vst bundle.",
    };
    // The lines start 50 points above the middle and stack downwards: a 34-point heading, then two
    // 26-point lines, 86 points in all.
    CCoord top = frame->getHeight() / 2 - 50;
    for (const std::string& line : lines)
    {
        // The heading is recognised by address, as the array's first element.
        const bool heading = &line == &lines[0];
        const CCoord height = heading ? 34 : 26;
        auto* label = new CTextLabel(CRect(10, top, width - 10, top + height), line.c_str(), nullptr, kNoFrame);
        label->setFont(heading ? kFontHelvetica18 : kFontHelvetica14);
        label->setFontColor(text);
        label->setBackColor(back);
        label->setMouseEnabled(false);
        notice->addView(label);
        top += height;
    }
    frame->addView(notice);
}

// The control a press went to, inside the containers that passed it on.
CView* pressedView(CViewContainer* container)
{
    // Goes down through nested containers, following each one's mouse-down view. It returns the
    // innermost view found, or null when the outer container has none.
    CView* view = container->getMouseDownView();
    while (view && view->isTypeOf("CViewContainer"))
    {
        CView* inner = static_cast<CViewContainer*>(view)->getMouseDownView();
        // A container with no pressed child is itself the answer.
        if (!inner)
            break;
        view = inner;
    }
    return view;
}

// Lower-cases byte by byte through unsigned char, because std::tolower on a negative char is
// undefined. Used so that file extensions match regardless of case.
std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

// Only the layout name is read here; getRect or buildFrame loads the layout itself later.
ZentrovaEditor::ZentrovaEditor(Zentrova* effect)
    : AEffGUIEditor(effect), m_pZentrova(effect), m_guiInfo(effect, this), m_layoutPrefix("Layout/")
{
    if (Configuration* config = configuration())
        m_layoutName = config->getLayoutName();
    // The layout is read when the host first asks for the window, not when
    // every instance of a project opens.
}

ZentrovaEditor::~ZentrovaEditor()
{
    // Tears down the window when it is still open; close does nothing otherwise.
    close();
}

Configuration* ZentrovaEditor::configuration() const
{
    // Null when there is no plug-in, and every caller checks for that.
    return m_pZentrova ? m_pZentrova->getConfiguration() : nullptr;
}

// Picks the configuration whose name matches m_layoutName, or index 0 when none does, and sizes
// the window rect to it. With no configurations at all, the rect is zeroed and the index stays 0.
void ZentrovaEditor::loadLayout()
{
    m_layoutLoaded = true;
    m_configurations = SharedLayout::configurations();
    std::int64_t chosen = 0;
    for (std::size_t i = 0; i < m_configurations.size(); ++i)
        if (m_configurations[i].name == m_layoutName)
        {
            chosen = static_cast<std::int64_t>(i);
            break;
        }
    m_configurationIndex.store(chosen, std::memory_order_relaxed);
    if (m_configurations.empty())
    {
        m_rect = ERect{};
        return;
    }
    const LayoutConfiguration& configuration = m_configurations[static_cast<std::size_t>(chosen)];
    // Writing the name back means an unknown stored name becomes the first configuration's name.
    m_layoutName = configuration.name;
    m_rect.top = 0;
    m_rect.left = 0;
    // The size is narrowed to VstInt16, the type of the rect's fields.
    m_rect.bottom = static_cast<VstInt16>(configuration.height);
    m_rect.right = static_cast<VstInt16>(configuration.width);
}

// A host may ask for the size before it opens the window. The layout is loaded once for that;
// buildFrame loads it again on each open.
bool ZentrovaEditor::getRect(ERect** rect)
{
    if (!m_layoutLoaded)
        loadLayout();
    return AEffGUIEditor::getRect(rect);
}

bool ZentrovaEditor::open(void* parentWindow)
{
    // Opening while already open first tears down the old window, so that two trees never exist at
    // once.
    if (isOpen())
        close();
    AEffGUIEditor::open(parentWindow);
    try
    {
        if (buildWindow(parentWindow))
            return true;
    }
    catch (...)
    {
        // A damaged layout or a failing window: nothing half-built stays.
    }
    // Reached on failure or on an exception. Destroying the window and dropping the parent handle
    // leave the editor closed, as if open had never been called.
    destroyWindow();
    m_systemWindow = nullptr;
    return false;
}

// The queue is cleared and m_open set only once the frame exists, so postToGui drops values until
// there are controls to show them. Named objects are looked up before showWhatIsCurrent pushes the
// current values into them.
bool ZentrovaEditor::buildWindow(void* parentWindow)
{
    if (!buildFrame(parentWindow))
        return false;
    // Whatever was posted before this window belongs to no control of it.
    m_parameterQueue.clear();
    m_refreshNeeded.store(false, std::memory_order_relaxed);
    // Release ordering pairs with the acquire loads in isOpen and postToGui on other threads.
    m_open.store(true, std::memory_order_release);
    findNamedObjects();
    showWhatIsCurrent();
    // Alerts are shown from the next idle call, not while the host is inside open.
    m_deferredAlertsDue = true;
    return true;
}

bool ZentrovaEditor::buildFrame(void* parentWindow)
{
    Configuration* config = configuration();
    // The configuration's mode is where a new instance starts; a reopened
    // editor comes back as its user left it, whatever other instances chose.
    if (!m_editModeKnown)
        m_editMode = config ? config->getEditMode() : 0;
    m_editModeKnown = true;

    // The tag map, name map and monitor lists are emptied before the frame widget below builds a
    // fresh tree against m_guiInfo.
    m_guiInfo.widgetsByTag().clear();
    loadLayout();
    m_guiInfo.widgetsByName().clear();
    m_guiInfo.monitors().clear();
    m_guiInfo.monitorControls().clear();
    if (m_configurations.empty())
        return false;

    // Takes a share of the named layout; destroyWindow releases it only when m_layout is set.
    m_layout = SharedLayout::acquire(m_layoutName);
    if (!m_layout)
        return false;
    {
        // The shared layout's XML is read and changed only under its lock, since other editors use
        // the same elements.
        const std::unique_lock<ForkSafeRecursiveMutex> walk = SharedLayout::lock();
        ticpp::Element* frameElement = m_layout->expandedFrameElement();
        m_guiInfo.bitmaps().init(m_layout->readBitmaps(), m_layoutPrefix);
        // Without its background image the frame still takes the window's size.
        const LayoutConfiguration& chosen =
            m_configurations[static_cast<std::size_t>(m_configurationIndex.load(std::memory_order_relaxed))];
        // Missing size attributes are written into the shared frame element, taken from the chosen
        // configuration.
        if (frameElement->GetAttribute("width").empty())
            frameElement->SetAttribute("width", chosen.width);
        if (frameElement->GetAttribute("height").empty())
            frameElement->SetAttribute("height", chosen.height);

        // The window keeps the configuration's size whatever the image says.
        ERect frameRect = m_rect;
        m_frameWidget.reset(new FrameWidget(frameElement, this, m_guiInfo, parentWindow, frameRect, this));
    }
    m_frame = m_frameWidget->getFrame();
    // With a parent window, a frame without a platform window counts as a failed build; without a
    // parent, the frame alone is enough.
    if (parentWindow && (!m_frame || !m_frame->getPlatformWindow()))
        return false;
    // Alerts raised on this thread while the window is open show above it.
    if (m_frame && m_frame->getPlatformWindow())
        WindowAlertHandler::install(m_frame);

    // These helpers find their controls by name, so they can only be made after the tree exists.
    m_bendWheel.reset(new CBendWheel(m_guiInfo, "BendWheel"));
    m_harmonicSelect.reset(new CHarmonicSelect(m_guiInfo, "HarmonicWaveSelect", 2, "HarmonicEditNameMenu",
                                               config ? config->getSupportFiles().contentFolder : std::string()));
    // The selector starts with both waves' levels: 2 × kHarmonicsPerWave parameters counted from
    // kFirstHarmonic.
    if (m_pZentrova)
        for (int i = 0; i < 2 * kHarmonicsPerWave; ++i)
            m_harmonicSelect->setHarmonicLevel(i, levelByte(m_pZentrova->getParameter(kFirstHarmonic + i)));
    return true;
}

void ZentrovaEditor::findNamedObjects()
{
    Configuration* config = configuration();
    // Edit mode 0..3 is sent as mode/3, so the mode control gets 0, 1/3, 2/3 or 1;
    // panelControlChanged turns it back with value × 3 + 0.5.
    updateControlsForParameter(kGuiMode, static_cast<float>(m_editMode) / 3.0f);
    showEditPanels();
    setEffectsPanel(config ? config->getEffectsPanel() : 0);

    if (Widget* monitor = findWidget("ParamMonitor"))
    {
        // The monitor may be the widget itself or the control the widget holds.
        m_paramMonitor = dynamic_cast<CParamMonitorBase*>(monitor);
        if (!m_paramMonitor)
            m_paramMonitor = dynamic_cast<CParamMonitorBase*>(monitor->getControl());
        if (m_paramMonitor)
            m_guiInfo.monitors()[0] = m_paramMonitor;
    }
    m_keyboardWidget = dynamic_cast<KeyboardWidget*>(findWidget("Keyboard"));

    if (auto* knobMode = dynamic_cast<COptionMenu*>(m_guiInfo.findControl("KnobMode")))
        for (const char* name : kKnobModeNames)
            knobMode->addEntry(name);
    // Without a configuration, -1 is used, which means the host's mode is followed.
    knobModeChanged(config ? config->getKnobMode() : -1);

    if (auto* selector = dynamic_cast<PatchSelectorWidget*>(findWidget("PatchSelector")))
        m_patchSelector = selector->getSelector();
    if (m_patchSelector)
        m_patchSelector->rebuild();
    m_patchAndParameter = findWidget("PatchAndParameter");
    m_monitorSwitcher.reset(new CParamMonitor("ParamMonitor", "PatchSelector", "SelectionHeader", m_guiInfo));

    m_layoutSelector = dynamic_cast<COptionMenu*>(m_guiInfo.findControl("LayoutSelector"));
    if (m_layoutSelector)
    {
        for (std::size_t i = 0; i < m_configurations.size(); ++i)
            m_layoutSelector->addEntry(m_configurations[i].name.c_str(), static_cast<std::int64_t>(i));
        m_layoutSelector->setCurrent(m_configurationIndex.load(std::memory_order_relaxed), true);
    }
    m_splashWidget = findWidget("SplashScreen");
    m_patchBrowser.reset(new PatchBrowser(m_pZentrova, m_guiInfo));
    // The browser starts closed; showWhatIsCurrent then restores the place destroyWindow saved.
    m_patchBrowser->close();
}

void ZentrovaEditor::showWhatIsCurrent()
{
    if (m_pZentrova)
    {
        m_pZentrova->refreshEditorParameters();
        const bool modified = m_pZentrova->getStateHandler().getEditState().m_modified.load();
        updateControlsForParameter(kPatchModified, modified ? 1.0f : 0.0f);
    }
    buildPresetList();
    setControlDefaults();
    // m_patchInfoShown and m_browserPlace hold what destroyWindow saved, so a reopened window
    // shows the same panel and browser place.
    showPatchInfo(m_patchInfoShown);
    m_patchBrowser->restore(m_browserPlace);
    attachTooltips();
    Configuration* config = configuration();
    const int delay = config ? config->getTooltipDelay() : 0;
    // A delay of 0 means no tooltip support is created.
    if (delay != 0)
        m_tooltipSupport = new CTooltipSupport(m_frame, static_cast<std::uint32_t>(delay));
    // The missing-images notice is added last so that it covers all the controls added before it.
    if (m_frame && !BundleLocation::hasResources())
        showMissingImages(m_frame);
}

void ZentrovaEditor::applyWindowSize()
{
    m_windowSizeDue = false;
    // The host's window handle is kept so the rebuilt frame goes into the same parent.
    void* parentWindow = m_systemWindow;
    // The window is made again in the new size, in the host's window that
    // has taken it first.
    destroyWindow();
    // The host is asked for the size in m_rect, which windowSizeChosen set to the chosen layout's
    // size.
    sizeHostWindow(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    try
    {
        if (buildWindow(parentWindow))
            return;
    }
    catch (...)
    {
        // As a failed open: nothing half-built stays.
    }
    destroyWindow();
    m_systemWindow = nullptr;
}

void ZentrovaEditor::close()
{
    // A pending resize is dropped, because it would rebuild a window that is now closed.
    m_windowSizeDue = false;
    // The exchange lets only the call that finds the editor open do the teardown, so repeated
    // closes are harmless.
    if (!m_open.exchange(false, std::memory_order_acq_rel))
        return;
    makeTimersCurrent();
    destroyWindow();
    AEffEditor::close();
}

void ZentrovaEditor::destroyWindow()
{
    // Cleared first, so that queued items and applyGuiItem stop reaching controls during the
    // teardown.
    m_open.store(false, std::memory_order_release);
    // A press cut off by the close ends while the listeners of its control
    // are still there: its edit closes, a held note or wheel is let go.
    if (m_frame)
        m_frame->onMouseCancel();
    if (m_tooltipSupport)
        m_tooltipSupport->forget();
    m_tooltipSupport = nullptr;
    // Widgets in the tick list belong to the tree that is about to go.
    m_guiInfo.tickList().clear();
    // Turns off any pending learn and removes the controller boxes while their widgets still
    // exist.
    leaveMidiEditMode();
    m_bendWheel.reset();
    m_monitorSwitcher.reset();
    // These hold controls of the tree: they go before it.
    m_harmonicSelect.reset();
    if (m_patchBrowser)
    {
        // The browser's place and the visibility of the patch info are saved for the next open.
        m_browserPlace = m_patchBrowser->place();
        if (Widget* info = findWidget("PatchInfo"))
            m_patchInfoShown = info->isVisible();
    }
    m_patchBrowser.reset();
    // Every pointer into the tree goes with it.
    m_paramMonitor = nullptr;
    m_guiInfo.monitors().clear();
    m_monitoredView = nullptr;
    m_letGoView = nullptr;
    m_hoverStampSet = false;
    m_lastUpdatedControl = nullptr;
    m_midiWidgets.clear();
    m_keyboardWidget = nullptr;
    m_patchSelector = nullptr;
    m_layoutSelector = nullptr;
    m_splashWidget = nullptr;
    m_patchAndParameter = nullptr;
    if (m_frame)
    {
        WindowAlertHandler::uninstall(m_frame);
        // The window goes before the views it shows.
        m_frame->setPlatformWindow(nullptr);
    }
    m_frameWidget.reset();
    m_frame = nullptr;
    // A closed editor keeps no share of the images and the layout.
    m_guiInfo.bitmaps().reset();
    // Pairs with the acquire in buildFrame, and runs only when that acquire succeeded.
    if (m_layout)
        SharedLayout::release();
    m_layout = nullptr;
}

bool ZentrovaEditor::isOpen()
{
    return m_open.load(std::memory_order_acquire);
}

void ZentrovaEditor::idle()
{
    // Any step that may rebuild or tear down the window is followed by an isOpen check, so that
    // nothing later touches a tree that was destroyed.
    if (!isOpen())
        return;
    makeTimersCurrent();
    // Not while the host opens the window: an alert waits on the user.
    if (m_deferredAlertsDue)
    {
        m_deferredAlertsDue = false;
        showDeferredAlerts();
        if (!isOpen())
            return;
    }
    if (m_windowSizeDue && !isPumpingEvents())
    {
        applyWindowSize();
        if (!isOpen())
            return;
    }
    if (m_patchBrowser)
        m_patchBrowser->runJobs();
    if (m_harmonicSelect)
        m_harmonicSelect->processMessages();
    drainQueue();
    if (!isOpen())
        return;
    // After the drain, so the plug-in's present values have the last word.
    if (m_refreshNeeded.exchange(false, std::memory_order_acq_rel))
        refreshAllControls();
    m_guiInfo.tickWidgets();
    if (m_monitorSwitcher)
        m_monitorSwitcher->tick();
    // While springBack reports true, the wheel's current value is sent as pitch bend on every idle
    // call.
    if (m_bendWheel && m_bendWheel->springBack() && m_pZentrova && m_bendWheel->getWheel())
        m_pZentrova->setPitchBendFromGui(m_bendWheel->getWheel()->getValue());
    AEffGUIEditor::idle();
}

void ZentrovaEditor::drainQueue()
{
    // Only what is waiting now: whatever arrives meanwhile waits for the
    // next idle call.
    std::uint32_t waiting = 0;
    // The pending counts of all lanes are summed before reading; that fixes how many items this
    // call pops.
    for (int lane = 0; lane < kNumLanes; ++lane)
        waiting += m_parameterQueue.pending(lane);
    m_parameterQueue.beginRead();
    // The clock is read once, so every learned item in this drain gets the same time stamp.
    const std::uint64_t now = waiting > 0 ? getTicks() : 0;
    bool learnedSeen = false;
    bool parameterSeen = false;
    for (std::uint32_t i = 0; i < waiting && isOpen(); ++i)
    {
        const ParameterIndexAndValue item = m_parameterQueue.pop();
        // An item counts as a parameter when its index, with the learned flag removed, lies in
        // 0..kLastParameter.
        parameterSeen = parameterSeen || (item.index >= 0 && (item.index & ~kLearnedFlag) <= kLastParameter);
        // A learned move below the binding index starts a hold on its parameter. Further moves of
        // the same parameter renew the hold's time; a move of a different parameter leaves the
        // current hold as it is.
        if (item.index >= 0 && item.index < kLearnBindingIndex && (item.index & kLearnedFlag))
        {
            const std::int64_t parameter = item.index & ~kLearnedFlag;
            if (m_lastMovedParameter < 0)
            {
                m_lastMovedParameter = parameter;
                m_lastMovedTime = now;
            }
            else if (parameter == m_lastMovedParameter)
            {
                m_lastMovedTime = now;
            }
            learnedSeen = true;
        }
        applyGuiItem(item);
    }
    // A value the host or a loaded patch gave may be the one the monitor
    // shows.
    if (parameterSeen && m_paramMonitor && isOpen())
        m_paramMonitor->parameterChanged(-2);
    monitorStep(learnedSeen);
}

void ZentrovaEditor::monitorStep(bool learnedSeen)
{
    // With no monitor, no frame, or an active monitor, nothing is chosen. An active monitor only
    // records the pressed control as let go of, so that control is not picked up again when the
    // hold ends.
    if (!m_paramMonitor || m_paramMonitor->isActive() || !m_frame)
    {
        if (m_paramMonitor && m_frame && m_paramMonitor->isActive())
            if (CView* pressed = pressedView(m_frame))
                m_letGoView = pressed;
        m_hoverStampSet = false;
        return;
    }
    CView* candidate = nullptr;
    if (m_lastMovedParameter >= 0)
    {
        m_hoverStampSet = false;
        // kLearnedHoldMs is 100, so a learned move at time t shows its control until t + 100 ms.
        // After that, the hover path below runs in the same call.
        if (getTicks() - m_lastMovedTime > kLearnedHoldMs)
            m_lastMovedParameter = -1;
        else
            candidate = m_lastUpdatedControl;
    }
    if (m_lastMovedParameter < 0)
    {
        // No pointer event and no redraw since the last look: the same view
        // is under the pointer, and what it showed still stands.
        const std::uint64_t stamp = m_frame->getHoverStamp();
        if (m_hoverStampSet && stamp == m_hoverStamp)
            return;
        m_hoverStamp = stamp;
        m_hoverStampSet = true;
        CPoint where;
        if (m_frame->getCurrentMouseLocation(where))
            candidate = m_frame->getViewAt(where, true);
        // A control let go of gives the display back after its hold, with
        // the pointer on it or not; it shows again once the pointer comes
        // back to it.
        if (candidate && candidate == m_letGoView)
            candidate = nullptr;
        else
            m_letGoView = nullptr;
    }
    // Same view as last time: nothing is redrawn, except that a learned move makes the monitor
    // read the value again.
    if (candidate == m_monitoredView)
    {
        if (candidate && learnedSeen)
            m_paramMonitor->parameterChanged(-2);
        return;
    }
    m_monitoredView = nullptr;
    const bool browserInfo = candidate && m_patchBrowser && m_patchBrowser->showHoverInfo(candidate);
    // The browser's hover text follows the Shift key, which reaches no
    // window of ours: it is looked at again at every idle.
    if (browserInfo)
        m_hoverStampSet = false;
    if (candidate && !browserInfo)
    {
        const auto watched = m_guiInfo.monitorControls().find(0);
        if (watched != m_guiInfo.monitorControls().end())
        {
            // A view that is not a control casts to null and matches no entry.
            const auto control = watched->second.find(dynamic_cast<CControl*>(candidate));
            if (control != watched->second.end())
            {
                m_monitoredView = candidate;
                // A negative parameter marks a watched control that shows nothing. It still counts
                // as monitored, so the display is not cleared.
                if (control->second >= 0)
                {
                    // The alternate label goes into a zeroed 64-byte buffer, which stays empty
                    // when there is no plug-in.
                    char text[64] = {};
                    if (m_pZentrova)
                        m_pZentrova->getParameterAltLabel(static_cast<VstInt32>(control->second), text);
                    m_paramMonitor->showParameter(control->second, text);
                }
                return;
            }
        }
    }
    // Reached when the view is unwatched, is a browser item, or there is no view at all.
    m_paramMonitor->clearShown();
}

// Runs after a queue push failed: every parameter's present value is applied again, and then the
// modified flag.
void ZentrovaEditor::refreshAllControls()
{
    if (!m_pZentrova)
        return;
    for (VstInt32 index = 0; index <= kLastParameter; ++index)
        applyGuiItem(ParameterIndexAndValue(index, m_pZentrova->getParameter(index)));
    const bool modified = m_pZentrova->getStateHandler().getEditState().m_modified.load();
    updateControlsForParameter(kPatchModified, modified ? 1.0f : 0.0f);
}

bool ZentrovaEditor::setKnobMode(VstInt32 mode)
{
    // The host's mode is stored for applyKnobMode, which uses it only while the configured mode is
    // -1.
    m_hostKnobMode.store(mode, std::memory_order_relaxed);
    AEffGUIEditor::setKnobMode(mode);
    applyKnobMode();
    return true;
}

std::int32_t ZentrovaEditor::getKnobMode() const
{
    return m_appliedKnobMode.load(std::memory_order_relaxed);
}

std::int32_t ZentrovaEditor::getLinearKnobCursorMove() const
{
    const Configuration* config = m_pZentrova ? m_pZentrova->getConfiguration() : nullptr;
    // Returns 1 only when a configuration exists and enables the linear cursor move.
    return config && config->getLinearKnobCursorMove() ? 1 : 0;
}

void ZentrovaEditor::knobModeChanged(int mode)
{
    m_configuredKnobMode.store(mode, std::memory_order_relaxed);
    if (isOpen())
        if (auto* menu = dynamic_cast<COptionMenu*>(m_guiInfo.findControl("KnobMode")))
            menu->setCurrent(mode + 1, true);
    applyKnobMode();
}

// Configured -1 follows the host, or falls back to linear when the host gave no mode. For example,
// configured -1 with host 2 gives 2, while configured 0 gives 0 whatever the host says.
void ZentrovaEditor::applyKnobMode()
{
    std::int32_t mode = m_configuredKnobMode.load(std::memory_order_relaxed);
    if (mode == -1)
    {
        const std::int32_t host = m_hostKnobMode.load(std::memory_order_relaxed);
        mode = host != kNoHostKnobMode ? host : kLinearKnobMode;
    }
    m_appliedKnobMode.store(mode, std::memory_order_relaxed);
}

// Host calls are not applied directly: they are queued on the host lane and shown at the next idle
// call.
void ZentrovaEditor::setParameter(VstInt32 index, float value)
{
    postToGui(kHostLane, index, value);
}

void ZentrovaEditor::postToGui(int lane, std::int64_t index, float value)
{
    // Dropped while closed. When a lane is full the item is lost, but a full refresh is flagged so
    // that idle applies every present value again.
    if (!m_open.load(std::memory_order_acquire))
        return;
    if (!m_parameterQueue.push(lane, ParameterIndexAndValue(index, value)))
        m_refreshNeeded.store(true, std::memory_order_release);
}

// For example, in mode 2 the bar tagged kFirstHarmonic + 3 edits the parameter kHarmonicsPerWave
// above it. Other tags and modes pass through unchanged.
std::int32_t ZentrovaEditor::parameterOfTag(std::int32_t tag) const
{
    // In the second wave's edit mode the bars stand for its harmonics.
    if (tag >= kFirstHarmonic && tag <= kLastWave1Harmonic && m_editMode == 2)
        return static_cast<std::int32_t>(tag + kHarmonicsPerWave);
    return tag;
}

void ZentrovaEditor::beginEdit(std::int32_t tag)
{
    // Only parameter tags reach the host, mapped so that the host's edit gesture names the
    // parameter actually changed.
    if (tag >= 0 && tag <= kLastParameter)
        AEffGUIEditor::beginEdit(parameterOfTag(tag));
}

void ZentrovaEditor::endEdit(std::int32_t tag)
{
    if (tag >= 0 && tag <= kLastParameter)
        AEffGUIEditor::endEdit(parameterOfTag(tag));
}

void ZentrovaEditor::applyGuiItem(const ParameterIndexAndValue& item)
{
    if (!isOpen() || !m_frame || item.index < 0)
        return;
    // The binding index is checked before the flag is stripped; its value carries the controller
    // number that was learned.
    if (item.index == kLearnBindingIndex)
    {
        bindLearnedController(static_cast<int>(item.value));
        return;
    }
    // The learned flag only records how the value arrived; the controls show it the same way as
    // any other value.
    const std::int64_t index = item.index & ~kLearnedFlag;
    const float value = item.value;
    if (index >= 0 && index <= kLastParameter)
    {
        updateControlsForParameter(index, value);
        return;
    }
    switch (index)
    {
    case kModWheel:
        updateControlsForParameter(kModWheel, value);
        break;
    case kBendWheel:
        if (m_bendWheel)
            m_bendWheel->setHeld(1);
        updateControlsForParameter(kBendWheel, value);
        break;
    case kProgramNumber:
        // The value carries a program number; adding 0.5 rounds it to the nearest whole number.
        if (m_patchSelector)
            m_patchSelector->renameEntry(static_cast<std::int64_t>(value + 0.5f));
        break;
    case kProgramLoaded:
        resetParameterMonitor();
        break;
    case kProgramApplied:
        refreshBankViews();
        break;
    case kPatchModified:
        updateControlsForParameter(kPatchModified, value);
        break;
    case kBankSelected:
        if (m_patchSelector)
            m_patchSelector->rebuild();
        break;
    default:
        // Key i lights at kFirstKeyLight + i; a value above 0.5 shows the key as down.
        if (index >= kFirstKeyLight && index <= kLastKeyLight && m_keyboardWidget)
            m_keyboardWidget->setKeyState(static_cast<std::int32_t>(index - kFirstKeyLight), value > 0.5f);
        break;
    }
}

void ZentrovaEditor::refreshBankViews()
{
    if (m_patchBrowser)
        m_patchBrowser->rebuildBankAndPatchLists(true);
    if (m_patchSelector)
        m_patchSelector->selectCurrent();
}

void ZentrovaEditor::resetParameterMonitor()
{
    m_monitoredView = nullptr;
    m_hoverStampSet = false;
    if (m_paramMonitor)
    {
        m_paramMonitor->reset();
        m_paramMonitor->clearShown();
    }
}

void ZentrovaEditor::updateControlsForParameter(std::int64_t index, float value)
{
    // Harmonic values always update the selector for both waves, but only the bars of the wave
    // being edited. Wave 2's indices are moved down by kHarmonicsPerWave onto wave 1's tags, which
    // the bars use; in modes 0 and 3 harmonic values stop here.
    if (index >= kFirstHarmonic && index <= kLastHarmonic)
    {
        if (m_harmonicSelect)
            m_harmonicSelect->setHarmonicLevel(static_cast<int>(index - kFirstHarmonic), levelByte(value));
        // The bars show only the wave being edited.
        if (index <= kLastWave1Harmonic)
        {
            if (m_editMode != 1)
                return;
        }
        else
        {
            if (m_editMode != 2)
                return;
            index -= kHarmonicsPerWave;
        }
    }
    const auto bound = m_guiInfo.widgetsByTag().find(index);
    if (bound == m_guiInfo.widgetsByTag().end() || bound->second.empty())
        return;
    // Remembered so that monitorStep can show the control a learned controller moved.
    m_lastUpdatedControl = dynamic_cast<CControl*>(bound->second.front()->getControl());
    // A widget may rebind itself while told; walk a copy.
    const GuiInfo::WidgetList widgets = bound->second;
    for (Widget* widget : widgets)
        widget->setValue(ParameterIndexAndValue(index, value));
}

void ZentrovaEditor::setControlDefaults()
{
    if (!m_pZentrova)
        return;
    ZentrovaState& state = m_pZentrova->getStateHandler().getCurrentState();
    // Defaults are set only for tags up to wave 1's last harmonic. Tags with no widget or no
    // parameter in the current state are skipped.
    for (std::int64_t index = 0; index <= kLastWave1Harmonic; ++index)
    {
        const auto bound = m_guiInfo.widgetsByTag().find(index);
        if (bound == m_guiInfo.widgetsByTag().end())
            continue;
        const ZentrovaParameter* parameter = state.getParameter(static_cast<int>(index));
        if (!parameter)
            continue;
        for (Widget* widget : bound->second)
            widget->setDefaultValue(ParameterIndexAndValue(index, parameter->getDefaultValue()));
    }
}

void ZentrovaEditor::valueChanged(VstInt32 tag, CControl* control, float value)
{
    // Parameters come first, then controller boxes and learn buttons by range, then panel
    // controls. Anything left goes to the browser, and whatever the browser does not take goes to
    // the patch actions.
    if (tag >= 0 && tag <= kLastParameter)
        parameterEdited(tag, value);
    else if (tag >= kFirstEditBox && tag <= kLastEditBox)
        controllerBoxChanged(tag - kFirstEditBox);
    else if (tag >= kFirstLearnButton && tag <= kLastLearnButton)
        learnButtonChanged(tag - kFirstLearnButton, value);
    else if (!panelControlChanged(tag, control, value) &&
             !(m_patchBrowser && m_patchBrowser->valueChanged(tag, value)))
        patchActionChanged(tag, control, value);
}

void ZentrovaEditor::parameterEdited(VstInt32 tag, float value)
{
    // The bar's tag is mapped first, so the controls, host automation and monitor all see the
    // parameter that actually changed.
    tag = parameterOfTag(tag);
    updateControlsForParameter(tag, value);
    if (m_pZentrova)
        m_pZentrova->setParameterAutomated(tag, value);
    if (m_paramMonitor)
        m_paramMonitor->parameterChanged(tag);
}

void ZentrovaEditor::controllerBoxChanged(std::int64_t parameter)
{
    const auto widget = m_midiWidgets.find(parameter);
    Configuration* config = configuration();
    if (widget == m_midiWidgets.end() || !config)
        return;
    const int controller = widget->second->getMidiNumber();
    // The result is the parameter that lost this controller (0 or more), whose box is cleared, or
    // kControllerRefused, after which this box is set back to the stored controller.
    const int loser = config->assignMidiController(static_cast<int>(parameter), controller, kMidiControllerMapChanged);
    if (loser >= 0)
    {
        const auto lost = m_midiWidgets.find(loser);
        if (lost != m_midiWidgets.end())
            lost->second->setMidiNumber(-1);
    }
    else if (loser == Configuration::kControllerRefused)
    {
        widget->second->setMidiNumber(config->getMidiController(static_cast<int>(parameter)));
    }
}

void ZentrovaEditor::learnButtonChanged(int parameter, float value)
{
    // Pressing a learn button turns off the previous button's light and tells the plug-in, through
    // this button's tag, which parameter to learn. Releasing it sends kLearnOff, so at most one
    // parameter learns at a time.
    if (value > 0.5f)
    {
        if (m_pendingLearnParameter >= 0 && m_pendingLearnParameter != parameter)
            updateControlsForParameter(m_pendingLearnParameter + kFirstLearnButton, 0.0f);
        m_pendingLearnParameter = parameter;
        if (m_pZentrova)
            m_pZentrova->setParameter(static_cast<VstInt32>(parameter + kFirstLearnButton), 0.0f);
        return;
    }
    m_pendingLearnParameter = -1;
    if (m_pZentrova)
        m_pZentrova->setParameter(kLearnOff, 0.0f);
}

bool ZentrovaEditor::panelControlChanged(VstInt32 tag, CControl* control, float value)
{
    switch (tag)
    {
    case kEffectsOpen:
        setEffectsPanel(value > 0.5f ? 1 : 0);
        return true;
    case kGuiMode:
        // For example, 2/3 × 3 + 0.5 = 2.5, which truncates to mode 2.
        m_editMode = static_cast<int>(value * 3.0f + 0.5f);
        if (Configuration* config = configuration())
            config->setEditMode(m_editMode);
        showEditPanels();
        return true;
    case kHarmonicWaveSave:
        if (value > 0.5f)
            saveHarmonicWave();
        return true;
    case kHarmonicWaveSelect0:
    case kHarmonicWaveSelect1:
        userWaveChosen(tag == kHarmonicWaveSelect0 ? 0 : 1);
        return true;
    case kHarmonicWaveSaveSelect:
        waveNameChosen(control);
        return true;
    case kBendWheel:
        if (m_pZentrova)
            m_pZentrova->setPitchBendFromGui(value);
        if (m_bendWheel)
            m_bendWheel->setHeld(0);
        return true;
    case kModWheel:
        if (m_pZentrova)
            m_pZentrova->setModWheelFromGui(value);
        return true;
    case kKnobMode:
        knobModeChosen(control);
        return true;
    case kPatchInfoActive:
        showPatchInfo(value > 0.5f);
        return true;
    case kLayoutSelector:
        windowSizeChosen();
        return true;
    case kPatchInc:
    case kPatchDec:
        // Stepping needs a non-empty current state, and only the press, a value above 0.5, steps.
        if (value > 0.5f && m_pZentrova && !m_pZentrova->getStateHandler().getCurrentState().m_empty.load())
            stepProgram(tag == kPatchInc ? -1 : 1);
        return true;
    default:
        return false;
    }
}

void ZentrovaEditor::userWaveChosen(int wave)
{
    HarmonicWave stored;
    if (!m_harmonicSelect || !m_harmonicSelect->getSelectedWave(wave, stored))
        return;
    // The stored wave's levels become the chosen wave's harmonic parameters, through
    // applyUserWave.
    std::vector<std::uint8_t> levels(Harmonics::kCount);
    stored.harmonics().getLevels(levels.data());
    applyUserWave(wave, levels);
}

void ZentrovaEditor::waveNameChosen(CControl* control)
{
    auto* menu = dynamic_cast<COptionMenu*>(control);
    const CMenuItem* entry = menu ? menu->getCurrent() : nullptr;
    if (!entry || !entry->getTitle())
        return;
    const std::string title = entry->getTitle();
    // The menu goes back to its first entry after each choice; the chosen title fills the name
    // field.
    menu->setCurrent(0, true);
    if (Widget* name = findWidget("HarmonicWaveName"))
        name->setText(title);
}

void ZentrovaEditor::knobModeChosen(CControl* control)
{
    auto* menu = dynamic_cast<COptionMenu*>(control);
    // A menu with no current entry says nothing about the mode.
    const std::int64_t current = menu ? menu->getCurrentIndex(false) : -1;
    if (current >= 0)
        if (Configuration* config = configuration())
            config->setKnobMode(static_cast<int>(current) - 1);
}

void ZentrovaEditor::windowSizeChosen()
{
    const CMenuItem* entry = m_layoutSelector ? m_layoutSelector->getCurrent() : nullptr;
    if (!entry || !entry->getTitle())
        return;
    const std::string chosen = entry->getTitle();
    // Choosing the layout already in use does nothing.
    if (chosen == m_layoutName)
        return;
    m_layoutName = chosen;
    if (Configuration* config = configuration())
        config->setLayoutName(m_layoutName);
    // A host that asks before the next open gets the new size.
    for (const LayoutConfiguration& offered : m_configurations)
        if (offered.name == m_layoutName)
        {
            // Only the right and bottom edges change, because loadLayout keeps the top and left at
            // 0.
            m_rect.right = static_cast<VstInt16>(offered.width);
            m_rect.bottom = static_cast<VstInt16>(offered.height);
        }
    // One that resizes its window when asked sees it at once, from the next
    // idle: the menu that chose it is part of this window.
    m_windowSizeDue = hostCanSizeWindow();
}

void ZentrovaEditor::patchActionChanged(VstInt32 tag, CControl* control, float value)
{
    switch (tag)
    {
    case kPatchSave:
        patchSaveClicked(value);
        return;
    case kSplashOpen:
        // Every click opens the box: one while it is open keeps it open and
        // its button lit, so that the light tells whether the box is open.
        if (m_splashWidget)
        {
            m_splashWidget->setVisible(true);
            if (m_patchAndParameter)
                m_patchAndParameter->setVisible(false);
            if (control)
                control->setValue(1.0f);
        }
        return;
    case kSplashClose:
        if (m_splashWidget && value > 0.5f)
        {
            m_splashWidget->setVisible(false);
            if (m_patchAndParameter)
                m_patchAndParameter->setVisible(true);
            if (auto* open = dynamic_cast<CControl*>(m_guiInfo.findControl("SplashOpen")))
                open->setValue(0.0f);
        }
        return;
    default:
        return;
    }
}

void ZentrovaEditor::patchSaveClicked(float value)
{
    // A modifier click reports its button bits, a plain one 1.
    const int flags = value > 1.0f ? static_cast<int>(value) : 0;
    // Command takes precedence over the other bits and takes a snapshot instead of opening a
    // dialog.
    if (flags & kCommandBit)
    {
        if (m_monitorSwitcher)
            m_monitorSwitcher->requestPatchMessage("Snapshot");
        if (m_pZentrova)
            m_pZentrova->saveSnapshot();
        if (m_patchBrowser)
            m_patchBrowser->rebuildBankAndPatchLists(true);
    }
    else if (flags != 0)
        savePatchDialog((flags & kOptionBit) != 0, (flags & kShiftBit) != 0);
    else if (value > 0.5f)
        savePatchDialog(false, false);
}

void ZentrovaEditor::stepProgram(int delta)
{
    if (m_pZentrova)
        m_pZentrova->stepProgram(delta);
}

Widget* ZentrovaEditor::findWidget(const std::string& name) const
{
    return m_guiInfo.findWidget(name);
}

void ZentrovaEditor::setWidgetVisible(const std::string& name, bool visible)
{
    if (Widget* widget = findWidget(name))
        widget->setVisible(visible);
}

void ZentrovaEditor::showEditPanels()
{
    bool harmonics = false;
    bool bendAndMod = false;
    bool memories = false;
    bool config = false;
    // Mode 0 shows bend, mod and memories; modes 1 and 2 edit wave 1 or wave 2; mode 3 shows bend,
    // mod and configuration with the controller boxes. Any other value hides all four panels.
    switch (m_editMode)
    {
    case 0:
        leaveMidiEditMode();
        bendAndMod = memories = true;
        break;
    case 1:
    case 2:
        setHarmonicEditWave(m_editMode - 1);
        harmonics = true;
        break;
    case 3:
        enterMidiEditMode();
        bendAndMod = config = true;
        break;
    default:
        break;
    }
    setWidgetVisible("HarmonicEditPanel", harmonics);
    setWidgetVisible("BendAndMod", bendAndMod);
    setWidgetVisible("PatchMemoryButtons", memories);
    setWidgetVisible("ConfigPanel", config);
}

void ZentrovaEditor::setHarmonicEditWave(int wave)
{
    // Wave 0 or 1; saveHarmonicWave stores the name under this index.
    m_harmonicEditWave = wave;
    if (m_pZentrova)
        m_pZentrova->refreshEditorHarmonics();
    // Leaving MIDI edit mode here makes modes 1 and 2 end any learn, just as mode 0 does.
    leaveMidiEditMode();
}

void ZentrovaEditor::setEffectsPanel(int index)
{
    // The button is lit while the panel shows; otherwise its next click would ask for what is
    // already there.
    setWidgetVisible("EffectsPanel", index != 0);
    // Its button is lit while the panel shows, or its next click would ask
    // for what is already there.
    m_guiInfo.showValue(kEffectsOpen, index != 0 ? 1.0f : 0.0f);
}

void ZentrovaEditor::showPatchInfo(bool show)
{
    Widget* info = findWidget("PatchInfo");
    Widget* programs = findWidget("MidiPrograms");
    // The info panel and the MIDI programs panel share one place: one shows while the other hides.
    // Without both, nothing changes, not even the button.
    if (!info || !programs)
        return;
    info->setVisible(show);
    programs->setVisible(!show);
    m_guiInfo.showValue(kPatchInfoActive, show ? 1.0f : 0.0f);
}

void ZentrovaEditor::applyUserWave(int wave, const std::vector<std::uint8_t>& levels)
{
    if (!m_pZentrova)
        return;
    // Level byte b becomes b/255, and at most kHarmonicsPerWave levels are written, into the
    // chosen wave's block.
    for (std::size_t i = 0; i < levels.size() && i < static_cast<std::size_t>(kHarmonicsPerWave); ++i)
        m_pZentrova->setParameter(static_cast<VstInt32>(kFirstHarmonic + kHarmonicsPerWave * wave +
                                                        static_cast<std::int64_t>(i)),
                                  static_cast<float>(levels[i]) / 255.0f);
}

void ZentrovaEditor::enterMidiEditMode()
{
    // Only one entry at a time, and only with a layout to build the boxes from.
    if (m_midiEditMode || !m_layout)
        return;
    m_midiEditMode = true;
    m_pendingLearnParameter = -1;
    m_midiWidgets.clear();
    // The first MIDI-capable widget found for each tag gets that tag's controller box.
    for (const auto& tag : m_guiInfo.widgetsByTag())
        for (Widget* widget : tag.second)
            if (widget->isMidi() && !m_midiWidgets.count(tag.first))
                m_midiWidgets[tag.first] = widget;
    const std::unique_lock<ForkSafeRecursiveMutex> walk = SharedLayout::lock();
    ticpp::Element* midiEdit = nullptr;
    try
    {
        midiEdit = m_layout->midieditElement();
    }
    catch (const ticpp::Exception&)
    {
        // A layout without that element leaves the mode on but builds no boxes.
        return;
    }
    Configuration* config = configuration();
    for (const auto& entry : m_midiWidgets)
    {
        try
        {
            entry.second->createMidiEdit(midiEdit);
            // Each box shows the controller the configuration holds for its tag, or -1 without a
            // configuration.
            entry.second->setMidiNumber(config ? config->getMidiController(static_cast<int>(entry.first)) : -1);
        }
        catch (const std::exception&)
        {
            // A part the layout cannot build leaves that control without its box.
        }
    }
}

void ZentrovaEditor::leaveMidiEditMode()
{
    if (!m_midiEditMode)
        return;
    // A learn still pending is called off, so the plug-in does not keep learning after the boxes
    // are gone.
    if (m_pendingLearnParameter >= 0)
    {
        m_pendingLearnParameter = -1;
        if (m_pZentrova)
            m_pZentrova->setParameter(kLearnOff, 0.0f);
    }
    m_midiEditMode = false;
    for (const auto& entry : m_midiWidgets)
        entry.second->destroyMidiEdit();
}

void ZentrovaEditor::bindMidiLearn(int controller)
{
    // Posted on the audio lane; applyGuiItem binds the controller at the next idle call.
    postToGui(kAudioLane, kLearnBindingIndex, static_cast<float>(controller));
}

void ZentrovaEditor::bindLearnedController(int controller)
{
    Configuration* config = configuration();
    if (m_pendingLearnParameter < 0 || !config)
        return;
    const auto widget = m_midiWidgets.find(m_pendingLearnParameter);
    if (widget == m_midiWidgets.end())
        return;
    const int loser = config->assignMidiController(m_pendingLearnParameter, controller, kMidiControllerMapChanged);
    // When refused, the learn stays pending, waiting for another controller.
    if (loser == Configuration::kControllerRefused)
        return;
    widget->second->setMidiNumber(controller);
    if (loser >= 0)
    {
        const auto lost = m_midiWidgets.find(loser);
        if (lost != m_midiWidgets.end())
            lost->second->setMidiNumber(-1);
    }
    m_pendingLearnParameter = -1;
}

void ZentrovaEditor::midiMapChanged() {}

bool ZentrovaEditor::loadHarmonicFiles(const std::vector<std::string>& paths)
{
    return m_harmonicSelect && m_harmonicSelect->loadHarmonicFiles(paths);
}

void ZentrovaEditor::saveHarmonicWave()
{
    Widget* name = findWidget("HarmonicWaveName");
    if (name && m_harmonicSelect)
        m_harmonicSelect->storeWave(name->getText(), m_harmonicEditWave);
}

void ZentrovaEditor::notifyMonitorHold(GuiInfo& guiInfo, std::int64_t monitor, CControl*)
{
    // The control is not used; a negative monitor index means there is no monitor to touch.
    if (monitor < 0)
        return;
    const auto found = guiInfo.monitors().find(monitor);
    if (found != guiInfo.monitors().end() && found->second)
        found->second->touched();
}

void ZentrovaEditor::buildPresetList()
{
    auto* widget = dynamic_cast<TextListWidget*>(findWidget("SupList"));
    if (!widget || !widget->getList())
        return;
    // Two headings, each followed by two style-1 entries; the table fixes their order.
    const std::pair<const char*, std::int32_t> rows[] = {
        {"System Presets", 0}, {"    Instrument : ", 1}, {"    Effect : ", 1},
        {"User Presets", 0},   {"    Instrument : ", 1}, {"    Effect : ", 1}};
    std::vector<CTextListView::Row> list;
    for (const auto& [label, kind] : rows)
    {
        CTextListView::Row row;
        row.text = label;
        row.style = kind;
        list.push_back(row);
    }
    widget->getList()->setRows(list, false);
}

std::string ZentrovaEditor::chooseSaveFile(const std::string& title, const std::string& initialFolder,
                                           bool& typeGiven)
{
    // A chooser's answer is the name as the user typed it.
    typeGiven = true;
    // A chooser set on the editor replaces the dialog, and its answer counts as a typed name.
    if (m_saveFileChooser)
        return m_saveFileChooser(title, initialFolder);
    if (!m_frame)
        return std::string();
    CNewFileSelector* selector = CNewFileSelector::create(m_frame, CNewFileSelector::kSelectSaveFile);
    if (!selector)
        return std::string();
    selector->addFileExtension(CFileExtension("VST Patch", "fxp"));
    selector->addFileExtension(CFileExtension("AU Preset", "aupreset"));
    selector->addFileExtension(CFileExtension("Rtas Patch", "tfx"));
    selector->setTitle(title.c_str());
    selector->setInitialDirectory(initialFolder.c_str());
    // The name starts as the current patch's, selected: Return saves it
    // under that name, typing replaces it.
    if (m_pZentrova)
        selector->setDefaultSaveName(m_pZentrova->getCurrentPatchInfo().name.c_str());
    std::string chosen;
    if (selector->runModal() && selector->getNumSelectedFiles() > 0 && selector->getSelectedFile(0))
        chosen = selector->getSelectedFile(0);
    // The dialog reports whether the user typed the extension or the dialog added it.
    typeGiven = selector->isTypeGiven();
    selector->forget();
    return chosen;
}

void ZentrovaEditor::savePatchDialog(bool move, bool startInLastFolder)
{
    const std::string title = move ? "Move Patch File" : "Save Patch File";
    std::string initialFolder;
    if (startInLastFolder && !m_lastSaveFolder.empty())
        initialFolder = m_lastSaveFolder;
    else if (m_patchBrowser)
        initialFolder = m_patchBrowser->getSelectedPatchPath();
    bool typeGiven = false;
    const std::string path = chooseSaveFile(title, initialFolder, typeGiven);
    if (path.empty())
        return;
    // For example, /a/b/Pad.FXP gives folder /a/b, name Pad and extension .fxp.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : lowerCase(file.substr(dot));
    m_lastSaveFolder = folder;

    // The type the user gave wins; the one the dialog appended to a bare
    // name leaves the formats to the folder (0).
    std::uint32_t formats = 0;
    if (typeGiven)
        formats = extension == ".fxp" ? 2 : extension == ".aupreset" ? 1 : extension == ".tfx" ? 4 : 0;
    // An empty name saves nothing, but the lists are rebuilt all the same.
    if (m_pZentrova && !name.empty())
        m_pZentrova->savePatchAs(folder, name, formats, true, move);
    if (m_patchBrowser)
        m_patchBrowser->rebuildBankAndPatchLists(true);
}

ticpp::Element* ZentrovaEditor::loadTooltips()
{
    const Configuration* config = configuration();
    if (!config)
        return nullptr;
    const std::string path = config->getSupportFiles().contentFolder + "/tooltips.xml";
    // A pipe or a device under that name would stall or flood the opening.
    ByteVector bytes;
    if (!readWholeFile(path, &bytes, kMaxTooltipsFileSize))
    {
        if (fileExists(path))
            std::fprintf(stderr, "Zentrova: %s skipped: not a regular file of at most 1 MB\n", path.c_str());
        return nullptr;
    }
    try
    {
        // The document is a member, so the element returned still lives after the call.
        m_tooltipDocument.Clear();
        m_tooltipDocument.Parse(std::string(bytes.begin(), bytes.end()));
        return m_tooltipDocument.FirstChildElement("tooltips", false);
    }
    catch (const ticpp::Exception&)
    {
        return nullptr;
    }
}

void ZentrovaEditor::attachTooltips()
{
    const std::unique_lock<ForkSafeRecursiveMutex> walk = SharedLayout::lock();
    // A tooltips.xml in the content folder replaces the layout's own tooltips.
    ticpp::Element* tooltips = loadTooltips();
    if (!tooltips && m_layout)
        tooltips = m_layout->tooltipsElement();
    if (!tooltips)
        return;
    ticpp::Iterator<ticpp::Element> entry("tooltip");
    for (entry = entry.begin(tooltips); entry != entry.end(); ++entry)
    {
        try
        {
            const std::string name = entry->GetAttribute("control");
            const std::string text = entry->GetText(true);
            if (name.empty())
                continue;
            if (CView* view = m_guiInfo.findControl(name))
                view->setAttribute(CTooltipSupport::kTooltipAttribute, static_cast<std::int64_t>(text.size() + 1), text.c_str());
        }
        catch (const ticpp::Exception&)
        {
            // An entry without its control or text is skipped.
        }
    }
}
