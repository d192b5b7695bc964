#pragma once

#include "tools/FactoryText.h"

#include <string>

// Turns a deliverable's factory text into the patch files its bundle ships:
// one folder per bank and the default bank ("Programs", with the program
// list beside it), each patch made as the plug-in makes one (a patch state
// from the default patch reads the factory base's and the text's keys and
// values) and saved as the plug-in saves it.
class FactoryPatchWriter
{
public:
    explicit FactoryPatchWriter(bool isEffect);

    // Replaces whatever folder held. Throws FactoryText::Error naming every
    // key the patch format does not know, every value a parameter does not
    // take as written and every routing set without its amount, with nothing
    // written.
    void write(const FactoryText::Flavour& flavour, const std::string& folder) const;

private:
    const bool m_isEffect;
};
