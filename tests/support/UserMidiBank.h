#pragma once

// A bank of the user's own patches, "Bank", and the configuration's MIDI
// bank table that plays some of them on program changes: as a user who set
// both up.

#include "patches/ChunkBuffer.h"
#include "patches/ProgramBankFiles.h"
#include "tests/support/Deliverables.h"
#include "tests/support/PatchDocuments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct UserPatch
{
    std::string name;
    ParameterTexts parameters;
    // The MIDI program that plays it, or -1 for none.
    int midiProgram = -1;
};

inline void writeUserMidiBank(const std::string& home, const Deliverable& deliverable,
                              const std::vector<UserPatch>& patches)
{
    const std::string bank = home + "/.local/share/Vorlix/Zentrova2/" + deliverable.patchFolder + "/Bank";
    std::filesystem::create_directories(bank);
    std::string table;
    for (const UserPatch& patch : patches)
    {
        ChunkBuffer chunk;
        ASSERT_EQ(chunk.assignCompressed(patchDocument("609", patch.parameters, "", patch.name)), 0);
        ASSERT_EQ(ProgramBankFiles::writeFxp(bank + "/" + patch.name + ".fxp", patch.name, chunk, deliverable.isEffect),
                  0);
        if (patch.midiProgram >= 0)
            table += "<program midi=\"" + std::to_string(patch.midiProgram) + "\" path=\"" + deliverable.treePrefix +
                     "Bank/" + patch.name + "\"/>";
    }
    std::ofstream(home + "/.config/com.vorlixworks.Zentrova2.sup")
        << "Zentrova Configuration File\n{Midi Banks}{<bank>" << table << "</bank>}\n";
}
