/*
 * Holds the program's fixed list of image recipes, each giving a base name, a kind, a frame count,
 * a size, legends and a variant. all() builds the list on its first call by appending four groups
 * in a fixed order (knobs and displays, switches, buttons, panels and keys) and keeps it for the
 * rest of the run. find() scans that list for a base. split() cuts a file name such as
 * "1024_Background" into its size prefix and that base, so a caller can split a name and then look
 * its base up with find().
 */
#include "tools/ImageCatalogue.h"

#include "dsp/FilterConstants.h"

#include <iterator>

namespace
{
using Kind = ImageRecipe::Kind;

// Fills an ImageRecipe field by field so that each table row stays a single call. The defaults
// cover most rows: recipe("Effects_btn", Kind::kLampButton, 2, 12, 8) gets no legends and variant
// 0.
ImageRecipe recipe(const char* base, Kind kind, int frames, int width, int height,
               std::vector<std::string> legends = {}, int variant = 0)
{
    ImageRecipe image;
    image.base = base;
    image.kind = kind;
    image.frames = frames;
    image.width = width;
    image.height = height;
    image.legends = std::move(legends);
    image.variant = variant;
    return image;
}

// Knobs, the wheel and the displays that step through frames. Knobs are 15
// units square; the frame counts of stepped knobs are the value counts of
// the parameters they are bound to.
void addKnobsAndDisplays(std::vector<ImageRecipe>& table)
{
    // Filter_Type_knob and Filter_display both take kFilterModeCount frames, so a change in the
    // number of filter modes changes the knob and its display together. Edit_Mode_knob has one
    // legend per frame, four of each.
    const ImageRecipe recipes[] = {
        recipe("12_Position_knob", Kind::kKnob, 12, 15, 15),
        recipe("Auxmod_Dest_knob", Kind::kKnob, 9, 15, 15),
        recipe("Cont_Dest_knob", Kind::kKnob, 7, 15, 15),
        recipe("Edit_Mode_knob", Kind::kModeKnob, 4, 56, 18, {"KEYS", "WAVE 1", "WAVE 2", "CC SET"}),
        recipe("Effects_knob", Kind::kEffectsKnob, 64, 15, 15),
        recipe("Filter_Type_knob", Kind::kKnob, kFilterModeCount, 15, 15),
        recipe("Filter_display", Kind::kFilterDisplay, kFilterModeCount, 40, 13),
        recipe("Fullsweep_knob", Kind::kKnob, 64, 15, 15),
        recipe("Function_knob", Kind::kKnob, 6, 15, 15),
        recipe("Glide_Type_knob", Kind::kKnob, 6, 15, 15),
        recipe("Lfo_Sync_knob", Kind::kKnob, 11, 15, 15),
        recipe("Lfo_display", Kind::kLfoDisplay, 12, 40, 13),
        recipe("Octave_Shift_knob", Kind::kKnob, 6, 15, 15),
        recipe("Pan_Mode_knob", Kind::kKnob, 5, 15, 15),
        recipe("PatchModified_display", Kind::kModifiedDisplay, 2, 24, 6, {"EDITED"}),
        recipe("Selected_display", Kind::kHeaderDisplay, 11, 60, 6, {"PROGRAM", "PARAMETER"}),
        recipe("Transpose_knob", Kind::kKnob, 15, 15, 15),
        recipe("Triggering_knob", Kind::kKnob, 5, 15, 15),
        recipe("Unison_Mode_knob", Kind::kKnob, 9, 15, 15),
        recipe("Waveform_display", Kind::kWaveDisplay, 13, 40, 13),
        recipe("Waveform_knob", Kind::kKnob, 13, 15, 15),
        recipe("Wheel", Kind::kWheel, 64, 0, 0),
    };
    // Rows are copied to the end in the order written. find() returns the first row with a
    // matching base, so a base written twice would only ever yield its first row.
    table.insert(table.end(), std::begin(recipes), std::end(recipes));
}

// Selector switches, a frame per position.
void addSwitches(std::vector<ImageRecipe>& table)
{
    // Each switch has exactly as many legends as frames, one per position. Lfo_Mix_switch keeps
    // that count by using empty strings, so only its first and last positions carry a label.
    const ImageRecipe recipes[] = {
        recipe("Arp_Mode_switch", Kind::kSelectorColumn, 5, 16, 25, {"OFF", "UP", "DN", "U/D", "RND"}),
        recipe("Arp_OctDir_switch", Kind::kSelectorColumn, 4, 15, 20, {"UP", "DN", "U/D", "RND"}),
        recipe("Assignable_Cont_Source_switch", Kind::kSelectorColumn, 4, 14, 20, {"MW", "AT", "EXP", "VEL"}),
        recipe("Chorus_Mode_switch", Kind::kSelectorRow, 4, 24, 10, {"1", "2", "3", "4"}),
        recipe("Fixed_Cont_Source_tristate", Kind::kSelectorColumn, 3, 14, 15, {"MW", "EXP", "AT"}),
        recipe("Glide_Spread_switch", Kind::kSelectorColumn, 3, 17, 15, {"OFF", "MILD", "WILD"}),
        recipe("Lfo_Mix_switch", Kind::kSelectorRow, 5, 25, 10, {"1", "", "", "", "2"}),
        recipe("Master_Octave_switch", Kind::kSelectorRow, 5, 36, 10, {"-2", "-1", "0", "+1", "+2"}),
        recipe("Noise_Source_Tristate", Kind::kSelectorColumn, 3, 16, 15, {"WHT", "INP", "PNK"}),
        recipe("RingMod_switch", Kind::kSelectorColumn, 3, 17, 15, {"OFF", "HALF", "FULL"}),
    };
    table.insert(table.end(), std::begin(recipes), std::end(recipes));
}

// Buttons, menus and the small status icons.
void addButtons(std::vector<ImageRecipe>& table)
{
    // Some rows of one kind and size differ only by variant. Browser_Up, Browser_Dwn,
    // Browser_Up_grey and Browser_Dwn_grey take variants 0 to 3, Patch_Dwn_btn and Patch_Up_btn
    // take 1 and 2, and the two drop-down rows take 1 and 0. The memory buttons have five frames
    // but two legends each.
    const ImageRecipe recipes[] = {
        recipe("Additive_Save_DropDown_btnDwn", Kind::kDropDown, 1, 9, 7, {}, 1),
        recipe("Additive_Save_DropDown_btnUp", Kind::kDropDown, 1, 9, 7),
        recipe("Browser_Close_Centre_btn", Kind::kLampButton, 2, 22, 9, {"CLOSE"}),
        recipe("Browser_Close_btn", Kind::kLampButton, 2, 20, 8, {"CLOSE"}),
        recipe("Browser_Dwn", Kind::kScrollButton, 2, 8, 8, {}, 1),
        recipe("Browser_Dwn_grey", Kind::kScrollButton, 2, 8, 8, {}, 3),
        recipe("Browser_Open_btn", Kind::kLampButton, 2, 22, 9, {"BROWSE"}),
        recipe("Browser_Refresh_btn", Kind::kLampButton, 2, 22, 8, {"REFRESH"}),
        recipe("Browser_Status", Kind::kStatusIcon, 2, 6, 6, {"!"}),
        recipe("Browser_Up", Kind::kScrollButton, 2, 8, 8, {}, 0),
        recipe("Browser_Up_grey", Kind::kScrollButton, 2, 8, 8, {}, 2),
        recipe("CF_btn", Kind::kLampButton, 2, 12, 8, {"X"}),
        recipe("Chord_btn", Kind::kLampButton, 2, 18, 8, {"CHORD"}),
        recipe("Clear_List_btn", Kind::kKickButton, 2, 28, 8, {"CLEAR ALL"}),
        recipe("Clear_Patch_btn", Kind::kKickButton, 2, 16, 8, {"CLEAR"}),
        recipe("Comp_Store_btn", Kind::kKickButton, 2, 18, 7, {"STORE"}),
        recipe("Effects_btn", Kind::kLampButton, 2, 12, 8),
        recipe("Env_Select_btn", Kind::kLampButton, 2, 12, 8, {"1", "2"}),
        recipe("ExtClk_btn", Kind::kLampButton, 2, 12, 8, {"EXT"}),
        recipe("FileNotFound", Kind::kStatusIcon, 2, 6, 6, {"?"}),
        recipe("Hidden_btn", Kind::kHidden, 2, 10, 10),
        recipe("Kbd_Hold_btn", Kind::kLampButton, 2, 16, 8, {"HOLD"}),
        recipe("Learn_btn", Kind::kLearnButton, 2, 12, 6, {"LEARN"}),
        recipe("Minus_1_btn", Kind::kLampButton, 2, 10, 8, {"-1"}),
        recipe("ModSum_btn", Kind::kLampButton, 2, 12, 8),
        recipe("Note_Order_btn", Kind::kLampButton, 2, 14, 8, {"PLAY"}),
        recipe("Panel_btn", Kind::kLampButton, 2, 22, 9, {"EFFECTS"}),
        recipe("PatchInfo_btn", Kind::kLampButton, 2, 16, 8, {"INFO"}),
        recipe("Patch_Dwn_btn", Kind::kKickButton, 2, 10, 9, {}, 1),
        recipe("Patch_Mem_1_btn", Kind::kMemoryButton, 5, 16, 9, {"1", "5"}),
        recipe("Patch_Mem_2_btn", Kind::kMemoryButton, 5, 16, 9, {"2", "6"}),
        recipe("Patch_Mem_3_btn", Kind::kMemoryButton, 5, 16, 9, {"3", "7"}),
        recipe("Patch_Mem_4_btn", Kind::kMemoryButton, 5, 16, 9, {"4", "8"}),
        recipe("Patch_Up_btn", Kind::kKickButton, 2, 10, 9, {}, 2),
        recipe("Plus_1_btn", Kind::kLampButton, 2, 10, 8, {"+1"}),
        recipe("Plus_2_btn", Kind::kLampButton, 2, 10, 8, {"+2"}),
        recipe("Save_btn", Kind::kKickButton, 2, 16, 9, {"SAVE"}),
        recipe("Splash_Close", Kind::kKickButton, 2, 20, 8, {"CLOSE"}),
        recipe("Splash_Open", Kind::kWordmark, 2, 52, 9),
        recipe("UI_Select_window", Kind::kMenuBox, 1, 56, 8),
        recipe("UI_Select_window_UI", Kind::kMenuBox, 1, 56, 8),
    };
    table.insert(table.end(), std::begin(recipes), std::end(recipes));
}

// Backgrounds, panels, keys and the LED segment.
void addPanelsAndKeys(std::vector<ImageRecipe>& table)
{
    // Every row here has width and height 0. Browser_Converting and Browser_Refreshing are the
    // only rows in this group with a legend.
    const ImageRecipe recipes[] = {
        recipe("Background", Kind::kPanel, 1, 0, 0),
        recipe("Bend_And_Mod_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("Black_key", Kind::kBlackKey, 2, 0, 0),
        recipe("Browser_Converting", Kind::kPanel, 1, 0, 0, {"CONVERTING"}),
        recipe("Browser_Refreshing", Kind::kPanel, 1, 0, 0, {"REFRESHING"}),
        recipe("Browser_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("Effects_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("Memory_Button_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("MidiPrograms_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("Monitor_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("PatchInfo_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("UserWave_Edit_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("UserWave_LED", Kind::kLedSegment, 2, 0, 0),
        recipe("UserWave_Select_bkgd", Kind::kPanel, 1, 0, 0),
        recipe("White_key", Kind::kWhiteKey, 2, 0, 0),
        recipe("splashscreen", Kind::kPanel, 1, 0, 0),
    };
    table.insert(table.end(), std::begin(recipes), std::end(recipes));
}

// The group order fixes the order of all(): 22 knobs and displays first, then 10 switches, 41
// buttons, and 16 panels and keys.
std::vector<ImageRecipe> makeTable()
{
    std::vector<ImageRecipe> table;
    addKnobsAndDisplays(table);
    addSwitches(table);
    addButtons(table);
    addPanelsAndKeys(table);
    return table;
}
}

// The function-local static is built once, on the first call, and C++ makes that initialisation
// thread-safe. The table is never changed afterwards, so the references and pointers handed out
// from it stay valid until the program ends.
const std::vector<ImageRecipe>& ImageCatalogue::all()
{
    static const std::vector<ImageRecipe> table = makeTable();
    return table;
}

// This is a linear scan with an exact, case-sensitive comparison, and it returns nullptr when no
// row matches. For example, find("1024_Background") gives nullptr, because the size prefix must
// first be removed with split().
const ImageRecipe* ImageCatalogue::find(const std::string& base)
{
    for (const ImageRecipe& image : all())
        if (image.base == base)
            return &image;
    return nullptr;
}

// Cuts at the first underscore only, so "1024_Patch_Mem_1_btn" gives prefix "1024" and base
// "Patch_Mem_1_btn". A name without an underscore, or whose prefix is not 840, 1024 or 1600, gives
// false: "12_Position_knob" is refused because "12" is not one of those sizes. When the prefix is
// refused, prefix has already been overwritten while base keeps its old value.
bool ImageCatalogue::split(const std::string& name, std::string& prefix, std::string& base)
{
    const std::size_t cut = name.find('_');
    if (cut == std::string::npos)
        return false;
    prefix = name.substr(0, cut);
    if (prefix != "840" && prefix != "1024" && prefix != "1600")
        return false;
    base = name.substr(cut + 1);
    return true;
}
