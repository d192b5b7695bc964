// What the voicing test reads out of a factory description: each claim
// about a controller or velocity it can measure, and each one it cannot.

#include "tools/FactoryClaims.h"

#include <gtest/gtest.h>

namespace
{
using Controller = FactoryClaims::Controller;
using Effect = FactoryClaims::Effect;

// Returns true when any claim in the reading pairs this controller with this effect; neither order
// nor duplicates are checked.
bool makes(const FactoryClaims::Reading& reading, Controller controller, Effect effect)
{
    for (const FactoryClaims::Claim& claim : reading.claims)
        if (claim.controller == controller && claim.effect == effect)
            return true;
    return false;
}
} // namespace

TEST(FactoryClaims, EachPartNamingAControllerClaimsEveryEffectItNames)
{
    // Three clauses name pressure, the mod wheel and harder hits, and the first clause names two
    // effects, so three controllers give four claims.
    const auto reading = FactoryClaims::read(
        "Breathy brass: press harder and it opens the filter and brings in vibrato, the mod wheel deepens it; "
        "harder hits drive it.");
    EXPECT_TRUE(reading.unchecked.empty());
    ASSERT_EQ(reading.claims.size(), 4u);
    EXPECT_TRUE(makes(reading, Controller::Pressure, Effect::Brighter));
    EXPECT_TRUE(makes(reading, Controller::Pressure, Effect::Vibrato));
    EXPECT_TRUE(makes(reading, Controller::ModWheel, Effect::DeeperMovement));
    EXPECT_TRUE(makes(reading, Controller::Velocity, Effect::Grittier));

    // The phrase "even at any velocity" is itself a claim: velocity makes no change.
    const auto even = FactoryClaims::read("Bright plucked keys, even at any velocity.");
    ASSERT_EQ(even.claims.size(), 1u);
    EXPECT_TRUE(makes(even, Controller::Velocity, Effect::NoChange));
    // A key press is not a controller the vocabulary measures, so nothing is claimed.
    EXPECT_TRUE(FactoryClaims::read("Press one key: a breath of pink noise over a soft pad.").claims.empty());
}

TEST(FactoryClaims, APartTheVocabularyCannotCheckIsNamed)
{
    // "the wheel" alone is not taken to mean the mod wheel, and a clause naming two controllers
    // cannot be tied to just one, so both clauses are set aside as unchecked and nothing is
    // claimed.
    const auto reading =
        FactoryClaims::read("A band-pass wah; the wheel raises it, velocity and the mod wheel add vibrato.");
    EXPECT_TRUE(reading.claims.empty());
    ASSERT_EQ(reading.unchecked.size(), 2u);
    EXPECT_NE(reading.unchecked[0].find("\"the wheel raises it\" names the mod wheel"), std::string::npos)
        << reading.unchecked[0];
    EXPECT_NE(reading.unchecked[1].find("more than one controller"), std::string::npos) << reading.unchecked[1];
}
