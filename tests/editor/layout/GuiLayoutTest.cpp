/*
 * Checks GuiLayout, which inflates a zlib-compressed layout document, parses it once and lists its
 * configurations. For a configuration chosen by name, it expands a frame by resolving switch cases
 * and constants, and it gathers the bitmap names and files that configuration declares.
 * CompressedLayout and deflated build streams from the test text here, while the last test loads
 * the document carried in the program and checks its three panels. load returns 1 on success and 0
 * when the stream will not inflate or parse or holds no configuration. After a failed load,
 * frameElement throws.
 */
#include "editor/layout/GuiLayout.h"
#include "editor/layout/LayoutDocument.h"
#include "tests/editor/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// C has no height and so ends the list, which means D is never read. Each case declares a constant
// only for its own configuration's index, and the frame's bitmap uses both constants.
const char* kTwoConfigurations = "<layout><configurations>"
                                 "<configuration name=\"B\" index=\"2\" width=\"20\" height=\"10\"/>"
                                 "<configuration name=\"A\" index=\"1\" width=\"30\" height=\"15\"/>"
                                 "<configuration name=\"C\" index=\"3\" width=\"30\"/>"
                                 "<configuration name=\"D\" index=\"4\" width=\"30\" height=\"15\"/>"
                                 "</configurations>"
                                 "<switch case=\"%configuration%\">"
                                 "<case value=\"1\"><constant name=\"only_a\" value=\"a\"/></case>"
                                 "<case value=\"2\"><constant name=\"only_b\" value=\"b\"/></case></switch>"
                                 "<frame bitmap=\"%configuration%_%only_a% %only_b%\"/></layout>";

// The first direct child of frame with that parameter (and type, if given).
ticpp::Element* widgetOf(ticpp::Element* frame, const std::string& parameter, const std::string& type = "")
{
    // A widget matches by its name attribute, or by its parameter when it has no name.
    for (ticpp::Element* w = frame->FirstChildElement("widget", false); w; w = w->NextSiblingElement("widget", false))
        if (w->GetAttributeOrDefault("name", w->GetAttribute("parameter")) == parameter &&
            (type.empty() || w->GetAttribute("type") == type))
            return w;
    return nullptr;
}
}

TEST(GuiLayout, CarriedStreamInflatesToTheSourceByteForByte)
{
    std::ifstream file(ZENTROVA_LAYOUT_XML_PATH, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(source.empty());
    // The buffer is one byte larger than the source, so a stream that inflates to more than the
    // source gives a buffer error instead of passing as a prefix.
    std::string inflated(source.size() + 1, '\0');
    uLongf length = inflated.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length, layoutDocumentStream,
                  static_cast<uLong>(layoutDocumentStreamLength)),
        Z_OK);
    inflated.resize(length);
    EXPECT_EQ(inflated, source);
}

TEST(GuiLayout, LoadsOnceAndAConfigurationWithoutAnAttributeEndsTheList)
{
    CompressedLayout carried(kTwoConfigurations);
    EXPECT_EQ(carried.layout.load(), 1);
    // Zeroing the stream after the first load shows that the second load does not inflate it
    // again.
    std::fill(carried.stream.begin(), carried.stream.end(), 0);
    EXPECT_EQ(carried.layout.load(), 1);
    const auto& configurations = carried.layout.getConfigurations();
    // Only B and A are kept, in document order rather than by index: B first with width 20, then A
    // with height 15.
    ASSERT_EQ(configurations.size(), 2u);
    EXPECT_EQ(configurations[0].name, "B");
    EXPECT_EQ(configurations[0].width, 20);
    EXPECT_EQ(configurations[1].height, 15);
}

TEST(GuiLayout, DamagedTruncatedOrUnparsableDocumentsAreReportedAndCannotBeExpanded)
{
    const std::string good = kTwoConfigurations;
    // Three bad streams: the first half of a good one, a good one with its first byte flipped, and
    // a good stream of text cut three characters short of its closing tag.
    std::vector<unsigned char> truncated = deflated(good);
    truncated.resize(truncated.size() / 2);
    std::vector<unsigned char> damaged = deflated(good);
    damaged[0] ^= 0xFF;
    std::vector<unsigned char> broken = deflated(good.substr(0, good.size() - 3));
    for (const auto* stream : {&truncated, &damaged, &broken})
    {
        GuiLayout layout(stream->data(), stream->size());
        EXPECT_EQ(layout.load(), 0);
        EXPECT_TRUE(layout.getConfigurations().empty());
        // Each bad stream fails to load and leaves no configurations, so frameElement has no
        // document to expand.
        EXPECT_THROW(layout.frameElement("A"), ticpp::Exception);
    }
    // A document that parses but lists no configuration also loads as 0.
    CompressedLayout noConfiguration("<layout><configurations/><frame/></layout>");
    EXPECT_EQ(noConfiguration.layout.load(), 0);
}

TEST(GuiLayout, ExpansionsAreIndependentAndUnknownNamesTakeTheAlphabeticallyFirst)
{
    CompressedLayout carried(kTwoConfigurations);
    carried.layout.load();
    // Each expansion starts again from the loaded document. A's case defines only_a from index 1
    // and leaves only_b as written; B gets the reverse, unaffected by the expansion for A before
    // it.
    EXPECT_EQ(carried.layout.frameElement("A")->GetAttribute("bitmap"), "1_a %only_b%");
    EXPECT_EQ(carried.layout.frameElement("B")->GetAttribute("bitmap"), "2_%only_a% b");
    // Z names no configuration, so A is used, first alphabetically, rather than B, which is first
    // in the document.
    EXPECT_EQ(carried.layout.frameElement("Z")->GetAttribute("bitmap"), "1_a %only_b%");
    // A missing tooltips section gives null, while a missing midiedit section throws.
    EXPECT_EQ(carried.layout.tooltipsElement(), nullptr);
    EXPECT_THROW(carried.layout.midieditElement(), ticpp::Exception);
}

TEST(GuiLayout, BitmapGroupsConcatenateAndIncompleteBitmapsAreLeftOut)
{
    CompressedLayout carried("<layout><configurations>"
                             "<configuration name=\"A\" index=\"1\" width=\"3\" height=\"4\"/></configurations>"
                             "<bitmaps><bitmap name=\"top\" filename=\"top.png\"/>"
                             "<bitmapgroup prefix=\"p_\" folder=\"f/\"><bitmap name=\"nofile\"/>"
                             "<constant name=\"c\" value=\"1\"/><bitmap filename=\"noname.png\"/>"
                             "<bitmapgroup prefix=\"q_\" folder=\"g/\"><bitmap name=\"deep\" filename=\"d.png\"/>"
                             "</bitmapgroup><bitmap name=\"mid\" filename=\"m.png\"/></bitmapgroup>"
                             "<bitmapgroup><bitmap name=\"top\" filename=\"again.png\"/></bitmapgroup>"
                             "</bitmaps></layout>");
    carried.layout.load();
    // Bitmaps are gathered by buildLayout, so none are listed before it runs.
    EXPECT_TRUE(carried.layout.readBitmaps().empty());
    carried.layout.buildLayout("A");
    // Nested groups join their prefixes and folders, here p_q_ and f/g/. Bitmaps that lack a name
    // or a filename are dropped, a constant inside a group adds no entry, and the later top
    // replaces the earlier one.
    const GuiLayout::BitmapMap expected{{"top", "again.png"}, {"p_q_deep", "f/g/d.png"}, {"p_mid", "f/m.png"}};
    EXPECT_EQ(carried.layout.readBitmaps(), expected);
}

TEST(GuiLayout, CarriedDocumentOffersThreePanels)
{
    GuiLayout layout;
    // The default GuiLayout reads the document carried in the program.
    ASSERT_EQ(layout.load(), 1);
    const auto& configurations = layout.getConfigurations();
    ASSERT_EQ(configurations.size(), 3u);
    EXPECT_EQ(configurations[0].name + configurations[1].name + configurations[2].name, "SmallRegularLarge");
    // Width times 10000 plus height packs both sizes into one number: Small is 836 by 490 and
    // Large is 1600 by 602.
    EXPECT_EQ(configurations[0].width * 10000 + configurations[0].height, 8360490);
    EXPECT_EQ(configurations[2].width * 10000 + configurations[2].height, 16000602);

    EXPECT_EQ(layout.frameElement("Regular")->GetAttribute("bitmap"), "1024_Background");
    // An empty name falls to the alphabetically first configuration, Large, whose frame has the
    // effects panel that Small lacks.
    EXPECT_NE(widgetOf(layout.frameElement(""), "EffectsPanel"), nullptr);
    ticpp::Element* small = layout.frameElement("Small");
    EXPECT_EQ(small->GetAttribute("bitmap"), "840_Background");
    EXPECT_EQ(widgetOf(small, "EffectsPanel"), nullptr);
    ASSERT_NE(widgetOf(small, "ChorusLevel"), nullptr);
    // Positions are sums of constants, evaluated to plain numbers.
    const std::string chorusX = widgetOf(small, "ChorusLevel")->GetAttribute("x");
    EXPECT_EQ(chorusX.find_first_not_of("0123456789"), std::string::npos) << chorusX;
    // The knob's x is less than Small's width of 836.
    EXPECT_LT(std::stoi(chorusX), 836);
    EXPECT_EQ(widgetOf(small, "ChorusLevel")->GetAttribute("bitmap"), "840_Effects_knob");
    ticpp::Element* oscillator = widgetOf(small, "Osc1Waveform", "SwitchKnob");
    ASSERT_NE(oscillator, nullptr);
    EXPECT_EQ(oscillator->GetAttribute("frames") + oscillator->GetAttribute("midi"), "131");
    int templates = 0;
    for (ticpp::Element* t = small->FirstChildElement("template", false); t; t = t->NextSiblingElement("template", false))
        ++templates;
    // Counts only the template children directly under Small's frame.
    EXPECT_EQ(templates, 13);

    // Each window has CC SET's LEARN button of its own size.
    EXPECT_EQ(layout.midieditElement()->FirstChildElement("learnbutton")->GetAttribute("bitmap"), "840_Learn_btn");
    const GuiLayout::BitmapMap bitmaps = layout.readBitmaps();
    // The 840 entries can point at 1024 images, as the button here does.
    EXPECT_EQ(bitmaps.size(), 268u);
    EXPECT_EQ(bitmaps.at("1024_Background"), "1024/Bkgds/Background.png");
    EXPECT_EQ(bitmaps.at("1600_Fullsweep_knob"), "1600/Knobs/Fullsweep_knob.png");
    EXPECT_EQ(bitmaps.at("840_Env_Select_btn"), "1024/Buttons/Env_Select_btn.png");
    EXPECT_EQ(bitmaps.at("fadeblock"), "Other/fadeblock.png");
}
