#pragma once

#include "Source/ProgramList.h"

#include <string>

// A program as selecting it plays it, whether the host or a MIDI program
// change selects it: the patch file its entry in its bank's list names, or
// the default patch under the name the entry lists (an empty slot's
// "empty", "Missing: Name", "Damaged: Name"), which also plays where the
// file fails to load.
struct ProgramChoice
{
    // What the host lists for a slot past the bank's last patch.
    static constexpr char kEmptyName[] = "empty";

    // The bank whose list holds the program, and the program's place there.
    std::string bankAddress;
    int index = -1;
    // Null: the default patch.
    PatchInfoPointer file;
    std::string name;

    // The program at index of a bank's list; an index past the list's end
    // is an empty slot.
    static ProgramChoice of(const std::string& bankAddress, const ProgramList::Patches& patches, int index);
    // Nothing to select: the program change does nothing.
    bool found() const { return index >= 0; }
    // The default patch's name where the file turns out unusable after the
    // library was read: as the list will show it once read again.
    std::string unusableFileName() const;
};
