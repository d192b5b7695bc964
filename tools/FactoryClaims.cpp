/*
 * Reads a patch description into controller claims by plain substring search: parts() splits it
 * into lower-cased pieces at commas, semicolons and full stops, trimmed() strips their spaces, and
 * found() checks each phrase table against a piece through holds(). read() keeps only a part that
 * names exactly one controller, then records one claim per effect found, or an unchecked note when
 * there is none. Claims follow the phrase tables' order, not the order of words in the text.
 */
#include "tools/FactoryClaims.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace
{
using Controller = FactoryClaims::Controller;
using Effect = FactoryClaims::Effect;

// A phrase is matched only where a word starts, so "wheel" also catches "mod wheel". Several
// phrases may map to one controller, and found() then counts that controller once.
const std::pair<Controller, const char*> kControllerPhrases[] = {
    {Controller::ModWheel, "wheel"},          {Controller::Pressure, "aftertouch"},
    {Controller::Pressure, "pressure"},       {Controller::Pressure, "press harder"},
    {Controller::Pressure, "press into"},     {Controller::Breath, "breath controller"},
    {Controller::Expression, "expression"},   {Controller::Velocity, "velocity"},
    {Controller::Velocity, "played hard"},    {Controller::Velocity, "play harder"},
    {Controller::Velocity, "playing harder"}, {Controller::Velocity, "harder playing"},
    {Controller::Velocity, "hit hard"},       {Controller::Velocity, "hits hard"},
    {Controller::Velocity, "harder hits"},    {Controller::Velocity, "hit harder"},
};

// No word end is checked, so "bright" also catches "brightness" and "dark" catches "darker".
// Effects come out of found() in this table's order.
const std::pair<Effect, const char*> kEffectPhrases[] = {
    {Effect::Brighter, "bright"},
    {Effect::Brighter, "opens"},
    {Effect::Darker, "dark"},
    {Effect::Darker, "closes"},
    {Effect::Grittier, "grit"},
    {Effect::Grittier, "drive"},
    {Effect::Grittier, "bite"},
    {Effect::Grittier, "distort"},
    {Effect::Louder, "louder"},
    {Effect::Louder, "swell"},
    {Effect::Louder, "level"},
    {Effect::Louder, "volume"},
    {Effect::Louder, "accent"},
    {Effect::Quieter, "quieter"},
    {Effect::Quieter, "softer"},
    {Effect::Vibrato, "vibrato"},
    {Effect::Vibrato, "trill"},
    {Effect::Tremolo, "tremolo"},
    {Effect::DeeperMovement, "deepen"},
    {Effect::DeeperMovement, "deeper"},
    {Effect::DeeperMovement, "wobble"},
    {Effect::DeeperMovement, "widen"},
    {Effect::DeeperMovement, "wider"},
    {Effect::ShallowerMovement, "shallower"},
    {Effect::ShallowerMovement, "steadier"},
    {Effect::NoChange, "does not matter"},
    {Effect::NoChange, "at any velocity"},
    {Effect::NoChange, "does not change"},
};

// Whether phrase starts a word of text.
bool holds(const std::string& text, const std::string& phrase)
{
    // A hit inside a word, such as "drive" in "overdrive" (preceded by 'r'), is skipped and the
    // search resumes one character later, so a later "drive" that starts a word still counts.
    for (std::size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1))
        if (at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1])))
            return true;
    return false;
}

std::vector<std::string> parts(const std::string& description)
{
    // Starts with one empty piece, so an empty description gives one empty part. Repeated or
    // trailing separators also add empty parts, which read() skips because they name no
    // controller. A decimal point splits too: "1.5" gives "1" and "5".
    std::vector<std::string> pieces(1);
    for (char c : description)
    {
        if (c == ',' || c == ';' || c == '.')
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return pieces;
}

std::string trimmed(const std::string& text)
{
    // Only spaces are stripped, not tabs. A part of nothing but spaces becomes empty.
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start, text.find_last_not_of(' ') - start + 1);
}

template <typename T, std::size_t N>
std::vector<T> found(const std::string& part, const std::pair<T, const char*> (&phrases)[N])
{
    std::vector<T> kinds;
    // One entry per kind: "aftertouch pressure" yields Pressure once, so read() sees a single
    // controller.
    for (const auto& phrase : phrases)
        if (holds(part, phrase.second) && std::find(kinds.begin(), kinds.end(), phrase.first) == kinds.end())
            kinds.push_back(phrase.first);
    return kinds;
}
} // namespace

bool FactoryClaims::Reading::names(Controller controller) const
{
    // Only recorded claims count here. A part listed as unchecked does not make its controller
    // named.
    return std::any_of(claims.begin(), claims.end(),
                       [controller](const Claim& claim) { return claim.controller == controller; });
}

FactoryClaims::Reading FactoryClaims::read(const std::string& description)
{
    Reading reading;
    for (const std::string& raw : parts(description))
    {
        const std::string part = trimmed(raw);
        const std::vector<Controller> controllers = found(part, kControllerPhrases);
        if (controllers.empty())
            continue;
        // With two controllers, such as "wheel and velocity brighten", no effect can be tied to
        // either one, so the part makes no claim.
        if (controllers.size() > 1)
        {
            reading.unchecked.push_back("\"" + part + "\" names more than one controller: give each its own part");
            continue;
        }
        std::vector<Effect> effects = found(part, kEffectPhrases);
        // For example, "velocity does not change the brightness" finds Brighter and NoChange, and
        // only NoChange is kept.
        if (std::find(effects.begin(), effects.end(), Effect::NoChange) != effects.end())
            effects = {Effect::NoChange};
        // The part is still reported as unchecked, and the loop below adds nothing for it.
        if (effects.empty())
            reading.unchecked.push_back("\"" + part + "\" names the " + name(controllers.front()) +
                                        " but no effect the voicing test knows");
        for (Effect effect : effects)
            reading.claims.push_back({controllers.front(), effect, part});
    }
    return reading;
}

const char* FactoryClaims::name(Controller controller)
{
    switch (controller)
    {
    case Controller::ModWheel:
        return "mod wheel";
    case Controller::Pressure:
        return "pressure";
    case Controller::Breath:
        return "breath controller";
    case Controller::Expression:
        return "expression";
    case Controller::Velocity:
        return "velocity";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

const char* FactoryClaims::name(Effect effect)
{
    switch (effect)
    {
    case Effect::Brighter:
        return "brighter";
    case Effect::Darker:
        return "darker";
    case Effect::Grittier:
        return "grittier";
    case Effect::Louder:
        return "louder";
    case Effect::Quieter:
        return "quieter";
    case Effect::Vibrato:
        return "vibrato";
    case Effect::Tremolo:
        return "tremolo";
    case Effect::DeeperMovement:
        return "deeper movement";
    case Effect::ShallowerMovement:
        return "shallower movement";
    case Effect::NoChange:
        return "no change";
    }
    return "";
}
