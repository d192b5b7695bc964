/*
 * Builds the README's markdown tables, one per deliverable, and splices them between the README's
 * two marker lines. Each row is a patch in bank and text order, with its 0-based program number
 * when the default bank holds it.
 */
#include "tools/FactoryReadme.h"

#include <map>
#include <stdexcept>

namespace
{
// A table cell holds no "|" of its own.
std::string cell(const std::string& text)
{
    std::string escaped;
    for (char c : text)
    {
        // A "|" gets a backslash before it, so a|b becomes a\|b and the row keeps its four cells.
        if (c == '|')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string flavourTable(const std::string& title, const FactoryText::Flavour& flavour)
{
    std::map<std::pair<std::string, std::string>, int> programOf;
    for (std::size_t program = 0; program < flavour.programs.size(); ++program)
        programOf[{flavour.programs[program].bank, flavour.programs[program].patch}] = static_cast<int>(program);
    // ---: right-aligns the program column.
    std::string text = title + "\n\n| Bank | Patch | Program | Description |\n|---|---|---:|---|\n";
    for (const FactoryText::Bank& bank : flavour.banks)
        for (const FactoryText::Patch& patch : bank.patches)
        {
            const auto program = programOf.find({bank.name, patch.name});
            text += "| " + cell(bank.name) + " | " + cell(patch.name) + " | " +
                    (program == programOf.end() ? std::string() : std::to_string(program->second)) + " | " +
                    cell(patch.description) + " |\n";
        }
    return text;
}
} // namespace

std::string FactoryReadme::table(const FactoryText::Flavour& instrument, const FactoryText::Flavour& effect)
{
    return flavourTable("The instrument, `Zentrova2`:", instrument) + "\n" +
           flavourTable("The effect, `Zentrova2FX`:", effect);
}

std::string FactoryReadme::withTable(const std::string& readme, const std::string& table)
{
    const std::size_t begin = readme.find(kBeginMarker);
    const std::size_t end = readme.find(kEndMarker);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        throw std::runtime_error(std::string("the README has no lines \"") + kBeginMarker + "\" and \"" + kEndMarker +
                                 "\" to put the table between");
    const std::size_t start = begin + std::string(kBeginMarker).size();
    // Everything from the end of the first begin marker to the first end marker is replaced.
    // Running this again on its own output therefore gives the same text, which the README check
    // relies on.
    return readme.substr(0, start) + "\n\n" + table + "\n" + readme.substr(end);
}
