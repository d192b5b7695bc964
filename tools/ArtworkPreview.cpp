// Composes each window size from the bundle's images as the editor would
// show it, with sample texts, for people to look at the artwork.
//
//   zentrova-artwork-preview RESOURCES_FOLDER OUTPUT_FOLDER
//
// Writes preview-<Size>-<state>.png for the states: panel (as opened),
// effects (effects panel shown), browser, wave (harmonic editor), setup
// (controller setup with the MIDI edit parts) and about (splash shown).
// Knobs and switches show their first frame.

#include "editor/layout/Bitmaps.h"
#include "editor/layout/GuiLayout.h"
#include "tools/ArtworkFonts.h"
#include "tools/ImageCatalogue.h"
#include "tools/LayoutModel.h"
#include "tools/PanelStyle.h"

#include <boost/filesystem.hpp>

#include <cairo.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
class Images
{
public:
    // Each image is loaded from this folder the first time it is asked for and kept until the
    // object is destroyed.
    explicit Images(std::string folder) : m_folder(std::move(folder)) {}
    ~Images()
    {
        for (auto& [name, surface] : m_surfaces)
            if (surface)
                cairo_surface_destroy(surface);
    }
    // Looks a name up in the bitmap table and loads the matching bmpNNNNN.png; for resource number
    // 42 it reads folder + "/bmp00042.png". A name the table lacks or a file that fails to load is
    // cached as null, so the file is not tried again and every caller must accept a null surface.
    cairo_surface_t* get(const std::string& name)
    {
        const auto found = m_surfaces.find(name);
        if (found != m_surfaces.end())
            return found->second;
        cairo_surface_t* surface = nullptr;
        const int number = m_table.resourceNumber(name);
        if (number >= 0)
        {
            char file[32];
            std::snprintf(file, sizeof file, "/bmp%05d.png", number);
            surface = cairo_image_surface_create_from_png((m_folder + file).c_str());
            // cairo hands back an error surface rather than null when the PNG cannot be read, so
            // it is destroyed and replaced with null to keep the cache's "null means missing"
            // rule.
            if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
            {
                cairo_surface_destroy(surface);
                surface = nullptr;
            }
        }
        m_surfaces[name] = surface;
        return surface;
    }
    // Reports the pixel size of the whole image file, all frames included; false when get() found
    // nothing. main passes it to LayoutModel as its size source.
    bool size(const std::string& name, int& width, int& height)
    {
        cairo_surface_t* surface = get(name);
        if (!surface)
            return false;
        width = cairo_image_surface_get_width(surface);
        height = cairo_image_surface_get_height(surface);
        return true;
    }

private:
    std::string m_folder;
    Bitmaps m_table;
    std::map<std::string, cairo_surface_t*> m_surfaces;
};

// Only the part of a font attribute before ':' chooses the size, so "NormalFontBig:1" gives 14;
// any other name, "NormalFont" among them, gives 12.
double fontSize(const std::string& font)
{
    const std::string name = font.substr(0, font.find(':'));
    if (name == "NormalFontVeryBig")
        return 18;
    if (name == "NormalFontBig")
        return 14;
    if (name == "NormalFontSmall")
        return 11;
    if (name == "NormalFontSmaller")
        return 10;
    if (name == "NormalFontVerySmall")
        return 9;
    return 12;
}

// Paints one window state into a cairo context. The key sets override each item's own visibility,
// so one layout model can show the panel, browser, setup and the rest.
class Composer
{
public:
    Composer(const LayoutModel& model, Images& images, const ArtworkFonts& fonts, std::set<std::string> shown,
             std::set<std::string> hidden, bool midiEdit)
        : m_model(model), m_images(images), m_fonts(fonts), m_shown(std::move(shown)), m_hidden(std::move(hidden)),
          m_midiEdit(midiEdit)
    {
    }

    // Order matters: the frame's background first, then the widget tree over it, and the MIDI edit
    // parts last so they sit above every widget.
    void compose(cairo_t* cr)
    {
        cairo_surface_t* background = m_images.get(m_model.frame()->GetAttribute("bitmap"));
        if (background)
        {
            cairo_set_source_surface(cr, background, 0, 0);
            cairo_paint(cr);
        }
        drawChildren(cr, -1);
        if (m_midiEdit)
            drawMidiEdit(cr);
    }

private:
    // A key in both sets counts as shown, since m_shown is checked first; keys in neither keep the
    // layout's own flag.
    bool visible(const LayoutItem& item) const
    {
        if (m_shown.count(item.key()))
            return true;
        if (m_hidden.count(item.key()))
            return false;
        return item.visible;
    }

    // Copies a width by height part of the image, starting at sourceX, sourceY, to x, y; the
    // offset picks a frame or slice and the clip stops the rest of the image spilling out. The
    // save/restore pair keeps the clip from reaching later drawing; a null image draws nothing.
    void drawImage(cairo_t* cr, cairo_surface_t* image, double x, double y, double width, double height,
                   double sourceX, double sourceY)
    {
        if (!image)
            return;
        cairo_save(cr);
        cairo_rectangle(cr, x, y, width, height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, image, x - sourceX, y - sourceY);
        cairo_paint(cr);
        cairo_restore(cr);
    }

    // Text sits on the item's vertical centre, either centred or 3 px in from the left edge. A
    // ":1" in the font attribute selects bold, and an empty attribute gives size 12.
    void text(cairo_t* cr, const LayoutItem& item, const std::string& value, bool left = false)
    {
        const std::string font = item.element->GetAttribute("font");
        PanelStyle::setColour(cr, PanelStyle::kBrightText);
        m_fonts.drawText(cr, value, left ? item.windowX + 3 : item.windowX + item.width / 2.0,
                         item.windowY + item.height / 2.0, font.find(":1") != std::string::npos ? ArtworkFonts::kSansBold : ArtworkFonts::kSans,
                         fontSize(font.empty() ? "NormalFont" : font), left ? ArtworkFonts::kLeft : ArtworkFonts::kCentre);
    }

    // Uses only the top half of each key image, since hw and hb are half heights. The upper part
    // of the keys goes note by note from note 36: black keys whole, white keys as slices narrowed
    // around their black neighbours. Below that, every white key is drawn at its full width.
    void drawKeyboard(cairo_t* cr, const LayoutItem& item)
    {
        cairo_surface_t* white = m_images.get(item.bitmaps.at("whitebitmap"));
        cairo_surface_t* black = m_images.get(item.bitmaps.at("blackbitmap"));
        if (!white || !black)
            return;
        const int w = cairo_image_surface_get_width(white);
        const int hw = cairo_image_surface_get_height(white) / 2;
        const int bw = cairo_image_surface_get_width(black);
        const int hb = cairo_image_surface_get_height(black) / 2;
        const int whiteKeys = std::stoi(item.element->GetAttribute("numwhitekeys"));
        // Slices of the white image for each pitch class's upper part.
        const int a = 3 * w - 2 * bw;
        // a is the width of the three white slices from C to E and b that of the four from F to B.
        // With w = 20 and bw = 12: a = 36, b = 44, g = 11, f = 11, d = 12, so C, D and E are 12
        // wide each and C to E with two black keys spans 60, three white keys.
        const int b = 4 * w - 3 * bw;
        const int g = b / 4;
        const int f = (b - 2 * g) / 2;
        const int d = a - 2 * (a / 3);
        // -1 marks a black pitch class. Continuing the example, G runs from 3 to 14 and B from 9
        // to 20, so F to B with three black keys spans 44 + 36 = 80, four white widths.
        const int sliceStart[12] = {0, -1, (w - d) / 2, -1, w - a / 3, 0, -1, bw - w + f, -1, bw - w + f, -1,
                                    w + f + 2 * g - b};
        const int sliceEnd[12] = {a / 3, -1, (w - d) / 2 + d, -1, w, f, -1, bw - w + f + g, -1, bw - w + f + g, -1,
                                  w};
        const int whiteClasses[7] = {0, 2, 4, 5, 7, 9, 11};
        // The note of the last white key; 8 white keys give 36 + 12 + 0 = 48, a C to C keyboard.
        const int lastNote = 36 + 12 * ((whiteKeys - 1) / 7) + whiteClasses[(whiteKeys - 1) % 7];
        double x = item.windowX;
        for (int note = 36; note <= lastNote; ++note)
        {
            const int pitch = note % 12;
            if (sliceStart[pitch] < 0)
            {
                drawImage(cr, black, x, item.windowY, bw, hb, 0, 0);
                x += bw;
                continue;
            }
            int start = sliceStart[pitch];
            int end = sliceEnd[pitch];
            // The outer keys have no black neighbour beyond them, so they take the full white
            // width at that side.
            if (note == 36)
                start = 0;
            if (note == lastNote)
                end = w;
            drawImage(cr, white, x, item.windowY, end - start, hb, start, 0);
            x += end - start;
        }
        for (int key = 0; key < whiteKeys; ++key)
            drawImage(cr, white, item.windowX + key * w, item.windowY + hb, w, hw - hb, 0, hb);
    }

    // Draws 24 sample bars of barheight LED segments each. The LED image holds the unlit segment
    // above the lit one, and each bar is lit from the bottom. With 10 segments, bars 0 to 3 light
    // 10, 9, 8 and 4 segments.
    void drawBars(cairo_t* cr, const LayoutItem& item)
    {
        cairo_surface_t* led = m_images.get(item.bitmaps.at("barbitmap"));
        if (!led)
            return;
        const int bw = cairo_image_surface_get_width(led);
        const int sh = cairo_image_surface_get_height(led) / 2;
        const int segments = std::stoi(item.element->GetAttribute("barheight"));
        double x = item.windowX;
        for (int bar = 0; bar < 24; ++bar)
        {
            const int lit = std::max(0, segments - bar * 2 + (bar % 3));
            for (int segment = 0; segment < segments; ++segment)
                drawImage(cr, led, x, item.windowY + segment * sh, bw, sh, 0, segment >= segments - lit ? sh : 0);
            if (bar % 4 == 3)
                x += 3;
            x += bw;
        }
    }

    void drawWidget(cairo_t* cr, const LayoutItem& item, int index)
    {
        if (item.type == "Keyboard")
            return drawKeyboard(cr, item);
        if (item.type == "BarGraph")
            return drawBars(cr, item);
        cairo_surface_t* image = item.bitmap.empty() ? nullptr : m_images.get(item.bitmap);
        if (item.type == "Wheel")
        {
            // A wheel image is a horizontal strip of frames; the bend wheel shows frame 32, and
            // every other wheel shows frame 0.
            const int frame = item.key() == "BendWheel" ? 32 : 0;
            drawImage(cr, image, item.windowX, item.windowY, item.width, item.height, frame * item.width, 0);
            return;
        }
        if (item.type == "ParamMonitor")
        {
            // Uses the monitor's own x and y as the source offset, so it shows the part of its
            // image at its own position rather than the image's top-left corner.
            drawImage(cr, image, item.windowX, item.windowY, item.width, item.height, item.x, item.y);
            return;
        }
        drawImage(cr, image, item.windowX, item.windowY, item.width, item.height, 0, 0);
        if (item.type == "PatchSelector")
            text(cr, item, "Warm Analogue Brass");
        else if (item.type == "OptionMenu")
            text(cr, item, item.key() == "KnobMode" ? "Relative Circular" : item.key() == "LayoutSelector" ? "Regular"
                                                        : item.key() == "MidiBankSelect" ? "0" : item.key() == "HarmonicEditNameMenu" ? "" : "--Unnamed--");
        else if (item.type == "TextEdit")
            text(cr, item, "Hollow Organ", true);
        else if (item.type == "TextLabel")
            text(cr, item, "/home/user/Patches/Brass/Warm Analogue Brass.fxp", true);
        else if (item.type == "TextList")
            drawList(cr, item);
        // Children come after the container's own image and text, so they cover it.
        if (item.isContainer())
            drawChildren(cr, index);
    }

    // Fills whole rows only, up to 40, and highlights row 2. When the list has a status image, its
    // second half marks row 4 and the first half marks every other row, placed 2 px from the right
    // edge.
    void drawList(cairo_t* cr, const LayoutItem& item)
    {
        const int rowHeight = std::stoi(item.element->GetAttribute("rowheight"));
        const double size = fontSize(item.element->FirstChildElement("text")->FirstChildElement("fonts")->GetAttribute("normal"));
        cairo_surface_t* status = item.bitmaps.count("statusbitmap") ? m_images.get(item.bitmaps.at("statusbitmap")) : nullptr;
        for (int row = 0; row * rowHeight + rowHeight <= item.height && row < 40; ++row)
        {
            const double y = item.windowY + row * rowHeight;
            if (row == 2)
            {
                cairo_rectangle(cr, item.windowX, y, item.width, rowHeight);
                PanelStyle::setColour(cr, PanelStyle::kAmberDim, 0.6);
                cairo_fill(cr);
            }
            PanelStyle::setColour(cr, row == 2 ? PanelStyle::kBrightText : PanelStyle::kNormalText);
            char label[64];
            std::snprintf(label, sizeof label, item.key() == "ProgramList" ? "%03d: Patch name %d" : "Row of the list %d", row, row);
            m_fonts.drawText(cr, label, item.windowX + 3, y + rowHeight / 2.0, ArtworkFonts::kSans, size, ArtworkFonts::kLeft);
            if (status)
            {
                const int sw = cairo_image_surface_get_width(status);
                const int sh = cairo_image_surface_get_height(status) / 2;
                drawImage(cr, status, item.windowX + item.width - sw - 2, y + (rowHeight - sh) / 2, sw, sh, 0, row == 4 ? sh : 0);
            }
        }
    }

    // A parent of -1 means the top level and sets no clip; otherwise children are clipped to their
    // container. Invisible widgets are skipped with their whole subtree, because only drawWidget
    // recurses.
    void drawChildren(cairo_t* cr, int parent)
    {
        cairo_save(cr);
        if (parent >= 0)
        {
            const LayoutItem& container = m_model.items()[parent];
            cairo_rectangle(cr, container.windowX, container.windowY, container.width, container.height);
            cairo_clip(cr);
        }
        for (int index : m_model.childrenOf(parent))
        {
            const LayoutItem& item = m_model.items()[index];
            if (item.kind == LayoutItem::Kind::kWidget && visible(item))
                drawWidget(cr, item, index);
        }
        cairo_restore(cr);
    }

    // At each MIDI-capable widget's anchor (its window position plus its MIDI offset), a light box
    // of the model's box size is drawn centred above the anchor with "---", and the learn button's
    // first frame sits just below it.
    void drawMidiEdit(cairo_t* cr)
    {
        const LayoutModel::MidiEditParts& parts = m_model.midiEditParts();
        cairo_surface_t* button = m_images.get(parts.learnBitmap);
        // Without a learn image the sizes are 0 and drawImage draws nothing, so the boxes still
        // appear.
        const int lw = button ? cairo_image_surface_get_width(button) : 0;
        const int lh = button ? cairo_image_surface_get_height(button) / 2 : 0;
        const int bw = parts.boxWidth;
        const int bh = parts.boxHeight;
        for (const LayoutItem& item : m_model.items())
        {
            if (item.kind != LayoutItem::Kind::kWidget || !item.midi || !shownInWindow(item))
                continue;
            const double ax = item.windowX + item.midiX;
            const double ay = item.windowY + item.midiY;
            cairo_rectangle(cr, ax - bw / 2, ay - bh, bw, bh);
            cairo_set_source_rgb(cr, 242 / 255.0, 210 / 255.0, 158 / 255.0);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            m_fonts.drawText(cr, "---", ax, ay - bh / 2.0, ArtworkFonts::kSans, bh - 1, ArtworkFonts::kCentre);
            drawImage(cr, button, ax - lw / 2, ay, lw, lh, 0, 0);
        }
    }

    // Walks from the item up through its parents to the top level; one hidden link hides it.
    // drawMidiEdit needs this because it scans the flat item list rather than the tree.
    bool shownInWindow(const LayoutItem& item) const
    {
        for (const LayoutItem* at = &item;; at = &m_model.items()[at->parent])
        {
            if (!visible(*at))
                return false;
            if (at->parent < 0)
                return true;
        }
    }

    const LayoutModel& m_model;
    Images& m_images;
    const ArtworkFonts& m_fonts;
    std::set<std::string> m_shown;
    std::set<std::string> m_hidden;
    bool m_midiEdit;
};

// One preview: the name that goes into the file name, the keys forced shown or hidden, and whether
// the MIDI edit parts are drawn.
struct State
{
    const char* name;
    std::set<std::string> shown;
    std::set<std::string> hidden;
    bool midiEdit;
};
}

int main(int argc, char** argv)
{
    // Exits with 2 on wrong usage and 1 on any exception, including a layout that does not load;
    // otherwise 0.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s RESOURCES_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try
    {
        boost::filesystem::create_directories(argv[2]);
        Images images(argv[1]);
        ArtworkFonts fonts;
        GuiLayout layout;
        // Any result other than 1 counts as a failed load.
        if (layout.load() != 1)
            throw std::runtime_error("the layout does not load");
        const std::vector<State> states = {
            {"panel", {}, {}, false},
            {"effects", {"EffectsPanel"}, {}, false},
            {"browser", {"Browser", "BrowserClose2"}, {"PatchAndParameter", "BrowserOpen"}, false},
            {"wave", {"HarmonicEditPanel"}, {"BendAndMod"}, false},
            {"setup", {"ConfigPanel"}, {"PatchMemoryButtons"}, true},
            {"about", {"SplashScreen"}, {"PatchAndParameter"}, false},
        };
        for (const LayoutConfiguration& configuration : layout.getConfigurations())
        {
            // The model takes its image sizes from the same cache the composer draws from, so each
            // file is read at most once across all configurations and states.
            LayoutModel model(layout, configuration,
                              [&images](const std::string& name, int& w, int& h) { return images.size(name, w, h); });
            for (const State& state : states)
            {
                // Each state gets a fresh surface sized to the configuration's window, so one
                // state's drawing never shows in the next.
                cairo_surface_t* surface =
                    cairo_image_surface_create(CAIRO_FORMAT_ARGB32, configuration.width, configuration.height);
                cairo_t* cr = cairo_create(surface);
                Composer(model, images, fonts, state.shown, state.hidden, state.midiEdit).compose(cr);
                cairo_destroy(cr);
                const std::string file =
                    std::string(argv[2]) + "/preview-" + configuration.name + "-" + state.name + ".png";
                cairo_surface_write_to_png(surface, file.c_str());
                cairo_surface_destroy(surface);
            }
        }
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
