#pragma once
// A robot's nine options, read from its option file NAME.CFG, and what they give in battle.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace battle {

// The points of each option, in the file's order.
struct RobotOptions {
    int radar = 2;
    int fuel = 2;
    int engine = 2;
    int armor = 1;
    int warheads = 1;
    int bombs = 0;
    int shielding = 2;
    int cloaking = 0;
    int repairing = 0;

    bool hasShield() const { return shielding != 0; }
    bool hasCloak() const { return cloaking != 0; }
    bool hasRepair() const { return repairing != 0; }
    int radarRange() const;
    int fuelTank() const;
    int maxSpeed() const; // engine and armor together
    int missileRange() const;
    int bombCount() const;

    friend bool operator==(const RobotOptions&, const RobotOptions&) = default;
};

struct OptionFileResult {
    std::optional<RobotOptions> options;
    std::string error; // "HUNTER.CFG line 3: ..." when refused
};

// Reads the text of option file `fileName`. Lines end in CR LF or LF; blank lines after the
// ninth are allowed.
OptionFileResult ParseOptionFile(std::string_view text, std::string_view fileName);

// NAME.CFG in `directory` (any letter case), or the defaults when there is none.
OptionFileResult ReadOptionFile(const std::string& directory, std::string_view robotName);

} // namespace battle
