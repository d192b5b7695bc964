// The patch browser over a patch library in a temporary home: its lists,
// clicks with their modifiers, the MIDI program table, the memories and
// the jobs it runs one idle step at a time.

#include "editor/browser/PatchBrowser.h"
#include "editor/widgets/TextListWidget.h"
#include "editor/controls/CClickableDisplay.h"
#include "editor/controls/CTextListRowText.h"
#include "editor/widgets/ViewContainerWidget.h"
#include "editor/widgets/WidgetFactory.h"
#include "patches/ChunkBuffer.h"
#include "patches/Configuration.h"
#include "patches/PatchFileHandler.h"

#include "support/WidgetFixtures.h"
#include "tests/patches/ConfigurationTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
// Runs the patch browser against a real plugin instance whose user folder holds banks written by
// the fixture. A small layout provides the three lists, the patch-and-parameter panel and a memory
// button. Each test writes its banks, then calls open, which builds the widgets and only then the
// browser. Clicks go first to a row's cell, so its modifiers are pressed, and then to valueChanged
// with the list's tag and the row. The tests read the lists' rows and selection, the plugin's
// current patch, MIDI program entries and memories, and the job queue, which advances one step per
// runJobs call.
const char* const kLayout = R"(<frame>
    <widget type="ViewContainer" name="Browser" width="300" height="200" visible="0">
        <widget type="TextList" name="BankList" parameter="BankList" width="100" height="200" rowheight="10"/>
        <widget type="TextList" name="PatchList" parameter="PatchList" x="100" width="100" height="200"
                rowheight="10" statusbitmap="1024_Browser_Status" statusframes="2"/>
        <widget type="TextList" name="ProgramList" parameter="ProgramList" x="200" width="100" height="200"
                rowheight="10"/>
    </widget>
    <widget type="ViewContainer" name="PatchAndParameter" y="190" width="300" height="20"/>
    <widget type="KickButton" name="PatchMem1b" parameter="PatchMem1" bitmap="1024_Patch_Mem_1_btn" frames="2"
            y="220"/>
</frame>)";

// The instrument with the browser's widgets, over a library written
// before it opens.
class Browser : public ::testing::Test
{
protected:
    // count patches named P000, P001, ... in bank.
    void addBank(const std::string& bank, int count)
    {
        // Banks live in folders under the user folder's Patches/Instrument, while the browser
        // names them by keys such as Inst/Bass/.
        const std::string folder = files.userFolder() + "/Patches/Instrument/" + bank;
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i)
        {
            char name[16];
            // Zero-padded to three digits so the names sort in number order: 9 gives P009.
            std::snprintf(name, sizeof name, "P%03d", i);
            ChunkBuffer chunk;
            // The chunk holds a minimal document that names the patch, stored compressed before
            // writeFxp puts it in the file; a nonzero return fails the test.
            chunk.assignCompressed(std::string("<zentrova version=\"609\" platform=\"mac_x86\">\n<patch name=\"") +
                                   name + "\" />\n</zentrova>\n");
            ASSERT_EQ(PatchFileHandler::writeFxp(folder + "/" + name + ".fxp", name, chunk, false), 0);
        }
    }

    void open()
    {
        // Both images are in the bundle before any widget is built, since the layout names them as
        // the patch list's status bitmap and the memory button's bitmap.
        bundle.add("1024_Browser_Status", 8, 8, 2);
        bundle.add("1024_Patch_Mem_1_btn", 20, 10, 5);
        plugin = std::make_unique<PluginInstance>(PluginInstance::quietHost, instrumentFlavour());
        guiInfo = std::make_unique<GuiInfo>(zentrova(), &editor);
        document.Parse(kLayout);
        // Only the frame's direct widget children go to the factory; the lists inside Browser are
        // then found through guiInfo all the same.
        for (ticpp::Element* element = document.FirstChildElement()->FirstChildElement("widget", false); element;
             element = element->NextSiblingElement("widget", false))
            widgets.emplace_back(WidgetFactory::create(element->GetAttribute("type"), element, frame, frame, &editor,
                                                       *guiInfo));
        // The browser is made after the widgets, so the lists it fills already exist when open
        // runs.
        browser = std::make_unique<PatchBrowser>(zentrova(), *guiInfo);
        browser->open();
    }

    void TearDown() override
    {
        // Teardown runs in reverse of building: the browser goes before the widgets it works on,
        // and the widgets go before the frame that holds their views; forget releases the frame
        // instead of delete.
        browser.reset();
        widgets.clear();
        frame->forget();
    }

    Zentrova* zentrova() { return plugin->get(); }
    CTextListView* list(const std::string& name)
    {
        // Every name passed here is a TextList in the layout, which is what makes the cast hold.
        return static_cast<TextListWidget*>(guiInfo->findWidget(name))->getList();
    }
    std::vector<std::string> texts(const std::string& name)
    {
        std::vector<std::string> result;
        CTextListView* view = list(name);
        // Row texts in display order; keys are read separately through getSelectedKey.
        for (std::int64_t row = 0; row < view->getRowCount(); ++row)
            result.push_back(view->getRow(row).text);
        return result;
    }
    // A click on a row's text (or status) cell, passed on as the editor
    // passes the list's tag.
    void click(const std::string& name, std::int64_t row, CButtonState buttons, bool status = false)
    {
        CTextListRow* cells = list(name)->getRowView(row);
        // Only the patch list has a status cell, because the layout gives only it a status bitmap.
        CControl* cell = status ? static_cast<CControl*>(cells->getStatusCell()) : cells->getTextCell();
        CPoint where;
        // valueChanged carries only the row, so the held buttons reach the browser through the
        // cell's own mouse-down, which has to come first.
        cell->onMouseDown(where, buttons);
        browser->valueChanged(guiInfo->tagOf(name), static_cast<float>(row));
    }
    // An empty path means the slot holds no program, as slot 119 shows after a fill that starts at
    // 120.
    std::string programPath(int slot) { return zentrova()->getMidiProgramEntry(slot).path; }

    ConfigurationFiles files;
    ImageBundle bundle;
    std::unique_ptr<PluginInstance> plugin;
    RecordingEditor editor;
    std::unique_ptr<GuiInfo> guiInfo;
    ticpp::Document document;
    // Reference counted: TearDown releases it with forget rather than delete.
    CFrame* frame = new CFrame(CRect(0, 0, 300, 240), nullptr);
    std::vector<std::unique_ptr<Widget>> widgets;
    std::unique_ptr<PatchBrowser> browser;
};
} // namespace

TEST_F(Browser, OpensOnTheCurrentBankAndShowsTheBrowsedBanksPatches)
{
    addBank("Bass", 3);
    addBank("Pads", 2);
    open();
    // Pads becomes the plugin's current bank; closing and reopening then shows that open starts on
    // it.
    zentrova()->selectBank("Inst/Pads/", true);
    browser->close();
    browser->open();
    // Opening shows the browser container and hides the patch-and-parameter panel in its place.
    EXPECT_TRUE(guiInfo->findWidget("Browser")->isVisible());
    EXPECT_FALSE(guiInfo->findWidget("PatchAndParameter")->isVisible());
    EXPECT_EQ(list("BankList")->getSelectedKey(), "Inst/Pads/");
    EXPECT_EQ(texts("PatchList"), (std::vector<std::string>{"P000", "P001"}));
    EXPECT_EQ(list("PatchList")->getSelectedKey(), "Inst/Pads/P000");
    // The program table has 128 rows, each starting with its three-digit number and a colon: row 7
    // begins 007: .
    ASSERT_EQ(list("ProgramList")->getRowCount(), 128);
    EXPECT_EQ(texts("ProgramList")[7].substr(0, 5), "007: ");

    // The bank row is found by key, so the test does not depend on where Bass sits in the list.
    click("BankList", list("BankList")->findRowIndex("Inst/Bass/"), kButtonLeft);
    EXPECT_EQ(browser->getBrowsedFolder(), "Inst/Bass/");
    EXPECT_EQ(texts("PatchList").size(), 3u);
    // A plain click on a patch row loads that patch: row 2 of Bass makes P002 current.
    click("PatchList", 2, kButtonLeft);
    EXPECT_EQ(zentrova()->getCurrentPatchInfo().address, "Inst/Bass/P002");
    // Hovering a row returns true and reports its key as plain text.
    EXPECT_TRUE(browser->showHoverInfo(list("PatchList")->getRowView(1)->getTextCell()));
    EXPECT_EQ(browser->getHoveredText(), "Inst/Bass/P001") << "its place in words, no format marks";

    // Closing hides the browser but keeps the browsed folder for the next open.
    browser->close();
    EXPECT_FALSE(guiInfo->findWidget("Browser")->isVisible());
    EXPECT_EQ(browser->getBrowsedFolder(), "Inst/Bass/");
}

TEST_F(Browser, ShiftClicksFillTheProgramTableAndStopAtTheLastSlot)
{
    addBank("Big", 20);
    addBank("Pads", 2);
    open();
    // The selected program slot is where a shift-click starts filling.
    list("ProgramList")->setSelected(120);
    // Shift-clicking a bank fills slots in order from the selected one. Only P000 to P007 of Big's
    // 20 patches fit between 120 and 127; the rest are dropped.
    click("BankList", list("BankList")->findRowIndex("Inst/Big/"), kButtonLeft | kModShift);
    EXPECT_EQ(programPath(119), "");
    EXPECT_EQ(programPath(120), "Inst/Big/P000");
    EXPECT_EQ(programPath(127), "Inst/Big/P007");
    // A program row shows its slot number, a colon and the patch name.
    EXPECT_EQ(texts("ProgramList")[127], "127: P007");

    list("ProgramList")->setSelected(126);
    // Each shift-click on a patch writes it to the selected slot and moves the selection on. P009
    // goes to 126 and P010 to 127; with no slot after 127, P011 overwrites P010 there and the
    // selection stays at 127.
    click("PatchList", 9, kButtonLeft | kModShift);
    click("PatchList", 10, kButtonLeft | kModShift);
    click("PatchList", 11, kButtonLeft | kModShift);
    EXPECT_EQ(programPath(126), "Inst/Big/P009");
    EXPECT_EQ(programPath(127), "Inst/Big/P011");
    EXPECT_EQ(list("ProgramList")->getSelected(), 127);
}

TEST_F(Browser, OptionExchangesAndCommandMovesProgramsKeepingTheirNumbers)
{
    addBank("Big", 10);
    open();
    // Shift-filling from slot 0 puts P000 to P009 into slots 0 to 9.
    list("ProgramList")->setSelected(0);
    click("BankList", list("BankList")->findRowIndex("Inst/Big/"), kButtonLeft | kModShift);

    // Slot 0 is remembered after the list is built.
    click("ProgramList", 9, kButtonLeft | kModOption);
    // Each Option-click exchanges the remembered slot with the clicked one, which then becomes the
    // remembered slot. Slots 0 and 9 swap, giving 0 P009 and 9 P000; then 9 and 5 swap, giving 9
    // P005 and 5 P000.
    click("ProgramList", 5, kButtonLeft | kModOption);
    EXPECT_EQ(texts("ProgramList")[0], "000: P009");
    EXPECT_EQ(texts("ProgramList")[5], "005: P000");
    EXPECT_EQ(texts("ProgramList")[9], "009: P005");
    EXPECT_EQ(programPath(9), "Inst/Big/P005");

    // A Command-click moves the remembered slot's program to the clicked slot and shifts the slots
    // between along by one, while each row keeps its number. P000 goes from slot 5 to slot 2, and
    // P002 to P004 move to slots 3 to 5.
    click("ProgramList", 2, kButtonLeft | kModCommand);
    const std::vector<std::string> moved = texts("ProgramList");
    EXPECT_EQ(std::vector<std::string>(moved.begin() + 1, moved.begin() + 7),
              (std::vector<std::string>{"001: P001", "002: P000", "003: P002", "004: P003", "005: P004",
                                        "006: P006"}));
    EXPECT_EQ(programPath(2), "Inst/Big/P000");
    EXPECT_EQ(programPath(5), "Inst/Big/P004");
    // After the move, the clicked slot is the remembered one.
    EXPECT_EQ(browser->getRememberedSlot(), 2);
}

TEST_F(Browser, MemoryButtonsStoreWithCommandAndRecallWithAPlainClick)
{
    addBank("Bass", 2);
    addBank("Pads", 3);
    open();
    zentrova()->selectBank("Inst/Pads/", false);
    // Program 1 of Pads, P001, becomes the current patch.
    zentrova()->selectProgram(1, true, true);
    // The same tag stores the current patch into a memory picked by the modifiers passed as the
    // value: Command alone fills memory 1 and Command with Shift fills memory 5. Each memory holds
    // the bank and the name joined by #.
    browser->valueChanged(169, static_cast<float>(kModCommand));
    browser->valueChanged(169, static_cast<float>(kModCommand | kModShift));
    PatchConfiguration& memories = *zentrova()->getConfiguration();
    EXPECT_EQ(memories.getPatchMemory(1), "Inst/Pads#P001");
    EXPECT_EQ(memories.getPatchMemory(5), "Inst/Pads#P001");

    zentrova()->selectBank("Inst/Bass/", true);
    // A plain value of 1 on that tag recalls the stored patch and returns true. The patch loads,
    // the browser moves to its bank and the row is selected.
    EXPECT_TRUE(browser->valueChanged(169, 1.0f));
    EXPECT_EQ(zentrova()->getCurrentPatchInfo().address, "Inst/Pads/P001");
    EXPECT_EQ(browser->getBrowsedFolder(), "Inst/Pads/");
    EXPECT_EQ(list("PatchList")->getSelectedKey(), "Inst/Pads/P001");

    // The panel's first memory button, hovered with and without Shift.
    CView* button = guiInfo->findControl("PatchMem1b");
    // Hovering the panel's first memory button gives index 0; hovering nothing returns false and
    // clears the index to -1.
    EXPECT_TRUE(browser->showHoverInfo(button));
    EXPECT_EQ(browser->getHoveredMemory(), 0);
    EXPECT_FALSE(browser->showHoverInfo(nullptr));
    EXPECT_EQ(browser->getHoveredMemory(), -1);
    // Both of these calls return false: the browser does not act on them.
    EXPECT_FALSE(browser->valueChanged(164, 0.5f));
    EXPECT_FALSE(browser->valueChanged(200, 1.0f));
}

TEST_F(Browser, AStatusClickConvertsThatRowAndJobsRunOneStepPerIdle)
{
    addBank("Pads", 2);
    open();
    zentrova()->selectBank("Inst/Pads/", false);
    // The lists are rebuilt so that the patch list shows Pads before the rows are clicked.
    browser->rebuildBankAndPatchLists(false);
    click("PatchList", 0, kButtonLeft);
    // The status click on row 1 queues a conversion of that row instead of selecting it.
    click("PatchList", 1, kButtonLeft, true);
    EXPECT_EQ(browser->getJobKind(), PatchBrowser::kConvertJob);
    EXPECT_EQ(list("PatchList")->getSelected(), 0) << "the click converts, it does not select";
    // Each runJobs call is one idle step: the conversion is still the job after the first call and
    // finished after the second.
    browser->runJobs();
    EXPECT_EQ(browser->getJobKind(), PatchBrowser::kConvertJob);
    browser->runJobs();
    EXPECT_EQ(browser->getJobKind(), PatchBrowser::kNoJob);

    // An empty key queues nothing.
    browser->queueConvert("");
    EXPECT_EQ(browser->getJobKind(), PatchBrowser::kNoJob);

    // A negative value on this tag, here minus Command, queues a refresh. The refresh also takes
    // two steps and leaves the same two patches listed.
    browser->valueChanged(166, -static_cast<float>(kModCommand));
    EXPECT_EQ(browser->getJobKind(), PatchBrowser::kRefreshJob);
    browser->runJobs();
    browser->runJobs();
    EXPECT_EQ(browser->getJobKind(), PatchBrowser::kNoJob);
    EXPECT_EQ(texts("PatchList"), (std::vector<std::string>{"P000", "P001"}));
}

TEST_F(Browser, ThePathOfARowThatCannotBeWrittenSaysReadOnly)
{
    addBank("Bass", 2);
    // The mode alone makes a file read-only, whoever runs the test.
    std::filesystem::permissions(files.userFolder() + "/Patches/Instrument/Bass/P001.fxp",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    // The mode is set before open, so the browser finds the file already read-only.
    open();
    click("BankList", list("BankList")->findRowIndex("Inst/Bass/"), kButtonLeft);
    ASSERT_TRUE(browser->showHoverInfo(list("PatchList")->getRowView(1)->getTextCell()));
    const std::string readOnly = browser->getHoveredText();
    ASSERT_TRUE(browser->showHoverInfo(list("PatchList")->getRowView(0)->getTextCell()));
    const std::string writable = browser->getHoveredText();
    // Only the row whose file lost write permission mentions read-only; each message is printed if
    // its check fails.
    EXPECT_NE(readOnly.find("read-only"), std::string::npos) << readOnly;
    EXPECT_EQ(writable.find("read-only"), std::string::npos) << writable;
}
