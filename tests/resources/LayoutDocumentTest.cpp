/*
 * Checks each expanded editor layout, one per window size ("Small", "Regular", "Large"), against
 * the rules the editor depends on. The LayoutDocument fixture expands the named layout in SetUp
 * and hands each test its model: items, constants, templates, the MIDI edit parts and image sizes.
 * The tests check the window size and shared constants, one binding per named parameter, tag and
 * widget-name uniqueness, that controls fit inside the window and their containers without
 * overlap, the placement of MIDI edit parts, the keyboard range and a tooltip for every control.
 * Geometry checks share the small Rect helper below.
 */
#include "Source/parameters/ParameterTable.h"
#include "editor/layout/GuiInfo.h"
#include "tests/resources/ArtworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Edge-exclusive rectangle in window or container pixels: right and bottom lie one past the last
// covered pixel.
struct Rect
{
    int left, top, right, bottom;
    // Half-open test, so rectangles that only touch do not overlap: a right of 10 against
    // another's left of 10 gives false.
    bool overlaps(const Rect& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    // True when the rectangle lies within a width by height area whose origin is 0,0; edges equal
    // to the bounds still count as inside.
    bool inside(int width, int height) const { return left >= 0 && top >= 0 && right <= width && bottom <= height; }
};

// Built from the absolute windowX and windowY, not the parent-relative x and y, so items under
// different containers can be compared.
Rect windowRect(const LayoutItem& item)
{
    return {item.windowX, item.windowY, item.windowX + item.width, item.windowY + item.height};
}

class LayoutDocument : public testing::TestWithParam<const char*>
{
protected:
    // An ASSERT failing in SetUp ends the test before its body runs, so the body may dereference
    // the model freely.
    void SetUp() override
    {
        expanded = std::make_unique<ExpandedLayout>(GetParam());
        ASSERT_NE(expanded->model, nullptr);
    }

    const LayoutModel& model() const { return *expanded->model; }
    // Only the layout whose index is "840" counts as small; several tests expect fewer keys, tags
    // or names there.
    bool small() const { return model().index() == "840"; }
    std::vector<const LayoutItem*> widgets() const
    {
        std::vector<const LayoutItem*> all;
        for (const LayoutItem& item : model().items())
            if (item.kind == LayoutItem::Kind::kWidget)
                all.push_back(&item);
        return all;
    }
    // Yields -1 when the item names no parameter, so unbound widgets fall outside the range 0 to
    // kNamedParameterCount.
    std::int64_t tagOf(const LayoutItem& item) const { return item.parameter.empty() ? -1 : info.tagOf(item.parameter); }

    std::unique_ptr<ExpandedLayout> expanded;
    // Constructed with both arguments null; the tests use it only to map parameter names to tags.
    GuiInfo info{nullptr, nullptr};
};

TEST_P(LayoutDocument, ExpandsWithItsTemplatesConstantsAndMidiEditParts)
{
    // at() throws for a parameter missing from this map, so each instantiated size name needs an
    // entry here.
    const std::map<std::string, std::string> sizes{{"Small", "836x490"}, {"Regular", "1024x386"}, {"Large", "1600x602"}};
    EXPECT_EQ(std::to_string(model().configuration().width) + "x" + std::to_string(model().configuration().height),
              sizes.at(GetParam()));
    ticpp::Element* frame = model().frame();
    EXPECT_EQ(frame->GetAttribute("bitmap"), model().index() + "_Background");
    EXPECT_EQ(model().constant("bmp_prfx"), model().index());
    // The artwork prints 4.5 units high at the least: 9 pixels.
    EXPECT_GE(model().unit(), 2);
    // A set, so a repeated template name is counted once and only the distinct names are compared.
    std::set<std::string> templates;
    for (ticpp::Element* t = frame->FirstChildElement("template", false); t; t = t->NextSiblingElement("template", false))
        templates.insert(t->GetAttribute("name"));
    const std::set<std::string> expected{"SynthParameter", "OscWaveformKnob", "FullSweepKnob", "EffectsKnob",
        "WheelSource", "LfoSource", "CrossModButton", "EnvSource", "LFOWaveform", "LFOSync", "ControllerDest",
        "ControllerSource", "HarmonicWaveSelect"};
    EXPECT_EQ(templates, expected);
    EXPECT_EQ(model().constant("normaltext"), "194:168:126:255");
    EXPECT_EQ(model().constant("brighttext"), "255:221:167:255");
    EXPECT_EQ(model().constant("NumOscWaveforms"), "13");

    ticpp::Element* box = model().midiedit()->FirstChildElement("editbox");
    ticpp::Element* learn = model().midiedit()->FirstChildElement("learnbutton");
    // Sized for the window, as its controls are.
    EXPECT_EQ(box->GetAttribute("type") + box->GetAttribute("width") + "x" + box->GetAttribute("height"),
              "TextEdit" + std::to_string(12 * model().unit()) + "x" + std::to_string(6 * model().unit()));
    EXPECT_EQ(box->GetAttribute("backcolor"), "242:210:158:255");
    EXPECT_EQ(learn->GetAttribute("type") + " " + learn->GetAttribute("bitmap"),
              "Button " + model().index() + "_Learn_btn");
}

TEST_P(LayoutDocument, BindsEveryParameterOnceWithMidiAndMonitor)
{
    // Counts, per tag, the widgets that fully bind it; the later loop requires exactly one for
    // every named parameter.
    std::map<std::int64_t, int> bound;
    for (const LayoutItem* widget : widgets())
    {
        const std::int64_t tag = tagOf(*widget);
        if (widget->midi)
        {
            EXPECT_TRUE(tag >= 0 && tag < kNamedParameterCount) << widget->key() << " offers MIDI editing";
        }
        // Widgets without a parameter, or with a tag beyond the named range, take no further part.
        if (tag < 0 || tag >= kNamedParameterCount)
            continue;
        // Only a widget with MIDI editing and a monitor of 0 counts as the binding; any other
        // widget showing a parameter must be a Display.
        if (widget->midi && widget->monitor == 0)
            ++bound[tag];
        else
            EXPECT_EQ(widget->type, "Display") << widget->key() << " shows a parameter without MIDI and monitor";
    }
    for (int tag = 0; tag < kNamedParameterCount; ++tag)
        EXPECT_EQ(bound[tag], 1) << parameterNameTable[tag].key;
}

TEST_P(LayoutDocument, OneBarGraphCoversTheHarmonicLevels)
{
    std::vector<const LayoutItem*> graphs;
    for (const LayoutItem* widget : widgets())
        if (widget->type == "BarGraph")
            graphs.push_back(widget);
    // ASSERT rather than EXPECT, because graphs[0] is read below.
    ASSERT_EQ(graphs.size(), 1u);
    ticpp::Element* graph = graphs[0]->element;
    EXPECT_EQ(tagOf(*graphs[0]), 107);
    EXPECT_EQ(graph->GetAttribute("numbars") + " " + graph->GetAttribute("barheight"), "24 15");
    EXPECT_EQ(graphs[0]->monitor, 0);
    EXPECT_TRUE(graphs[0]->bitmap.empty() && graph->GetAttribute("width").empty());
    EXPECT_EQ(graphs[0]->bitmaps.at("barbitmap"), model().index() + "_UserWave_LED");
}

TEST_P(LayoutDocument, HasEveryEditorTagAndEveryNamedWidgetOnce)
{
    // A set records only whether a tag occurs; uniqueness of names is checked through the counts
    // in keys.
    std::set<std::int64_t> tags;
    std::map<std::string, int> keys;
    for (const LayoutItem* widget : widgets())
    {
        tags.insert(tagOf(*widget));
        if (!widget->key().empty())
            ++keys[widget->key()];
    }
    std::set<std::int64_t> editorTags{155, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171,
        172, 173, 175, 181, 182, 183, 184, 185, 186, 187, 188, 189, 599};
    // Tag 156 is expected in every size but the small one, and must be absent there.
    if (!small())
        editorTags.insert(156);
    for (std::int64_t tag : editorTags)
        EXPECT_EQ(tags.count(tag), 1u) << "tag " << tag;
    EXPECT_EQ(tags.count(156), small() ? 0u : 1u);

    std::vector<std::string> names{"Keyboard", "PatchSelector", "ParamMonitor", "SelectionHeader",
        "PatchAndParameter", "BendAndMod", "PatchMemoryButtons", "ConfigPanel", "KnobMode", "LayoutSelector",
        "HarmonicEditPanel", "HarmonicWaveName", "HarmonicEditNameMenu", "HarmonicWaveSelect0", "HarmonicWaveSelect1",
        "Browser", "BankList", "PatchList", "ProgramList", "MidiPrograms", "PatchInfo", "PatchInfoText",
        "MidiBankSelect", "BrowserRefresh", "BrowserConverting", "BrowserRefreshing", "PatchPathDisplay", "PatchMem1b",
        "PatchMem2b", "PatchMem3b", "PatchMem4b", "BrowserOpen", "BrowserClose2", "SplashOpen", "SplashScreen",
        "BendWheel"};
    if (!small())
        names.insert(names.end(), {"EffectsPanel", "PatchMem1", "PatchMem2", "PatchMem3", "PatchMem4"});
    // Guards the list itself: 36 names, plus 5 more outside the small size.
    EXPECT_EQ(names.size(), small() ? 36u : 41u);
    for (const std::string& name : names)
        EXPECT_EQ(keys[name], 1) << name;
    for (const auto& [key, count] : keys)
        EXPECT_EQ(count, 1) << key << " names more than one widget";
    // The browser's memory buttons fall back to the panel's in the small size.
    EXPECT_EQ(keys.count("PatchMem1"), small() ? 0u : 1u);
    // Item parents are indices into items(), so subtracting the base pointer turns the found
    // BendAndMod pointer into its index; this depends on find returning a pointer into that
    // vector.
    EXPECT_EQ(model().find("ConfigPanel")->parent, model().find("BendAndMod") - &model().items()[0]);
}

TEST_P(LayoutDocument, ControlsLieInsideTheWindowAndTheirContainersWithoutOverlap)
{
    const int width = model().configuration().width;
    const int height = model().configuration().height;
    for (const LayoutItem* widget : widgets())
    {
        // Text widgets are excluded from the size, bounds and overlap checks.
        if (widget->type == "Text")
            continue;
        EXPECT_GT(widget->width * widget->height, 0) << widget->key() << " has no size";
        EXPECT_TRUE(windowRect(*widget).inside(width, height)) << widget->key();
        if (widget->parent >= 0)
        {
            const LayoutItem& container = model().items()[widget->parent];
            // Built from parent-relative x and y, because inside measures against the container's
            // own width and height from 0,0.
            EXPECT_TRUE((Rect{widget->x, widget->y, widget->x + widget->width, widget->y + widget->height})
                            .inside(container.width, container.height))
                << widget->key() << " leaves " << container.key();
        }
    }
    // What shows at once must not share a pixel: siblings visible from the
    // start. Hidden panels are shown over the others, or in their place.
    for (int parent = -1; parent < static_cast<int>(model().items().size()); ++parent)
    {
        std::vector<const LayoutItem*> shown;
        // parent starts at -1 so that top-level items are compared with each other too; only
        // siblings under one parent are ever compared.
        for (int index : model().childrenOf(parent))
        {
            const LayoutItem& item = model().items()[index];
            if (item.kind == LayoutItem::Kind::kWidget && item.visible && item.type != "Text")
                shown.push_back(&item);
        }
        for (std::size_t a = 0; a < shown.size(); ++a)
            for (std::size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE(windowRect(*shown[a]).overlaps(windowRect(*shown[b])))
                    << shown[a]->key() << " overlaps " << shown[b]->key();
    }
}

TEST_P(LayoutDocument, MidiEditPartsLieInsideTheWindowApart)
{
    int learnWidth = 0;
    int learnHeight = 0;
    ASSERT_TRUE(expanded->images.size("1024_Learn_btn", learnWidth, learnHeight));
    // Half of the image's height is taken as the learn button's height.
    learnHeight /= 2;
    struct Parts
    {
        const LayoutItem* widget;
        Rect box, learn;
        // Index of the nearest ancestor that starts hidden, or -1 when every ancestor is visible.
        int hiddenPanel;
    };
    std::vector<Parts> parts;
    for (const LayoutItem* widget : widgets())
    {
        if (!widget->midi)
            continue;
        const int x = widget->windowX + widget->midiX;
        const int y = widget->windowY + widget->midiY;
        // The edit box is 24 by 12 pixels, centred horizontally on the anchor and ending at it;
        // with an anchor at 100,50 it spans 88..112 by 38..50.
        const Rect box{x - 12, y - 12, x + 12, y};
        // The learn button starts at the anchor's row and is centred on it horizontally, so it
        // sits directly below the box.
        const Rect learn{x - learnWidth / 2, y, x - learnWidth / 2 + learnWidth, y + learnHeight};
        EXPECT_TRUE(box.inside(model().configuration().width, model().configuration().height)) << widget->key();
        EXPECT_TRUE(learn.inside(model().configuration().width, model().configuration().height)) << widget->key();
        int hidden = -1;
        // Walks up the parent chain and stops at the first invisible container.
        for (int at = widget->parent; at >= 0 && hidden < 0; at = model().items()[at].parent)
            if (!model().items()[at].visible)
                hidden = at;
        parts.push_back({widget, box, learn, hidden});
    }
    // Every named parameter must have exactly one MIDI editing widget.
    EXPECT_EQ(parts.size(), static_cast<std::size_t>(kNamedParameterCount));
    // Every control shows its parts at once: one must not cover another's.
    for (std::size_t a = 0; a < parts.size(); ++a)
        for (std::size_t b = a + 1; b < parts.size(); ++b)
        {
            // Parts under different hidden panels, or one under a hidden panel and one not, are
            // not compared; only those sharing a panel, or sharing none, are.
            if (parts[a].hiddenPanel != parts[b].hiddenPanel)
                continue;
            for (const Rect& mine : {parts[a].box, parts[a].learn})
                for (const Rect& theirs : {parts[b].box, parts[b].learn})
                    EXPECT_FALSE(mine.overlaps(theirs)) << parts[a].widget->key() << " and " << parts[b].widget->key();
        }
}

TEST_P(LayoutDocument, KeyboardEndsAtOrBelowTheLastNote)
{
    const LayoutItem* keyboard = model().find("Keyboard");
    ASSERT_NE(keyboard, nullptr);
    const int first = std::stoi(keyboard->element->GetAttribute("firstkey"));
    const int whiteKeys = std::stoi(keyboard->element->GetAttribute("numwhitekeys"));
    EXPECT_EQ(first, 36);
    EXPECT_EQ(whiteKeys, small() ? 28 : model().index() == "1024" ? 31 : 32);
    // From a C: seven white keys an octave.
    static const int whiteClasses[7] = {0, 2, 4, 5, 7, 9, 11};
    // Whole octaves add 12 semitones and the remainder picks a white-key offset: 28 keys give 36 +
    // 12*3 + 11 = 83, 31 give 36 + 48 + 4 = 88 and 32 give 36 + 48 + 5 = 89.
    const int last = first + 12 * ((whiteKeys - 1) / 7) + whiteClasses[(whiteKeys - 1) % 7];
    EXPECT_LE(last, 127);
    int whiteWidth = 0, whiteHeight = 0, blackWidth = 0, blackHeight = 0;
    ASSERT_TRUE(expanded->images.size(keyboard->bitmaps.at("whitebitmap"), whiteWidth, whiteHeight));
    ASSERT_TRUE(expanded->images.size(keyboard->bitmaps.at("blackbitmap"), blackWidth, blackHeight));
    // The black key must be narrower than one and a half white keys.
    EXPECT_GT(3 * whiteWidth, 2 * blackWidth);
    EXPECT_LT(blackHeight, whiteHeight);
    EXPECT_LE(whiteWidth, small() ? 29 : model().index() == "1024" ? 33 : 50);
}

TEST_P(LayoutDocument, EveryControlHasAHelpLine)
{
    ticpp::Element* tooltips = expanded->layout.tooltipsElement();
    ASSERT_NE(tooltips, nullptr);
    std::set<std::string> helped;
    // A tooltip with empty text fails here, but its control is still recorded as helped.
    for (ticpp::Element* tip = tooltips->FirstChildElement("tooltip", false); tip;
         tip = tip->NextSiblingElement("tooltip", false))
    {
        EXPECT_FALSE(tip->GetText(false).empty());
        helped.insert(tip->GetAttribute("control"));
    }
    for (const LayoutItem* widget : widgets())
    {
        // Only widgets bound to a parameter need a tooltip; a set cannot hold duplicates, so the
        // count is 0 or 1.
        if (tagOf(*widget) >= 0)
        {
            EXPECT_EQ(helped.count(widget->key()), 1u) << widget->key();
        }
    }
}

// Each name is passed to the fixture as GetParam and must be a key of the size map in the first
// test.
INSTANTIATE_TEST_SUITE_P(EveryWindowSize, LayoutDocument, testing::Values("Small", "Regular", "Large"));
}
