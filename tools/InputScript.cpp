/*
 * Turns the text of an input script into a flat list of ScriptStep values, and rejects bad lines
 * with std::runtime_error messages that carry the line number. parse() cleans the lines and hands
 * them to parseBlock(), which reads one command per line. A repeat block is parsed once,
 * recursively, and its body is copied count times. Any other name is looked up in the command
 * table, which says whether to read numbers or the rest of the line; checkArguments() then checks
 * ranges and unpacks texts into the step's fields. load() reads a file or standard input within a
 * size limit and a deadline before parsing.
 */
#include "tools/InputScript.h"

#include "tools/CommandLine.h"

#include <cerrno>
#include <map>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Unrolled repeats stop here, so a typing slip cannot exhaust memory.
constexpr std::size_t kMaxSteps = 100000;

// The argument shape of one command name. numbers plus optionalNumbers must fit the three slots
// that parseBlock reads into, and click uses all three. A command that takes text reads no numbers
// at all.
struct Command
{
    ScriptStep::Kind kind;
    // Numbers the command takes: exactly, or up to with optional ones.
    int numbers;
    // These are read all or none: only when something follows the required numbers, and then every
    // one of them must be present.
    int optionalNumbers;
    bool takesText;
};

// Built on first use and kept. Names must match exactly, so "Move" is an unknown command.
const std::map<std::string, Command>& commands()
{
    static const std::map<std::string, Command> table = {
        {"move", {ScriptStep::kMove, 2, 0, false}},
        {"moveby", {ScriptStep::kMoveBy, 2, 0, false}},
        {"press", {ScriptStep::kPress, 1, 0, false}},
        {"release", {ScriptStep::kRelease, 1, 0, false}},
        {"click", {ScriptStep::kClick, 1, 2, false}},
        {"key", {ScriptStep::kKey, 0, 0, true}},
        {"keydown", {ScriptStep::kKeyDown, 0, 0, true}},
        {"keyup", {ScriptStep::kKeyUp, 0, 0, true}},
        {"type", {ScriptStep::kType, 0, 0, true}},
        {"wait", {ScriptStep::kWait, 1, 0, false}},
        {"waitlost", {ScriptStep::kWaitLost, 1, 0, false}},
        {"waitfor", {ScriptStep::kWaitFor, 0, 0, true}},
        {"settle", {ScriptStep::kSettle, 0, 0, false}},
        {"clock", {ScriptStep::kClock, 0, 0, false}},
        {"waitpopup", {ScriptStep::kWaitPopup, 0, 0, false}},
        {"waitnopopup", {ScriptStep::kPopupGone, 0, 0, false}},
        {"screenshot", {ScriptStep::kScreenshot, 0, 0, true}},
        {"mark", {ScriptStep::kMark, 0, 0, true}},
        {"pointer", {ScriptStep::kPointer, 0, 0, false}},
        {"cursor", {ScriptStep::kCursor, 0, 0, false}},
        {"focus", {ScriptStep::kFocus, 0, 0, false}},
        {"geometry", {ScriptStep::kGeometry, 0, 0, false}},
        {"shm", {ScriptStep::kShm, 0, 0, false}},
        {"numlock", {ScriptStep::kNumLock, 0, 0, true}},
        {"capslock", {ScriptStep::kCapsLock, 0, 0, true}},
        {"popups", {ScriptStep::kPopups, 0, 0, false}},
        {"dialogs", {ScriptStep::kDialogs, 0, 0, false}},
        {"drop", {ScriptStep::kDrop, 0, 0, true}},
        {"use", {ScriptStep::kUse, 1, 0, false}},
        {"destroy", {ScriptStep::kDestroy, 0, 0, false}},
        {"close", {ScriptStep::kClose, 0, 0, false}},
        {"open", {ScriptStep::kOpen, 0, 0, false}},
        {"quit", {ScriptStep::kQuit, 0, 0, false}},
        {"param", {ScriptStep::kParam, 0, 0, true}},
        {"getparam", {ScriptStep::kGetParam, 1, 0, false}},
        {"midi", {ScriptStep::kMidi, 0, 0, true}},
        {"process", {ScriptStep::kProcess, 1, 0, false}},
        {"program", {ScriptStep::kProgram, 1, 0, false}},
        {"knobmode", {ScriptStep::kKnobMode, 1, 0, false}},
        {"waitshows", {ScriptStep::kWaitShows, 0, 0, true}},
    };
    return table;
}

[[noreturn]] void fail(int line, const std::string& message)
{
    throw std::runtime_error("script line " + std::to_string(line) + ": " + message);
}

std::string trim(const std::string& text)
{
    // Spaces, tabs and carriage returns are cut from both ends. A text made only of these gives an
    // empty string.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Base 0 takes 0x for hexadecimal, as MIDI bytes are often written.
bool wholeNumber(const std::string& word, int base, int& value)
{
    // std::stoi throws on an empty or non-numeric word and on a value beyond int, and both cases
    // become false. Comparing used with the length refuses trailing characters. So "0x90" in base
    // 0 gives 144, but in base 10 it stops after "0" and is refused; in base 0 a leading zero
    // means octal, so "010" gives 8.
    try
    {
        std::size_t used = 0;
        value = std::stoi(word, &used, base);
        return used == word.size();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

int number(std::istringstream& words, int line, const std::string& name)
{
    // When the line has no word left, word stays empty and the message shows "". A sign is
    // accepted here, and ranges are left to the callers.
    std::string word;
    words >> word;
    int value = 0;
    if (!wholeNumber(word, 10, value))
        fail(line, name + " wants a number, not \"" + word + "\"");
    return value;
}

std::vector<std::string> wordsOf(const std::string& text)
{
    // Splits on any run of whitespace, so extra blanks between words produce no empty words.
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The ranges of the numbers and the forms of the texts that the parser can
// judge; the plug-in's own limits are the host's to check.
void checkArguments(ScriptStep& step, const std::string& name)
{
    // Runs after parseBlock has filled value or text. For text commands it also parses the text
    // into value, amount, x, y, width and height, so the code that runs the step reads these
    // fields rather than the text.
    const int line = step.line;
    switch (step.kind)
    {
    case ScriptStep::kWait:
    case ScriptStep::kWaitLost:
        if (step.value < 0)
            fail(line, name + " wants 0 or more milliseconds");
        break;
    case ScriptStep::kUse:
        if (step.value < 1)
            fail(line, "editors count from 1");
        break;
    case ScriptStep::kProcess:
        if (step.value < 1)
            fail(line, "process wants 1 or more blocks");
        break;
    case ScriptStep::kProgram:
        if (step.value < 0)
            fail(line, "programs count from 0");
        break;
    case ScriptStep::kGetParam:
        if (step.value < 0)
            fail(line, "parameters count from 0");
        break;
    case ScriptStep::kKnobMode:
        if (step.value < 0 || step.value > 2)
            fail(line, "knob modes are 0 (circular), 1 (relative circular) and 2 (linear)");
        break;
    case ScriptStep::kNumLock:
    case ScriptStep::kCapsLock:
        if (step.text != "on" && step.text != "off")
            fail(line, name + " wants on or off, not \"" + step.text + "\"");
        break;
    case ScriptStep::kParam:
    {
        const std::vector<std::string> words = wordsOf(step.text);
        // The text must be exactly two words: a whole index of 0 or more, then a float that uses
        // the whole word and lies from 0 to 1. "3 0.5" gives value 3 and amount 0.5. "nan" parses
        // but fails both comparisons and is refused, while "1e0" is accepted as 1.
        bool read = words.size() == 2 && wholeNumber(words[0], 10, step.value) && step.value >= 0;
        if (read)
            try
            {
                std::size_t used = 0;
                step.amount = std::stof(words[1], &used);
                read = used == words[1].size() && step.amount >= 0.0f && step.amount <= 1.0f;
            }
            catch (const std::exception&)
            {
                read = false;
            }
        if (!read)
            fail(line, "param wants a parameter from 0 and a value from 0 to 1, not \"" + step.text + "\"");
        break;
    }
    case ScriptStep::kMidi:
    {
        const std::vector<std::string> words = wordsOf(step.text);
        // Base 0 lets bytes be written in decimal or in 0x hexadecimal. The status must run from
        // 0x80 to 255 and each data byte from 0 to 127: "0x90 60 100" gives value 144, x 60 and y
        // 100.
        int bytes[3] = {};
        bool read = words.size() == 3;
        for (std::size_t i = 0; read && i < 3; ++i)
            read = wholeNumber(words[i], 0, bytes[i]) && bytes[i] >= 0 && bytes[i] <= (i == 0 ? 255 : 127);
        if (!read || bytes[0] < 0x80)
            fail(line, "midi wants a status byte from 0x80 and two data bytes to 127, not \"" + step.text + "\"");
        step.value = bytes[0];
        step.x = bytes[1];
        step.y = bytes[2];
        break;
    }
    case ScriptStep::kDrop:
    {
        // Only the point and the form word are checked, plus at least one word after the form
        // word. The whole text stays in step.text, and the x and y read here are not stored.
        const std::vector<std::string> words = wordsOf(step.text);
        int x = 0, y = 0;
        if (words.size() < 4 || !wholeNumber(words[0], 10, x) || !wholeNumber(words[1], 10, y) ||
            (words[2] != "files" && words[2] != "text"))
            fail(line, "drop wants X Y files URI... or X Y text TEXT");
        break;
    }
    case ScriptStep::kWaitShows:
    {
        // Reads four whole numbers, then takes the rest of the line, trimmed, as the file name, so
        // the name may contain spaces. X and Y must be 0 or more, and width and height 1 or more.
        // "10 20 30 40 ref.png" gives x 10, y 20, width 30, height 40 and text "ref.png", which
        // replaces the original text.
        std::istringstream words(step.text);
        std::string box[4];
        int values[4] = {};
        bool read = true;
        for (int i = 0; read && i < 4; ++i)
            read = static_cast<bool>(words >> box[i]) && wholeNumber(box[i], 10, values[i]) &&
                   values[i] >= (i < 2 ? 0 : 1);
        std::string file;
        std::getline(words, file);
        file = trim(file);
        if (!read || file.empty())
            fail(line, "waitshows wants X Y from 0, a width and a height from 1 and a PNG file, not \"" + step.text +
                           "\"");
        step.x = values[0];
        step.y = values[1];
        step.width = values[2];
        step.height = values[3];
        step.text = file;
        break;
    }
    case ScriptStep::kKey:
    case ScriptStep::kKeyDown:
    case ScriptStep::kKeyUp:
    {
        // The key's own name is the display's to know.
        std::string rest = step.text;
        // Each pass takes the text before the first '+' as a modifier, as long as something
        // follows that '+'. "ctrl+shift+Tab" checks ctrl and shift and leaves Tab. In "ctrl++" the
        // second '+' is the last character, so it stays as the key, which lets '+' itself be typed
        // with modifiers.
        for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();)
        {
            const std::string modifier = rest.substr(0, plus);
            if (modifier != "ctrl" && modifier != "shift" && modifier != "alt" && modifier != "super")
                fail(line, "unknown modifier \"" + modifier + "\"");
            rest = rest.substr(plus + 1);
        }
        break;
    }
    default:
        break;
    }
}

// Appends the commands from lines[index] up to the matching "end" (or the
// end of the text), returning the index after it.
std::size_t parseBlock(const std::vector<std::string>& lines, std::size_t index, bool inRepeat,
                       std::vector<ScriptStep>& out)
{
    for (; index < lines.size(); ++index)
    {
        // Line numbers count every line from 1, including blank and comment lines, so messages
        // match the script as written. parse() has already removed leading blanks, so an indented
        // '#' still starts a comment.
        const int lineNumber = static_cast<int>(index) + 1;
        std::string text = lines[index];
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        std::string name;
        words >> name;
        if (name == "end")
        {
            // An end is valid only when a repeat called this block. Returning the index after it
            // lets the caller continue from there.
            if (!inRepeat)
                fail(lineNumber, "end without repeat");
            return index + 1;
        }
        if (name == "repeat")
        {
            const int count = number(words, lineNumber, name);
            if (count < 0)
                fail(lineNumber, "repeat wants a count of 0 or more");
            std::vector<ScriptStep> body;
            // The body is parsed, and so checked, once, even for a count of 0. A return value
            // beyond the last line is the signal parseBlock gives when a repeat block reaches the
            // end of the text without an end.
            const std::size_t next = parseBlock(lines, index + 1, true, body);
            if (next > lines.size())
                fail(lineNumber, "repeat without end");
            for (int i = 0; i < count; ++i)
            {
                // Checked before each copy, so the total never exceeds kMaxSteps: with 99,990
                // steps already out, a 20-step body fails on its first copy. A nested repeat has
                // already been unrolled into body under its own check.
                if (out.size() + body.size() > kMaxSteps)
                    fail(lineNumber, "the script unrolls to too many steps");
                out.insert(out.end(), body.begin(), body.end());
            }
            // next is the line after end; subtracting one lets the loop's ++index land on it.
            index = next - 1;
            continue;
        }
        auto found = commands().find(name);
        if (found == commands().end())
            fail(lineNumber, "unknown command \"" + name + "\"");
        const Command& command = found->second;
        ScriptStep step;
        step.kind = command.kind;
        step.line = lineNumber;
        // The rest of the line is read together with the blank after the command. For type only
        // that one blank is dropped and any others are kept, so "type  a b" gives " a b"; other
        // commands trim the text. Only mark may be left without a text.
        if (command.takesText)
        {
            std::string rest;
            std::getline(words, rest);
            // "type" keeps its blanks but the one after the command.
            step.text = command.kind == ScriptStep::kType ? (rest.empty() ? rest : rest.substr(1)) : trim(rest);
            if (step.text.empty() && command.kind != ScriptStep::kMark)
                fail(lineNumber, name + " wants a text");
        }
        else
        {
            // Required numbers are read in order into values. Optional ones are read only when
            // non-blank text remains, and then all of them must be present. "click 1" gives count
            // 1 and no point, "click 1 10 20" gives count 3 and a point, and "click 1 10" fails
            // for want of a third number.
            int values[3] = {};
            int count = 0;
            for (; count < command.numbers; ++count)
                values[count] = number(words, lineNumber, name);
            std::string more;
            // The comma expression first skips blanks and then tests for end of input, so trailing
            // blanks alone do not start the optional numbers.
            if (command.optionalNumbers > 0 && (words >> std::ws, !words.eof()))
                for (int i = 0; i < command.optionalNumbers; ++i)
                    values[count++] = number(words, lineNumber, name);
            // Any word after the last expected number is refused, and the message names it.
            if (words >> more)
                fail(lineNumber, "too much after " + name + ": \"" + more + "\"");
            if (command.kind == ScriptStep::kMove || command.kind == ScriptStep::kMoveBy)
            {
                step.x = values[0];
                step.y = values[1];
            }
            else
            {
                // Commands that take no numbers get value, x and y of 0, because values starts
                // zeroed.
                step.value = values[0];
                step.hasPoint = count == 3;
                step.x = values[1];
                step.y = values[2];
            }
            // Only press, release and click carry a button number, and it must be from 1 to 9.
            if ((command.kind == ScriptStep::kPress || command.kind == ScriptStep::kRelease ||
                 command.kind == ScriptStep::kClick) &&
                (step.value < 1 || step.value > 9))
                fail(lineNumber, "buttons are 1 to 9");
        }
        checkArguments(step, name);
        out.push_back(step);
    }
    // Inside a repeat, reaching the last line means no end was found. Returning one past the line
    // count tells the caller so, while the top level simply returns the count.
    return inRepeat ? lines.size() + 1 : lines.size();
}
} // namespace

// Splits the text on newlines, drops a carriage return left by a CRLF line end and strips leading
// spaces and tabs. Each line keeps its position, so positions stay line numbers. Trailing blanks
// are kept, which matters for type.
InputScript InputScript::parse(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        lines.push_back(first == std::string::npos ? std::string() : line.substr(first));
    }
    InputScript script;
    // At the top level parseBlock returns only at the end of the text, so its return value is not
    // needed.
    parseBlock(lines, 0, false, script.m_steps);
    return script;
}

InputScript InputScript::load(const std::string& path, std::chrono::steady_clock::time_point deadline)
{
    // Thousands of times any script written by hand or by a test: a device
    // that never ends is refused rather than read until memory runs out.
    constexpr std::uint64_t kLargestScript = 64u << 20;
    // 64u << 20 is 67,108,864 bytes, or 64 MiB. Standard input is used as it is; because it is not
    // opened here, it is not closed below.
    const bool standardInput = path == "-";
    // Not blocking: a pipe that no one writes to is an empty script, not a
    // wait without end.
    const int file = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const std::string name = standardInput ? std::string("from standard input") : path;
    // The errno left by the failed open is passed on to give the reason.
    if (file < 0)
        throw std::runtime_error("cannot read the script " + name + ": " + whyNotRead(errno));
    std::vector<unsigned char> bytes;
    // A folder is refused before any read. Only an empty refusal lets the bytes go on to be
    // parsed.
    const std::string refusal =
        isFolder(file) ? "it is a folder" : readBoundedDescriptor(file, kLargestScript, "script", bytes, deadline);
    // The file is closed on both outcomes, before any throw.
    if (!standardInput)
        ::close(file);
    if (!refusal.empty())
        throw std::runtime_error("cannot read the script " + name + ": " + refusal);
    // The bytes become text unchanged, and parse() copes with CRLF line ends.
    return parse(std::string(bytes.begin(), bytes.end()));
}
