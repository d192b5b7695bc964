#pragma once

#include "tools/FactoryText.h"

#include <string>

// The README's table of the factory library, made from the same text as the
// patches, between two marker lines of the README.
class FactoryReadme
{
public:
    // One table per deliverable: bank, patch, program number in the default
    // bank, description.
    static std::string table(const FactoryText::Flavour& instrument, const FactoryText::Flavour& effect);
    // The README's text with the table between the markers replaced; throws
    // std::runtime_error when the markers are missing.
    static std::string withTable(const std::string& readme, const std::string& table);

    static constexpr const char* kBeginMarker =
        "<!-- factory library table: made by zentrova-factory from resources/factory -->";
    static constexpr const char* kEndMarker = "<!-- end of factory library table -->";
};
