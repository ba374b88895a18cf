// Paper sizes in the units the user sees: tenths of a millimetre (stored)
// against inches and millimetres (shown), rounding, the units' steps and
// ranges, and the text of a size in inches as a fraction.
#pragma once

#include <string>

double TenthsToInches(int tenths);
double TenthsToMillimetres(int tenths);
int InchesToTenths(double inches);            // truncated
int MillimetresToTenths(double millimetres);  // truncated
int TenthsToWholeMillimetres(int tenths);      // rounded
double TenthsToUnit(int tenths, int unit);
int UnitToTenths(double value, int unit);
// A value shown in one unit, shown in the other.
double SwitchUnit(double value, int fromUnit, int toUnit);
// step × trunc(value / step + 0.5).
double RoundToStep(double value, double step);

struct UnitRules {
  double spinStep;
  double roundingStep;
  double marginMin, marginMax;
};
const UnitRules& RulesOf(int unit);

// "8", "8 1/2", ... up to thirty-seconds within 0.01; "8.27" when no
// fraction comes that close.
std::string FractionText(double inches);
