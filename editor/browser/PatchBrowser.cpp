/*
 * Drives the patch library panel: it fills the bank, patch, program and info lists from the
 * plug-in, and turns control tags from valueChanged into plug-in calls. m_browsedFolder is the
 * shared state; open, close, bank clicks, memory recalls, restore and getSelectedPatchPath each
 * reset or move it, and the patch list is rebuilt from it. setProgram is the one path that writes
 * a program slot, and it keeps the visible row, the m_programRows copy and the plug-in's MIDI
 * program path in step. Convert and refresh are queued and then finished over two runJobs calls,
 * so the busy widget is shown one call before the blocking work runs.
 */
#include "editor/browser/PatchBrowser.h"

#include "Source/Zentrova.h"
#include "Source/patchtree/PatchTree.h"
#include "editor/ZentrovaEditor.h"
#include "editor/controls/CZentrovaKickButton.h"
#include "editor/layout/GuiInfo.h"
#include "editor/widgets/TextListWidget.h"
#include "editor/widgets/Widget.h"
#include "patches/Configuration.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchTypeBits.h"
#include "toolkit/CFrame.h"
#include "toolkit/CMenuItem.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CParamDisplay.h"
#include "toolkit/TextMeasure.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Control tags this panel answers in valueChanged; any other tag makes it return false.
enum : std::int64_t
{
    kBankListTag = 159,
    kPatchListTag = 160,
    kProgramListTag = 161,
    kClearProgramTag = 162,
    kClearBankTag = 163,
    kBrowserOpenTag = 164,
    kBrowserCloseTag = 165,
    kBrowserRefreshTag = 166,
    // The memory tags form a closed range of four: valueChanged subtracts kFirstMemoryTag, so tag
    // 170 reaches memoryButton as button 2.
    kFirstMemoryTag = 168,
    kLastMemoryTag = 171,
    kMidiBankSelectTag = 189,
};

// The refresh job's word for a rescan of the folders.
constexpr std::int64_t kRescanWord = 2;
// The number in front of a program row: three digits, a colon and a blank.
constexpr std::size_t kProgramPrefixLength = 5;

// Zero-pads the slot to three digits; slot 7 gives "007: ". Every slot below kNumPrograms fits in
// kProgramPrefixLength characters, which programAt strips again.
std::string programPrefix(std::int64_t slot)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d: ", static_cast<int>(slot));
    return prefix;
}

// Builds one list row; key is what selection, hover and program slots match on, and status drives
// the row's issue mark.
CTextListView::Row row(const std::string& text, const std::string& key, std::int32_t style, float status)
{
    CTextListView::Row result;
    result.text = text;
    result.key = key;
    result.style = style;
    result.status = status;
    return result;
}

// The INFO panel's lines under a heading.
constexpr char kInfoIndent[] = "  ";

// The rows' second text style, dimmer than the first.
constexpr std::int32_t kReadOnlyStyle = 1;
// The path of a row that cannot be written says so: the dimmer colour alone
// is easily missed.
constexpr char kReadOnlyLabel[] = " - read-only";

// The read-only bit selects style 1; showHoverInfo later reads the style back to tell whether a
// row is read-only.
std::int32_t readOnlyStyle(std::uint32_t patchType)
{
    return (patchType & kFileTypeReadOnly) != 0 ? kReadOnlyStyle : 0;
}

// Any nonzero error bits give status 1. A click on that status queues a conversion in the bank and
// patch click handlers.
float issueStatus(std::uint32_t patchTypeError)
{
    return patchTypeError != 0 ? 1.0f : 0.0f;
}

// A tree address as the path line shows it: a bank's without its closing
// slash, and whether it can be written.
std::string pathText(std::string address, bool readOnly)
{
    // The size check keeps a lone "/" intact, while "a/b/" becomes "a/b".
    if (address.size() > 1 && address.back() == '/')
        address.pop_back();
    return readOnly ? address + kReadOnlyLabel : address;
}

// Whether the browser lies over the widget; both lie on the panel itself.
bool covers(const Widget* browser, const Widget* widget)
{
    // A missing widget counts as covered, so open hides the program display whenever the two
    // bounds cannot be compared.
    if (!browser || !widget)
        return true;
    // Strict interval overlap on each axis: a widget that starts exactly where the browser ends,
    // e.g. browser x 0 width 100 and widget x 100, does not overlap.
    const bool across = browser->getX() < widget->getX() + widget->getWidth() &&
                        widget->getX() < browser->getX() + browser->getWidth();
    const bool down = browser->getY() < widget->getY() + widget->getHeight() &&
                      widget->getY() < browser->getY() + browser->getHeight();
    return across && down;
}
} // namespace

// Every widget pointer may end up null: findWidget may find nothing, and dynamic_cast gives null
// for a widget that is not a TextListWidget. Most methods check for this before use.
PatchBrowser::PatchBrowser(Zentrova* effect, GuiInfo& guiInfo)
    : m_effect(effect), m_guiInfo(guiInfo),
      m_bankList(dynamic_cast<TextListWidget*>(guiInfo.findWidget("BankList"))),
      m_patchList(dynamic_cast<TextListWidget*>(guiInfo.findWidget("PatchList"))),
      m_programList(dynamic_cast<TextListWidget*>(guiInfo.findWidget("ProgramList"))),
      m_patchInfoText(dynamic_cast<TextListWidget*>(guiInfo.findWidget("PatchInfoText"))),
      m_browser(guiInfo.findWidget("Browser")), m_pathDisplay(guiInfo.findWidget("PatchPathDisplay")),
      m_patchAndParameter(guiInfo.findWidget("PatchAndParameter"))
{
    // With a PatchMem row on the browser, slots 0-3 hold the browser buttons and 4-7 the panel's
    // "b" buttons. Without one, slots 0-3 hold the panel buttons and 4-7 stay null.
    const bool browserRow = guiInfo.findWidget("PatchMem1") != nullptr;
    for (int i = 0; i < 4; ++i)
    {
        const std::string number = std::to_string(i + 1);
        CView* browserButton = guiInfo.findControl("PatchMem" + number);
        CView* panelButton = guiInfo.findControl("PatchMem" + number + "b");
        m_memoryControls[i] = browserRow ? browserButton : panelButton;
        m_memoryControls[i + 4] = browserRow ? panelButton : nullptr;
    }
}

PatchBrowser::~PatchBrowser() = default;

bool PatchBrowser::isBrowserVisible() const
{
    return m_browser && m_browser->isVisible();
}

void PatchBrowser::showWidget(const std::string& name, bool visible)
{
    if (Widget* widget = m_guiInfo.findWidget(name))
        widget->setVisible(visible);
}

void PatchBrowser::redraw()
{
    if (ZentrovaEditor* editor = m_guiInfo.editor())
        editor->draw(nullptr);
}

CTextListView* PatchBrowser::listOf(TextListWidget* widget) const
{
    return widget ? widget->getList() : nullptr;
}

// The hover cache is cleared so the next hover computes its text afresh. The plug-in's lists are
// refreshed before the current bank is read, and the browser is made visible before
// rebuildBankAndPatchLists, which does nothing while it is hidden.
void PatchBrowser::open()
{
    m_hoveredKey.clear();
    m_hoveredText.clear();
    m_effect->refreshPatchLists(std::string(), false);
    m_browsedFolder = m_effect->getCurrentBank().address;
    if (m_browser)
    {
        m_browser->setVisible(true);
        buildMidiBankMenu();
        buildProgramList();
    }
    rebuildBankAndPatchLists(false);
    // Where the browser leaves it in view, the program display stays.
    if (m_patchAndParameter && covers(m_browser, m_patchAndParameter))
        m_patchAndParameter->setVisible(false);
    showWidget("BrowserOpen", false);
    showWidget("BrowserClose2", true);
    lightButtons(true);
    // The info panel is rewritten only for a loaded patch; the path line always gets its
    // description, which may be empty.
    const std::string current = m_effect->getCurrentPatchInfo().address;
    if (!current.empty())
        showBankIssues(current);
    showPathText(descriptionOf(current));
    redraw();
}

// The lists keep their rows; only the browsed folder goes back to the current bank, as open would
// set it.
void PatchBrowser::close()
{
    if (m_browser)
        m_browser->setVisible(false);
    if (m_patchAndParameter)
        m_patchAndParameter->setVisible(true);
    showWidget("BrowserOpen", true);
    showWidget("BrowserClose2", false);
    lightButtons(false);
    m_browsedFolder = m_effect->getCurrentBank().address;
}

// A program list with no selection is stored as slot 0.
PatchBrowser::Place PatchBrowser::place() const
{
    Place place;
    place.open = isBrowserVisible();
    place.browsedFolder = m_browsedFolder;
    if (const CTextListView* list = listOf(m_bankList))
        place.bankScroll = list->getScrollPixels();
    if (const CTextListView* list = listOf(m_patchList))
        place.patchScroll = list->getScrollPixels();
    if (const CTextListView* list = listOf(m_programList))
    {
        place.programScroll = list->getScrollPixels();
        place.programSlot = std::max<std::int64_t>(list->getSelected(), 0);
    }
    return place;
}

// open() has already moved the browsed folder to the current bank, so the saved folder is taken
// back only if it is still among the banks. Scroll positions are applied after the rebuild, which
// does not keep scroll, so they are not undone.
void PatchBrowser::restore(const Place& place)
{
    if (!place.open)
        return;
    open();
    const std::vector<BankInfo> banks = m_effect->getBankList();
    if (std::any_of(banks.begin(), banks.end(),
                    [&place](const BankInfo& bank) { return bank.address == place.browsedFolder; }))
    {
        m_browsedFolder = place.browsedFolder;
        rebuildBankAndPatchLists(false);
    }
    if (CTextListView* list = listOf(m_bankList))
        list->setScrollPixels(place.bankScroll);
    if (CTextListView* list = listOf(m_patchList))
        list->setScrollPixels(place.patchScroll);
    if (CTextListView* list = listOf(m_programList))
    {
        // False means no reveal, so the selection does not scroll the list before the saved scroll
        // is set. The remembered slot then follows the selection the list actually holds, or 0
        // when it holds none.
        list->setSelected(place.programSlot, false);
        list->setScrollPixels(place.programScroll);
        m_rememberedSlot = static_cast<std::int32_t>(std::max<std::int64_t>(list->getSelected(), 0));
    }
}

void PatchBrowser::lightButtons(bool open)
{
    // On/off buttons send 1 only from unlit: BROWSE shows whether the
    // browser is open, and every CLOSE waits unlit for its click.
    m_guiInfo.showValue(kBrowserOpenTag, open ? 1.0f : 0.0f);
    m_guiInfo.showValue(kBrowserCloseTag, 0.0f);
}

void PatchBrowser::selectRowByKey(TextListWidget* list, const std::string& key)
{
    if (CTextListView* view = listOf(list))
        view->setSelected(view->findRowIndex(key));
}

// Equality with the old selection is checked before setRows replaces the rows. Example: keepScroll
// true, the same key still selected and no animation running gives reveal false, and the user's
// scroll stays.
void PatchBrowser::setListRows(TextListWidget* widget, const Rows& rows, const std::string& selectedKey,
                               bool keepScroll)
{
    CTextListView* list = listOf(widget);
    if (!list)
        return;
    // Rows set again where the user scrolled stay there; only a selection
    // that changed (another patch loaded, another bank), or one still
    // gliding into view, is brought into view.
    const bool sameSelection = keepScroll && list->getSelected() >= 0 && list->getSelectedKey() == selectedKey;
    const bool reveal = !sameSelection || list->isAnimating();
    list->setRows(rows, keepScroll);
    list->setSelected(list->findRowIndex(selectedKey), reveal);
}

// While the browser is hidden nothing is rebuilt, so memory recalls and jobs then only move the
// browsed folder. With no banks a placeholder row with an empty key is shown instead.
void PatchBrowser::rebuildBankAndPatchLists(bool keepScroll)
{
    if (!isBrowserVisible())
        return;
    m_bankRows.clear();
    const std::vector<BankInfo> banks = m_effect->getBankList();
    for (const BankInfo& bank : banks)
        m_bankRows.push_back(row(bank.name, bank.address, readOnlyStyle(bank.patchType),
                                 issueStatus(bank.patchTypeError)));
    if (banks.empty())
        m_bankRows.push_back(row("Error Reading Banks", std::string(), 0, 0.0f));
    setListRows(m_bankList, m_bankRows, m_browsedFolder, keepScroll);
    rebuildPatchList(keepScroll);
}

// Null patch pointers are skipped. The row index is what patchListClicked passes to selectProgram,
// so row order must match collectPatches. The selection goes to the loaded patch's address.
void PatchBrowser::rebuildPatchList(bool keepScroll)
{
    m_patchRows.clear();
    for (const PatchInfoPointer& patch : m_effect->collectPatches(m_browsedFolder))
        if (patch)
            m_patchRows.push_back(row(patch->name, patch->address, readOnlyStyle(patch->patchType),
                                      issueStatus(patch->patchTypeError)));
    setListRows(m_patchList, m_patchRows, m_effect->getCurrentPatchInfo().address, keepScroll);
}

// One row per program of the current MIDI bank, marked with status 1 where the entry is not
// present. Selection and remembered slot go back to 0, so a bank change drops the swap and move
// anchor.
void PatchBrowser::buildProgramList()
{
    CTextListView* list = listOf(m_programList);
    if (!list)
        return;
    m_programRows.clear();
    for (int program = 0; program < kNumPrograms; ++program)
    {
        const MidiProgramEntry entry = m_effect->getMidiProgramEntry(program);
        m_programRows.push_back(row(programPrefix(program) + entry.name, entry.path, 0, entry.present ? 0.0f : 1.0f));
    }
    list->setRows(m_programRows, false);
    list->setSelected(0);
    m_rememberedSlot = 0;
}

// Entries are numbered from 0, one per configured MIDI bank, and the current entry is the
// plug-in's MIDI bank. The menu is emptied first so rebuilding does not duplicate entries.
void PatchBrowser::buildMidiBankMenu()
{
    CView* view = m_guiInfo.findControl("MidiBankSelect");
    Configuration* configuration = m_effect->getConfiguration();
    if (!view || !view->isTypeOf("COptionMenu") || !configuration)
        return;
    auto* menu = static_cast<COptionMenu*>(view);
    menu->removeAllEntry();
    const int banks = configuration->getNumMidiBanks();
    for (int bank = 0; bank < banks; ++bank)
        menu->addEntry(new CMenuItem(std::to_string(bank).c_str()));
    menu->setCurrent(m_effect->getMidiBank());
    menu->setDirty(true);
}

// The whole info list is replaced. The description is inserted after the first line and only when
// there are lines, so begin()+1 is always in range. Each wrapped line gets the indent added in
// front.
void PatchBrowser::showBankIssues(const std::string& key)
{
    CTextListView* list = listOf(m_patchInfoText);
    Configuration* configuration = m_effect->getConfiguration();
    if (!list || !configuration || !configuration->getPatchTree())
        return;
    std::vector<std::string> lines;
    PatchFileHandler::describeIssues(lines, *configuration->getPatchTree(), key);
    // What the patch is, under its name.
    const std::string description = descriptionOf(key);
    if (!lines.empty() && !description.empty())
    {
        std::vector<std::string> wrapped = list->wrapText(description, kInfoIndent);
        for (std::string& line : wrapped)
            line = kInfoIndent + line;
        lines.insert(lines.begin() + 1, wrapped.begin(), wrapped.end());
    }
    m_infoRows.clear();
    for (const std::string& line : lines)
        m_infoRows.push_back(row(line, std::string(), 0, 0.0f));
    list->setRows(m_infoRows, false);
}

// Empty for an empty address, a missing configuration or tree, or an address the tree does not
// know.
std::string PatchBrowser::descriptionOf(const std::string& address) const
{
    Configuration* configuration = m_effect->getConfiguration();
    if (address.empty() || !configuration || !configuration->getPatchTree())
        return std::string();
    const PatchInfoPointer patch = configuration->getPatchTree()->getPatchInfo(address);
    return patch ? patch->description : std::string();
}

// The text is cut only when the display is a CParamDisplay with a font; otherwise it is shown
// whole.
void PatchBrowser::showPathText(const std::string& text)
{
    if (!m_pathDisplay)
        return;
    CView* display = m_pathDisplay->getControl();
    std::string shown = text;
    // A description longer than the line ends in an ellipsis, whole in the
    // INFO panel.
    if (display && display->isTypeOf("CParamDisplay"))
        if (CFontDesc* font = static_cast<CParamDisplay*>(display)->getFont())
            shown = TextMeasure(font).fit(text, display->getWidth());
    m_pathDisplay->setText(shown);
    if (display)
        display->setDirty(true);
}

// -1 when there is no list, no selection, or a selection beyond kNumPrograms or the row count.
// Writers check this before touching a slot.
std::int64_t PatchBrowser::selectedSlot() const
{
    const CTextListView* list = listOf(m_programList);
    if (!list)
        return -1;
    const std::int64_t slot = list->getSelected();
    return slot >= 0 && slot < kNumPrograms && slot < list->getRowCount() ? slot : -1;
}

// Dereferences the program list unchecked, so callers pass only a slot that selectedSlot or the
// remembered slot makes valid. A row no longer than its prefix gives an empty name.
PatchBrowser::Program PatchBrowser::programAt(std::int64_t slot) const
{
    Program program;
    const CTextListView::Row row = listOf(m_programList)->getRow(slot);
    program.name = row.text.size() > kProgramPrefixLength ? row.text.substr(kProgramPrefixLength) : std::string();
    program.key = row.key;
    program.status = row.status;
    return program;
}

// Slots outside the list or kNumPrograms are ignored. The prefix is rebuilt from the slot, so a
// program moved between slots takes on its new number.
void PatchBrowser::setProgram(std::int64_t slot, const Program& program)
{
    CTextListView* list = listOf(m_programList);
    if (!list || slot < 0 || slot >= kNumPrograms || slot >= list->getRowCount())
        return;
    const std::string text = programPrefix(slot) + program.name;
    list->setRowText(slot, text, program.key);
    list->setRowStatus(slot, program.status);
    if (static_cast<std::size_t>(slot) < m_programRows.size())
        m_programRows[static_cast<std::size_t>(slot)] = row(text, program.key, 0, program.status);
    m_effect->setMidiProgramPath(static_cast<int>(slot), program.key);
}

// A click on a row's status queues a conversion of that patch and does not load it. Otherwise the
// browsed bank is selected first, because selectProgram takes the row's index within that bank.
void PatchBrowser::patchListClicked()
{
    CTextListView* list = listOf(m_patchList);
    if (!list)
        return;
    if (list->wasStatusClicked())
    {
        queueConvert(list->getRow(list->getClickedRow()).key);
        return;
    }
    const std::int64_t chosen = list->getSelected();
    if (chosen < 0)
        return;
    const CTextListView::Row patch = list->getRow(chosen);
    m_effect->selectBank(m_browsedFolder, false);
    m_effect->selectProgram(static_cast<int>(chosen), true, true);
    const std::int64_t slot = selectedSlot();
    // Shift writes the patch into the selected slot and steps to the next one, so repeated
    // Shift-clicks fill consecutive slots. At slot 127 the selection stays put.
    if ((list->getClickButtons() & kModShift) && slot >= 0)
    {
        setProgram(slot, Program{patch.text, patch.key, 0.0f});
        listOf(m_programList)->setSelected(std::min<std::int64_t>(slot + 1, kNumPrograms - 1));
    }
}

// A status click converts the bank. Otherwise the clicked bank becomes the browsed one and its
// patch list is rebuilt without keeping the scroll.
void PatchBrowser::bankListClicked()
{
    CTextListView* list = listOf(m_bankList);
    if (!list)
        return;
    if (list->wasStatusClicked())
    {
        queueConvert(list->getRow(list->getClickedRow()).key);
        return;
    }
    if (list->getSelected() < 0)
        return;
    m_browsedFolder = list->getSelectedKey();
    // The bank list stays under the pointer; the bank's patches start afresh.
    if (isBrowserVisible())
        rebuildPatchList(false);
    const std::int64_t start = selectedSlot();
    // With Shift, the bank's patches fill slots from the selected one onward, up to the last slot.
    // Starting at 120 with 20 patches, slots 120-127 get the first eight.
    if (!(list->getClickButtons() & kModShift) || start < 0)
        return;
    for (std::size_t i = 0; i < m_patchRows.size() && start + static_cast<std::int64_t>(i) < kNumPrograms; ++i)
        setProgram(start + static_cast<std::int64_t>(i), Program{m_patchRows[i].text, m_patchRows[i].key, 0.0f});
}

// m_rememberedSlot is the anchor of the last modified click; plain clicks return early and leave
// it where it was. Clamping keeps the anchor a valid row after the list shrinks.
void PatchBrowser::programListClicked()
{
    CTextListView* list = listOf(m_programList);
    const std::int64_t slot = selectedSlot();
    if (!list || slot < 0)
        return;
    const CButtonState buttons = list->getClickButtons();
    const std::int64_t remembered = std::clamp<std::int64_t>(m_rememberedSlot, 0, list->getRowCount() - 1);
    if (buttons & kModShift)
    {
        const PatchInfo current = m_effect->getCurrentPatchInfo();
        setProgram(slot, Program{current.name, current.address, 0.0f});
    }
    else if (buttons & kModOption)
    {
        if (slot != remembered)
        {
            const Program mine = programAt(slot);
            setProgram(slot, programAt(remembered));
            setProgram(remembered, mine);
        }
    }
    else if (buttons & kModCommand)
    {
        // Command moves the anchor's program to the clicked slot, shifting those between. Example:
        // anchor 2 and click 5 copy 3 to 2, 4 to 3 and 5 to 4, then put the old 2 into 5.
        if (slot != remembered)
        {
            const Program moving = programAt(remembered);
            const std::int64_t step = remembered > slot ? -1 : 1;
            for (std::int64_t i = remembered; i != slot; i += step)
                setProgram(i, programAt(i + step));
            setProgram(slot, moving);
        }
    }
    else
        return;
    m_rememberedSlot = static_cast<std::int32_t>(slot);
}

// Only kick buttons take a picture; an index of -1 or a non-kick control is ignored. Index 13
// gives 13&3 = 1, plus 4, which is button 5.
void PatchBrowser::showMemoryPicture(std::int32_t hoveredIndex, std::int64_t picture)
{
    // Indices 8-15 name the second row of buttons, not slots past the end.
    const std::size_t button = static_cast<std::size_t>(hoveredIndex & 3) + (hoveredIndex >= 8 ? 4 : 0);
    CView* view = hoveredIndex >= 0 ? m_memoryControls[button] : nullptr;
    if (view && view->isTypeOf("CZentrovaKickButton"))
        static_cast<CZentrovaKickButton*>(view)->setPicture(picture);
}

// A value above 1 is the click's modifier flags carried as the value. Shift adds 4, so four
// buttons reach memories 0-7. The picture goes to the hovered button, chosen by whether the
// hovered index lies in the shifted range (4-7 or 12-15).
void PatchBrowser::memoryButton(int button, float value)
{
    const auto flags = value > 1.0f ? static_cast<CButtonState>(value) : CButtonState{0};
    const int memory = button + ((flags & kModShift) ? 4 : 0);
    const bool inShiftRange = m_hoveredMemory >= 0 && m_hoveredMemory % 8 > 3;
    if (value > 1.0f && (flags & kModCommand))
    {
        const bool option = (flags & kModOption) != 0;
        // With Option while the browser is open, the browsed bank is stored; otherwise
        // storePatchMemory gets the Option state.
        if (isBrowserVisible() && option)
            m_effect->setPatchMemory(memory, m_browsedFolder);
        else
            m_effect->storePatchMemory(memory, option);
        showMemoryPicture(m_hoveredMemory, inShiftRange ? 4 : 1);
    }
    else if (value > 0.5f)
    {
        // A plain press recalls the memory, passing whether Option was not held, and rebuilds the
        // lists keeping the user's scroll. A release resets the picture, and a value of exactly
        // 0.5 does nothing.
        m_browsedFolder = m_effect->recallPatchMemory(memory, (flags & kModOption) == 0);
        rebuildBankAndPatchLists(true);
    }
    else if (value < 0.5f)
        showMemoryPicture(m_hoveredMemory, inShiftRange ? 3 : 0);
}

// The list, clear and menu tags are claimed whatever the value.
bool PatchBrowser::valueChanged(std::int64_t tag, float value)
{
    switch (tag)
    {
    case kPatchListTag:
        patchListClicked();
        return true;
    case kBankListTag:
        bankListClicked();
        return true;
    case kProgramListTag:
        programListClicked();
        return true;
    case kClearProgramTag:
        if (const std::int64_t slot = selectedSlot(); slot >= 0)
            setProgram(slot, Program());
        return true;
    case kClearBankTag:
        if (listOf(m_programList))
            for (std::int64_t slot = 0; slot < kNumPrograms; ++slot)
                setProgram(slot, Program());
        return true;
    case kMidiBankSelectTag:
        if (CView* view = m_guiInfo.findControl("MidiBankSelect"); view && view->isTypeOf("COptionMenu"))
        {
            m_effect->setMidiBank(static_cast<int>(static_cast<COptionMenu*>(view)->getCurrentIndex()));
            buildProgramList();
        }
        return true;
    case kBrowserOpenTag:
        // Open and close act only on a press; a release returns false and is not claimed.
        if (!(value > 0.5f))
            return false;
        open();
        return true;
    case kBrowserCloseTag:
        if (!(value > 0.5f))
            return false;
        close();
        return true;
    case kBrowserRefreshTag:
        // A positive value is a plain refresh. A negative one carries the negated modifier flags,
        // and Command then asks for a rescan. Values from 0 to 0.5 are claimed but ignored.
        if (value > 0.5f)
            queueRefresh(false);
        else if (value < 0.0f)
            queueRefresh((static_cast<CButtonState>(-value) & kModCommand) != 0);
        return true;
    default:
        break;
    }
    if (tag >= kFirstMemoryTag && tag <= kLastMemoryTag)
    {
        memoryButton(static_cast<int>(tag - kFirstMemoryTag), value);
        return true;
    }
    return false;
}

// Memory buttons are checked first: slots 0-3 map to 0-3 and slots 4-7 to 8-11, and held Shift
// adds 4. Slot 5 with Shift gives 13, whose memory text is at 13 % 8 = 5.
bool PatchBrowser::showHoverInfo(CView* view)
{
    std::int32_t hoveredMemory = -1;
    bool claimed = false;
    std::string text;
    for (int slot = 0; slot < kNumMemoryButtons && view; ++slot)
    {
        if (m_memoryControls[static_cast<std::size_t>(slot)] != view)
            continue;
        hoveredMemory = slot < 4 ? slot : slot + 4;
        if (view->getFrame() && (view->getFrame()->getCurrentMouseButtons() & kModShift))
            hoveredMemory += 4;
        if (Configuration* configuration = m_effect->getConfiguration())
            text = configuration->getPatchMemory(hoveredMemory % 8);
        claimed = true;
        break;
    }
    if (!claimed && isBrowserVisible())
    {
        std::string key;
        for (TextListWidget* widget : {m_bankList, m_patchList, m_programList})
        {
            const CTextListView* list = listOf(widget);
            if (!list || !list->findRowOfView(view, key))
                continue;
            // Program rows show their key as it stands. Bank and patch text is recomputed, and the
            // info panel rewritten, only when the hovered key changes, so moving within one row
            // costs nothing.
            if (widget == m_programList)
                m_hoveredKey = m_hoveredText = key;
            else if (key != m_hoveredKey)
            {
                m_hoveredKey = key;
                // A patch that says what it is says so; else its place.
                m_hoveredText = widget == m_patchList ? descriptionOf(key) : std::string();
                if (m_hoveredText.empty())
                    m_hoveredText = pathText(key, list->getRow(list->findRowIndex(key)).style == kReadOnlyStyle);
                showBankIssues(key);
            }
            text = m_hoveredText;
            claimed = true;
            break;
        }
    }
    if (!claimed)
    {
        m_hoveredKey.clear();
        m_hoveredText.clear();
        // Away from the lists the line tells what the patch playing is.
        if (isBrowserVisible())
            text = descriptionOf(m_effect->getCurrentPatchInfo().address);
    }
    // Pictures change only on entering or leaving a shifted-range index: the entered button gets
    // picture 3 and the one left gets 0.
    if (hoveredMemory != m_hoveredMemory)
    {
        if (hoveredMemory >= 0 && hoveredMemory % 8 > 3)
            showMemoryPicture(hoveredMemory, 3);
        if (m_hoveredMemory >= 0 && m_hoveredMemory % 8 > 3)
            showMemoryPicture(m_hoveredMemory, 0);
        m_hoveredMemory = hoveredMemory;
    }
    showPathText(text);
    return claimed;
}

// When the browser exists but is hidden, the browsed folder first follows the current bank; with
// no browser widget the last browsed folder is kept. An unknown bank gives an empty path.
std::string PatchBrowser::getSelectedPatchPath()
{
    const std::vector<BankInfo> banks = m_effect->getBankList();
    if (m_browser && !m_browser->isVisible())
        m_browsedFolder = m_effect->getCurrentBank().address;
    const auto bank = std::find_if(banks.begin(), banks.end(),
                                   [this](const BankInfo& info) { return info.address == m_browsedFolder; });
    if (bank == banks.end())
        return std::string();
    std::string path = bank->firstFolderPath();
    Configuration* configuration = m_effect->getConfiguration();
    // A read-only bank (the factory's) takes no patch: the dialog opens
    // where the user's own are saved.
    if ((path.empty() || (bank->patchType & kFileTypeReadOnly) != 0) && configuration)
        path = m_effect->getBankFolderPath(configuration->getDefaultSaveFolder(configuration->isEffect()));
    return path;
}

// Only one job is pending at a time: a new one replaces it, and step 0 makes runJobs show the busy
// widget again first.
void PatchBrowser::queueConvert(const std::string& path)
{
    if (path.empty())
        return;
    m_jobPath = path;
    m_jobStep = 0;
    m_jobKind = kConvertJob;
}

// runJobs compares the stored word to kRescanWord; any other stored value gives a refresh without
// rescan.
void PatchBrowser::queueRefresh(bool rescan)
{
    m_jobRescan = rescan ? kRescanWord : 1;
    m_jobStep = 0;
    m_jobKind = kRefreshJob;
}

// Each job takes two calls. The first shows its indicator and returns, and the second does the
// work, rebuilds the lists, hides the indicator and clears the job.
void PatchBrowser::runJobs()
{
    switch (m_jobKind)
    {
    case kConvertJob:
        if (m_jobStep == 0)
        {
            showWidget("BrowserConverting", true);
            m_jobStep = 1;
            return;
        }
        m_effect->convertPatchesAt(m_jobPath);
        m_effect->refreshPatchLists(std::string(), false);
        rebuildBankAndPatchLists(false);
        showWidget("BrowserConverting", false);
        m_jobKind = kNoJob;
        return;
    case kRefreshJob:
        if (m_jobStep == 0)
        {
            // The refresh button is lit while the job runs and unlit again just before the refresh
            // starts.
            if (Widget* button = m_guiInfo.findWidget("BrowserRefresh"))
                button->setValue(ParameterIndexAndValue(kBrowserRefreshTag, 1.0f));
            showWidget("BrowserRefreshing", true);
            m_jobStep = 1;
            return;
        }
        if (Widget* button = m_guiInfo.findWidget("BrowserRefresh"))
            button->setValue(ParameterIndexAndValue(kBrowserRefreshTag, 0.0f));
        // "/" refreshes the whole tree from its root.
        m_effect->refreshPatchLists("/", m_jobRescan == kRescanWord);
        rebuildBankAndPatchLists(false);
        showWidget("BrowserRefreshing", false);
        m_jobKind = kNoJob;
        return;
    case kNoJob:
        return;
    }
}
