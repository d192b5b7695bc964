#pragma once

#include <map>
#include <string>
#include <vector>

// The patches a bundle ships: under Contents/Resources/Patches, the
// instrument's in "Instrument" and the effect's in "Effect", one folder per
// bank, and the default bank "Programs" whose order "Programs.list" beside
// it gives. The library is shown read-only as the bank "Factory" of its
// deliverable's tree; it is looked for wherever the bundle is, every time,
// and never stored in the configuration or the cache.
class FactoryLibrary
{
public:
    static constexpr const char* kBankName = "Factory";
    // The bank's name when the user's own folder already holds a "Factory".
    static constexpr const char* kOtherBankName = "Factory Library";
    static constexpr const char* kProgramsBank = "Programs";
    // A bank folder's order: a file of its name with this extension beside
    // it, one "Bank/Patch Name" a line.
    static constexpr const char* kListExtension = ".list";
    // What each patch is, beside the banks: one "Patch Name<tab>text" a
    // line. The patch files leave it out, and so do the user's copies.
    static constexpr const char* kDescriptionsFile = "Descriptions.txt";
    // The host's programs, which the default bank gives in its order.
    static constexpr int kPrograms = 128;

    // A bank's order file as read: its patch names in order, or why it gives
    // none.
    struct List
    {
        enum State
        {
            kRead,
            // Missing, or not to be opened.
            kUnreadable,
            // Not text at all.
            kDamaged
        };
        State state = kUnreadable;
        std::vector<std::string> names;
        std::string reason;
    };
    static List readList(const std::string& listPath);

    // The deliverable's factory folder in the bundle of this library; empty
    // when there is none.
    static std::string folder(bool isEffect);
    // The patch names of a bank's order file, in order (each line's text
    // after its last "/"; blank lines and "#" comments left out); empty when
    // there is no such file, or it is no text.
    static std::vector<std::string> listOrder(const std::string& listPath);
    // The descriptions of the factory folder's patches by name; empty when
    // it has none.
    static std::map<std::string, std::string> descriptions(const std::string& factoryFolder);
    // Why the patch file gives no patch, in a user's words.
    static std::string problemOf(const std::string& path);
};
