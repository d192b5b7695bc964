/*
 * Checks a layout document and draws the panel's images from it. The constructor loads the layout
 * and builds one model per configuration in two passes, so that images can be sized before the
 * widgets that show them. generate runs the layout checks, whose findings go to stderr and are
 * counted, then renders every catalogued image under each size prefix and writes it as a PNG named
 * by its resource number. frameSize gives each image's single-frame size from its model's
 * constants or owning widget; render stacks the frames on one surface and renderFrame hands each
 * clipped frame to the painter for its kind. The models must all exist before frameSize can
 * resolve a prefix, so nothing renders until the constructor has finished.
 */
#include "tools/ArtworkGenerator.h"

#include "editor/layout/Bitmaps.h"
#include "editor/layout/GuiLayout.h"
#include "tools/KeyboardPainter.h"

#include <cstdio>
#include <stdexcept>

namespace
{
// Size, in layout units, of a panel image whose owning widget has no positive width and height;
// frameSize multiplies it by the model's unit.
constexpr int kPanelDefaultWidth = 100;
constexpr int kPanelDefaultHeight = 40;
}

ArtworkGenerator::ArtworkGenerator(GuiLayout& layout)
    : m_layout(layout), m_knobs(m_fonts), m_switches(m_fonts), m_buttons(m_fonts), m_displays(m_fonts),
      m_panels(m_fonts)
{
    // Any result other than 1 throws, so no model is ever built from a document that did not load.
    if (m_layout.load() != 1)
        throw std::runtime_error("the layout document does not load");
    // The first pass reads the constants that size the images (of every
    // size: the small panel borrows an image of the regular one); the second
    // sizes the widgets from those images.
    const auto noImages = [](const std::string&, int&, int&) { return false; };
    // Every image lookup in this pass answers false, so these models can only serve their
    // constants and unit to frameSize in the second pass.
    for (const LayoutConfiguration& configuration : m_layout.getConfigurations())
        m_models.push_back(std::make_unique<LayoutModel>(m_layout, configuration, noImages));
    // Reports the whole strip, not one frame: a 64-frame image of 40 by 40 stacked downwards
    // answers 40 by 2560, while a side-by-side wheel has its width multiplied instead.
    const auto imageSize = [this](const std::string& name, int& width, int& height) {
        int frames = 1;
        bool sideBySide = false;
        std::string prefix, base;
        if (!ImageCatalogue::split(name, prefix, base))
            return false;
        const ImageRecipe* image = ImageCatalogue::find(base);
        // Panels answer false because frameSize takes their size from their owning widget, the
        // very thing this pass is sizing.
        if (!image || image->kind == ImageRecipe::Kind::kPanel || !frameSize(name, width, height, frames, sideBySide))
            return false;
        (sideBySide ? width : height) *= frames;
        return true;
    };
    // While a model is rebuilt, frameSize still finds the first-pass models in m_models; each slot
    // is replaced only once its successor is fully built, and the order of configurations is kept.
    for (std::size_t index = 0; index < m_models.size(); ++index)
        m_models[index] = std::make_unique<LayoutModel>(m_layout, m_layout.getConfigurations()[index], imageSize);
}

ArtworkGenerator::~ArtworkGenerator() = default;

// Matches the prefix against each model's index string; nullptr when no configuration has it.
const LayoutModel* ArtworkGenerator::model(const std::string& prefix) const
{
    for (const auto& model : m_models)
        if (model->index() == prefix)
            return model.get();
    return nullptr;
}

// Prefers a container among the items that use the image, since a container's size is the panel's;
// otherwise the first item whose main bitmap is the image; -1 when nothing uses it.
int ArtworkGenerator::owningWidget(const LayoutModel& model, const std::string& name) const
{
    const auto users = model.bitmapUsers();
    const auto found = users.find(name);
    if (found == users.end())
        return -1;
    for (int index : found->second)
        if (model.items()[index].isContainer())
            return index;
    for (int index : found->second)
        if (model.items()[index].bitmap == name)
            return index;
    return -1;
}

// Gives the size of one frame, the frame count and whether frames lie across rather than down. It
// returns false when the name has no prefix, names no catalogued image or has no model for its
// prefix.
bool ArtworkGenerator::frameSize(const std::string& name, int& width, int& height, int& frames,
                                 bool& sideBySide) const
{
    sideBySide = false;
    // The fade block is fixed at 8 by 8 with one frame and needs no model.
    if (name == "fadeblock")
    {
        width = height = 8;
        frames = 1;
        return true;
    }
    std::string prefix, base;
    if (!ImageCatalogue::split(name, prefix, base))
        return false;
    const ImageRecipe* image = ImageCatalogue::find(base);
    // The small panel's envelope buttons are the regular panel's.
    const LayoutModel* layout = model(base == "Env_Select_btn" && prefix == "840" ? "1024" : prefix);
    if (!image || !layout)
        return false;
    frames = image->frames;
    const int unit = layout->unit();
    using Kind = ImageRecipe::Kind;
    switch (image->kind)
    {
    case Kind::kWhiteKey:
        width = layout->intConstant("key_w");
        height = layout->intConstant("key_h");
        return true;
    case Kind::kBlackKey:
        width = layout->intConstant("bkey_w");
        height = layout->intConstant("bkey_h");
        return true;
    case Kind::kLedSegment:
        width = layout->intConstant("led_w");
        height = layout->intConstant("led_h");
        return true;
    case Kind::kWheel:
        width = layout->intConstant("wheel_w");
        height = layout->intConstant("wheel_h");
        sideBySide = true;
        return true;
    case Kind::kPanel:
    {
        // The background fills the whole window of its configuration.
        if (base == "Background")
        {
            width = layout->configuration().width;
            height = layout->configuration().height;
            return true;
        }
        const int owner = owningWidget(*layout, name);
        if (owner >= 0 && layout->items()[owner].width > 0 && layout->items()[owner].height > 0)
        {
            width = layout->items()[owner].width;
            height = layout->items()[owner].height;
        }
        else
        {
            width = kPanelDefaultWidth * unit;
            height = kPanelDefaultHeight * unit;
        }
        return true;
    }
    // Other kinds scale the recipe's size in units by the model's unit: a 12 by 12 recipe at unit
    // 2 becomes 24 by 24.
    default:
        width = image->width * unit;
        height = image->height * unit;
        return true;
    }
}

// Returns a surface the caller must destroy, or nullptr when frameSize knows no size for the name.
cairo_surface_t* ArtworkGenerator::render(const std::string& name) const
{
    int width = 0, height = 0, frames = 1;
    bool sideBySide = false;
    if (!frameSize(name, width, height, frames, sideBySide))
        return nullptr;
    // Frames lie side by side for wheels and stacked downwards for everything else, so only one
    // dimension grows with the count.
    const int totalWidth = sideBySide ? width * frames : width;
    const int totalHeight = sideBySide ? height : height * frames;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, totalWidth, totalHeight);
    cairo_t* cr = cairo_create(surface);
    if (name == "fadeblock")
    {
        // The fade block is a uniform black at 60 percent opacity.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        cairo_paint(cr);
    }
    else
    {
        std::string prefix, base;
        // The split, the catalogue lookup and the model need no checks here: frameSize succeeded,
        // and it fails on each of them.
        ImageCatalogue::split(name, prefix, base);
        const ImageRecipe& image = *ImageCatalogue::find(base);
        const LayoutModel& layout = *model(base == "Env_Select_btn" && prefix == "840" ? "1024" : prefix);
        const int owner = owningWidget(layout, name);
        for (int frame = 0; frame < frames; ++frame)
        {
            cairo_save(cr);
            cairo_translate(cr, sideBySide ? frame * width : 0, sideBySide ? 0 : frame * height);
            cairo_rectangle(cr, 0, 0, width, height);
            // The clip keeps a painter inside its own frame, so a stroke cannot bleed into the
            // next frame of the strip.
            cairo_clip(cr);
            renderFrame(cr, image, layout, owner, width, height, frame);
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    // Flushed so the pixel data is complete before the surface is written out.
    cairo_surface_flush(surface);
    return surface;
}

void ArtworkGenerator::renderFrame(cairo_t* cr, const ImageRecipe& image, const LayoutModel& model, int owner,
                                   double width, double height, int frame) const
{
    const double unit = model.unit();
    using Kind = ImageRecipe::Kind;
    switch (image.kind)
    {
    // The last argument is true for any knob whose frame count is not 64.
    case Kind::kKnob: m_knobs.paintSynthKnob(cr, width, frame, image.frames, image.frames != 64); break;
    case Kind::kEffectsKnob: m_knobs.paintEffectsKnob(cr, width, frame, image.frames); break;
    case Kind::kModeKnob: m_knobs.paintModeKnob(cr, width, height, unit, frame, image.legends); break;
    case Kind::kSelectorRow: m_switches.paintRow(cr, width, height, unit, frame, image.legends); break;
    case Kind::kSelectorColumn: m_switches.paintColumn(cr, width, height, unit, frame, image.legends); break;
    case Kind::kLampButton:
    case Kind::kKickButton:
    case Kind::kMemoryButton:
    case Kind::kLearnButton:
    case Kind::kScrollButton:
    case Kind::kStatusIcon:
    case Kind::kDropDown:
    case Kind::kMenuBox:
    case Kind::kWordmark: m_buttons.paint(cr, image, width, height, unit, frame); break;
    // Hidden images and small blocks are left fully transparent.
    case Kind::kHidden: break;
    case Kind::kWaveDisplay:
    case Kind::kFilterDisplay:
    case Kind::kLfoDisplay:
    case Kind::kHeaderDisplay:
    case Kind::kModifiedDisplay:
    case Kind::kLedSegment: m_displays.paint(cr, image, width, height, unit, frame); break;
    // Frame 1 of a key is drawn in its second state; frame 0 in its first.
    case Kind::kWhiteKey: KeyboardPainter::paintWhiteKey(cr, width, height, unit, frame == 1); break;
    case Kind::kBlackKey: KeyboardPainter::paintBlackKey(cr, width, height, unit, frame == 1); break;
    // The wheel's position runs from 0 at frame 0 to 1.0 at frame 63.
    case Kind::kWheel: KeyboardPainter::paintWheel(cr, width, height, unit, frame / 63.0); break;
    case Kind::kPanel:
        if (image.base == "Background")
            m_panels.paintBackground(cr, model);
        else
            m_panels.paintContainer(cr, model, image, owner, width, height);
        break;
    case Kind::kSmallBlock: break;
    }
}

// Counts the problems of one model and prints each to stderr: any image a widget names that has no
// resource number, any widget whose frame count differs from its image's, then the caption and
// controller-box checks.
int ArtworkGenerator::checkLayout(const LayoutModel& model) const
{
    int problems = 0;
    const Bitmaps table;
    for (const LayoutItem& item : model.items())
    {
        if (item.kind != LayoutItem::Kind::kWidget)
            continue;
        std::vector<std::string> names{item.bitmap};
        for (const auto& [attribute, bitmap] : item.bitmaps)
            names.push_back(bitmap);
        for (const std::string& name : names)
        {
            if (!name.empty() && table.resourceNumber(name) < 0)
            {
                std::fprintf(stderr, "layout %s: %s uses %s, which has no image\n", model.index().c_str(),
                             item.key().c_str(), name.c_str());
                ++problems;
            }
        }
        int width = 0, height = 0, frames = 1;
        bool sideBySide = false;
        // Containers and parameter monitors are skipped in the frame check, and so is any image
        // frameSize cannot size.
        if (!item.bitmap.empty() && item.type != "ViewContainer" && item.type != "ParamMonitor" &&
            frameSize(item.bitmap, width, height, frames, sideBySide) && frames != item.frames)
        {
            std::fprintf(stderr, "layout %s: %s shows %s with %d frames, the image has %d\n", model.index().c_str(),
                         item.key().c_str(), item.bitmap.c_str(), item.frames, frames);
            ++problems;
        }
    }
    problems += checkCaptions(model);
    problems += checkMidiEdit(model);
    return problems;
}

// The comparisons are strict, so boxes that only share an edge do not count as overlapping.
bool ArtworkGenerator::PlacedBox::overlaps(const PlacedBox& other) const
{
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
}

// A box is never tested against parts with its own owner, which are its own control; captions and
// panel text have an empty owner and are always tested. Each pair of boxes is compared once,
// through j greater than i.
int ArtworkGenerator::checkMidiEdit(const LayoutModel& model) const
{
    // In CC SET each control's controller box and LEARN button must leave
    // every other control, every caption and every other box in view.
    std::vector<PlacedBox> pairs;
    std::vector<PlacedBox> others;
    placeMidiEdit(model, pairs, others);
    int problems = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        for (const PlacedBox& other : others)
            if (other.owner != pairs[i].owner && pairs[i].overlaps(other))
            {
                std::fprintf(stderr, "layout %s: the controller box of %s covers %s\n", model.index().c_str(),
                             pairs[i].what.c_str(), other.what.c_str());
                ++problems;
            }
        for (std::size_t j = i + 1; j < pairs.size(); ++j)
            if (pairs[i].overlaps(pairs[j]))
            {
                std::fprintf(stderr, "layout %s: the controller boxes of %s and %s touch\n", model.index().c_str(),
                             pairs[i].what.c_str(), pairs[j].what.c_str());
                ++problems;
            }
    }
    return problems;
}

// Gathers boxes in window coordinates; with no size for the LEARN image both lists stay empty.
void ArtworkGenerator::placeMidiEdit(const LayoutModel& model, std::vector<PlacedBox>& pairs,
                                     std::vector<PlacedBox>& others) const
{
    const LayoutModel::MidiEditParts& parts = model.midiEditParts();
    const double unit = model.unit();
    int learnWidth = 0, learnHeight = 0, frames = 1;
    bool sideBySide = false;
    if (!frameSize(parts.learnBitmap, learnWidth, learnHeight, frames, sideBySide))
        return;
    // An item counts as shown only if it and every ancestor up to the top level are visible.
    const auto shown = [&model](const LayoutItem& item) {
        for (const LayoutItem* at = &item;; at = &model.items()[static_cast<std::size_t>(at->parent)])
        {
            if (!at->visible)
                return false;
            if (at->parent < 0)
                return true;
        }
    };
    // A 1 by 1 surface only gives cairo a context to measure text in; nothing is drawn on it.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    for (const LayoutItem& item : model.items())
    {
        if (!shown(item))
            continue;
        // The shift from an item's position within its parent to its window position; caption
        // bounds come in parent coordinates and are moved by it.
        const double dx = item.windowX - item.x;
        const double dy = item.windowY - item.y;
        double label[4];
        if (item.kind == LayoutItem::Kind::kWidget && !item.isContainer())
        {
            // A box may lie on its own control, where it has no room beside it.
            others.push_back({static_cast<double>(item.windowX), static_cast<double>(item.windowY),
                              static_cast<double>(item.windowX + item.width),
                              static_cast<double>(item.windowY + item.height), item.key(), item.key()});
            if (m_panels.labelBounds(cr, item, unit, label))
                others.push_back({label[0] + dx, label[1] + dy, label[0] + dx + label[2], label[1] + dy + label[3],
                                  "the caption of " + item.key(), std::string()});
            if (item.midi)
            {
                const double x = item.windowX + item.midiX;
                const double y = item.windowY + item.midiY;
                // The box is as wide as the wider of the controller box and the LEARN button:
                // widths 30 and 20 give a half-width of 15 about the point.
                const double half = std::max(parts.boxWidth, learnWidth) / 2.0;
                // It reaches from the controller box's height above the point to the LEARN
                // button's height below it.
                pairs.push_back({x - half, y - parts.boxHeight, x + half, y + learnHeight, item.key(), item.key()});
            }
        }
        else if (item.kind == LayoutItem::Kind::kPanelText && item.rotate == 0.0)
        {
            // Measured with the bold sans face at 4.5 units and half a unit of tracking. The box
            // is 0.73 of the size tall, centred on the text's y, and centred on x unless the text
            // is left-aligned; rotated text is left out.
            const double size = 4.5 * unit;
            const double width = m_fonts.measure(cr, item.text, ArtworkFonts::kSansBold, size, unit * 0.5);
            const double left = item.align == "left" ? item.x + dx : item.x + dx - width / 2.0;
            const double height = size * 0.73;
            others.push_back({left, item.y + dy - height / 2.0, left + width, item.y + dy + height / 2.0,
                              "\"" + item.text + "\"", std::string()});
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
}

// Works one sibling group at a time, the top level first as parent -1, so every box compared
// shares its parent's coordinates.
int ArtworkGenerator::checkCaptions(const LayoutModel& model) const
{
    // A caption must keep clear of the other captions and of the controls
    // shown beside it.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    int problems = 0;
    const double unit = model.unit();
    for (int parent = -1; parent < static_cast<int>(model.items().size()); ++parent)
    {
        const std::vector<int> children = model.childrenOf(parent);
        for (int index : children)
        {
            double label[4];
            const LayoutItem& item = model.items()[index];
            if (!m_panels.labelBounds(cr, item, unit, label))
                continue;
            // Nor may it run over the rim of the section its control stands in.
            const double cx = item.x + item.width / 2.0;
            const double cy = item.y + item.height / 2.0;
            for (int other : children)
            {
                const LayoutItem& section = model.items()[other];
                if (section.kind != LayoutItem::Kind::kSection || cx < section.x || cx > section.x + section.width ||
                    cy < section.y || cy > section.y + section.height)
                    continue;
                if (label[0] < section.x || label[0] + label[2] > section.x + section.width ||
                    label[1] + label[3] > section.y + section.height)
                {
                    std::fprintf(stderr, "layout %s: the caption of %s leaves its section\n", model.index().c_str(),
                                 item.key().c_str());
                    ++problems;
                }
            }
            for (int other : children)
            {
                const LayoutItem& neighbour = model.items()[other];
                // Only visible widgets count as neighbours; containers are still read for their
                // captions but never count as covered.
                if (other == index || neighbour.kind != LayoutItem::Kind::kWidget || !neighbour.visible)
                    continue;
                double box[4] = {static_cast<double>(neighbour.x), static_cast<double>(neighbour.y),
                                 static_cast<double>(neighbour.width), static_cast<double>(neighbour.height)};
                double caption[4];
                // Only neighbours later in the list are compared caption to caption, so each pair
                // is reported at most once.
                const bool bothCaptions = other > index && m_panels.labelBounds(cr, neighbour, unit, caption);
                auto overlaps = [](const double a[4], const double b[4]) {
                    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
                };
                if (!neighbour.isContainer() && overlaps(label, box))
                {
                    std::fprintf(stderr, "layout %s: the caption of %s covers %s\n", model.index().c_str(),
                                 item.key().c_str(), neighbour.key().c_str());
                    ++problems;
                }
                if (bothCaptions && overlaps(label, caption))
                {
                    std::fprintf(stderr, "layout %s: the captions of %s and %s touch\n", model.index().c_str(),
                                 item.key().c_str(), neighbour.key().c_str());
                    ++problems;
                }
            }
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return problems;
}

// Returns every problem found: layout checks, plus any image that has no resource number or cannot
// be rendered, which is skipped. A PNG that cannot be written throws.
int ArtworkGenerator::generate(const std::vector<std::string>& folders)
{
    int problems = 0;
    for (const auto& model : m_models)
        problems += checkLayout(*model);
    const Bitmaps table;
    std::vector<std::string> names;
    for (const char* prefix : {"1024_", "1600_", "840_"})
        for (const ImageRecipe& image : ImageCatalogue::all())
            names.push_back(prefix + image.base);
    names.push_back("fadeblock");
    for (const std::string& name : names)
    {
        const int number = table.resourceNumber(name);
        cairo_surface_t* surface = number < 0 ? nullptr : render(name);
        if (!surface)
        {
            std::fprintf(stderr, "no image for %s\n", name.c_str());
            ++problems;
            continue;
        }
        char file[32];
        // The resource number padded to five digits: 123 gives "/bmp00123.png", appended to each
        // folder.
        std::snprintf(file, sizeof file, "/bmp%05d.png", number);
        for (const std::string& folder : folders)
            if (cairo_surface_write_to_png(surface, (folder + file).c_str()) != CAIRO_STATUS_SUCCESS)
                throw std::runtime_error("cannot write " + folder + file);
        cairo_surface_destroy(surface);
    }
    return problems;
}
