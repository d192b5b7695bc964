/*
 * Turns one window configuration of the layout into a flat list of items, each with its size
 * resolved and its position in the window. The constructor gathers constants, with the frame's own
 * overriding the root's, and then walks the frame's children depth first. A container is appended
 * before its children, so every child's parent index is smaller than its own and its window
 * position can add the parent's. Sizes derived from images come from the caller's bitmap-size
 * function.
 */
#include "tools/LayoutModel.h"

#include <stdexcept>

namespace
{
int integerOf(const ticpp::Element* element, const char* attribute, int fallback)
{
    std::string text;
    // A missing or empty attribute gives the fallback.
    if (!element->GetAttributeImp(attribute, &text) || text.empty())
        return fallback;
    std::size_t used = 0;
    int value = 0;
    try
    {
        value = std::stoi(text, &used);
    }
    catch (const std::exception&)
    {
        // An out-of-range or non-numeric value counts as nothing parsed, so it falls into the
        // throw below.
        used = 0;
    }
    // The whole text must be used: "12px" stops after 2 of 4 characters and throws, while " 12"
    // uses all 3 and is accepted.
    if (used != text.size())
        throw std::runtime_error(std::string("attribute ") + attribute + " is not an integer: \"" + text + "\"");
    return value;
}

void readConstants(ticpp::Element* element, std::map<std::string, std::string>& constants)
{
    for (ticpp::Element* child = element->FirstChildElement("constant", false); child;
         child = child->NextSiblingElement("constant", false))
        constants[child->GetAttribute("name")] = child->GetAttribute("value");
}
}

LayoutModel::LayoutModel(GuiLayout& layout, const LayoutConfiguration& configuration, const BitmapSize& bitmapSize)
    : m_configuration(configuration), m_bitmapSize(bitmapSize)
{
    m_frame = layout.frameElement(configuration.name);
    m_midiedit = layout.midieditElement();
    if (ticpp::Element* box = m_midiedit->FirstChildElement("editbox", false))
    {
        box->GetAttribute("width", &m_midiEditParts.boxWidth, false);
        box->GetAttribute("height", &m_midiEditParts.boxHeight, false);
    }
    if (ticpp::Element* learn = m_midiedit->FirstChildElement("learnbutton", false))
        m_midiEditParts.learnBitmap = learn->GetAttribute("bitmap");
    auto* root = dynamic_cast<ticpp::Element*>(m_frame->Parent());
    if (root)
        readConstants(root, m_constants);
    readConstants(m_frame, m_constants);
    m_index = constant("bmp_prfx");
    // A parent of -1 marks items that sit directly in the frame.
    readChildren(m_frame, -1);
}

std::string LayoutModel::constant(const std::string& name) const
{
    const auto found = m_constants.find(name);
    // A missing constant and an empty one both give "", which is why hasConstant exists.
    return found == m_constants.end() ? std::string() : found->second;
}

int LayoutModel::intConstant(const std::string& name) const
{
    const std::string text = constant(name);
    if (text.empty())
        throw std::runtime_error("the layout has no constant " + name);
    // Unlike integerOf, stoi here ignores trailing text, so "12px" gives 12; text with no leading
    // number throws std::invalid_argument.
    return std::stoi(text);
}

std::vector<int> LayoutModel::childrenOf(int parent) const
{
    std::vector<int> children;
    // Items are stored by index rather than by pointer because m_items grows while it is read. The
    // children therefore come out in reading order.
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        if (m_items[i].parent == parent)
            children.push_back(i);
    return children;
}

const LayoutItem* LayoutModel::find(const std::string& key) const
{
    const LayoutItem* found = nullptr;
    for (const LayoutItem& item : m_items)
        if (item.kind == LayoutItem::Kind::kWidget && !key.empty() && item.key() == key)
            found = &item;
    return found;
}

std::map<std::string, std::vector<int>> LayoutModel::bitmapUsers() const
{
    std::map<std::string, std::vector<int>> users;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
    {
        const LayoutItem& item = m_items[i];
        // One item can be listed more than once, under several names or twice under one name if
        // its main bitmap and an extra attribute name the same file.
        if (!item.bitmap.empty())
            users[item.bitmap].push_back(i);
        for (const auto& [attribute, bitmap] : item.bitmaps)
            if (!bitmap.empty())
                users[bitmap].push_back(i);
    }
    return users;
}

void LayoutModel::readChildren(ticpp::Element* element, int parent)
{
    for (ticpp::Element* child = element->FirstChildElement(false); child; child = child->NextSiblingElement(false))
    {
        // Any element other than these three, constants included, is skipped along with its
        // subtree.
        const std::string kind = child->Value();
        if (kind == "widget")
            readWidget(child, parent);
        else if (kind == "section")
            readShape(child, parent, LayoutItem::Kind::kSection);
        else if (kind == "paneltext")
            readShape(child, parent, LayoutItem::Kind::kPanelText);
    }
}

void LayoutModel::readShape(ticpp::Element* element, int parent, LayoutItem::Kind kind)
{
    LayoutItem item;
    item.kind = kind;
    item.element = element;
    item.parent = parent;
    item.text = element->GetAttribute(kind == LayoutItem::Kind::kSection ? "title" : "text");
    item.align = element->GetAttribute("align");
    item.x = integerOf(element, "x", 0);
    item.y = integerOf(element, "y", 0);
    item.width = integerOf(element, "width", 0);
    item.height = integerOf(element, "height", 0);
    item.rotate = integerOf(element, "rotate", 0);
    // The window position adds up along the chain of parents. An item at x 10 inside a container
    // at window x 30 lands at 40.
    item.windowX = item.x + (parent >= 0 ? m_items[parent].windowX : 0);
    item.windowY = item.y + (parent >= 0 ? m_items[parent].windowY : 0);
    m_items.push_back(item);
}

void LayoutModel::readWidget(ticpp::Element* element, int parent)
{
    LayoutItem item;
    item.element = element;
    item.parent = parent;
    item.type = element->GetAttribute("type");
    item.name = element->GetAttribute("name");
    item.parameter = element->GetAttribute("parameter");
    item.bitmap = element->GetAttribute("bitmap");
    item.text = element->GetAttribute("label");
    item.labelPosition = element->GetAttribute("labelpos");
    item.x = integerOf(element, "x", 0);
    item.y = integerOf(element, "y", 0);
    item.width = integerOf(element, "width", 0);
    item.height = integerOf(element, "height", 0);
    item.frames = integerOf(element, "frames", 1);
    item.monitor = integerOf(element, "monitor", -1);
    item.midi = integerOf(element, "midi", 0) != 0;
    item.visible = integerOf(element, "visible", 1) != 0;
    for (const char* attribute :
         {"whitebitmap", "blackbitmap", "barbitmap", "bitmapdwn", "statusbitmap", "upbitmap", "downbitmap"})
        if (!element->GetAttribute(attribute).empty())
            item.bitmaps[attribute] = element->GetAttribute(attribute);

    int imageWidth = 0;
    int imageHeight = 0;
    // hasImage is true only for a named main bitmap whose size the callback can report.
    const bool hasImage = !item.bitmap.empty() && m_bitmapSize(item.bitmap, imageWidth, imageHeight);
    if (item.type == "Wheel")
    {
        // Frames of a wheel lie side by side; its size is never given.
        if (hasImage && item.frames > 0)
        {
            // The frames lie side by side, so a 640×40 image with 16 frames gives a 40×40 wheel.
            // Any given width and height are replaced.
            item.width = imageWidth / item.frames;
            item.height = imageHeight;
        }
    }
    else if (item.type == "Keyboard")
    {
        int whiteWidth = 0;
        int whiteHeight = 0;
        if (m_bitmapSize(element->GetAttribute("whitebitmap"), whiteWidth, whiteHeight))
        {
            // A 20×200 white-key image and 52 keys give 1040×100. The height is half the white-key
            // image.
            item.width = whiteWidth * integerOf(element, "numwhitekeys", 1);
            item.height = whiteHeight / 2;
        }
    }
    else if (item.type == "BarGraph")
    {
        int barWidth = 0;
        int barImageHeight = 0;
        // A main bitmap takes precedence, so the bar layout is used only when there is none.
        if (m_bitmapSize(element->GetAttribute("barbitmap"), barWidth, barImageHeight) && !hasImage)
        {
            const int bars = integerOf(element, "numbars", 0);
            const int grouping = std::max(1, integerOf(element, "xgrouping", 0));
            const int spacing = integerOf(element, "xgroupspacing", 0);
            int left = integerOf(element, "graphxpos", 0);
            int extent = 0;
            for (int bar = 0; bar < bars; ++bar)
            {
                extent = left + barWidth;
                // Spacing follows the last bar of each group but never counts after the final bar,
                // since extent is taken before the step. With 4 bars 10 wide, grouping 2, spacing
                // 3 and graphxpos 5, extent ends at 48.
                if (bar > 0 && bar % grouping != 0 && bar % grouping == grouping - 1)
                    left += spacing;
                left += barWidth;
            }
            item.width = extent;
            // The division comes first: graphypos 4, an 8-high bar image and barheight 12 give 4 +
            // 4×12 = 52.
            item.height = integerOf(element, "graphypos", 0) + barImageHeight / 2 * integerOf(element, "barheight", 0);
        }
    }
    else if (hasImage)
    {
        // Frames are stacked vertically, so a 50×300 image with 6 frames gives 50×50. Only a width
        // or height left at zero is filled in.
        const int frameHeight = item.frames > 0 ? imageHeight / item.frames : imageHeight;
        if (item.width == 0)
            item.width = imageWidth;
        if (item.height == 0)
            item.height = frameHeight;
    }
    // The default is half the size, rounded down: a width of 41 gives 20.
    item.midiX = integerOf(element, "midi_x", item.width >> 1);
    item.midiY = integerOf(element, "midi_y", item.height >> 1);
    item.windowX = item.x + (parent >= 0 ? m_items[parent].windowX : 0);
    item.windowY = item.y + (parent >= 0 ? m_items[parent].windowY : 0);
    m_items.push_back(item);
    if (m_items.back().isContainer())
        readChildren(element, static_cast<int>(m_items.size()) - 1);
}
