#pragma once
// The quantities the model takes, in one place: a cable's length and a quantity of a bill of
// materials. The forms refuse what lies outside them and a converted older schema is refused for
// them, so that no number the program takes prints as a row of digits or as 0 for something.

namespace QuantityLimits {
// Hundredths are the finest step shown (quantities and lengths print with two decimals at
// most): a value nearer 0 than that, but not 0, would show as 0.
inline constexpr double Finest = 0.01;
// The largest quantity of a bill of materials (pieces, hours or metres of a cable).
inline constexpr double MaxQuantity = 100000;
// The longest cable, in metres (as a network description of the developer tool takes it).
inline constexpr double MaxCableLength = 100000;
} // namespace QuantityLimits

// Whether a quantity of a bill of materials can be held: 0 or Finest to MaxQuantity (adding one
// takes more than 0 besides).
inline bool IsBillQuantity(double value) {
    return value == 0 || (value >= QuantityLimits::Finest && value <= QuantityLimits::MaxQuantity);
}

// Whether a cable's length (metres) can be held: 0 or Finest to MaxCableLength. A length never
// entered (TCavo::LengthNotEntered) is no length; callers allow it where it may stand.
inline bool IsCableLength(double value) {
    return value == 0 || (value >= QuantityLimits::Finest && value <= QuantityLimits::MaxCableLength);
}
