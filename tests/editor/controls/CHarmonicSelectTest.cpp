// Two editors' harmonic menus over the one shared list of named waves.

#include "editor/controls/CHarmonicSelect.h"
#include "editor/widgets/OptionMenuWidget.h"
#include "toolkit/CMenuItem.h"
#include "toolkit/COptionMenu.h"

#include "support/WidgetFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

namespace
{
// One editor's three harmonic menus and its selector.
struct HarmonicMenus
{
    // Builds two separate editors' harmonic menus, each a CHarmonicSelect over its own bench with
    // two wave menus and a naming menu, and points both at one temporary folder where named waves
    // are stored. The levels set through setHarmonicLevel decide which stored wave a menu shows as
    // current. storeWave saves a named wave and rebuilds that editor's menus, but the other editor
    // sees the change only after processMessages. The tests read each menu as its titles joined by
    // |, with * after the current entry.
    explicit HarmonicMenus(const std::string& folder)
        : bench(R"(<frame>
            <widget type="OptionMenu" name="HarmonicWaveSelect0" width="80" height="12"/>
            <widget type="OptionMenu" name="HarmonicWaveSelect1" width="80" height="12" y="20"/>
            <widget type="OptionMenu" name="HarmonicEditNameMenu" width="80" height="12" y="40"/>
        </frame>)")
    {
        for (const char* name : {"HarmonicWaveSelect0", "HarmonicWaveSelect1", "HarmonicEditNameMenu"})
            menus.push_back(std::make_unique<OptionMenuWidget>(bench.named(name), bench.frame, bench.frame, nullptr,
                                                               bench.guiInfo));
        // The selector is given the base name HarmonicWaveSelect with a count of 2 and the naming
        // menu's name, so the menu widgets are built before it.
        select = std::make_unique<CHarmonicSelect>(bench.guiInfo, "HarmonicWaveSelect", 2, "HarmonicEditNameMenu",
                                                   folder);
    }
    ~HarmonicMenus() { select.reset(); }

    // "name*" marks the current entry.
    static std::string entries(const COptionMenu* menu)
    {
        // For example, a menu holding --Unnamed-- and Organ with Organ current reads
        // --Unnamed--|Organ*.
        std::string text;
        for (std::int64_t i = 0; i < menu->getNbEntries(); ++i)
            text += std::string(text.empty() ? "" : "|") + menu->getEntry(i)->getTitle() +
                    (i == menu->getCurrentIndex() ? "*" : "");
        return text;
    }
    std::string wave(int menu) const { return entries(select->getWaveMenu(menu)); }
    std::string naming() const { return entries(select->getNamingMenu()); }
    void setLevels(int wave, unsigned char first)
    {
        // Harmonic i of the wave gets level first plus i, so a first of 10 sets 10, 11, 12 and so
        // on.
        for (int i = 0; i < Harmonics::kCount; ++i)
            select->setHarmonicLevel(wave * Harmonics::kCount + i, static_cast<unsigned char>(first + i));
    }

    WidgetBench bench;
    std::vector<std::unique_ptr<OptionMenuWidget>> menus;
    std::unique_ptr<CHarmonicSelect> select;
};

struct HarmonicFolder
{
    // One per process: ctest runs this suite's cases side by side.
    HarmonicFolder()
        : path(std::filesystem::path(testing::TempDir()) / ("harmonic-menus-" + std::to_string(getpid())))
    {
        // Cleared first, so waves left by an earlier run under the same process id cannot show in
        // the menus.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~HarmonicFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};
} // namespace

TEST(CHarmonicSelect, MenusNameTheStoredWaveWhoseLevelsAreShown)
{
    HarmonicFolder folder;
    HarmonicMenus one(folder.path.string());
    HarmonicMenus two(folder.path.string());
    // A fresh folder holds no named wave, so only the unnamed entry is offered and the naming menu
    // has a single blank entry.
    EXPECT_EQ(one.wave(0), "--Unnamed--*");
    EXPECT_EQ(one.naming(), " ");

    one.setLevels(0, 10);
    one.select->storeWave("Organ", 0);
    // After the store, only the menu whose wave has those levels shows Organ as current; wave 1's
    // levels differ.
    EXPECT_EQ(one.wave(0), "--Unnamed--|Organ*");
    EXPECT_EQ(one.wave(1), "--Unnamed--*|Organ");
    EXPECT_EQ(one.naming(), " |Organ");

    // The second editor learns of Organ only through processMessages, and its wave 1 shows Organ
    // once its levels match.
    two.select->processMessages();
    two.setLevels(1, 10);
    EXPECT_EQ(two.wave(1), "--Unnamed--|Organ*");
    // Changing one level of the second wave makes its menu fall back to --Unnamed--.
    two.select->setHarmonicLevel(24 + 5, 0);
    EXPECT_EQ(two.wave(1), "--Unnamed--*|Organ");

    // Other levels under the same name replace the entry everywhere.
    two.select->storeWave("Organ", 1);
    two.setLevels(1, 60);
    two.select->storeWave("Bass", 1);
    // The first editor picks up both stores; the names follow the blank entry in alphabetical
    // order.
    one.select->processMessages();
    EXPECT_EQ(one.naming(), " |Bass|Organ");
    HarmonicWave chosen;
    // Entry 2 is Organ, after --Unnamed-- and Bass. The wave it returns carries the second
    // editor's changed level.
    one.select->getWaveMenu(0)->setCurrent(2);
    ASSERT_TRUE(one.select->getSelectedWave(0, chosen));
    EXPECT_EQ(chosen.name(), "Organ");
    EXPECT_EQ(chosen.harmonics().level(5), 0);
}

TEST(CHarmonicSelect, AChoiceIsRefusedForTheUnnamedEntryAndWhenAnotherEditorMovedTheList)
{
    HarmonicFolder folder;
    HarmonicMenus one(folder.path.string());
    HarmonicMenus two(folder.path.string());
    one.setLevels(0, 10);
    one.select->storeWave("Organ", 0);
    HarmonicWave chosen;
    one.select->getWaveMenu(0)->setCurrent(0);
    // Entry 0 is the unnamed one, which names no wave to choose.
    EXPECT_FALSE(one.select->getSelectedWave(0, chosen));

    // The other editor adds a wave that sorts first, unseen here yet.
    two.select->processMessages();
    two.setLevels(0, 40);
    two.select->storeWave("Air", 0);
    one.select->getWaveMenu(0)->setCurrent(1);
    // Entry 1 was Organ when this editor last built its list, but the stored list now has Air
    // there, so the choice is refused. The menu is rebuilt, and Organ stays current because it
    // matches wave 0's levels.
    EXPECT_FALSE(one.select->getSelectedWave(0, chosen));
    EXPECT_EQ(one.wave(0), "--Unnamed--|Air|Organ*");
}
