#pragma once

#include <string>
#include <vector>

// What a factory patch's description promises a player about a controller
// or about velocity, in the few phrasings the voicing test measures. The
// description is read in parts between commas, semicolons and full stops;
// a part that names a controller makes a claim with each effect phrase it
// holds (lower case, at a word's start):
//
//   controller  mod wheel: "mod wheel", "wheel"
//               pressure: "aftertouch", "pressure", "press harder", "press into"
//               breath: "breath controller" (CC 2)
//               expression: "expression" (CC 11)
//               velocity: "velocity", "played hard", "play harder", "playing harder",
//                         "harder playing", "hit hard", "hits hard", "harder hits", "hit harder"
//   effect      brighter: "bright", "opens"            darker: "dark", "closes"
//               grittier: "grit", "drive", "bite", "distort"
//               louder: "louder", "swell", "level", "volume", "accent"
//               quieter: "quieter", "softer"
//               vibrato: "vibrato", "trill"            tremolo: "tremolo"
//               deeper movement: "deepen", "deeper", "wobble", "widen", "wider"
//               shallower movement: "shallower", "steadier"
//               no change: "does not matter", "at any velocity", "does not change"
//
// "No change" stands alone: the part's other effect words then describe the
// sound, not the controller. A part that names a controller and no effect
// phrase, or two controllers, is a claim no test can check.
class FactoryClaims
{
public:
    enum class Controller
    {
        ModWheel,
        Pressure,
        Breath,
        Expression,
        Velocity,
    };

    enum class Effect
    {
        Brighter,
        Darker,
        Grittier,
        Louder,
        Quieter,
        Vibrato,
        Tremolo,
        DeeperMovement,
        ShallowerMovement,
        NoChange,
    };

    struct Claim
    {
        Controller controller;
        Effect effect;
        // The part of the description that makes it.
        std::string part;
    };

    struct Reading
    {
        std::vector<Claim> claims;
        // Each part that names a controller but makes no claim the
        // vocabulary knows, with the reason.
        std::vector<std::string> unchecked;

        bool names(Controller controller) const;
    };

    static Reading read(const std::string& description);
    static const char* name(Controller controller);
    static const char* name(Effect effect);
};
