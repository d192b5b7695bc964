/*
 * Paints panel artwork with cairo. paint dispatches on the recipe's kind to a painter for the
 * wave, LFO or filter display, the header, the modified lamp or an LED segment. The frame number
 * picks the picture within that kind. The three displays share one layout: glass, a plot inset by
 * unit-scaled margins, a curve traced from a phase function, and a caption made from the
 * parameter's display text at the frame's value. The shape helpers take a phase and return a value
 * from -1 to 1, which trace maps onto the plot. All text goes through m_fonts.
 */
#include "tools/DisplayPainter.h"

#include "Source/parameters/ParameterTable.h"
#include "dsp/FilterConstants.h"
#include "tools/PanelStyle.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
// Strokes y = f(phase) for phase 0..1 across the plot, f in -1..1, with a
// soft glow beneath the line.
void trace(cairo_t* cr, double x, double y, double w, double h, const std::function<double(double)>& f,
           double unit, int samples = 240)
{
    // Starts a new path so nothing left on the context is stroked with the curve.
    cairo_new_path(cr);
    // samples + 1 points, so both ends of the plot, phase 0 and phase 1, are included.
    for (int i = 0; i <= samples; ++i)
    {
        const double phase = static_cast<double>(i) / samples;
        const double value = std::clamp(f(phase), -1.0, 1.0);
        const double px = x + w * phase;
        // Value 1 lands on the plot's top and -1 on its bottom; with y 0 and h 40, value 0.5 gives
        // py 10.
        const double py = y + h / 2.0 - value * h / 2.0;
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    // Round joins and caps keep the steep edges of square waves from spiking.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, std::max(2.5, unit * 1.6));
    PanelStyle::setColour(cr, PanelStyle::kAmber, 0.22);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, std::max(1.1, unit * 0.6));
    PanelStyle::setColour(cr, PanelStyle::kAmber);
    cairo_stroke(cr);
}

double saw(double p)
{
    // A falling ramp from 1 at phase 0 toward -1; subtracting floor wraps any phase, so saw(2p)
    // gives two cycles. Example: phase 0.25 gives 0.5.
    return 1.0 - 2.0 * (p - std::floor(p));
}

double tri(double p)
{
    // -1 at phase 0, 1 at 0.5 and back to -1; phase 0.25 gives 0.
    p -= std::floor(p);
    return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
}

double square(double p, double width = 0.5)
{
    p -= std::floor(p);
    // High for the first `width` of each cycle; ±0.85 leaves headroom under the clamp.
    return p < width ? 0.85 : -0.85;
}

double quantised(double value, int steps)
{
    // Maps -1..1 onto 0..steps, rounds, and maps back, giving steps + 1 levels. Example: 0.3 with
    // 2 steps gives 1.3, which rounds to 1 and returns 0.
    return std::round((value + 1.0) / 2.0 * steps) / steps * 2.0 - 1.0;
}

// A fixed pseudo-random sequence, the same on every build.
double randomAt(int index)
{
    // Unsigned 32-bit arithmetic wraps, so the result depends only on index. Taking state % 2001
    // yields values from -1 to 1 in steps of 0.001.
    std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761u + 12345u;
    state ^= state >> 13;
    state *= 1274126177u;
    state ^= state >> 16;
    return (state % 2001) / 1000.0 - 1.0;
}
}

void DisplayPainter::glass(cairo_t* cr, double x, double y, double width, double height, double unit)
{
    // The one radius serves the fill, the sheen and the rim, so all three share a single outline.
    const double radius = unit * 0.9;
    PanelStyle::roundedRectangle(cr, x, y, width, height, radius);
    PanelStyle::setColour(cr, PanelStyle::kGlass);
    cairo_fill(cr);
    // Light falls across the glass from above; the rim is dark.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, y, 0, y + height);
    cairo_pattern_add_color_stop_rgba(sheen, 0.0, 1, 0.85, 0.6, 0.06);
    cairo_pattern_add_color_stop_rgba(sheen, 0.45, 1, 0.85, 0.6, 0.0);
    cairo_pattern_add_color_stop_rgba(sheen, 1.0, 0, 0, 0, 0.25);
    PanelStyle::roundedRectangle(cr, x, y, width, height, radius);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
    cairo_set_line_width(cr, 1.0);
    // Inset half a pixel so the 1-pixel rim falls on pixel centres, inside the filled shape.
    PanelStyle::roundedRectangle(cr, x + 0.5, y + 0.5, width - 1.0, height - 1.0, radius);
    PanelStyle::setColour(cr, PanelStyle::kShadow);
    cairo_stroke(cr);
}

std::string DisplayPainter::valueName(int parameter, int frame, int frames)
{
    auto object = createParameterObject(parameter);
    if (!object || frames < 2)
        return {};
    // Frames 0 to frames - 1 are spread evenly over 0..1; frame 6 of 13 sets 0.5. Fewer than two
    // frames, or no parameter object, give an empty name.
    object->setValue(static_cast<float>(frame) / static_cast<float>(frames - 1));
    // Zero-filled, so a display that writes nothing yields an empty name.
    char text[ZentrovaParameter::kTextSize] = {};
    object->getDisplay(text);
    std::string name(text);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void DisplayPainter::caption(cairo_t* cr, const std::string& text, double width, double height, double unit) const
{
    PanelStyle::setColour(cr, PanelStyle::kAmber, 0.9);
    // Centred at height - 3·unit, within the strip under the plot, which ends at height - 6·unit.
    m_fonts.drawText(cr, text, width / 2.0, height - 3.0 * unit, ArtworkFonts::kSansBold, 4.5 * unit,
                     ArtworkFonts::kCentre, unit * 0.1);
}

void DisplayPainter::paint(cairo_t* cr, const ImageRecipe& image, double width, double height, double unit,
                           int frame) const
{
    using Kind = ImageRecipe::Kind;
    // Kinds not listed draw nothing. For the modified lamp and the LED segment, frame 1 means on
    // and any other frame means off.
    switch (image.kind)
    {
    case Kind::kWaveDisplay: waveDisplay(cr, width, height, unit, frame); break;
    case Kind::kLfoDisplay: lfoDisplay(cr, width, height, unit, frame); break;
    case Kind::kFilterDisplay: filterDisplay(cr, width, height, unit, frame); break;
    case Kind::kHeaderDisplay: header(cr, image, width, height, unit, frame); break;
    case Kind::kModifiedDisplay: modified(cr, image, width, height, unit, frame == 1); break;
    case Kind::kLedSegment: segment(cr, width, height, frame == 1); break;
    default: break;
    }
}

void DisplayPainter::waveDisplay(cairo_t* cr, double width, double height, double unit, int frame) const
{
    glass(cr, 0, 0, width, height, unit);
    // Margins of 2 units at each side; the plot runs from 1.5 units down to height - 6 units,
    // leaving the bottom for the caption.
    const double px = 2.0 * unit;
    const double py = 1.5 * unit;
    const double pw = width - 4.0 * unit;
    const double ph = height - 7.5 * unit;
    // Two cycles of each oscillator wave.
    std::function<double(double)> shape;
    // Frames 10 and 11 draw bars and leave shape empty; every other frame traces a curve, and
    // frames past 11 share the default one.
    switch (frame)
    {
    case 0: shape = [](double p) { return tri(2 * p) * 0.9; }; break;
    case 1: shape = [](double p) { return saw(2 * p) * 0.9; }; break;
    case 2: shape = [](double p) { return square(2 * p); }; break;
    case 3: shape = [](double p) { return square(2 * p, 0.18); }; break;
    // The pulse width switches from 0.3 in the first cycle to 0.7 in the second.
    case 4: shape = [](double p) { return square(2 * p, p < 0.5 ? 0.3 : 0.7); }; break;
    case 5:
        shape = [](double p) {
            // a covers two cycles over the plot, with four harmonics of falling weight.
            const double a = 2 * M_PI * 2 * p;
            return 0.5 * std::sin(a) + 0.3 * std::sin(2 * a) + 0.2 * std::sin(3 * a) + 0.15 * std::sin(4 * a);
        };
        break;
    case 6:
        shape = [](double p) {
            double v = 0.0;
            for (int k = 1; k <= 9; ++k)
                v += std::sin(2 * M_PI * 2 * p * k) / k * (k % 2 ? 1.0 : 0.6);
            return v * 0.55;
        };
        break;
    case 7: shape = [](double p) { return 0.55 * saw(2 * p) + 0.4 * square(4 * p); }; break;
    case 8:
        shape = [](double p) {
            // q is the phase within each of the two cycles; high for 0–0.15 and 0.4–0.55.
            const double q = 2 * p - std::floor(2 * p);
            return (q < 0.15 || (q > 0.4 && q < 0.55)) ? 0.85 : -0.85;
        };
        break;
    case 9:
        // The noise index steps 120 times across the width, holding each value in between.
        shape = [](double p) { return 0.75 * saw(2 * p) + 0.2 * randomAt(static_cast<int>(p * 120)); };
        break;
    case 10:
    case 11:
    {
        // A user wave: its harmonic bars stand for the drawn spectrum.
        const int wave = frame - 10;
        const int bars = 12;
        const double barWidth = pw / bars;
        for (int bar = 0; bar < bars; ++bar)
        {
            // Wave 0 falls as 1/(n+1); wave 1 keeps even bars at 1/(bar/2 + 1) and odd bars at
            // 0.15. Example: bar 2 gives 1/3 for wave 0 and 0.5 for wave 1.
            const double level = wave == 0 ? 1.0 / (bar + 1) : (bar % 2 == 0 ? 1.0 / (bar / 2 + 1) : 0.15);
            const double h = std::max(1.0, ph * level);
            // Each bar fills the middle 60% of its slot, and no bar is shorter than 1 pixel.
            cairo_rectangle(cr, px + bar * barWidth + barWidth * 0.2, py + ph - h, barWidth * 0.6, h);
        }
        PanelStyle::setColour(cr, PanelStyle::kAmber);
        cairo_fill(cr);
        break;
    }
    default:
        shape = [](double p) {
            return 0.6 * std::sin(2 * M_PI * 3 * p) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.7 * p)) +
                   0.2 * std::sin(2 * M_PI * 11 * p);
        };
        break;
    }
    if (shape)
        trace(cr, px, py, pw, ph, shape, unit);
    // 13 values, so frame n shows the name at n/12.
    caption(cr, valueName(Param::Osc1Waveform, frame, 13), width, height, unit);
}

void DisplayPainter::lfoDisplay(cairo_t* cr, double width, double height, double unit, int frame) const
{
    glass(cr, 0, 0, width, height, unit);
    const double px = 2.0 * unit;
    const double py = 1.5 * unit;
    const double pw = width - 4.0 * unit;
    const double ph = height - 7.5 * unit;
    std::function<double(double)> shape;
    switch (frame)
    {
    // The quarter-cycle shift starts the triangle at 0, rising.
    case 0: shape = [](double p) { return tri(2 * p + 0.25) * 0.9; }; break;
    // With 2 steps the triangle snaps to -1, 0 and 1.
    case 1: shape = [](double p) { return quantised(tri(2 * p + 0.25), 2) * 0.9; }; break;
    case 2: shape = [](double p) { return quantised(tri(2 * p + 0.25), 4) * 0.9; }; break;
    case 3: shape = [](double p) { return saw(2 * p) * 0.9; }; break;
    case 4: shape = [](double p) { return quantised(saw(2 * p), 3) * 0.9; }; break;
    case 5: shape = [](double p) { return quantised(saw(2 * p), 7) * 0.9; }; break;
    case 6: shape = [](double p) { return square(2 * p); }; break;
    case 7:
        shape = [](double p) {
            static const double steps[] = {0.9, -0.3, 0.4, -0.9, 0.9, -0.3, 0.4, -0.9};
            // One step per eighth of the width; min keeps phase 1, where p·8 is 8, on the last
            // entry of the table.
            return steps[std::min(7, static_cast<int>(p * 8))];
        };
        break;
    case 8:
        shape = [](double p) {
            static const double steps[] = {-0.9, 0.2, 0.9, 0.2, -0.5, 0.6, -0.9, 0.6};
            return steps[std::min(7, static_cast<int>(p * 8))];
        };
        break;
    // Six cycles of a sine whose amplitude decays by exp(-2.5), about 0.08, by the right edge.
    case 9: shape = [](double p) { return 0.9 * std::exp(-2.5 * p) * std::sin(2 * M_PI * 6 * p); }; break;
    case 10:
        shape = [](double p) {
            // Attack, decay to sustain, release.
            if (p < 0.15)
                return -0.9 + 1.8 * p / 0.15;
            if (p < 0.35)
                return 0.9 - 0.8 * (p - 0.15) / 0.2;
            if (p < 0.7)
                return 0.1;
            // The release reaches -0.9 at phase 0.95 and holds there.
            return 0.1 - 1.0 * std::min(1.0, (p - 0.7) / 0.25);
        };
        break;
    default:
        // About nine held random levels across the width; only the final sample, at phase 1, takes
        // a tenth.
        shape = [](double p) { return 0.85 * randomAt(static_cast<int>(p * 9) + 40); };
        break;
    }
    trace(cr, px, py, pw, ph, shape, unit);
    // 12 values, so frame n shows the name at n/11.
    caption(cr, valueName(Param::LFO1Waveform, frame, 12), width, height, unit);
}

void DisplayPainter::filterDisplay(cairo_t* cr, double width, double height, double unit, int frame) const
{
    glass(cr, 0, 0, width, height, unit);
    const double px = 2.0 * unit;
    const double py = 1.5 * unit;
    const double pw = width - 4.0 * unit;
    const double ph = height - 7.5 * unit;
    // Magnitude over log frequency: octaves from the cutoff, two peaks for
    // the dual modes (the second filter a little higher).
    auto lowPass = [](double octaves, int poles) { return -poles * 6.0 * std::max(0.0, octaves) / 24.0; };
    auto highPass = [](double octaves, int poles) { return -poles * 6.0 * std::max(0.0, -octaves) / 24.0; };
    auto bandPass = [](double octaves, int poles) { return -poles * 3.0 * std::fabs(octaves) / 24.0; };
    auto response = [&](int kind, double octaves) {
        // Kinds 0–2 are 4-pole and 3–5 are 2-pole; kind % 3 picks low, band or high. Example: kind
        // 4 is a 2-pole band-pass.
        const int poles = kind < 3 ? 4 : 2;
        switch (kind % 3)
        {
        case 0: return lowPass(octaves, poles);
        case 1: return bandPass(octaves, poles);
        default: return highPass(octaves, poles);
        }
    };
    // By mode: the responses drawn, 0-5 as the first six modes, -1 none.
    const int first[] = {0, 1, 2, 3, 4, 5, 0, 0, 1};
    const int second[] = {-1, -1, -1, -1, -1, -1, 1, 2, 2};
    static_assert(std::size(first) == kFilterModeCount && std::size(second) == kFilterModeCount,
                  "a picture for each filter mode");
    auto shape = [&](double p) {
        // Phase 0..1 spans -4 to +4 octaves.
        const double octaves = (p - 0.5) * 8.0;
        // The first response's cutoff sits one octave left of centre; a second response sits one
        // octave right. When isDualMode(frame) holds, the second comes from the 2-pole set.
        double level = response(first[frame], octaves + 1.0);
        if (second[frame] >= 0)
            level = std::max(level, response(second[frame] + (isDualMode(frame) ? 3 : 0), octaves - 1.0));
        // A resonant bump at the cutoff.
        level += 0.25 * std::exp(-std::pow((octaves + (second[frame] >= 0 ? 1.0 : 0.0)) * 1.6, 2.0)) *
                 (first[frame] == 1 ? 0.0 : 1.0);
        // Level 0 draws at 0.55, high in the plot; level -1 lands on the -0.95 floor.
        return std::clamp(0.55 + level * 1.5, -0.95, 0.95);
    };
    trace(cr, px, py, pw, ph, shape, unit);
    caption(cr, valueName(Param::FilterType, frame, kFilterModeCount), width, height, unit);
}

void DisplayPainter::header(cairo_t* cr, const ImageRecipe& image, double width, double height, double unit,
                            int frame) const
{
    // Cross-fades from the program's caption to the parameter's as the
    // monitor fades in.
    const double mix = frame / 10.0;
    PanelStyle::setColour(cr, PanelStyle::kNormalText, 1.0 - mix);
    m_fonts.drawText(cr, image.legends[0], width / 2.0, height / 2.0, ArtworkFonts::kSansBold, 4.5 * unit,
                     ArtworkFonts::kCentre, unit * 0.6);
    PanelStyle::setColour(cr, PanelStyle::kNormalText, mix);
    m_fonts.drawText(cr, image.legends[1], width / 2.0, height / 2.0, ArtworkFonts::kSansBold, 4.5 * unit,
                     ArtworkFonts::kCentre, unit * 0.6);
}

void DisplayPainter::modified(cairo_t* cr, const ImageRecipe& image, double width, double height, double unit,
                              bool on) const
{
    // The lamp sits near the left edge and the legend starts 4 units in, bold when on; the width
    // is not needed.
    PanelStyle::lamp(cr, unit * 1.8, height / 2.0, unit * 1.2, on);
    PanelStyle::setColour(cr, on ? PanelStyle::kBrightText : PanelStyle::kNormalText);
    m_fonts.drawText(cr, image.legends[0], unit * 4.0, height / 2.0, on ? ArtworkFonts::kSansBold : ArtworkFonts::kSans,
                     4.5 * unit, ArtworkFonts::kLeft, unit * 0.2);
    (void)width;
}

void DisplayPainter::segment(cairo_t* cr, double width, double height, bool lit) const
{
    // The whole cell is first filled with glass; the segment is inset 1 pixel at each side and 1
    // pixel off the bottom, so glass shows between neighbours.
    cairo_rectangle(cr, 0, 0, width, height);
    PanelStyle::setColour(cr, PanelStyle::kGlass);
    cairo_fill(cr);
    // One pixel of glass between segments and between bars.
    const double x = 1.0;
    const double w = width - 2.0;
    const double h = height - 1.0;
    cairo_rectangle(cr, x, 0, w, h);
    if (lit)
    {
        // A horizontal gradient, brightest at the centre, rounds the lit segment.
        cairo_pattern_t* light = cairo_pattern_create_linear(x, 0, x + w, 0);
        cairo_pattern_add_color_stop_rgb(light, 0.0, 0.95, 0.58, 0.2);
        cairo_pattern_add_color_stop_rgb(light, 0.5, 1.0, 0.85, 0.55);
        cairo_pattern_add_color_stop_rgb(light, 1.0, 0.95, 0.58, 0.2);
        cairo_set_source(cr, light);
        cairo_fill(cr);
        cairo_pattern_destroy(light);
    }
    else
    {
        PanelStyle::setColour(cr, PanelStyle::kLampOff);
        cairo_fill(cr);
    }
}
