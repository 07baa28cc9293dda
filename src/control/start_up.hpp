#pragma once
// The program's entry and its start-up: the banner and the command line in the 80x25 text mode, then the
// hardware report, what the program takes over of the machine (saving what it gives back at the end), the
// pattern catalogue with the patterns ordered on the command line, the spoken prompt until the user reacts,
// the three performance measurements, and the first screen.

#include <cstdint>
#include <string_view>

#include "control/next_screen.hpp"
#include "control/program.hpp"

namespace platform {
class Pc;
}

namespace control {

// The program's first code, run by the host on the PC with the DOS command tail. Never returns: every run
// ends through one of the endings.
[[noreturn]] void runProgram(platform::Pc& pc, std::string_view commandTail);

// The command tail as DOS delivers it: at most 127 characters.
inline constexpr std::size_t commandTailCapacity = 127;

// The entry's steps up to the command line: text mode, banner, parse. On a bad command line the usage text
// stands on the screen and the program ends with 0.
void enterProgram(Program& program, std::string_view commandTail);

// Start-up's sixteen steps, after a good command line. Returns the first screen: the manager, or comparison
// mode with /i (the graphics mode already set). Ends the program itself on a card problem or a missing
// ordered pattern.
NextScreen startUp(Program& program);

// The wait of the spoken prompt, in BIOS ticks (about 18.2 a second): first 36, then 72 after each playing.
inline constexpr uint16_t promptFirstWaitTicks = 36;
inline constexpr uint16_t promptRepeatWaitTicks = 72;

// The banner's and start-up's texts, as they stand on the screen.
inline constexpr std::string_view productName = "Orvanne";
inline constexpr std::string_view productVersion = "v6.1";
inline constexpr std::string_view makerLine = "        Copyright (C) 2025 The Orvanne project";
inline constexpr std::string_view cardRequirement =
    "This program required Creative Sound Blaster-16/32 card based on ISA bus !!!";
inline constexpr std::string_view contactWebLine =
    "Readme, new versions and advice on patterns:   http://www.example.org/";
inline constexpr std::string_view contactMailLine = "e-mail: orv@example.org";
inline constexpr std::string_view promptRequest = "After hearing the voise Press any key, please";
inline constexpr std::string_view orderedMissing = "The ordered Patterns file(s) do not exist.";
inline constexpr std::string_view orderedAdvice = "Check /pX,X,. option in command string.";
static_assert(contactWebLine.size() == 70 && contactMailLine.size() == 23, "the contact lines fill their fields");

}  // namespace control
