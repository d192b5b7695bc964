/*
 * Measures text with one font on a private 1×1 Cairo surface. Those widths are used to break text
 * at spaces into lines, or to cut it down to the words that fit ahead of kEllipsis.
 */
#include "toolkit/TextMeasure.h"

#include <cairo.h>

#include "toolkit/CDrawContext.h"

namespace
{
constexpr char kEllipsis[] = "\xE2\x80\xA6";
} // namespace

TextMeasure::TextMeasure(CFontDesc* font)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cairo = cairo_create(surface);
    m_context = new CDrawContext(nullptr, cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    m_context->setFont(font);
}

TextMeasure::~TextMeasure()
{
    m_context->release();
}

CCoord TextMeasure::width(const std::string& text) const
{
    // Empty text measures 0 without asking the context.
    return text.empty() ? 0 : m_context->getStringWidth(text.c_str());
}

std::vector<std::string> TextMeasure::wrap(const std::string& text, CCoord width) const
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        // Runs of spaces produce empty words, which are skipped, so no line begins or ends with a
        // blank.
        if (word.empty())
            continue;
        const std::string longer = line.empty() ? word : line + " " + word;
        // The first word of a line is taken even if it is too wide. For "aa bbbbbb" in a width
        // that fits only "aa", the result is "aa" and "bbbbbb".
        if (line.empty() || this->width(longer) <= width)
        {
            line = longer;
            continue;
        }
        lines.push_back(line);
        line = word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string TextMeasure::fit(const std::string& text, CCoord width) const
{
    if (this->width(text) <= width)
        return text;
    std::string fitted;
    // Cuts are tried only at spaces and stop at the first prefix that no longer fits. Text whose
    // first word does not fit with kEllipsis comes back as kEllipsis alone.
    std::size_t end = text.find(' ');
    while (end != std::string::npos)
    {
        const std::string shorter = text.substr(0, end);
        if (this->width(shorter + kEllipsis) > width)
            break;
        fitted = shorter;
        end = text.find(' ', end + 1);
    }
    return fitted + kEllipsis;
}
